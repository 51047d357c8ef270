// The module lock in the shared folder (konszu.txt: workstation TAB user code, time of entry) and
// this workstation's attempt file (time TAB count per refused press), as another workstation may
// have left them: the log-on clean-up, the check with its refused-attempt protocol and the write.
// An input is the lock file's bytes, then optionally "\n--attempts--\n" and the attempt file's.
#include "FuzzTarget.h"

#include "core/Db.h"
#include "core/Globals.h"
#include "core/Module10_locks.h"
#include "core/Schema.h"
#include "core/StartupTables.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

using namespace hemora;

void prepareSite()
{
    static bool done = false;
    if (done) return;
    done = true;
    const QString folder = hemora::fuzz::homeFolder();
    gDaylyPath = folder;
    gWorkstation = QStringLiteral("PC1");
    gUserCode = QStringLiteral("2");
    gDbArt = QStringLiteral("SQLITE");
    gDbName = QDir(folder).filePath(QStringLiteral("fuzz-locks.db"));
    QFile::remove(gDbName);
    hemora::db::Database db = hemora::db::Database::openSqlite(gDbName, true);
    hemora::schema::Catalog catalog;
    hemora::schema::addStartupTables(catalog);
    for (const QString& sql :
         hemora::schema::Catalog::tableStatements(*catalog.table(QStringLiteral("pcode")), hemora::schema::Engine::SQLite))
        db.execute(sql);
    // Holders the check can name: this user and a colleague.
    for (int code : {2, 7})
        db.execute(QStringLiteral("INSERT INTO pcode (CODE, NAME, aktiv, TITEL, VORNAME) VALUES (?, ?, -1, ?, ?)"),
                   {code, QStringLiteral("Muster"), QStringLiteral("Dr."), QStringLiteral("Eva")});
    db.close();
}

void place(const QString& path, const QByteArray& bytes, bool present)
{
    QFile::remove(path);
    if (!present) return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace

HEMORA_FUZZ_TARGET(lock_files)
{
    prepareSite();
    // A lock line that names no holder, or an attempt file without a time, is an error window by design.
    hemora::fuzz::allowErrorWindows();
    const QByteArray input = hemora::fuzz::bytes(data, size);
    const QByteArray marker("\n--attempts--\n");
    const qsizetype at = input.indexOf(marker);
    const QByteArray lock = at < 0 ? input : input.left(at);
    const QByteArray attempts = at < 0 ? QByteArray() : input.mid(at + marker.size());
    const QString lockFile = Module10::ModuleLockFile(QStringLiteral("konszu.txt"));
    const QString attemptFile = Module10::LockAttemptFile();

    place(lockFile, lock, true);
    place(attemptFile, attempts, at >= 0);
    short errorNr = -1;
    Module10::check_konszu_login(errorNr);
    if (errorNr < -1 || errorNr > 4) std::abort();
    (void)Module10::write_konszu_login();

    place(lockFile, lock, true);
    place(attemptFile, attempts, at >= 0);
    Module10::konszu_check_on_login();
    QFile::remove(lockFile);
    QFile::remove(attemptFile);
    QFile::remove(Module10::ModuleLockFile(QStringLiteral("konszu.err")));
}
