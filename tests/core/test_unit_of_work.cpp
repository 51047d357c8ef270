// Nobody waits inside a unit of work: a failing step only notes its report and the unit is undone
// (and rerun whole after a deadlock or a busy file) before anyone is asked; dialogs, a second
// connection and pending events are refused while the unit holds its locks.
#include "core/ErrDesk.h"
#include "core/ErrDeskWindow.h"
#include "core/Proc.h"
#include "core/UnitOfWork.h"
#include "platform/FileDialog.h"
#include "platform/Modal.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"
#include "support/TestEnv.h"

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace hemora;

namespace {

struct UnitOfWork : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Table t;
        t.name = QStringLiteral("uw_rows");
        t.columns = {schema::text("k", 10), schema::col("n", schema::Type::Long)};
        c.add(t);
    }
    void SetUp() override
    {
        DbTest::SetUp();
        ErrDesk::instance().resetForTest();
        db().execute(QStringLiteral("INSERT INTO uw_rows (k, n) VALUES ('A', 0)"));
        db().execute(QStringLiteral("INSERT INTO uw_rows (k, n) VALUES ('B', 0)"));
    }
    int n(const char* k) { return db().scalar(QStringLiteral("SELECT n FROM uw_rows WHERE k = ?"), {QString::fromLatin1(k)})->toInt(); }
};

// Adds one to row `first`, then to row `second`, as numbered steps inside one unit of work.
void book(db::Database& db, const char* first, const char* second, int& runs, const std::function<void()>& between = {})
{
    db.transaction([&] {
        ++runs;
        Proc p("[modTest] Sub book(db As Database)", {{"db", objParam}});
        p(1, [&] { db.execute(QStringLiteral("UPDATE uw_rows SET n = n + 1 WHERE k = ?"), {QString::fromLatin1(first)}); });
        p(2, [&] {
            if (between) between();
            db.execute(QStringLiteral("UPDATE uw_rows SET n = n + 1 WHERE k = ?"), {QString::fromLatin1(second)});
        });
        p(3, [&] { if (second[0] == 'X') throw HemoraError(err::FileNotFound); });
    });
}

// A transient failure in a step (busy file, deadlock, serialization) reruns the unit whole: it
// stands once and no window opened.
TEST_P(UnitOfWork, ATransientFailureInAStepRerunsTheUnitWholeWithoutAWindow)
{
    for (const long number : {long(err::Locked), long(err::SerializationFailure)}) {
        int runs = 0;
        Proc::failStepForTest(QStringLiteral("book"), 2, number);
        book(db(), "A", "B", runs);
        EXPECT_EQ(runs, 2) << number;
    }
    EXPECT_EQ(n("A"), 2);
    EXPECT_EQ(n("B"), 2);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// Two workstations take the rows in opposite orders: the server breaks the deadlock by failing one
// of them; that unit is rerun whole and both stand, without a window under either's locks.
TEST_P(UnitOfWork, ADeadlockOnTheServerIsRerunWhole)
{
    if (!isServer()) GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE: no deadlock";
    std::atomic<int> phase{0};
    int otherRuns = 0;
    std::thread other([&] {
        db::Database own = openAnother();
        own.transaction([&] {
            ++otherRuns;
            own.execute(QStringLiteral("UPDATE uw_rows SET n = n + 10 WHERE k = 'B'"));
            int first = 0;
            phase.compare_exchange_strong(first, 1);
            while (phase < 2) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // this one waits second
            own.execute(QStringLiteral("UPDATE uw_rows SET n = n + 10 WHERE k = 'A'"));
        });
        own.close();
    });
    while (phase < 1) std::this_thread::yield();
    int runs = 0;
    book(db(), "A", "B", runs, [&] { phase = 2; });
    other.join();
    // The server fails one of the two (mostly the first waiter); that one alone is rerun.
    EXPECT_EQ(runs + otherRuns, 3);
    EXPECT_EQ(n("A"), 11);
    EXPECT_EQ(n("B"), 11);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// Any other failure undoes the unit first; then the first step outside every unit shows the report
// of the step that failed inside it, and choice 1 goes on after the undone unit.
TEST_P(UnitOfWork, AnotherFailureIsShownAfterTheRollbackAsTheStepThatFailed)
{
    bool inUnitWhenShown = true;
    int rowsWhenShown = -1;
    ErrDesk::instance().setTestMode(true, [&](const QString&) {
        inUnitWhenShown = db::unitOpen();
        rowsWhenShown = n("A");
    });
    QStringList trace;
    int runs = 0;
    Proc outer("[modTest] Sub outer()");
    outer(1, [&] { book(db(), "A", "X", runs); });
    outer(2, [&] { trace << QStringLiteral("after"); });
    test::failOnUnscriptedErrors();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(inUnitWhenShown);
    EXPECT_EQ(rowsWhenShown, 0);
    EXPECT_EQ(n("A"), 0);
    ASSERT_EQ(ErrDesk::instance().errorsShown(), 1);
    const ErrorReport& r = ErrDesk::instance().window()->report();
    EXPECT_EQ(r.procedure, QStringLiteral("book"));
    EXPECT_EQ(r.line, QStringLiteral("3"));
    EXPECT_TRUE(r.number.startsWith(QStringLiteral("53 ")));
    EXPECT_TRUE(r.callStack.join(QLatin1Char('\n')).contains(QStringLiteral("Sub book(db As Database)")));
    // The unscripted window left the outer procedure; scripted, choice 1 goes on after the unit.
    EXPECT_TRUE(trace.isEmpty());
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    Proc again("[modTest] Sub again()");
    again(1, [&] { book(db(), "A", "X", runs); });
    again(2, [&] { trace << QStringLiteral("after"); });
    EXPECT_EQ(trace, QStringList{QStringLiteral("after")});
    EXPECT_EQ(n("A"), 0);
}

// Every dialog, scripted or not, raises inside a unit instead of waiting there, naming its text;
// outside it opens as before. Pending events do not run inside a unit.
TEST_P(UnitOfWork, DialogsAreRefusedInsideAUnitAndEventsWait)
{
    platform::ScriptedDialogs dialogs;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Konserve wählen"));
    QTimer::singleShot(0, &dialog, &QDialog::accept);
    const struct {
        const char* text;
        std::function<void()> open;
    } cases[] = {
        {"Frage?", [] { platform::MsgBox(QStringLiteral("Frage?"), platform::vbYesNo); }},
        {"Nummer:", [] { platform::InputBox(QStringLiteral("Nummer:")); }},
        {"Drucken", [] { platform::ChoosePrinter({QStringLiteral("P1")}); }},
        {"Datei öffnen", [] { platform::GetOpenFileName(QStringLiteral("Datei öffnen"), QString(), QString(), QString()); }},
        {"PDF exportieren", [] { platform::GetSaveFileName(QStringLiteral("PDF exportieren"), QString()); }},
        {"Konserve wählen", [&] { platform::execModal(dialog); }},
        {"Auswahl", [] { platform::enteringModal(QStringLiteral("Auswahl")); }},
    };
    for (const auto& c : cases) {
        db().transaction([&] {
            try {
                c.open();
                ADD_FAILURE() << c.text << " opened inside the unit";
            } catch (const HemoraError& e) {
                EXPECT_EQ(e.number(), err::DialogInUnit) << c.text;
                EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.text))) << e.description().toStdString();
            }
        });
        c.open();  // outside: as before
    }
    EXPECT_EQ(platform::script::shown().size(), 5u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    db().transaction([&] { platform::DoEvents(); });
    EXPECT_FALSE(ran);
    platform::DoEvents();
    EXPECT_TRUE(ran);
}

