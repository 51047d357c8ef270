// The hospital case number's two forms: 20 characters with blanks at 9 to 12, and the compact 16.
// Other lengths stay as they are (right blanks included).
#pragma once
#include "core/VbStrings.h"

#include <QString>

namespace hemora {

inline QString compactCaseNumber(const QString& az)
{
    const QString t = vb::rtrim(az);
    return t.size() == 20 ? t.left(8) + t.mid(12) : az;
}

inline QString widenCaseNumber(const QString& az)
{
    const QString t = vb::rtrim(az);
    return t.size() == 16 ? t.left(8) + QStringLiteral("    ") + t.mid(8) : az;
}

}  // namespace hemora
