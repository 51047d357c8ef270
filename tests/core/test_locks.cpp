// One-workstation module locks with two simulated workstations sharing the folder and the database.
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/Module10_locks.h"
#include "core/ScreenRegistry.h"
#include "core/StartupTables.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <unistd.h>

using namespace hemora;

namespace {

struct Locks : test::DbTest {
    void addTables(schema::Catalog& c) override { schema::addStartupTables(c); }
    void SetUp() override
    {
        test::DbTest::SetUp();
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        gDaylyPath = shared.path();
        db().execute(QStringLiteral("insert into pcode (CODE, NAME, aktiv, TITEL, VORNAME) values (12, 'HUBER', -1, 'Dr.', 'Eva')"));
        db().execute(QStringLiteral("insert into pcode (CODE, NAME, aktiv) values (25, 'BERG', -1)"));
        db().execute(QStringLiteral("insert into pcode (CODE, NAME, aktiv, TITEL) values (30, 'ALT', 0, 'Dr.')"));
        at(10, 0, 0);
        as("PC5", "7");
        QFile::remove(Module10::LockAttemptFile());
    }
    void TearDown() override
    {
        clock::setForTest({});
        for (const QString& f : QDir(platform::ProgramFolder()).entryList({"PC*.txt"})) QFile::remove(platform::ProgramFile(f));
        test::DbTest::TearDown();
    }

    void at(int h, int m, int s)
    {
        now = QDateTime(QDate(2026, 12, 16), QTime(h, m, s));
        clock::setForTest([this] { return now; });
    }
    static void as(const char* workstation, const char* code)
    {
        gWorkstation = QString::fromLatin1(workstation);
        gUserCode = QString::fromLatin1(code);
    }
    QString lockFile(const char* name = "konszu.txt") const { return shared.filePath(QString::fromLatin1(name)); }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void holdAs(const char* workstation, const char* code, const char* module = "konszu")
    {
        as(workstation, code);
        ASSERT_TRUE(qstrcmp(module, "konszu") == 0 ? Module10::write_konszu_login() : Module10::write_krtest_login());
    }
    short press(const char* module = "konszu")
    {
        short r = 0;
        if (qstrcmp(module, "konszu") == 0) Module10::check_konszu_login(r);
        else Module10::check_krtest_login(r);
        return r;
    }

