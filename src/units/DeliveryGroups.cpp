#include "units/DeliveryGroups.h"

#include "core/VbStrings.h"

namespace hemora::delivery {

namespace {

struct IsbtAboRhCode {
    const char* code;
    const char* group;
    const char* rh;  // "" for a code of the group alone
};
const IsbtAboRhCode kIsbtAboRh[] = {{"5100", "0", "+"},  {"9500", "0", "-"},  {"6200", "A", "+"},  {"0600", "A", "-"},
                                    {"7300", "B", "+"},  {"1700", "B", "-"},  {"8400", "AB", "+"}, {"2800", "AB", "-"},
                                    {"5500", "0", ""},   {"6600", "A", ""},   {"7700", "B", ""},   {"8800", "AB", ""}};

const IsbtAboRhCode* isbtRow(const QString& code)
{
    const QString c = vb::trim(code);
    for (const IsbtAboRhCode& row : kIsbtAboRh)
        if (c == QLatin1String(row.code)) return &row;
    return nullptr;
}

QString aboLetters(const QString& abo)
{
    QString letters = vb::trim(abo).toUpper();
    letters.remove(QLatin1Char('1'));
    letters.remove(QLatin1Char('2'));
    return letters;
}

}  // namespace

QString isbtCodeGroup(const QString& isbtCode)
{
    const IsbtAboRhCode* row = isbtRow(isbtCode);
    return row ? QString::fromLatin1(row->group) : QString();
}

QString isbtCodeRhSign(const QString& isbtCode)
{
    const IsbtAboRhCode* row = isbtRow(isbtCode);
    return row ? QString::fromLatin1(row->rh) : QString();
}

QString groupContradiction(const QString& abo, const QString& rhSign, const QString& formula, const QString& isbtCode)
{
    const QString sign = vb::trim(rhSign);
    const QString group = aboLetters(abo);
    if (const IsbtAboRhCode* row = isbtRow(isbtCode)) {
        const QString codeRh = QString::fromLatin1(row->rh);
        if (group != QLatin1String(row->group) || (!sign.isEmpty() && !codeRh.isEmpty() && sign != codeRh))
            return QStringLiteral("widersprechen sich die Blutgruppe ") + vb::trim((vb::trim(abo) + QLatin1Char(' ')).left(2) + sign) +
                   QStringLiteral(" und der Blutgruppencode ") + vb::trim(isbtCode);
    }
    QString d = formula;
    d.remove(QLatin1Char(' '));
    if (d.isEmpty() || sign.isEmpty()) return QString();
    const bool negative = d.contains(QLatin1String("dd")) && !d.contains(QLatin1Char('D'));
    if ((sign == QLatin1String("-") && !negative) || (sign == QLatin1String("+") && negative))
        return QStringLiteral("widersprechen sich Rh D ") + sign + QStringLiteral(" und die Rh-Formel ") + d;
    return QString();
}

QString groupRefusal(const QString& bart, const QString& knr, const QString& contradiction)
{
    return QStringLiteral("Bei dem Blutprodukt ") + vb::trim(bart) + QStringLiteral(" Konserve Nr.: ") + vb::trim(knr) +
           QLatin1Char(' ') + contradiction + QStringLiteral("! Die Konserve wird nicht aufgenommen.");
}

}  // namespace hemora::delivery
