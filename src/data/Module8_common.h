// Small pieces the check modules share.
#pragma once
#include "platform/Platform.h"

#include <QString>

namespace Module8::common {

inline const QString CRLF = QStringLiteral("\r\n");

// A check's warning: OK button, exclamation icon.
inline void warn(const QString& text) { platform::MsgBox(text, platform::vbOKOnly | platform::vbExclamation); }

}  // namespace Module8::common
