#include "data/Module8_checks.h"
#include "core/VbStrings.h"

namespace hemora::lookups {

QString ucase(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        const QChar u = c.toUpper();
        if (u != c && c != QChar(0x00DF)) c = u;
    }
    return out;
}

QStringList nameSpellings(const QString& upper)
{
    const QString ss = QString(upper).replace(QChar(0x00DF), QLatin1String("SS"));
    const QString sharp = QString(ss).replace(QLatin1String("SS"), QString(QChar(0x00DF)));
    return ss == sharp ? QStringList{ss} : QStringList{ss, sharp};
}

long long leadingNumber(const QString& s)
{
    const QString t = hemora::vb::trim(s);
    long long v = 0;
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    for (; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128; ++i) {
        if (v < 1000000000000000LL) v = v * 10 + (t.at(i).unicode() - '0');
    }
    return negative ? -v : v;
}

QString likeEscape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('!');
        out += c;
    }
    return out;
}

}  // namespace hemora::lookups