// A unit writes on its own connection: the site's database is not opened inside it.
TEST_P(UnitOfWork, TheSitesDatabaseIsNotOpenedInsideAUnit)
{
    db().transaction([&] { EXPECT_THROW(openAnother(), HemoraError); });
    db::Database outside = openAnother();
    outside.close();
}

// The site check names a workstation whose unit stays open without a statement by its session.
TEST_P(UnitOfWork, AServerSessionCarriesTheWorkstationsName)
{
    if (!isServer()) GTEST_SKIP() << "a server's sessions only";
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE pid = pg_backend_pid()"))->toString(),
              platform::ComputerName().left(63));
}

// What a unit says or logs comes once after it ends: dropped with an undone try that is rerun,
// after the rollback when it fails (afterCommit's only when committed), at once outside every unit.
TEST_P(UnitOfWork, ActionsAfterTheUnitRunOnceWhenItHasEnded)
{
    QStringList said;
    int attempt = 0;
    db().transaction([&] {
        const int a = ++attempt;
        db::afterUnit([&said, a] { said << QStringLiteral("try %1 %2").arg(a).arg(db::unitOpen() ? 1 : 0); });
        db::afterCommit([&said] { said << QStringLiteral("committed"); });
        if (a == 1) throw HemoraError(err::SerializationFailure);
    });
    EXPECT_EQ(said, (QStringList{QStringLiteral("try 2 0"), QStringLiteral("committed")}));
    said.clear();
    EXPECT_THROW(db().transaction([&] {
        db::afterUnit([&] { said << QStringLiteral("undone %1").arg(n("A")); });
        db::afterCommit([&] { said << QStringLiteral("committed"); });
        db().execute(QStringLiteral("UPDATE uw_rows SET n = 5 WHERE k = 'A'"));
        throw HemoraError(err::FileNotFound);
    }),
                 HemoraError);
    EXPECT_EQ(said, QStringList{QStringLiteral("undone 0")});
    db::afterUnit([&] { said << QStringLiteral("now"); });
    EXPECT_EQ(said.last(), QStringLiteral("now"));
}

HEMORA_DB_TEST_SUITE(UnitOfWork);

}  // namespace
