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
    // Each "SS" of the name (with "ß" read as "SS") may be stored either way, one independent of
    // the other: "GROßMANN-WESSEL" beside "GROSSMANN-WESSEL". Every mix is asked for up to a few
    // places; beyond that the name written wholly one way, wholly the other, and as typed.
    constexpr int kMixedPlaces = 3;
    const QString ss = QString(upper).replace(QChar(0x00DF), QLatin1String("SS"));
    QList<qsizetype> places;
    for (qsizetype i = ss.indexOf(QLatin1String("SS")); i >= 0; i = ss.indexOf(QLatin1String("SS"), i + 2)) places << i;
    QStringList out{ss};
    const auto add = [&](const QString& s) {
        if (!out.contains(s)) out << s;
    };
    if (places.size() <= kMixedPlaces) {
        for (int mask = 1; mask < (1 << places.size()); ++mask) {
            QString s = ss;
            for (qsizetype k = places.size() - 1; k >= 0; --k)  // from the right: earlier places keep their index
                if (mask & (1 << k)) s.replace(places.at(k), 2, QChar(0x00DF));
            add(s);
        }
    } else {
        add(QString(ss).replace(QLatin1String("SS"), QString(QChar(0x00DF))));
    }
    add(upper);
    return out;
}

QString nameBegins(const QString& column, const QString& upper, const QString& wildcard, db::Params& params)
{
    QStringList alike;
    for (const QString& s : nameSpellings(upper)) {
        alike << column + QStringLiteral(" LIKE ?");
        params << s + wildcard;
    }
    return alike.size() == 1 ? alike.front() : QLatin1Char('(') + alike.join(QStringLiteral(" OR ")) + QLatin1Char(')');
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
