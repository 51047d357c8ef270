// The analyser's two gates. Filing: a received result becomes a "RESULT" row in ASTMSamples and its
// detail row with the raw record lines in ASTMSampleDetail, in one unit of work with the retirement
// of the one order it answers: a failing insert leaves neither, and the order stays waiting.
// Takeover: a reading marks the run it was read from "RESOK" in the unit that stores the reading.
#pragma once
#include "core/Db.h"
#include "core/HemoraError.h"
#include "instruments/astm/CASTMRecords.h"

#include <QDateTime>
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
    bool ortho = false;  // ASTM 3: the Ortho link, its mapping and writer
    bool orthoR = false;
    bool diamed1 = false;  // ASTMGERAET "DIAMED1": the R line's reader takes its value's first component
    QString startChar, pilotChar;
    static ResultReading current();
};
struct ResultNames {
    QString sample, unit, rTestId, rCode, oTestId, oCode, status, completed;
};
ResultNames resultNames(QStringView o, QStringView r, const ResultReading& rules);
// The same in two steps: the O line's names (sample, unit, the O's test), then each R line's
// under them, so the results of one O read it once.
struct OrderNames {
    QString sample, unit, oTestId, oCode;
};
OrderNames orderNames(QStringView o, const ResultReading& rules);
ResultNames resultNames(const OrderNames& order, QStringView r);
// The names of a message's O lines as its results come one after the other: read anew whenever
// the O text is another than the one before (a name is its text's alone).
class OrderNamesOf {
public:
    explicit OrderNamesOf(const ResultReading& rules);
    const OrderNames& operator()(const QString& o);

private:
    ResultReading rules_;
    QString o_;
    OrderNames names_;
    bool read_ = false;
};

// An answer as its O and R lines carry it.
struct AnswerLines {
    QString o, r;
};
// Whether a received answer is one stored already: the same sample, unit, test, status (a blank one
// final), completion time and value (R field 4, trimmed), whatever the records' sequence numbers or
// the rest of their lines. The one compare of answers.
bool sameAnswer(const AnswerLines& stored, const AnswerLines& received, const ResultReading& rules);

// One received result: an R line with the P, O and M lines it belongs to, the message's sender
// (H field 5), the file it came in.
struct ReceivedResult {
    QString sender, file, p, o, r;
    QStringList m;
    QString sentAt = {};      // H field 14 of the file's last message when its sender's, on the analyser's clock (its offset to ours)
    QString messageAt = {};   // H field 14 of the result's own message
    QDateTime written = {};   // when its file was written, on ours (invalid without a file)
};
// A result message read whole, nothing filed yet: its results, whether an L follows its last record
// (a message without R too), and the refusal of the whole message ("" when none): an unknown record type, a line
// without field delimiter after its type letter, an H declaring other delimiters than "|" and "^",
// an R before any O or an M before any R of its own message (none after the message's L). A result's sender is its own message's H field 5, else `sender`.
struct ResultMessage {
    QList<ReceivedResult> results;
    bool whole = false;
    QString refused;
};
ResultMessage readResultMessage(const QString& text, const QString& file, const QString& sender);

// What became of one result. Filed: stored under its order, which is retired. Refused: not filed,
// the text in the analyser error log. Repeated: equal to an answer stored already, nothing filed;
// the text (logged) says so while an order of its key waits, "" when this very answer is taken up
// again. NotStored: a write failed, nothing of it stays and the order waits (the file is taken up
// again).
struct Filed {};
struct Refused {
    QString text;
};
struct Repeated {
    QString text;
};
struct NotStored {
    QString text;
};
// A correction of a run nobody took over yet: filed beside the run ("KORR"), which then is taken
// over by no reading; the text (logged) says so.
struct Corrected {
    QString text;
};
using ResultOrder = std::variant<Filed, Refused, Repeated, NotStored, Corrected>;
// A message's results in their order, or its refusal as a whole (logged; no result then). An error
// raised while filing one ends the message there: the results before it stand, committed one by one.
struct Intake {
    QString refused;
    QList<ResultOrder> results;
    std::optional<hemora::HemoraError> raised;
};

