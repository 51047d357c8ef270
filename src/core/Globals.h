// Process-wide values set once at start-up and log-on and held until the program ends.
// gPwd and gReportLogon hold the database password: never log, trace or show them.
#pragma once
#include <QString>

namespace hemora {

// Registry configuration of the workstation.
inline QString gDbName;
inline QString gDbConnect;
inline QString gDbArt;
inline QString gReportPath;
inline QString gDsn;
inline QString gUid;
inline QString gPwd;
inline QString gDatabase;
inline QString gReportLogon;
inline QString gDaylyPath;
inline QString gEdiSendPath;
inline QString gEdiTrx400;
inline QString gTempTaleFilePath;
inline QString gTempTaleProgramPath;
inline QString gTempTaleRechner;
inline QString gDiaData;
inline QString gArbplDr;  // DIAMED\ARBPLDR: folder of the blood-group work-list file
inline QString gStartDb;
inline QString gLogKonserven;
inline QString gLogPatstamm;
inline QString gLogDiamed;
inline QString gLogError;

// Workstation and logged-on user.
inline QString gWorkstation;
inline QString gUserCode;
inline short gUserLevel = 0;
inline QString gUserSurname;
inline QString gUserDisplayName;
inline QString gUserArztCode;
inline QString gUserGroup;
inline int gLoggedOn = 0;
inline short gAppWindowCount = 0;

// Statement trace switch (setting IDU_TRACE): on when exactly 1. Callers may set it.
inline int gIduTrace = 0;

// Admission-data log name (built like gLogPatstamm from the value PATDAT of section LOGDATEIEN).
inline QString gLogPatdat;
// -1 while the admission screen was opened for acute blood issue, else 0 (set by the main menu).
inline short gAcuteIssueMode = 0;
// 1 once the first blood-group reading of the current commit was recorded; the commits of the
// analysis and admission screens set it back to 0 before they record readings.
inline short gBgrFirstResultDone = 0;
// -1: the next unit accompanying note may record the unit for the patient's SAP order.
inline short gSapBookOnUnitSlip = -1;
// The product code picked in the unit selection dialog frmKonserven4Auswahl; empty when none.
inline QString gPickedUnitNr;
// -1: the stock check (frmKons_aus) runs without showing itself or printing its alarm lists.
inline short gKonsAusSilent = 0;
// The patient and admission the blood-group analysis hands to the antibody screens ("": none);
// the admission empties the number before it opens the antibody differentiation.
inline QString gAkPnr;
inline QString gAkAufnahme;

}  // namespace hemora

