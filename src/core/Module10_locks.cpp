#include "core/Module10_locks.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace hemora;

namespace {

const char* const kTimeFormat = "dd.MM.yyyy hh:mm:ss";

struct Module {
    const char* lockName;      // file in the shared folder
    const char* cleanup;       // signatures
    const char* check;
    const char* write;
    const char* protocol;
    const char* title;         // piece of M1 and M3
    const char* overrideText;  // M4 after its first piece
    const char* overrideModule;
};

const Module kKonszu{
    "konszu.txt",
    "[Module10] Sub konszu_check_on_login()",
    "[Module10] Sub check_konszu_login(error_nr As Integer)",
    "[Module10] Sub write_konszu_login()",
    "[Module10] Sub write_error_konszu_login(Rechner As String, usr_code As String, login_date_and_time As String, error_nr As Integer)",
    "Konservenzuweisung ",
    "beträgt über 15 Minuten. Der Zugriff wird Ihnen nun freigeschalten. Bitte achten Sie bei der Konservenzuweisung "
    "besonders auf die Blutgruppenkonformität und legen Sie auf den Rechner ",
    "Modul KONSERVENZUWEISUNG augestiegen werden muss oder starten Sie den Rechner ",
};
const Module kKrtest{
    "krtest.txt",
    "[Module10] Sub krtest_check_on_login()",
    "[Module10] Sub check_krtest_login(error_nr As Integer)",
    "[Module10] Sub write_krtest_login()",
    "[Module10] Sub write_error_krtest_login(Rechner As String, usr_code As String, login_date_and_time As String, error_nr As Integer)",
    "KREUZTEST ",
    "beträgt über 15 Minuten. Der Zugriff wird Ihnen nun freigeschalten. Bitte achten Sie bei dem Kreuztest "
    "besonders auf die Konservenkonformität und legen Sie auf den Rechner ",
    "Modul KREUZTEST augestiegen werden muss oder starten Sie den Rechner ",
};

QString U(const char* s) { return QString::fromUtf8(s); }

QString myCode() { return hemora::vb::trim(gUserCode); }
QString myLine1() { return gWorkstation + QLatin1Char('\t') + myCode(); }

// Line 1 of the lock as the check last saw it, per lock file: the write may replace that holder
// (one without an active user row), never a holder that came after the check.
QHash<QString, QString>& seenHolder()
{
    static QHash<QString, QString> seen;
    return seen;
}

// Which file a read met: a lock replaced by another workstation is another file, even with the
// same text.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

// The file's lines, or nothing when it is gone while its folder is there: another workstation may
// release a lock between our existence test and our read, and a lock released is a free module,
// not an unreadable one.
std::optional<QStringList> linesIfThere(const QString& path, FileId* id = nullptr)
{
    // The open's own answer tells "not there": a test afterwards could meet the next holder's lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const int why = errno;
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd < 0 && why == ENOENT && QFileInfo(QFileInfo(path).absolutePath()).isDir()) return std::nullopt;
        if (fd >= 0) ::close(fd);
        throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
    }
    if (id) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
        *id = {st.st_dev, st.st_ino};
    }
    QStringList lines = fromAnsi(f.readAll()).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Whether the lock's text is a whole lock: a holder line with its TAB and the time line.
bool wholeLock(const QStringList& lines) { return lines.size() >= 2 && lines.at(0).contains(QLatin1Char('\t')); }

// The lock's lines as linesIfThere reads them, read again a moment while they are not a whole lock:
// a lock is put in place whole, but a folder without links takes it by creating it in place, and a
// reader may meet that file before its lines are in. What stays partial is read as it is.
std::optional<QStringList> lockLinesIfThere(const QString& path, FileId* id = nullptr)
{
    std::optional<QStringList> lines = linesIfThere(path, id);
    for (int again = 0; again < 20 && lines && !wholeLock(*lines); ++again) {
        ::usleep(5000);
        lines = linesIfThere(path, id);
    }
    return lines;
}

QStringList readLines(const QString& path)
{
    std::optional<QStringList> lines = linesIfThere(path);
    if (!lines) throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
    return *lines;
}

// A file holding `text`, written whole beside `path` and readable by every workstation; nothing
// when the folder takes no new file.
std::unique_ptr<QTemporaryFile> writtenBeside(const QString& path, const QString& text)
{
    auto f = std::make_unique<QTemporaryFile>(QFileInfo(path).absolutePath() + QStringLiteral("/lockXXXXXX"));
    const QByteArray bytes = toAnsi(text);
    if (!f->open() || f->write(bytes) != bytes.size() || !f->flush()) return nullptr;
    f->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                      QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return f;
}