// The one road from a received message to its orders: the message whole (an L after its last
// record), then per R one unit of work that locks its key (sample, test, unit) and reads itself the
// one waiting order, its first send, the P line it sent and the key's stored answers. A final status
// ("V" as "F"; "C" corrects a stored answer and never answers an order: filed beside a run not yet
// taken over, logged for the finding's correction road when it was), the test the R names (the O
// agreeing), the sample and unit the O names, the person the P names (its identifier and every name
// field), a run completed after the first send, and no equal answer stored: then it is filed there,
// under the filing gate's grant, through the intake writer of the link.
// A run's completion time (R field 13) is judged on the analyser's own clock: its offset to ours is
// the message time (H field 14) against `written`, the file's modification time, within half an
// hour; beyond it, or without either, the time stands as sent.
Intake orderForResult(hemora::db::Database& db, const QString& text, const QString& file, const QString& sender,
                      const QDateTime& written = {});

// The filing gate's person check: the received patient record names its person by its identifier
// (field 3; field 4 under the Ortho "R" rule) and by name (field 6). The identifier, when given, is
// the order's sample number or the name the order's own patient record `sent` carries in field 3;
// every name given is that name (person::sameName; two names without a letter it compares by, by
// their text as the code page sends it). The refusal naming both, "" when the same.
QString otherPerson(const QString& received, const QString& sent, const QString& pnr, const QString& kisnr, bool orthoR);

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

// ---- takeover

// What a reading takes over from the analyser: the screen's reading the run answers.
// AutoVue and AutoVueCrossmatch: a run of an AutoVue result file, known by its records; the group
// readings keep it under "AUTOVUE", a crossmatch's verdict (its unit knr, bart) under "AUTOVUEKP".
enum class Reading { FirstGroup, SecondGroup, RhFormula, Abd, Ab0, Sgp, Screening, Coombs, Crossmatch, AutoVue, AutoVueCrossmatch };
// The patient and admission the reading is stored for, the reading, the crossmatch's unit, the
// sample as the screen shows it (sample number, program test code, stamp) and the user's code.
struct Take {
    QString pnr, aufnahme;
    Reading reading = Reading::FirstGroup;
    QString knr, bart;
    QString kisnr, hemoraTest, wannein;
    QString user;
    QString file = {};    // an AutoVue run: its result file's path (kisnr its patient identifier, wannein its time, both shown)
    QString digest = {};  // an AutoVue run: the digest of its records as the screen showed them (Schnittstelle::RunDigest)
};
// The one road by which a "RESULT" run becomes "RESOK", on every link: inside the unit of work that
// stores the reading, on the sample row read under lock. The run must still be "RESULT", this
// patient's and admission's (a crossmatch: its unit's), of a test this reading takes, and for a
// second reading never the first's run. Marks the sample row by key and stamp and the detail row
// filed with it; the refusal text otherwise, nothing written (the caller then stores nothing).
std::optional<QString> takeOver(hemora::db::Database& db, const Take& take);
// The newest order of her test (and unit) placed after an answer filed at `filed`, whatever its
// marker: that answer is an older order's, and the new order waits for its own run.
std::optional<QString> newerOrder(hemora::db::Database& db, const QString& pnr, const QString& test, const QString& knr,
                                  const QString& filed);

// The analyser's correction of a filed run (patient, program test, sample number, stamp, unit): the
// refusal naming the value sent and the correction, "" when the analyser corrected nothing of it.
// Units crossmatched from one sample in one message share sample number and stamp: the unit tells
// their runs apart.
QString correctionOf(hemora::db::Database& db, const QString& pnr, const QString& hemoraTest, const QString& kisnr,
                     const QString& wannein, const QString& knr);

}  // namespace CASTMWork
