/*
 * Turns the bytes of a result file into lines, a line into fields, and a card's result text into
 * values by label; a separate function moves a correction field on to its next value. In the
 * takeover readLines feeds splitLine line by line. Nothing is kept between calls, but cutResult
 * reads the captions in gDiaProfileCaption, which must be loaded first: with blank captions it
 * cuts nothing.
 */
#include "serology/diamed/DiaMedCards.h"

#include "core/AnsiFile.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

using hemora::vb::trim;

namespace diamed {

CardLine splitLine(const QString& line)
{
    CardLine c;
    c.line = line;
    int counter = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) != QLatin1Char('|')) continue;
        // A field is stored when its "|" is met, so "a|b|c" fills two fields and "c" remains in
        // line only. Fields past the twentieth are counted but not stored, which keeps the index
        // in range.
        if (counter <= FieldCount) c.field[static_cast<size_t>(counter - 1)] = line.mid(start, i - start);
        start = i + 1;
        ++counter;
    }
    const QString& f3 = c.f(3);
    // Fixed positions: "12345678 0001 Muster" gives number "12345678", admission "0001" from
    // position 9 and surname "MUSTER" from position 14. Below 15 characters there is no surname.
    c.pnr = f3.left(8);
    c.aufnahme = f3.mid(9, 4);
    c.surname = f3.size() < 15 ? QString() : trim(f3.mid(14)).toUpper();
    return c;
}

QStringList readLines(const QByteArray& bytes)
{
    const QString text = hemora::fromAnsi(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n')) continue;
        lines << text.mid(start, i - start);
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line after each
        // line.
        if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

void cutResult(int t, const QString& ergebnis, DiaErg& erg)
{
    if (t < 1 || t > 9) return;
    const auto& labels = hemora::gDiaProfileCaption[static_cast<size_t>(t)];
    auto& values = erg[static_cast<size_t>(t)];
    QString rest = ergebnis;
    for (int p = 1; p <= 9 && !trim(labels[static_cast<size_t>(p)]).isEmpty(); ++p) {
        const QString& L = labels[static_cast<size_t>(p)];
        const QString N = p + 1 <= 9 ? labels[static_cast<size_t>(p + 1)] : QString();
        // The rest is left uncut here, so the next label is tried against the same text.
        if (!rest.startsWith(L)) continue;
        // With labels "C" and "D", "C + D -" leaves "+ D -": the blank makes pos 2, the value is
        // "+", and the rest "D -" meets label "D".
        const QString wert = trim(rest.mid(L.size()));
        const bool nextFollows = !trim(N).isEmpty() && wert.startsWith(N);
        // The value ends at its first blank, unless the next label follows at once (no value).
        qsizetype pos = nextFollows ? 0 : wert.indexOf(QLatin1Char(' ')) + 1;
        if (pos >= 2) {
            values[static_cast<size_t>(p)] = wert.left(pos - 1);
        } else if (!trim(N).isEmpty() && wert.size() >= N.size()) {
            if (wert.startsWith(N)) {
                values[static_cast<size_t>(p)].clear();
                pos = 0;
            }
        } else {
            values[static_cast<size_t>(p)] = wert;
        }
        rest = wert.mid(pos);
    }
}

QString nextCycleValue(const QString& field, const QString& value, short& flag)
{
    // from and to are paired by position and must be equally long. A value not in from gives an
    // empty string and, where flags are passed, flag 0.
    const auto step = [&](const QStringList& from, const QStringList& to, QList<short> flags = {}) {
        const qsizetype i = from.indexOf(value);
        if (!flags.isEmpty()) flag = i < 0 ? 0 : flags.at(i);
        return i < 0 ? QString() : to.at(i);
    };
    const bool blank = trim(value).isEmpty();
    if (field == QLatin1String("Text1"))
        return step({"", "  ", "0 ", "A ", "B ", "AB"}, {"0 ", "0 ", "A ", "B ", "AB", "  "}, {-1, -1, -1, -1, -1, 0});
    if (field == QLatin1String("Text2")) return step({"", " ", "-", "+"}, {"-", "-", "+", " "}, {-1, -1, -1, 0});
    if (field == QLatin1String("txtc")) {
        if (blank) return QStringLiteral(" cc");
        return step({" cc", " Cc", " CC", "Cwc", "CwC"}, {" Cc", " CC", "Cwc", "CwC", "   "});
    }
    if (field == QLatin1String("txtd")) return step({"dd", "Du"}, {"Du", "dd"});
    if (field == QLatin1String("txte")) {
        if (blank) return QStringLiteral("ee");
        return step({"ee", "Ee", "EE"}, {"Ee", "EE", "  "});
    }
    // txtkell and txtak
    if (blank) {
        flag = -1;
        return QStringLiteral("-");
    }
    return step({"-", "+"}, {"+", " "}, {-1, 0});
}

}  // namespace diamed
