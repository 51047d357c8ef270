#include "instruments/astm/CASTMServer.h"

#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CASTMRequestFile.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/astm/mod_ASTMGlob.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>
#include <functional>

using namespace hemora;

namespace {

const QString kTaking = QStringLiteral("taking");
const QString kRead = QStringLiteral("read");

// The exchange folder and the file pattern, from the exchange file's name.
void exchange(QString& folder, QString& pattern)
{
    CASTMFile f;
    const QString path = localPath(f.CreateNextASTMExportFile());
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    folder = slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
    pattern = slash < 0 ? path : path.mid(slash + 1);
}

// A file of the exchange folder that is ours, not an analyser's answer: a work file (also one the
// analyser renamed), a file written beside its place, the marks of an older server.
bool oursNotAnAnswer(const QString& name)
{
    return name.startsWith(QLatin1Char('~')) || name.contains(QLatin1String(".WRK"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".read")) || name.endsWith(QLatin1String(".taking"));
}

// A file in the read folder under its own name, or with ".2", ".3", ... when that name is taken.
QString freeReadName(const QDir& read, const QString& name)
{
    QString done = read.filePath(name);
    for (int n = 2; QFileInfo::exists(done); ++n) done = read.filePath(name + QStringLiteral(".%1").arg(n));
    return done;
}

const QString kFolderIdFile = QStringLiteral("~hemora-folder.id");

// The identity the folder carries, whatever name a server reaches it by (a drive letter, a share, a
// link): the id in "~hemora-folder.id", written once by the first server (beside, renamed in without
// replacing) and read by every other. "" when it cannot be read or written; `made` when this call
// wrote the id.
QString folderId(const QDir& dir, QString& why, bool& made)
{
    const QString name = dir.filePath(kFolderIdFile);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly)) {
            const QString id = QString::fromLatin1(f.read(200)).trimmed();
            if (id.isEmpty() || id.size() > 100) why = QStringLiteral("Kennung des Ergebnisordners unlesbar: ") + name;
            return why.isEmpty() ? id : QString();
        }
        // Another server's id landed between the open and this look: read it on the next pass.
        if (f.exists()) continue;
        try {
            // Another server's id may have landed meanwhile: then that one is read.
            releasedHere("[CASTMServer] Function folderId()", [&](const Released& r) {
                BesideFile out(name);
                out.write(QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
                made = out.tryMoveIn(r, name);
            });
        } catch (const HemoraError& e) {
            why = QStringLiteral("Kennung des Ergebnisordners nicht geschrieben: ") + e.description();
            return QString();
        }
    }
    why = QStringLiteral("Kennung des Ergebnisordners unlesbar: ") + name;
    return QString();
}

}  // namespace

// A server run's claim of its exchange folder, keyed by the folder's own id. On the server a session
// advisory lock of that id decides (it ends with the holder's connection); the lock file beside it
// names the holder. On the file database the lock file decides: a holder's process that is gone on
// this machine leaves it stale, and an empty one (its holder died creating it) is taken over once
// over a minute old.
class CASTMServer::FolderClaim {
public:
    FolderClaim(const QDir& dir, db::Database& db) : db_(db), file_(dir.filePath(QStringLiteral("~hemora-server.lock")))
    {
        file_.setStaleLockTime(0);
        bool made = false;
        id_ = folderId(dir, why_, made);
        if (id_.isEmpty()) return;
        if (db_.engine() == schema::Engine::PostgreSQL) {
            const auto got = db_.scalar(QStringLiteral("SELECT pg_try_advisory_lock(hashtext('hemora-astm-folder'), hashtext(CAST(? AS text)))"),
                                        {id_});
            advisory_ = got && got->toBool();
            if (!advisory_) return;
            // Holding this id's claim, the file of a holder is a dead session's: it is no claim any
            // more. Under an id just made it may be a live server's of the id before (removed from
            // the folder meanwhile): that one is said, never passed over.
            if (!file_.tryLock(0)) {
                if (made) return;
                QFile::remove(file_.fileName());
                file_.tryLock(0);
            }
            held_ = true;
            return;
        }
        held_ = file_.tryLock(1000);
        if (held_ || file_.error() != QLockFile::LockFailedError) return;
        qint64 pid = 0;
        QString host, app;
        const QFileInfo info(file_.fileName());
        if (!file_.getLockInfo(&pid, &host, &app) && info.lastModified().secsTo(QDateTime::currentDateTime()) > 60) {
            QFile::remove(file_.fileName());
            held_ = file_.tryLock(0);
        }
    }
    ~FolderClaim()
    {
        if (held_) file_.unlock();
        if (advisory_) {
            try {
                db_.query(QStringLiteral("SELECT pg_advisory_unlock(hashtext('hemora-astm-folder'), hashtext(CAST(? AS text)))"), {id_});
            } catch (const HemoraError&) {
                // A connection lost meanwhile holds no lock any more.
            }
        }
    }
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    bool held() const { return held_; }
    // "Ergebnisordner gesperrt durch <host>/<pid> seit <time>", as far as the lock file tells, or why
    // the folder's id could not be had.
    QString holder() const
    {
        if (!why_.isEmpty()) return why_;
        qint64 pid = 0;
        QString host, app;
        const bool known = file_.getLockInfo(&pid, &host, &app);
        const QFileInfo info(file_.fileName());
        return QStringLiteral("Ergebnisordner gesperrt durch ") + (known ? host : QStringLiteral("?")) + QLatin1Char('/') +
               (known ? QString::number(pid) : QStringLiteral("?")) + QStringLiteral(" seit ") +
               (info.exists() ? info.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QStringLiteral("?"));
    }

private:
    db::Database& db_;
    QLockFile file_;
    QString id_, why_;
    bool held_ = false, advisory_ = false;
};

