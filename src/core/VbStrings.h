// The original's text functions whose rules differ from Qt's: RTrim, LTrim and Trim remove blanks
// only (not tabs or line breaks).
#pragma once
#include <QString>

namespace hemora::vb {

// A text without blanks to take off is returned as it is, with no call into Qt's cutting: most
// values are trimmed already (a receipt's unit goes through some thirty trims).
inline QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return n == s.size() ? s : s.left(n);
}

inline QString ltrim(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' ')) ++i;
    return i == 0 ? s : s.mid(i);
}

inline QString trim(const QString& s)
{
    qsizetype i = 0, n = s.size();
    while (i < n && s.at(i) == QLatin1Char(' ')) ++i;
    while (n > i && s.at(n - 1) == QLatin1Char(' ')) --n;
    return i == 0 && n == s.size() ? s : s.mid(i, n - i);
}

}  // namespace hemora::vb
