// Small helpers shared by the parts of frmBgranalyse.
#pragma once
#include "core/MDIForm1_menus.h"
#include "core/Settings.h"

#include <QString>

namespace bgranalyse {

inline QString setText(const char* key) { return hemora::settings::text(QString::fromLatin1(key)); }

// The questions before an Rh formula or Kell unlike the patient's current one becomes hers (each as
// Module7::get_bgr_rh_rhform_kell splits it): asked where the current one is not empty and differs,
// each of them; false when one was answered No.
bool askFormulaAndKell(const QString& curRhf, const QString& newRhf, const QString& curKell, const QString& newKell);

}  // namespace bgranalyse
