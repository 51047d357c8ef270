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
// The first reading of another test code: the "_RO" names into the page "RÖ".
void Show4BGRBekannt(CASTMResultDetails& HemoraResults, bool& okay);
// A partial result after the main one, clearing nothing first: like Show4BGR onto the page "ID"
// (Zus1: serum counter-check, AB0) or like Show4BGR2 onto the page "RÖ" without the antibody
// screen (Zus2: ABD).
void Show4BGRZus1(CASTMResultDetails& HemoraResults, bool& okay);
void Show4BGRZus2(CASTMResultDetails& HemoraResults, bool& okay);
// An Rh-formula result: C, D and E, the six single reactions, Kell and the Rh reaction row 4.
void Show4RHFO(CASTMResultDetails& HemoraResults, bool bErsteingabe, const QString& sBGRTest, bool& okay);
// An antibody-screening result into the blood-group screen's antibody frame, or into the open
// antibody-screening screen.
void showAKST4BGR(CASTMResultDetails& HemoraResults, bool& okay);
void Show4AKST(CASTMResultDetails& HemoraResults, bool& okay);

// The further takeovers of the same blood-group work, each into its own sample set of the screen.
// Rh formula: "RHFO" (in the Rh-formula mode any "RHFO..."); sBGRTest is the blood-group sample's
// test code, or "NO" from the Rh-formula view.
void LoadResult4RHFO(const QString& sPNR, const QString& sAUFNAHME, const QString& sBGRTest, bool& okay,
                     hemora::db::Database& db1);
void LoadResult4RHFO2(const QString& sPNR, const QString& sAUFNAHME, const QString& sBGRTest, bool& okay,
                      hemora::db::Database& db1);
void LoadResult4SGP(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1);
void LoadResult4AB0(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1);
void LoadResult4ABD(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1);
// The antibody screening ("AKST") into the open antibody-screening screen with its sample
// variables, or into the blood-group screen's antibody frame without any.
void LoadResult4AKST(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1);
void LoadResultAKST4BGR(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1);

// Blanks the antibody-screen cells and, unless an Rh-formula result was just shown, the Rh-formula rows.
void ClearScreenErg();

// The first-reading decision of the blood-group takeover.
bool FirstReading(const QString& sPNR, const QString& sAUFNAHME, hemora::db::Database& db1);
// The test condition of the blood-group takeover: (condition, value).
std::pair<QString, QString> BgrTestCondition(bool firstReading);

}  // namespace mod_astm
