// The site's instrument server for analysers that exchange files: the work file of its sender's
// open orders (WriteNewRequestfile, the orders become "WAITR"), and the result files of the exchange
// folder (CreateNextASTMExportFile's name or pattern). hemora-astmsim runs it on a site; the
// instrument tests and the fuzz target drive this same copy.
//
// Collecting and writing the work file: one server per exchange folder at a time, whatever name it
// reaches the folder by: the claim is keyed by the id the folder carries ("~hemora-folder.id"). The
// claim dies with its holder (on the server a session advisory lock of that id; on the file database the lock file
// "~hemora-server.lock", stale once its process died, an empty one once over a minute old); a live
// holder is said in errors() and the log. Only the folder's own files matching the pattern are answers: never a work
// file ("*.WRK*"), a file written beside ("~..."), or the marks of an older server. A file moves to
// "taking/" while it is read and to "read/" once each of its results is stored or logged; one left
// in "taking/" by a cut-off run is taken up first on the next. A message without L after its last R
// waits while it changed within the minute (still being written), then is refused whole.
//
// Each message goes through CASTMWork::orderForResult, which files each result under the one order
// it answers, in one unit of work per result, or logs why not. What fails on the server's side (a file that cannot be read or moved, a raised error)
// goes to errors() and to the analyser error log, naming file and sender.
#pragma once
#include "core/Db.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

class CASTMServer {
public:
    explicit CASTMServer(QString senderId);
    ~CASTMServer();
    CASTMServer(const CASTMServer&) = delete;
    CASTMServer& operator=(const CASTMServer&) = delete;
    const QString& sender() const { return sender_; }

    // Claims the exchange folder for this server's run, held across its collection and its work file
    // until endRun() or the server's end. False, the holder said in errors(), when another server
    // holds it. Without a run each collection and each work file claims the folder for itself.
    bool beginRun(hemora::db::Database& db);
    void endRun();

    // The work file of this sender in the exchange folder: "<sender>.WRK".
    QString workFile();
    // Appends the open orders of the sender (with repeat: every waiting order) to the work file.
    // True when one was sent.
    bool sendOpenOrders(hemora::db::Database& db, bool repeat = false);
    // Takes up the result files left in "taking/", then every result file of the exchange folder
    // (see above). The number of results stored.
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
    void take(const QString& text, const QString& name, hemora::db::Database& db, Taking& out, const QDateTime& written = {});
    void fail(const QString& text);
    class FolderClaim;
    // A claim of the exchange folder, or null with its holder said.
    std::unique_ptr<FolderClaim> claimFolder(hemora::db::Database& db);

    QString sender_;
    std::unique_ptr<FolderClaim> run_;
    QStringList errors_;
};
