/*
 * Compares what a delivered unit states about its blood group and words the refusal when the
 * statements disagree. groupContradiction sets the ISBT code against group and sign first, then
 * the sign against the Rh formula, and returns the first conflict as a piece of text that fits
 * into groupRefusal. stockFormula stands apart and only brings a formula into one form. The
 * functions here keep no state.
 */
#include "units/DeliveryGroups.h"

#include "core/VbStrings.h"

namespace hemora::delivery {

namespace {

// Subgroup digits drop out before the comparison: "A2B" and "a1b" both give "AB", while the group
// "0" keeps its zero.
QString aboLetters(const QString& abo)
{
    QString letters = vb::trim(abo).toUpper();
    letters.remove(QLatin1Char('1'));
    letters.remove(QLatin1Char('2'));
    return letters;
}

}  // namespace

QString codeRefusal(const isbt::AboRh& code)
{
    return QStringLiteral("trägt den Blutgruppencode ") + code.code + QStringLiteral(" (") + code.name + QLatin1Char(')');
}

QString groupContradiction(const QString& abo, const QString& rhSign, const QString& formula, const QString& isbtCode)
{
    const QString sign = vb::trim(rhSign);
    const QString group = aboLetters(abo);
    const isbt::AboRh coded = isbt::aboRh(isbtCode);
    // A code without an ABO part is skipped; without a sign or a coded Rh D, just the ABO letters
    // are compared.
    if (!coded.abo.isEmpty()) {
        if (group != coded.abo || (!sign.isEmpty() && !coded.rhD.isEmpty() && sign != coded.rhD))
            return QStringLiteral("widersprechen sich die Blutgruppe ") + vb::trim((vb::trim(abo) + QLatin1Char(' ')).left(2) + sign) +
                   QStringLiteral(" und der Blutgruppencode ") + vb::trim(isbtCode);
    }
    QString d = formula;
    d.remove(QLatin1Char(' '));
    if (d.isEmpty() || sign.isEmpty()) return QString();
    // Case decides: "ccddee" is negative, "ccD.ee" is not.
    const bool negative = d.contains(QLatin1String("dd")) && !d.contains(QLatin1Char('D'));
    if ((sign == QLatin1String("-") && !negative) || (sign == QLatin1String("+") && negative))
        return QStringLiteral("widersprechen sich Rh D ") + sign + QStringLiteral(" und die Rh-Formel ") + d;
    return QString();
}

QString stockFormula(const QString& delivered)
{
    QString f = delivered;
    f.remove(QLatin1Char(' '));
    // Order counts within a pair: "Cc" passes, "cC" does not, and the whole formula then gives "".
    const auto pair = [](const QString& p, QChar big) {
        return p.size() == 2 && (p == QString(2, big) || p == QString(big) + big.toLower() || p == QString(2, big.toLower()));
    };
    if (f.size() == 5 && f.count(QLatin1Char('D')) == 1 && f.at(2) == QLatin1Char('D')) f = f.left(2) + QStringLiteral("D.") + f.mid(3);
    // "DD" says no more than "D.": the stock keeps one form of D positive.
    if (f.size() == 6 && f.mid(2, 2) == QLatin1String("DD")) f = f.left(2) + QStringLiteral("D.") + f.mid(4);
    if (f.size() != 6 || !pair(f.left(2), QLatin1Char('C')) || !pair(f.mid(4), QLatin1Char('E'))) return QString();
    const QString d = f.mid(2, 2);
    for (const char* known : {"D.", "dd", "Dw", "Du"})
        if (d == QLatin1String(known)) return f;
    return QString();
}

QString groupRefusal(const QString& bart, const QString& knr, const QString& contradiction)
{
    return QStringLiteral("Bei dem Blutprodukt ") + vb::trim(bart) + QStringLiteral(" Konserve Nr.: ") + vb::trim(knr) +
           QLatin1Char(' ') + contradiction + QStringLiteral("! Die Konserve wird nicht aufgenommen.");
}

}  // namespace hemora::delivery
