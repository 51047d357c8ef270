// The result intake of the instrument server: a received analyser result becomes a "RESULT" row in
// ASTMSamples and its detail row with the raw record lines in ASTMSampleDetail, both together in one
// unit of work: a failing insert leaves neither, and the order it answers stays waiting.
#pragma once
#include "core/Db.h"
#include "instruments/astm/CASTMRecords.h"

#include <QString>
#include <optional>

namespace CASTMWork {

// The program test code of an analyser test id (components 4 and 5) as the intake maps it: the
// HemoraTest of the one active ASTMTESTS row; empty when there is none or several.
QString HemoraTestFor(const QString& sTestID, hemora::db::Database& db);

// The order a result answers: the one active "WAITR" row of the sample number and program test
// code, and of the unit when one is named ("-" names none); none when there is none or several,
// for a sample number carries every test of an admission and every unit of a crossmatch.
std::optional<cASTMSamples> waitingOrderFor(const QString& kisnr, const QString& hemoraTest, const QString& knr,
                                            hemora::db::Database& db);

// The log line for a result that finds no single order: sample number, test and unit.
QString noOrderText(const QString& kisnr, const QString& hemoraTest, const QString& knr);

// A result named by analyser codes (sTestID, components 4 and 5): the program test code from the
// one active ASTMTESTS row, the patient (when PNR is blank) from the one open "WAITR" order of the
// sample number. A result that finds no single test code or order goes to the analyser error log;
// a failed insert is shown ("Write Final Result"). True when both rows were stored.
bool WriteFinalResult2Hemora(QString& PNR, QString& AUFNAHME, const QString& sTestID, const QString& sSenderID,
                             const QString& sKISNR, const QString& sKNR, QString& sBART, const QString& sASTMO,
                             const QString& sASTMP, const QString& sASTMR, const QString& sASTMT,
                             hemora::db::Database& db);

// An Ortho result whose test code and patient the caller knows: both rows with one stamp, AUFNAHME
// empty (also returned empty), KNR "-" without a unit, nothing replaced. A PNRCheck that is not
// blank and differs clears PNR and stores nothing. Failures go to the analyser error log (first to
// a box with gAstmShowErrorBox -1). True when both rows were stored.
bool WriteFinalResult2HemoraOrtho(QString& PNR, QString& AUFNAHME, const QString& sHemoraTest, const QString& sSenderID,
                                  const QString& sKISNR, const QString& sASTMO, const QString& sASTMP,
                                  const QString& sASTMR, const QString& sASTMT, const QString& sKNR,
                                  const QString& sBART, const QString& PNRCheck, hemora::db::Database& db);

}  // namespace CASTMWork