// Replaces the whole file at once: renamed over it, so others read the old file or the new one,
// and a holder releasing the old one meanwhile makes no error.
void replaceFile(const QString& path, const QString& text)
{
    const std::unique_ptr<QTemporaryFile> whole = writtenBeside(path, text);
    if (!whole || ::rename(QFile::encodeName(whole->fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
    whole->setAutoRemove(false);
}

// Takes the lock out of its place if it is still the file that was read: renamed aside in one step,
// so a lock another workstation put there since the read is never the one removed; such a lock is
// put back. The name it now has, or "" when it is no longer the lock that was read.
QString takeAsideIfStill(const QString& lock, const FileId& read)
{
    static QAtomicInt counter;
    const QString aside = lock + QStringLiteral(".%1.%2.aside").arg(::getpid()).arg(counter.fetchAndAddRelaxed(1));
    const QByteArray from = QFile::encodeName(lock), to = QFile::encodeName(aside);
    if (::rename(from.constData(), to.constData()) != 0) {
        if (errno == ENOENT) return QString();  // released meanwhile
        throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + lock);
    }
    struct stat st {};
    if (::stat(to.constData(), &st) == 0 && FileId{st.st_dev, st.st_ino} == read) return aside;
    // Back into its place, unless a third workstation took the free module in this moment.
    ::link(to.constData(), from.constData());
    ::unlink(to.constData());
    return QString();
}

// Splits line 1 at its first TAB; raises error 9 when there is none.
std::pair<QString, QString> holderOf(const QString& line1)
{
    const qsizetype tab = line1.indexOf(QLatin1Char('\t'));
    if (tab < 0) throw HemoraError(err::SubscriptOutOfRange);
    return {line1.left(tab), line1.mid(tab + 1)};
}

// The attempt file named after a workstation and code, or "" when the name would leave the folder.
QString attemptFileOf(const QString& workstation, const QString& code)
{
    const QString name = workstation + code + QStringLiteral(".txt");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))
        || name.contains(QLatin1Char(':')))
        return QString();
    return platform::ProgramFile(name);
}

void cleanup(const Module& m)
{
    Proc p(m.cleanup);
    const QString lock = Module10::ModuleLockFile(QString::fromLatin1(m.lockName));
    bool exists = false;
    QString line1;
    FileId read;
    p(1, [&] { exists = QFileInfo(lock).isFile(); });
    if (!exists) return;
    p(2, [&] {
        // Released by its holder since step 1: nothing left to free.
        const std::optional<QStringList> lines = lockLinesIfThere(lock, &read);
        exists = lines.has_value();
        if (exists) line1 = lines->value(0);
    });
    if (!exists) return;
    p(3, [&] {
        // Both fields exactly: PC1 with user 2 must not free the lock of PC12 with user 25. Only the
        // file read is removed: another workstation may have taken the module over since.
        const qsizetype tab = line1.indexOf(QLatin1Char('\t'));
        if (tab < 0 || line1.left(tab) != gWorkstation || line1.mid(tab + 1) != myCode()) return;
        const QString aside = takeAsideIfStill(lock, read);
        if (!aside.isEmpty()) Module2::DeleteFile(aside);
    });
    p(4, [&] {
        const auto [workstation, code] = holderOf(line1);
        const QString attempts = attemptFileOf(workstation, code);
        if (!attempts.isEmpty() && QFileInfo(attempts).isFile()) Module2::DeleteFile(attempts);
    });
}

