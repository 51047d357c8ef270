// Small helpers shared by the parts of frmBgranalyse.
#pragma once
#include "core/MDIForm1_menus.h"
#include "core/Settings.h"

#include <QString>

namespace bgranalyse {

inline QString setText(const char* key) { return hemora::settings::text(QString::fromLatin1(key)); }

}  // namespace bgranalyse
