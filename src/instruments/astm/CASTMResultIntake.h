// The result intake of the instrument server: a received analyser result becomes a "RESULT" row in
// ASTMSamples and its detail row with the raw record lines in ASTMSampleDetail, both together in one
// unit of work: a failing insert leaves neither, and the order it answers stays waiting.
#pragma once
#include "core/Db.h"
#include "instruments/astm/CASTMRecords.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace CASTMWork {

// The program test code of an analyser test id (components 4 and 5) as the intake maps it: the
// HemoraTest of the one active ASTMTESTS row; empty when component 4 is blank or there is none or several.
QString HemoraTestFor(const QString& sTestID, hemora::db::Database& db);

// What an analyser's result names, read from its O and R lines alone: the sample (component 1 of
// O field 3, of field 4 under the Ortho "R" rule), the unit (component 2 of O field 3 in every mode,
// without ASTM_STARTCHAR4KONS before and ASTM_PILOTID4KONS after it), the analyser test of the R
// (component 4 of R field 3) and of the O (component 4 of O field 5), the R's status (field 9)
// and its completion time (field 13).
struct ResultReading {
    bool orthoR = false;
    QString startChar, pilotChar;
    static ResultReading current();
};
struct ResultNames {
    QString sample, unit, rTestId, rCode, oTestId, oCode, status, completed;
};
ResultNames resultNames(QStringView o, QStringView r, const ResultReading& rules);

// One received result: an R line with the P, O and M lines it belongs to, the message's sender
// (H field 5), whether the message ended with its L record, the file it came in.
struct ReceivedResult {
    QString sender, file, p, o, r;
    QStringList m;
    bool whole = false;
};
// A result message read whole, nothing filed yet: its results, whether an L follows its last record
// (a message without R too), and the refusal of the whole message ("" when none): an unknown record type, a line
// without field delimiter after its type letter, an H declaring other delimiters than "|" and "^",
// an R before any O or an M before any R. The sender is H field 5, else `sender`.
struct ResultMessage {
    QList<ReceivedResult> results;
    bool whole = false;
    QString refused;
};
ResultMessage readResultMessage(const QString& text, const QString& file, const QString& sender);

// Where it goes: under this order, as this program test code and unit, with this R line (an Ortho
// run's rebuilt from its M records).
struct Filing {
    cASTMSamples order;
    QString hemoraTest, knr, rLine;
};
// Not filed; the text is already in the analyser error log.
struct Refused {
    QString text;
};
// This very result is stored already (its file taken up again): nothing to do, nothing to log.
struct AlreadyFiled {};
using ResultOrder = std::variant<Filing, Refused, AlreadyFiled>;

// The one road from a received result to an order: the whole message, a final status, the test the
// R names (the O agreeing), the sample and unit the O names, the one waiting order of these (no
// unit named: an order without one), the person the P names, and no answer to it stored yet.
ResultOrder orderForResult(const ReceivedResult& x, hemora::db::Database& db);

// The log line for a result that finds no single order: sample number, test and unit.
QString noOrderText(const QString& kisnr, const QString& hemoraTest, const QString& knr);

// A result named by analyser codes (sTestID, components 4 and 5) for the patient the caller found
// (orderForResult): the program test code from the one active ASTMTESTS row. A result without test
// code or patient goes to the analyser error log; a failed insert is shown ("Write Final Result").
// True when both rows were stored.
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