    QTemporaryDir shared;
    QDateTime now;
    platform::ScriptedDialogs dialogs;
};

TEST_P(Locks, FreeModuleIsTakenAndWrittenWithWorkstationUserAndTime)
{
    EXPECT_EQ(press(), 0);
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_TRUE(Module10::write_konszu_login());
    EXPECT_EQ(read(lockFile()), QByteArray("PC5\t7\r\n16.12.2026 10:00:00\r\n"));
    // Our own lock left behind: the check's clean-up releases it without a word.
    EXPECT_EQ(press(), 0);
    EXPECT_FALSE(QFile::exists(lockFile()));
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_P(Locks, FourPressesAgainstAForeignLockRefuseThreeTimesThenOverride)
{
    holdAs("PC3", "12");
    as("PC5", "7");
    const QString m1 = QStringLiteral("Derzeit benutzt das Modul Konservenzuweisung Dr. Eva HUBER auf dem Rechner PC3 seit 16.12.2026 10:00:00");
    const QString please = QStringLiteral(" Bitte informieren Sie den Anwender, dass dieser aus dem Modul aussteigt!");
    EXPECT_EQ(press(), 1);
    at(10, 2, 0);
    EXPECT_EQ(press(), 2);
    at(10, 4, 0);
    EXPECT_EQ(press(), 3);
    EXPECT_EQ(read(Module10::LockAttemptFile()),
              QByteArray("16.12.2026 10:00:00\t1\r\n16.12.2026 10:02:00\t2\r\n16.12.2026 10:04:00\t3\r\n"));
    at(10, 5, 0);
    EXPECT_EQ(press(), 4);
    const QStringList prompts = platform::script::shownPrompts();
    ASSERT_EQ(prompts.size(), 4);
    EXPECT_EQ(prompts[0], m1);
    EXPECT_EQ(prompts[1], m1 + please);
    EXPECT_EQ(prompts[2], QStringLiteral("Derzeit benutzt noch immer das Modul Konservenzuweisung Dr. Eva HUBER auf dem Rechner PC3 seit "
                                         "16.12.2026 10:00:00") + please);
    EXPECT_TRUE(prompts[3].startsWith(QStringLiteral("Das ist der dritte Zugriffsversuch bzw. die Differenzzeit zwischen dem ersten und diesem "
                                                     "Zugriffsversuch beträgt über 15 Minuten. Der Zugriff wird Ihnen nun freigeschalten. "
                                                     "Bitte achten Sie bei der Konservenzuweisung besonders auf die Blutgruppenkonformität "
                                                     "und legen Sie auf den Rechner PC3 eine Notiz, dass aus dem Modul KONSERVENZUWEISUNG")));
    EXPECT_TRUE(prompts[3].endsWith(QStringLiteral("oder starten Sie den Rechner PC3 neu!")));
    for (const auto& d : platform::script::shown()) {
        EXPECT_EQ(d.buttons, platform::vbOKOnly);
        EXPECT_EQ(d.title, "Hemora");
    }
    EXPECT_FALSE(QFile::exists(Module10::LockAttemptFile()));
    EXPECT_EQ(read(shared.filePath("konszu.err")), QByteArray("Besetzt durch: PC3 12 Freigabe an: PC5  7\r\n"));
    // Claimed whole, with the time of the claim: a workstation checking before the command's write
    // meets a holder it can name.
    EXPECT_EQ(read(lockFile()), QByteArray("PC5\t7\r\n16.12.2026 10:05:00\r\n"));
    // The command's full write follows.
    EXPECT_TRUE(Module10::write_konszu_login());
    EXPECT_EQ(read(lockFile()), QByteArray("PC5\t7\r\n16.12.2026 10:05:00\r\n"));
}

TEST_P(Locks, MinuteBoundariesDecideTheTimedOverride)
{
    const struct { QTime first, second; short result; } cases[] = {
        {QTime(10, 0, 59), QTime(10, 16, 0), 4},
        {QTime(10, 0, 0), QTime(10, 15, 59), 2},
    };
    for (const auto& c : cases) {
        QFile::remove(lockFile());
        QFile::remove(Module10::LockAttemptFile());
        holdAs("PC3", "12");
        as("PC5", "7");
        at(c.first.hour(), c.first.minute(), c.first.second());
        EXPECT_EQ(press(), 1);
        at(c.second.hour(), c.second.minute(), c.second.second());
        EXPECT_EQ(press(), c.result) << c.second.toString().toStdString();
    }
}

TEST_P(Locks, ReleaseComparesWorkstationAndUserExactly)
{
    holdAs("PC12", "25");
    as("PC1", "2");
    Module10::konszu_check_on_login();
    EXPECT_TRUE(QFile::exists(lockFile())) << "PC1/2 must not free the lock of PC12/25";
    as("PC12", "25");
    Module10::konszu_check_on_login();
    EXPECT_FALSE(QFile::exists(lockFile()));
}

TEST_P(Locks, TwoWorkstationsCannotBothTakeAFreeModule)
{
    as("PC5", "7");
    EXPECT_EQ(press(), 0);  // PC5 finds it free ...
    holdAs("PC3", "12");    // ... PC3 takes it meanwhile
    as("PC5", "7");
    EXPECT_FALSE(Module10::write_konszu_login());
    EXPECT_TRUE(read(lockFile()).startsWith("PC3\t12\r\n"));
}

// A workstation elsewhere takes and releases the crossmatch over and over while this one checks and
// enters: a lock released between looking for it and reading it is a free module, never an error
// put before the user.
TEST_P(Locks, ALockReleasedWhileItIsReadIsAFreeModule)
{
    // The holder's code has no active user row: a check that reads its lock lets in silently.
    const QString whole = shared.filePath(QStringLiteral("holder.tmp"));
    {
        QFile f(whole);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PC9\t30\r\n16.12.2026 10:00:00\r\n");
    }
    const QByteArray from = QFile::encodeName(whole), to = QFile::encodeName(lockFile("krtest.txt"));
    std::atomic<bool> stop{false};
    std::thread holder([&] {
        while (!stop)
            if (::link(from.constData(), to.constData()) == 0) ::unlink(to.constData());
    });
    as("PC5", "7");
    const int before = ErrDesk::instance().errorsShown();
    for (int i = 0; i < 1000 && ErrDesk::instance().errorsShown() == before; ++i) {
        EXPECT_EQ(press("krtest"), 0);
        if (Module10::write_krtest_login()) Module10::krtest_check_on_login();
    }
    stop = true;
    holder.join();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), before);
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

// Another workstation puts its lock in place while this one frees or replaces the lock it read: the
// lock that came since is never removed or overwritten, and the module has one holder at a time.
TEST_P(Locks, OnlyTheLockThatWasReadIsFreedOrReplaced)
{
    if (isServer()) GTEST_SKIP() << "the locks are files: the database kind does not matter";
    const auto place = [&](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    const QString foreign = shared.filePath(QStringLiteral("foreign.tmp"));
    place(foreign, "PC3\t12\r\n16.12.2026 10:00:00\r\n");
    const QByteArray foreignName = QFile::encodeName(foreign), lock = QFile::encodeName(lockFile());
    const QByteArray moved = QFile::encodeName(shared.filePath(QStringLiteral("moved.tmp")));
    int freedForeign = 0, twoHolders = 0;
    const int kRounds = 500;
    for (int i = 0; i < kRounds; ++i) {
        // Our own lock left behind; a workstation overriding it meanwhile (renamed over it).
        place(lockFile(), "PC5\t7\r\n16.12.2026 09:00:00\r\n");
        std::atomic<bool> go{false};
        std::thread over([&] {
            while (!go) {}
            if (::link(foreignName.constData(), moved.constData()) == 0) ::rename(moved.constData(), lock.constData());
        });
        as("PC5", "7");
        go = true;
        Module10::konszu_check_on_login();
        over.join();
        if (!read(lockFile()).startsWith("PC3\t12")) ++freedForeign;
        // A holder without an active user that the check let go, replaced by a third workstation
        // that let it go too, at the same moment (moved aside, then its own lock put in place).
        QFile::remove(lockFile());
        place(lockFile(), "PC9\t30\r\n16.12.2026 09:00:00\r\n");
        EXPECT_EQ(press(), 0);
        std::atomic<bool> third{false};
        go = false;
        std::thread taker([&] {
            while (!go) {}
            if (::rename(lock.constData(), moved.constData()) != 0) return;
            if (read(QFile::decodeName(moved)).startsWith("PC9")) third = ::link(foreignName.constData(), lock.constData()) == 0;
            else ::link(moved.constData(), lock.constData());
            ::unlink(moved.constData());
        });
        go = true;
        const bool ours = Module10::write_konszu_login();
        taker.join();
        if (ours == third.load() || !read(lockFile()).startsWith(ours ? "PC5\t7" : "PC3\t12")) ++twoHolders;
        QFile::remove(lockFile());
    }
    EXPECT_EQ(freedForeign, 0);
    EXPECT_EQ(twoHolders, 0);
    EXPECT_TRUE(QDir(shared.path()).entryList({QStringLiteral("*.aside")}).isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// A lock met before its lines are in (a folder without links takes it by creating it in place) is
// read again until it is whole and its holder named; one that stays without its time or TAB is the
// lock error of the check's read alone: the holder is never split from a line that was not read.
TEST_P(Locks, APartialLockIsReadWholeOrRefusedByTheReadAlone)
{
    if (isServer()) GTEST_SKIP() << "the locks are files: the database kind does not matter";
    const auto place = [&](const QByteArray& text) {
        QFile f(lockFile("krtest.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    as("PC5", "7");
    for (const QByteArray& first : {QByteArray(), QByteArray("PC3\t12\r\n")}) {
        place(first);
        std::thread writer([&] {
            ::usleep(30000);
            QFile f(lockFile("krtest.txt"));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write("PC3\t12\r\n16.12.2026 09:00:00\r\n");
        });
        EXPECT_EQ(press("krtest"), 1) << first.toStdString();
        writer.join();
        EXPECT_EQ(platform::script::shownPrompts().value(0),
                  QStringLiteral("Derzeit benutzt das Modul KREUZTEST Dr. Eva HUBER auf dem Rechner PC3 seit 16.12.2026 09:00:00"));
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
        QFile::remove(Module10::LockAttemptFile());
        platform::script::clearShown();
    }
    const struct { QByteArray text; const char* what; } stays[] = {
        {QByteArray(), "empty"}, {QByteArray("PC3\t12\r\n"), "no time"}, {QByteArray("PC3 12\r\n16.12.2026 09:00:00\r\n"), "no TAB"}};
    for (const auto& c : stays) {
        place(c.text);
        const int before = ErrDesk::instance().errorsShown();
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext, ErrDesk::ContinueNext});
        EXPECT_EQ(press("krtest"), 0) << c.what;
        // The clean-up's split of a line without TAB fails too; the check's holder is never split.
        EXPECT_EQ(ErrDesk::instance().errorsShown() - before, c.text.contains('\t') ? 1 : 2) << c.what;
        EXPECT_TRUE(platform::script::shown().isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(Module10::LockAttemptFile())) << c.what;
        ErrDesk::instance().scriptChoices({});
    }
}

TEST_P(Locks, HolderWithoutActiveUserIsOverwrittenSilently)
{
    holdAs("PC9", "30");
    as("PC5", "7");
    EXPECT_EQ(press(), 0);
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_FALSE(QFile::exists(Module10::LockAttemptFile()));
    EXPECT_TRUE(Module10::write_konszu_login());
    EXPECT_TRUE(read(lockFile()).startsWith("PC5\t7\r\n"));
}

TEST_P(Locks, RefusalsOfBothModulesAddUpAndTheNameSkipsNullColumns)
{
    holdAs("PC3", "25");
    holdAs("PC4", "25", "krtest");
    as("PC5", "7");
    EXPECT_EQ(press(), 1);
    EXPECT_EQ(platform::script::shownPrompts().last(),
              QStringLiteral("Derzeit benutzt das Modul Konservenzuweisung BERG auf dem Rechner PC3 seit 16.12.2026 10:00:00"));
    EXPECT_EQ(press(), 2);
    EXPECT_EQ(press("krtest"), 3);
    EXPECT_TRUE(platform::script::shownPrompts().last().startsWith(QStringLiteral("Derzeit benutzt noch immer das Modul KREUZTEST BERG")));
    EXPECT_EQ(press("krtest"), 4);
    EXPECT_EQ(read(lockFile("krtest.txt")), QByteArray("PC5\t7\r\n16.12.2026 10:00:00\r\n"));
    EXPECT_TRUE(read(lockFile()).startsWith("PC3\t25"));  // the unit-assignment lock stays
    EXPECT_EQ(read(shared.filePath("konszu.err")), QByteArray("Besetzt durch: PC4 25 Freigabe an: PC5  7\r\n"));
}

TEST_P(Locks, UnitAssignmentCommandEntersOnlyWhenTheCheckLetsIn)
{
    auto* main = new MDIForm1;
    menus::resetMenuService();
    screens::ScreenHooks h;
    h.create = [] { return new QWidget; };
    screens::registerScreen(QStringLiteral("frmKonsZuweis"), h);
    QAction* item = menus::item(QStringLiteral("Konservenzuweisung"), main);

    holdAs("PC3", "12");
    as("PC5", "7");
    item->trigger();
    EXPECT_EQ(screens::instance(QStringLiteral("frmKonsZuweis")), nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(main->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(QFile::exists(Module10::LockAttemptFile()));

    QFile::remove(lockFile());
    item->trigger();
    EXPECT_NE(screens::instance(QStringLiteral("frmKonsZuweis")), nullptr);
    // Held for its open window: choosing the item again brings the window forward.
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(menus::disabledFor(QStringLiteral("frmKonsZuweis")), QStringList{QStringLiteral("Konservenzuweisung")});
    EXPECT_FALSE(QFile::exists(Module10::LockAttemptFile()));
    EXPECT_TRUE(read(lockFile()).startsWith("PC5\t7\r\n"));
    screens::resetRegistry();
    delete main;
}

}  // namespace

HEMORA_DB_TEST_SUITE(Locks);