void protocol(const Module& m, const QString& Rechner, const QString& usr_code, const QString& login_date_and_time,
              short& error_nr)
{
    Proc p(m.protocol, {{"Rechner", Rechner}, {"usr_code", usr_code}, {"login_date_and_time", login_date_and_time},
                        {"error_nr", static_cast<int>(error_nr)}});
    db::Database db;
    db::Recordset rs;
    bool found = false;
    QString holderName;
    QString attempts;
    p(1, [&] { error_nr = 0; });
    p(2, [&] {
        db = db::Database::open(gDbArt, gDbName, gDbConnect);
        bool numeric = false;
        const qlonglong code = hemora::vb::trim(usr_code).toLongLong(&numeric);
        // A code that is no number names no user.
        if (numeric) rs = db.query(QStringLiteral("select * from pcode where code = ? and aktiv = -1"), {code});
        found = numeric && !rs.isEOF();
    });
    if (found) {
        p(4, [&] {
            if (!rs.isNull(QStringLiteral("Titel"))) holderName += hemora::vb::trim(rs.text(QStringLiteral("Titel"))) + QLatin1Char(' ');
            if (!rs.isNull(QStringLiteral("vorname"))) holderName += hemora::vb::trim(rs.text(QStringLiteral("vorname"))) + QLatin1Char(' ');
            if (!rs.isNull(QStringLiteral("Name"))) holderName += hemora::vb::trim(rs.text(QStringLiteral("Name")));
        });
        p(5, [&] { attempts = Module10::LockAttemptFile(); });
        const QString m1 = U("Derzeit benutzt das Modul ") + U(m.title) + holderName + U(" auf dem Rechner ") + Rechner
                           + U(" seit ") + login_date_and_time;
        const QString please = U(" Bitte informieren Sie den Anwender, dass dieser aus dem Modul aussteigt!");
        const QString now = Module10::LockTimeText(clock::now());
        bool exists = false;
        p(6, [&] {
            exists = QFileInfo(attempts).isFile();
            if (exists) return;
            error_nr = 1;
            platform::MsgBox(m1, platform::vbOKOnly, QStringLiteral("Hemora"));
            appendAnsi(attempts, now + QStringLiteral("\t1\r\n"));
        });
        if (exists) {
            p(7, [&] {
                const QStringList lines = readLines(attempts);
                if (lines.size() > 10) throw HemoraError(err::SubscriptOutOfRange);
                const QString firstText = lines.value(0).section(QLatin1Char('\t'), 0, 0);
                QDateTime first = QDateTime::fromString(firstText, QString::fromLatin1(kTimeFormat));
                if (!first.isValid()) throw HemoraError(err::TypeMismatch);
                // Whole clock minutes: both times cut to the minute.
                QDateTime current = clock::now();
                first.setTime(QTime(first.time().hour(), first.time().minute()));
                current.setTime(QTime(current.time().hour(), current.time().minute()));
                const qint64 minutes = first.secsTo(current) / 60;
                const int n = static_cast<int>(lines.size());
                if (minutes > 15 || n == 3) {
                    error_nr = 4;
                    const QString m4 = U("Das ist der dritte Zugriffsversuch bzw. die Differenzzeit zwischen dem ersten und diesem Zugriffsversuch ")
                                       + U(m.overrideText) + Rechner + U(" eine Notiz, dass aus dem ") + U(m.overrideModule)
                                       + Rechner + U(" neu!");
                    platform::MsgBox(m4, platform::vbOKOnly, QStringLiteral("Hemora"));
                    Module2::DeleteFile(attempts);
                    appendAnsi(Module10::ModuleLockFile(QStringLiteral("konszu.err")),
                               U("Besetzt durch: ") + Rechner + QLatin1Char(' ') + usr_code + U(" Freigabe an: ") + gWorkstation
                                   + QLatin1Char(' ') + QLatin1Char(' ') + myCode() + QStringLiteral("\r\n"));
                    // The claim is a whole lock with its time: a workstation checking before the
                    // menu command's write meets this holder, never a lock without its time line.
                    replaceFile(Module10::ModuleLockFile(QString::fromLatin1(m.lockName)),
                                myLine1() + QStringLiteral("\r\n") + now + QStringLiteral("\r\n"));
                } else if (n == 2) {
                    error_nr = 3;
                    platform::MsgBox(U("Derzeit benutzt noch immer das Modul ") + U(m.title) + holderName + U(" auf dem Rechner ")
                                         + Rechner + U(" seit ") + login_date_and_time + please,
                                     platform::vbOKOnly, QStringLiteral("Hemora"));
                    appendAnsi(attempts, now + QStringLiteral("\t3\r\n"));
                } else {
                    error_nr = 2;
                    platform::MsgBox(m1 + please, platform::vbOKOnly, QStringLiteral("Hemora"));
                    appendAnsi(attempts, now + QStringLiteral("\t2\r\n"));
                }
            });
        }
    }
    p(8, [&] { db.close(); });
}

