#include "instruments/astm/CASTMServer.h"

#include "core/AnsiFile.h"
#include "core/HemoraError.h"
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

// A column value as bound text: an empty one is the empty text, never NULL.
QString text(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

// What became of one result.
enum class Fate { Stored, Taken, Logged, Failed };

// The answered order leaves the waiting ones, so no later result is filed under it again (with
// ASTM 1 the result's row already retired it, unless both carry the same second).
void retire(const cASTMSamples& order, db::Database& db)
{
    db.execute(QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0 WHERE PNR = ? AND COALESCE(AUFNAHME, '') = ? AND HEMORATEST = ? AND "
                              "COALESCE(KNR, '') = ? AND ASTMSTATUS = 'WAITR' AND WANNEIN = ? AND AKTIV = -1"),
               {text(order.Pnr), text(order.AUFNAHME), text(order.HemoraTest), text(order.KNR), text(order.WANNEIN)});
}

// The result and the retirement of its order in one unit of work, on the order read again under its
// lock: a result another server filed for it meanwhile leaves nothing to store.
Fate fileUnder(const cASTMSamples& order, const std::function<bool()>& store, db::Database& db)
{
    struct NotStored {};
    Fate fate = Fate::Stored;
    try {
        db.transaction([&] {
            fate = Fate::Stored;
            const QString sql = QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE PNR = ? AND COALESCE(AUFNAHME, '') = ? AND "
                                               "HEMORATEST = ? AND COALESCE(KNR, '') = ? AND ASTMSTATUS = 'WAITR' AND WANNEIN = ? "
                                               "AND AKTIV = -1") +
                                db.forUpdate();
            if (!db.scalar(sql, {text(order.Pnr), text(order.AUFNAHME), text(order.HemoraTest), text(order.KNR), text(order.WANNEIN)})) {
                fate = Fate::Taken;
                return;
            }
            if (!store()) {
                fate = Fate::Failed;
                throw NotStored{};  // nothing of it stays, the order waits
            }
            retire(order, db);
        });
    } catch (const NotStored&) {
    }
    return fate;
}

// A result the gate filed, by the intake writer of the link: the order's patient, admission, unit
// and product, so the rows land under exactly this order and retire it.
Fate store(const CASTMWork::ReceivedResult& x, const CASTMWork::Filing& f, db::Database& db)
{
    const cASTMSamples& order = f.order;
    if (settings::integer(QStringLiteral("ASTM")) == 3)
        return fileUnder(
            order,
            [&] {
                QString pnr = order.Pnr, aufnahme;
                return CASTMWork::WriteFinalResult2HemoraOrtho(pnr, aufnahme, f.hemoraTest, x.sender, order.kisnr, x.o, x.p, f.rLine,
                                                               QString(), f.knr, order.bart, QString(), db);
            },
            db);
    const QString testId = x.r.section(QLatin1Char('|'), 2, 2);
    return fileUnder(
        order,
        [&] {
            QString pnr = order.Pnr, aufnahme = order.AUFNAHME, bart = order.bart;
            if (!CASTMWork::WriteFinalResult2Hemora(pnr, aufnahme, testId, x.sender, order.kisnr, f.knr, bart, x.o, x.p, f.rLine,
                                                    QString(), db))
                return false;
            // The result's detail row replaces the order's only when a second lies between them.
            db.execute(QStringLiteral("UPDATE ASTMSampleDetail SET AKTIV = 0 WHERE PNR = ? AND COALESCE(AUFNAHME, '') = ? AND "
                                      "HEMORATEST = ? AND COALESCE(KNR, '') = ? AND DETAILSTATUS = 'NEW' AND AKTIV = -1"),
                       {text(order.Pnr), text(order.AUFNAHME), text(order.HemoraTest), text(order.KNR)});
            return true;
        },
        db);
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

}  // namespace

QString CASTMServer::workFile()
{
    QString folder, pattern;
    exchange(folder, pattern);
    return folder + sender_ + QStringLiteral(".WRK");
}

bool CASTMServer::sendOpenOrders(db::Database& db, bool repeat)
{
    short sent = 0;
    CASTMWork::WriteNewRequestfile(sender_, workFile(), sent, repeat ? -1 : 0, db);
    return sent == -1;
}

void CASTMServer::fail(const QString& text)
{
    errors_ << text;
    mod_ASTMGlob::WriteASTMErrLog(text + QStringLiteral("\r\nSender: ") + sender_, QString());
}

void CASTMServer::take(const QString& text, const QString& name, db::Database& db, Taking& out)
{
    // The whole message first: a malformed or cut one stores nothing of it, and says so.
    out = Taking();
    const CASTMWork::ResultMessage msg = CASTMWork::readResultMessage(text, name, sender_);
    if (!msg.refused.isEmpty() || !msg.whole) {
        mod_ASTMGlob::WriteASTMErrLog(!msg.refused.isEmpty() ? msg.refused
                                                             : QStringLiteral("Ergebnisdatei ") + (name.isEmpty() ? QStringLiteral("-") : name) +
                                                                   QStringLiteral(" ohne Abschlusssatz nicht übernommen\r\nSender: ") + sender_,
                                      QString());
        out.rejected = true;
        return;
    }
    for (const CASTMWork::ReceivedResult& x : msg.results) {
        const CASTMWork::ResultOrder order = CASTMWork::orderForResult(x, db);
        Fate fate = Fate::Logged;
        if (const auto* f = std::get_if<CASTMWork::Filing>(&order)) fate = store(x, *f, db);
        else if (std::holds_alternative<CASTMWork::AlreadyFiled>(order)) fate = Fate::Taken;
        if (fate == Fate::Stored) ++out.stored;
        if (fate == Fate::Failed) ++out.failed;
    }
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
    // is taking and log their results as unordered. A lock left by a dead process is stale.
    QLockFile lock(dir.filePath(QStringLiteral("~hemora-server.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(1000)) return 0;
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
        f.close();
        Taking t;
        try {
            take(content, name, db, t);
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
