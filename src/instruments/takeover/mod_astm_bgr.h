// The analyser's blood-group result taken over into the blood-group analysis screen.
#pragma once
#include "core/Db.h"
#include "instruments/astm/CASTMResultDetail.h"

#include <QString>

namespace mod_astm {

// -1 once an Rh-formula result of the analyser is on the screen in the current takeover, else 0.
inline short gAstmRhfoDetailShown = 0;

// The blood-group result of the admission into the open analysis screen: test code by first
// reading and child flag (ASTM 3) or any "BG..." code, the group checked against the serum
// counter-check, the screen's sample variables, then the display routine.
void LoadResult4BGR(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1);
// Fills the page "ID" (Show4BGR) or "RÖ" (Show4BGR2) and the group, Rh, Rh-formula, Kell and
// antibody-screen controls, then runs the screen's own evaluation through its hidden buttons.
void Show4BGR(CASTMResultDetails& HemoraResults, bool& okay);
void Show4BGR2(CASTMResultDetails& HemoraResults, bool& okay);
// Blanks the antibody-screen cells and, unless an Rh-formula result was just shown, the Rh-formula rows.
void ClearScreenErg();

// The first-reading decision of the blood-group takeover.
bool FirstReading(const QString& sPNR, const QString& sAUFNAHME, hemora::db::Database& db1);
// The test condition of the blood-group takeover: (condition, value).
std::pair<QString, QString> BgrTestCondition(bool firstReading);

}  // namespace mod_astm