void check(const Module& m, short& error_nr)
{
    Proc p(m.check, {{"error_nr", static_cast<int>(error_nr)}});
    const QString lock = Module10::ModuleLockFile(QString::fromLatin1(m.lockName));
    bool exists = false;
    QString line1, line2;
    p(1, [&] {
        seenHolder().remove(lock);
        cleanup(m);
    });
    p(2, [&] { exists = QFileInfo(lock).isFile(); });
    if (!exists) return;
    // Step 4 names the holder step 3 read: without one it never runs, whatever the user chooses.
    p.guard(3, [&] {
        // Released by its holder since step 2: the module is free.
        const std::optional<QStringList> lines = lockLinesIfThere(lock);
        exists = lines.has_value();
        if (!exists) return;
        if (lines->size() < 2) throw HemoraError(err::SubscriptOutOfRange);
        line1 = lines->at(0);
        line2 = lines->at(1);
        holderOf(line1);
        seenHolder().insert(lock, line1);
    });
    if (!exists) return;
    p(4, [&] {
        error_nr = 0;
        const auto [workstation, code] = holderOf(line1);
        protocol(m, workstation, code, line2, error_nr);
    });
}

bool write(const Module& m)
{
    Proc p(m.write);
    const QString lock = Module10::ModuleLockFile(QString::fromLatin1(m.lockName));
    const QString text = myLine1() + QStringLiteral("\r\n") + Module10::LockTimeText(clock::now()) + QStringLiteral("\r\n");
    bool written = false;
    p(1, [&] {
        // A lock its holder releases while we look at it is taken on the next try; one that keeps
        // coming back belongs to others, and the module stays closed.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The lock appears whole or not at all: written beside it first, then linked into
            // place, which fails while another workstation holds it. A workstation cut off while
            // taking it leaves no empty lock behind that would stop every later one. A folder
            // without links takes the lock by creating it.
            if (const std::unique_ptr<QTemporaryFile> whole = writtenBeside(lock, text);
                whole && ::link(QFile::encodeName(whole->fileName()).constData(), QFile::encodeName(lock).constData()) == 0) {
                written = true;
                return;
            }
            QFile f(lock);
            if (!QFileInfo::exists(lock) && f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                const QByteArray bytes = toAnsi(text);
                if (f.write(bytes) != bytes.size() || !f.flush())
                    throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + lock);
                written = true;
                return;
            }
            if (!QFileInfo(QFileInfo(lock).absolutePath()).isDir())
                throw HemoraError(err::PathNotFound, err::text(err::PathNotFound) + QStringLiteral(": ") + lock);
            FileId read;
            const std::optional<QStringList> lines = linesIfThere(lock, &read);
            if (!lines) continue;
            // Taken: ours (an override or a lock of our own), or the holder the check saw and let go.
            // It is replaced only while it is still the file read: a holder who came since keeps it.
            const QString line1 = lines->value(0);
            const QString seen = seenHolder().value(lock);
            if (line1 == myLine1() || (!seen.isEmpty() && line1 == seen)) {
                const QString aside = takeAsideIfStill(lock, read);
                if (aside.isEmpty()) continue;
                // Put in place as a free module is taken: a workstation that took it in this moment keeps it.
                const std::unique_ptr<QTemporaryFile> whole = writtenBeside(lock, text);
                written = whole && ::link(QFile::encodeName(whole->fileName()).constData(), QFile::encodeName(lock).constData()) == 0;
                if (!written && errno != EEXIST) {
                    QFile f(lock);
                    const QByteArray bytes = toAnsi(text);
                    written = f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(bytes) == bytes.size() && f.flush();
                }
                ::unlink(QFile::encodeName(aside).constData());
            }
            return;
        }
    });
    seenHolder().remove(lock);
    return written;
}

}  // namespace

namespace Module10 {

QString ModuleLockFile(const QString& name) { return localPath(gDaylyPath + QLatin1Char('\\') + name); }

QString LockAttemptFile() { return platform::ProgramFile(gWorkstation + myCode() + QStringLiteral(".txt")); }

QString LockTimeText(const QDateTime& at) { return at.toString(QString::fromLatin1(kTimeFormat)); }

void konszu_check_on_login() { cleanup(kKonszu); }
void krtest_check_on_login() { cleanup(kKrtest); }

void check_konszu_login(short& error_nr) { check(kKonszu, error_nr); }
void check_krtest_login(short& error_nr) { check(kKrtest, error_nr); }

bool write_konszu_login() { return write(kKonszu); }
bool write_krtest_login() { return write(kKrtest); }

void write_error_konszu_login(const QString& Rechner, const QString& usr_code, const QString& login_date_and_time,
                              short& error_nr)
{
    protocol(kKonszu, Rechner, usr_code, login_date_and_time, error_nr);
}
void write_error_krtest_login(const QString& Rechner, const QString& usr_code, const QString& login_date_and_time,
                              short& error_nr)
{
    protocol(kKrtest, Rechner, usr_code, login_date_and_time, error_nr);
}

}  // namespace Module10
