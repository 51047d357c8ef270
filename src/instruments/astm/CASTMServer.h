// The site's instrument server for analysers that exchange files: the work file of its sender's open orders (WriteNewRequestfile, the orders become "WAITR"), and
// the result files of the exchange folder (CreateNextASTMExportFile's pattern), cut by the parser
// and stored by the result intake, with ASTM 3 through the Ortho mapping. A result file is named
// "<name>.taking" while it is read and "<name>.read" once each of its results is stored or logged;
// one left ".taking" by a cut-off run is taken up again, a result already stored counting as taken.
// hemora-astmsim runs it on a site; the instrument tests and the fuzz target drive this same copy.
//
// The fields of a result message it hands on (the server's own choice):
// - sender: H field 5;
// - sample number: component 1 of O field 3; unit number: component 2 of O field 3 without the
//   ASTM_STARTCHAR4KONS before and ASTM_PILOTID4KONS after it;
// - test id: O field 5; the P, O and R lines as received, ASTMT empty;
// - Ortho (ASTM 3): test group and test are components 4 and 5 of R field 3, the program test code
//   the group's; each M record's position (field 2) and score (field 6) put the score's strength
//   (OrthoDetailStaerke) at the result position GetOrthoHemoraPos gives into the data value, which
//   is rebuilt into an R line from the parts around it.
// - the order it answers: CASTMWork::waitingOrderFor of the sample number, the program test code
//   (ASTMTESTS, or the Ortho group's) and the unit; its patient, admission, unit and product go
//   to the intake, and the stored result retires it. No order or several: logged, nothing stored.
// Comment records are skipped. A message with an unknown record, an R line before any O line or an
// M line before any R line stores nothing and is logged ("Ergebnisdatei <name> nicht übernommen:
// Satzart <x>"); one without content stores nothing.
#pragma once
#include "core/Db.h"

#include <QStringList>

class CASTMServer {
public:
    explicit CASTMServer(QString senderId) : sender_(std::move(senderId)) {}
    const QString& sender() const { return sender_; }

    // The work file of this sender in the exchange folder: "<sender>.WRK".
    QString workFile();
    // Appends the open orders of the sender (with repeat: every waiting order) to the work file.
    // True when one was sent.
    bool sendOpenOrders(hemora::db::Database& db, bool repeat = false);
    // Takes up the result files left ".taking", then reads every result file of the exchange
    // folder that has not been read (see above). The number of results stored.
    int collectResults(hemora::db::Database& db);
    // One result message (the lines of a result file named `name`). The number of results stored.
    int intakeMessage(const QString& text, hemora::db::Database& db, const QString& name = QString());

    // What went wrong while collecting (a file that could not be read or renamed, a raised error).
    const QStringList& errors() const { return errors_; }
    QString lastError() const { return errors_.isEmpty() ? QString() : errors_.last(); }

private:
    struct Taking {
        int stored = 0, failed = 0;
        bool rejected = false;
    };
    // Counts into `out` as it goes: results stored before an error raised midway still count.
    void take(const QString& text, const QString& name, bool resumed, hemora::db::Database& db, Taking& out);

    QString sender_;
    QStringList errors_;
};
