// The original's text functions whose rules differ from Qt's: RTrim, LTrim and Trim remove blanks
// only (not tabs or line breaks).
#pragma once
#include <QString>

namespace hemora::vb {

inline QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

inline QString ltrim(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' ')) ++i;
    return s.mid(i);
}

inline QString trim(const QString& s) { return vb::rtrim(vb::ltrim(s)); }

}  // namespace hemora::vb
