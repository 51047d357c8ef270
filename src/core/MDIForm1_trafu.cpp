// Shipping of the transfusion messages to the supplier's EDI transfer program. The open file's row
// is claimed (gesendet 2) before its file is copied, so the writer starts a new file for the next
// message and nothing appended after the copy is lost, and marked shipped (1) with the copy; only
// the copied row is marked, so an open order file stays open. A copy that fails opens the row again
// for a later click; a claim is held by the lock of the unit that copies it, so a claim whose
// workstation died before the copy is shipped by the next click, and a slow copy is never shipped twice.
#include "core/BesideFile.h"
#include "core/PeerFolders.h"
#include "core/MDIForm1_services.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/Trafu.h"
#include "core/VbStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hemora {

namespace {
std::function<void()>& beforeCopyHook()
{
    static std::function<void()> hook;
    return hook;
}

// A file name from a row must stay a name inside its folder.
void checkName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")) || name.contains(QLatin1Char(':')))
        throw HemoraError(err::PathFileAccess, QStringLiteral("Ungültiger Dateiname in edidatei: ") + name);
}
}  // namespace

namespace trafu {

QString shippingStamp(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyyMMdd")) + at.toString(QStringLiteral("hh:mm:ss"));
}

void copyOver(const Released& r, const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.exists()) throw HemoraError(err::FileNotFound, err::text(err::FileNotFound) + QStringLiteral(": ") + source);
    if (!in.open(QIODevice::ReadOnly)) throw HemoraError(err::PermissionDenied);
    const QByteArray bytes = in.readAll();
    in.close();
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        throw HemoraError(err::PathNotFound, err::text(err::PathNotFound) + QStringLiteral(": ") + QFileInfo(target).absolutePath());
    // Written beside and renamed over: the transfer program never sees half a file.
    BesideFile out(target);
    out.write(bytes);
    out.replace(r);
}

void setBeforeCopyHookForTest(std::function<void()> hook) { beforeCopyHook() = std::move(hook); }

}  // namespace trafu

namespace services {

void Trafu_Click()
{
    Proc p("[MDIForm1] Private Sub Trafu_Click()");
    db::Database db;
    db::Recordset rs;
    p(1, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    // Open files and claimed ones: a claim is held by the lock of the unit that copies it, so one
    // nobody holds was left by a workstation that ended before its copy.
    p(2, [&] {
        rs = db.query(QStringLiteral("select * from edidatei where art = ? and (gesendet = 0 or gesendet = 2) order by nr"),
                      {QStringLiteral("TRANS")});
    });
    // Oldest first; normally there is one open file.
    for (; !p.left() && rs.RecordCount() > 0 && !rs.isEOF(); rs.MoveNext()) {
        const QVariant stored = rs.field(QStringLiteral("datei"));
        const QString name = hemora::vb::trim(stored.toString());
        // The claim first, committed: the writer starts a new file for the next message, and nothing
        // appended after the copy is lost.
        p.release(3, [&](const Released& r) {
            checkName(name);
            db.transaction([&] {
                r.grant(db, QStringLiteral("edidatei"), {stored});
                db.execute(QStringLiteral("update edidatei set gesendet = 2, wanngesend = ? where art = ? and datei = ? and gesendet = 0"),
                           {trafu::shippingStamp(clock::now()), QStringLiteral("TRANS"), stored});
            });
        });
        bool copied = false, held = false;
        p.release(4, [&](const Released& r) {
            checkName(name);  // the path below is built from it: checked where it is used
            db.transaction([&] {
                copied = held = false;
                r.grant(db, QStringLiteral("edidatei"), {stored});
                // The claim locked while its file is copied: another workstation's click skips it (the
                // local file waits), and a killed copier's lock goes with it.
                const QString claim = QStringLiteral("select datei from edidatei where art = ? and datei = ? and gesendet = 2");
                const db::Params key{QStringLiteral("TRANS"), stored};
                if (db.query(claim + (db.engine() == schema::Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE SKIP LOCKED") : QString()), key)
                        .isEOF()) {
                    held = true;  // shipped meanwhile, or being shipped
                    return;
                }
                if (beforeCopyHook()) beforeCopyHook()();
                trafu::copyOver(r, localPath(peerFolder(PeerFolder::EdiSend) + name + QStringLiteral(".edi")),
                                localPath(peerFolder(PeerFolder::EdiTrx400) + name + QStringLiteral(".edi")));
                db.execute(QStringLiteral("update edidatei set gesendet = 1, wanngesend = ? where art = ? and datei = ? and gesendet = 2"),
                           {trafu::shippingStamp(clock::now()), QStringLiteral("TRANS"), stored});
                copied = true;
            });
        });
        // Whatever kept the copy from completing (gone on from or left), the row is open again.
        if (!copied && !held) {
            Proc back("[MDIForm1] Private Sub Trafu_Click()");
            back(6, [&] {
                db.transaction([&] {
                    db.execute(QStringLiteral("update edidatei set gesendet = 0, wanngesend = NULL where art = ? and datei = ? and gesendet = 2"),
                               {QStringLiteral("TRANS"), stored});
                });
            });
        }
    }
    p(5, [&] { db.close(); });
}

}  // namespace services
}  // namespace hemora
