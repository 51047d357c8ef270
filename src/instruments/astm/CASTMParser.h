// The reading half of the ASTM record lines: cutting a received line into the fields of its record
// (at "|") or a text into components (at "^") and handing back the pieces the result intake and the
// result takeover need. Short, empty or malformed input is no error: missing fields come back
// empty and a missing component leaves the caller's text as it was. Nothing is shown or kept. The
// input is read as a view (CASTMCut); only the values handed back are copied, and an out-parameter
// may be the input itself.
#pragma once
#include <QString>
#include <QStringView>

#include "instruments/astm/CASTMCut.h"

namespace CASTMWork {

// The 1-based position of the first sDeli in sTemp (0 when none, exact comparison); sSubstr gets
// the text before it, or all of sTemp.
int NextDeliPos(QStringView sTemp, QStringView sDeli, QString& sSubstr);

// Component pickers ("^"): an out-parameter whose component does not exist stays as passed.
void GetQPatID(QStringView sRecord, QString& sQPAtID);                        // component 2
void AnalyseKisNrOrthoR(QStringView sRecord, QString& sKISNR);                // component 1
void AnalyseTestID(QStringView sRecord, QString& sASTMTest1, QString& sASTMTest2);       // 4 and 5
void AnalyseTestIDOrthoR(QStringView sRecord, QString& sASTMTest1, QString& sASTMTest2);  // 4 and 5
void GetKNRFromTest(QString& sknr, QStringView sSearchstring);                // component 2

// Record readers ("|").
void AnalyseHeader(QStringView sRecord, QString& sSenderID);                  // H field 5
void AnalyseRequest(QStringView sRecord, QString& sStartRank, QString& sIDTest);  // Q fields 3, 5
// P field 3, or field 4 under the Ortho "R" rule (ASTM 3 and ASTMORTHORESULTTYP "R").
void AnalysePatientOrtho(QStringView sRecord, QString& sTagesnummer);
// Hands back two empty texts.
void AnalysePatient(QStringView sRecord, QString& sPNR, QString& sAufnahme);
// O fields 26, 5 and 3; under the Ortho "R" rule the order number is component 1 of field 4 and
// the test id component 4 of field 5.
void AnalyseTestOrder(QStringView sRecord, QString& sOrderStatus, QString& sOrderTestID, QString& sOrderKISNr);
void AnalyseResult(QStringView sRecord, QString& sResult);                    // R field 4
// The unit number of an IH1000 line: component 3 of field 4 without a leading "=" and trailing
// blanks, an "A" number of 15 characters cut to 13.
void GetKNR4IH1000(QString& sknr, QStringView sSearchstring);
// R fields 4 and 3 and the text around field 4; under the Ortho "R" rule the test is component 4
// of field 3; with ASTMGERAET "DIAMED1" and a test other than "RESULT" the first non-blank
// component of the data value.
void AnalyseResultOrtho(QStringView sRecord, QString& sResult, QString& sOrthoTest, QString& sOrthoErg1_3,
                        QString& sOrthoErg5_Ende);

// The settings the result readers follow (ASTM 3 with ASTMORTHORESULTTYP "R"; ASTMGERAET
// "DIAMED1"), read once by a reader of a whole message; the readers above read them at each call.
struct CASTMRules {
    bool orthoR = false, diamed1 = false;
    static CASTMRules current();
};
// An R line cut once: a reader hands the same fields on (field 4 to the component fill) rather than
// having each reader cut the line again. The views point into the caller's line.
using CASTMResultFields = CASTMFields<14>;
// AnalyseResultOrtho of a line already cut, under the rules given.
void AnalyseResultOrtho(const CASTMResultFields& r, const CASTMRules& rules, QString& sResult, QString& sOrthoTest,
                        QString& sOrthoErg1_3, QString& sOrthoErg5_Ende);
void AnalyseResultDetailROPos(QStringView sRecord, QString& sOPos);            // M field 2
// The first (bFirst true) or last component that holds more than blanks, unchanged; else empty.
void AnalyseResultDetailR(QStringView sRecord, QString& sResult, bool bFirst);
void AnalyseResultDetailR1(QStringView sRecord, QString& sResult, bool bFirst);
void AnalyseResultDetailM(QStringView sRecord, QString& sResult, QString& sOPos);  // M fields 6, 2
// The component that sOPos names ("1" to "10" exactly); empty when the text has fewer components;
// any other sOPos leaves sResult as passed.
void AnalyseResultDetailC6(QStringView sRecord, QString& sResult, QStringView sOPos);

}  // namespace CASTMWork