CASTMServer::CASTMServer(QString senderId) : sender_(std::move(senderId)) {}
CASTMServer::~CASTMServer() = default;

std::unique_ptr<CASTMServer::FolderClaim> CASTMServer::claimFolder(db::Database& db)
{
    QString folder, pattern;
    exchange(folder, pattern);
    auto claim = std::make_unique<FolderClaim>(QDir(folder), db);
    if (!claim->held()) {
        fail(claim->holder());
        return nullptr;
    }
    return claim;
}

bool CASTMServer::beginRun(db::Database& db)
{
    if (!run_) run_ = claimFolder(db);
    return run_ != nullptr;
}

void CASTMServer::endRun() { run_.reset(); }

QString CASTMServer::workFile()
{
    QString folder, pattern;
    exchange(folder, pattern);
    return folder + sender_ + QStringLiteral(".WRK");
}

bool CASTMServer::sendOpenOrders(db::Database& db, bool repeat)
{
    short sent = 0;
    // The work file is written under the folder's claim: two servers rewriting it at once lose one's
    // order lines while both orders stand waiting.
    std::unique_ptr<FolderClaim> own;
    if (!run_ && !(own = claimFolder(db))) return false;
    // The work file carries the orders its writer reads itself.
    releasedHere("[CASTMServer] Function sendOpenOrders()",
                 [&](const Released& r) { CASTMWork::WriteNewRequestfile(r, sender_, workFile(), sent, repeat ? -1 : 0, db); });
    return sent == -1;
}

void CASTMServer::fail(const QString& text)
{
    errors_ << text;
    mod_ASTMGlob::WriteASTMErrLog(text + QStringLiteral("\r\nSender: ") + sender_, QString());
}

void CASTMServer::take(const QString& text, const QString& name, db::Database& db, Taking& out, const QDateTime& written)
{
    out = Taking();
    const CASTMWork::Intake in = CASTMWork::orderForResult(db, text, name, sender_, written);
    out.rejected = !in.refused.isEmpty();
    for (const CASTMWork::ResultOrder& r : in.results) {
        if (std::holds_alternative<CASTMWork::Filed>(r)) ++out.stored;
        if (std::holds_alternative<CASTMWork::NotStored>(r)) ++out.failed;
    }
    if (in.raised) throw *in.raised;
}

int CASTMServer::intakeMessage(const QString& text, db::Database& db, const QString& name)
{
    Taking t;
    take(text, name, db, t);
    return t.stored;
}

int CASTMServer::collectResults(db::Database& db)
{
    errors_.clear();
    QString folder, pattern;
    exchange(folder, pattern);
    const QDir dir(folder);
    // One collection per exchange folder at a time: a second server would read the files the first
    // is taking and log their results as unordered. The claim dies with its holder; a live holder is
    // said, never passed over in silence.
    std::unique_ptr<FolderClaim> own;
    if (!run_ && !(own = claimFolder(db))) return 0;
    if (!dir.mkpath(kTaking) || !dir.mkpath(kRead)) {
        fail(QStringLiteral("cannot create ") + dir.filePath(kTaking));
        return 0;
    }
    const QDir taking(dir.filePath(kTaking)), read(dir.filePath(kRead));
    int stored = 0;
    // In "taking/" while it is read and in "read/" only once each of its results is stored or
    // logged: a run cut off midway leaves it in "taking/", and the next run takes it up first.
    const auto takeFile = [&](const QString& name) {
        const QString path = taking.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("cannot read ") + path);
            return;
        }
        const QString content = fromAnsi(f.readAll());
        // When the analyser wrote it, on our clock (a move into "taking/" keeps it).
        const QDateTime written = QFileInfo(f).lastModified();
        f.close();
        Taking t;
        try {
            take(content, name, db, t, written);
        } catch (const HemoraError& e) {
            // What it stored before the error stands, committed result by result.
            stored += t.stored;
            fail(name + QStringLiteral(": ") + e.description());
            return;
        }
        stored += t.stored;
        if (t.failed > 0) {
            fail(name + QStringLiteral(": %1 result(s) not stored, taken up again on the next run").arg(t.failed));
            return;
        }
        if (!QFile::rename(path, freeReadName(read, name))) fail(QStringLiteral("cannot rename ") + path);
    };
    // The marks of an older server: a file it left "<name>.taking" is taken up as one in "taking/".
    for (const QString& name : dir.entryList({pattern + QStringLiteral(".taking")}, QDir::Files, QDir::Name))
        if (!QFileInfo::exists(taking.filePath(name.chopped(7)))) QFile::rename(dir.filePath(name), taking.filePath(name.chopped(7)));
    for (const QString& name : taking.entryList({pattern}, QDir::Files, QDir::Name)) takeFile(name);
    const QDateTime young = QDateTime::currentDateTime().addSecs(-60);
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name)) {
        if (oursNotAnAnswer(name)) continue;
        const QString path = dir.filePath(name);
        // A message without its end that changed within the minute is still being written.
        if (QFileInfo(path).lastModified() > young) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly) && !CASTMWork::readResultMessage(fromAnsi(f.readAll()), name, sender_).whole) continue;
        }
        // A file of the same name still being taken up is left to wait for the next run.
        if (QFileInfo::exists(taking.filePath(name)) || !QFile::rename(path, taking.filePath(name))) {
            fail(QStringLiteral("cannot rename ") + path);
            continue;
        }
        takeFile(name);
    }
    return stored;
}
