// Nobody waits inside a unit of work: a failing step only notes its report and the unit is undone
// (and rerun whole after a deadlock or a busy file) before anyone is asked; dialogs, a second
// connection and pending events are refused while the unit holds its locks.
#include "core/ErrDesk.h"
#include "core/ErrDeskWindow.h"
#include "core/HemoraApplication.h"
#include "core/Proc.h"
#include "core/UnitOfWork.h"
#include "platform/FileDialog.h"
#include "platform/Modal.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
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
        schema::Table big;
        big.name = QStringLiteral("uw_many");
        big.columns = {schema::text("k", 10), schema::text("t", 120)};
        big.indexes = {{QStringLiteral("uw_many_k"), {QStringLiteral("k")}, true}};
        c.add(big);
    }
    void SetUp() override
    {
        DbTest::SetUp();
        ErrDesk::instance().resetForTest();
        db().execute(QStringLiteral("INSERT INTO uw_rows (k, n) VALUES ('A', 0)"));
        db().execute(QStringLiteral("INSERT INTO uw_rows (k, n) VALUES ('B', 0)"));
    }
    int n(const char* k) { return db().scalar(QStringLiteral("SELECT n FROM uw_rows WHERE k = ?"), {QString::fromLatin1(k)})->toInt(); }
    // A second workstation's unit: it takes row B, lets this one go on (phase 1), waits until this one
    // holds A (phase 2) and then, second, asks for A through `second`.
    std::thread takingBThenA(std::atomic<int>& phase, int& runs, std::function<void(db::Database&)> second)
    {
        return std::thread([this, &phase, &runs, second = std::move(second)] {
            db::Database own = openAnother();
            own.transaction([&] {
                ++runs;
                own.execute(QStringLiteral("UPDATE uw_rows SET n = n + 10 WHERE k = 'B'"));
                int first = 0;
                phase.compare_exchange_strong(first, 1);
                while (phase < 2) std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(200));  // this one waits second
                second(own);
            });
            own.close();
        });
    }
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

// A statement changing megabytes of stored rows inside a unit (a site-wide correction, an upgrade
// step): the record of the pages it changed outgrows memory into a file, and the unit still stands.
TEST_P(UnitOfWork, AStatementChangingMegabytesOfRowsStandsInsideAUnit)
{
    const QString filler(110, QLatin1Char('a')), other(110, QLatin1Char('b'));
    db().transaction([&] {
        for (int i = 0; i < 20000; ++i)
            db().execute(QStringLiteral("INSERT INTO uw_many (k, t) VALUES (?, ?)"), {QString::number(i), filler});
    });
    db().transaction([&] {
        db().execute(QStringLiteral("UPDATE uw_rows SET n = 1 WHERE k = 'A'"));
        db().execute(QStringLiteral("UPDATE uw_many SET k = 'x' || k, t = ?"), {other});
    });
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM uw_many WHERE t = ? AND k LIKE 'x%'"), {other})->toInt(), 20000);
    EXPECT_EQ(n("A"), 1);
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
    std::thread other = takingBThenA(phase, otherRuns, [](db::Database& own) {
        own.execute(QStringLiteral("UPDATE uw_rows SET n = n + 10 WHERE k = 'A'"));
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

// As above, with the failed statement caught where it was sent (a gateway keeps its error and goes
// on): the server has undone that unit, so it is still rerun whole, never committed without it.
TEST_P(UnitOfWork, ADeadlockCaughtInsideTheUnitIsStillRerunWhole)
{
    if (!isServer()) GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE: no deadlock";
    const auto swallowing = [](db::Database& db, const char* k, int by) {
        try {
            db.execute(QStringLiteral("UPDATE uw_rows SET n = n + ? WHERE k = ?"), {by, QString::fromLatin1(k)});
        } catch (const HemoraError&) {
        }
    };
    std::atomic<int> phase{0};
    int otherRuns = 0, runs = 0;
    std::thread other = takingBThenA(phase, otherRuns, [&](db::Database& own) { swallowing(own, "A", 10); });
    while (phase < 1) std::this_thread::yield();
    db().transaction([&] {
        ++runs;
        db().execute(QStringLiteral("UPDATE uw_rows SET n = n + 1 WHERE k = 'A'"));
        phase = 2;
        swallowing(db(), "B", 1);
    });
    other.join();
    EXPECT_EQ(runs + otherRuns, 3);
    EXPECT_EQ(n("A"), 11);
    EXPECT_EQ(n("B"), 11);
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
              db::sessionName());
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

// A road that turns the loop inside a unit anyway (here the bare call the platform forbids):
// the application holds the timer that would start work there, the unit is undone with 3299
// naming the event, and the timer fires once after the unit. Through the platform nothing turns:
// DoEvents does nothing, runLoop raises.
TEST_P(UnitOfWork, ALoopTurnedInsideAUnitUndoesItAndWhatWaitsRunsOnceAfter)
{
    int fired = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++fired;
        timer.stop();
    });
    timer.start();
    try {
        db().transaction([&] {
            db().execute(QStringLiteral("UPDATE uw_rows SET n = 7 WHERE k = 'A'"));
            QCoreApplication::processEvents();
            EXPECT_EQ(fired, 0) << "the timer ran inside the unit";
        });
        ADD_FAILURE() << "the unit stood";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::DialogInUnit);
        EXPECT_TRUE(e.description().contains(QStringLiteral("Ereignis"))) << e.description().toStdString();
    }
    EXPECT_EQ(n("A"), 0);
    EXPECT_EQ(fired, 0);
    // A marker posted by the unit is delivered outside it without a fault.
    db().transaction([&] {
        db().execute(QStringLiteral("UPDATE uw_rows SET n = 1 WHERE k = 'B'"));
        platform::DoEvents();
        QEventLoop loop;
        EXPECT_THROW(platform::runLoop(loop), HemoraError);
    });
    EXPECT_EQ(fired, 0);
    platform::DoEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(n("B"), 1);
    db().transaction([&] { db().execute(QStringLiteral("UPDATE uw_rows SET n = 2 WHERE k = 'B'")); });
    platform::DoEvents();
    EXPECT_EQ(n("B"), 2);
}

// What a unit does after it has ended never undoes it: after a commit a failing action is shown
// on its own under the procedure that queued it (choice 2 goes on too), the next action runs, the
// unit's procedure reads as completed; after an undone unit the unit's own error goes on.
TEST_P(UnitOfWork, AFailingActionAfterTheUnitIsShownAloneAndChangesNotWhatTheUnitDid)
{
    QStringList trace;
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure, ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    Proc outer("[modTest] Sub issue()");
    outer(1, [&] {
        db().transaction([&] {
            db().execute(QStringLiteral("UPDATE uw_rows SET n = 3 WHERE k = 'A'"));
            Proc log("[modTest] Sub writeLog(line As String)", {{"line", "x"}});
            log(4, [&] {
                db::afterCommit([] { throw HemoraError(err::PathFileAccess); });
                db::afterUnit([&] { trace << QStringLiteral("second action"); });
            });
        });
        trace << QStringLiteral("after the unit");
    });
    outer(2, [&] { trace << QStringLiteral("next step"); });
    EXPECT_EQ(trace, (QStringList{QStringLiteral("second action"), QStringLiteral("after the unit"), QStringLiteral("next step")}));
    EXPECT_EQ(outer.outcome(), Proc::Completed);
    EXPECT_TRUE(outer.whole());
    EXPECT_EQ(n("A"), 3);
    ASSERT_EQ(ErrDesk::instance().errorsShown(), 1);
    const ErrorReport& r = ErrDesk::instance().window()->report();
    EXPECT_EQ(r.procedure, QStringLiteral("writeLog"));
    EXPECT_EQ(r.line, QStringLiteral("4"));
    EXPECT_TRUE(r.number.startsWith(QStringLiteral("75 "))) << r.number.toStdString();

    // Undone: the action's failure is shown alone, and the unit's own error goes on.
    try {
        db().transaction([&] {
            db::afterUnit([] { throw HemoraError(err::PathFileAccess); });
            throw HemoraError(err::FileNotFound);
        });
        ADD_FAILURE() << "the undone unit raised nothing";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);
    EXPECT_EQ(n("A"), 3);
}

// A paper queued after the commit is a step of the road that queued it: after a failed step of
// that road (before the unit or inside a callee) it stays held; the unit's rows stand all the same.
TEST_P(UnitOfWork, APrintAfterTheCommitHoldsAsTheRoadThatQueuedIt)
{
    for (const bool readFails : {false, true}) {
        SCOPED_TRACE(readFails);
        int printed = 0;
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
        Proc caller("[modTest] Sub commitVerdict()");
        caller(1, [&] {
            if (readFails) throw HemoraError(err::NoCurrentRecord);
        });
        caller(2, [&] {
            db().transaction([&] {
                db().execute(QStringLiteral("UPDATE uw_rows SET n = n + 1 WHERE k = 'A'"));
                db::afterCommit([&] {
                    Proc paper("[modTest] Sub printPaper()");
                    paper.release(1, [&] { ++printed; });
                });
            });
        });
        EXPECT_EQ(printed, readFails ? 0 : 1);
    }
    EXPECT_EQ(n("A"), 2);
}

// A handler's error inside a unit (an event sent there) opens no window under its locks: the
// report is noted, the unit is undone with it, and the report is shown after the rollback.
TEST_P(UnitOfWork, AHandlersErrorInsideAUnitUndoesItAndIsShownAfter)
{
    QObject receiver;
    receiver.setObjectName(QStringLiteral("cmdRefresh"));
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    Proc outer("[modTest] Sub readings()");
    bool inUnitWhenShown = true;
    ErrDesk::instance().setTestMode(true, [&](const QString&) { inUnitWhenShown = db::unitOpen(); });
    outer(1, [&] {
        db().transaction([&] {
            db().execute(QStringLiteral("UPDATE uw_rows SET n = 9 WHERE k = 'A'"));
            QEvent event(QEvent::User);
            HemoraApplication::deliverGuarded(&receiver, &event, []() -> bool { throw HemoraError(err::FileNotFound); });
        });
    });
    test::failOnUnscriptedErrors();
    EXPECT_EQ(n("A"), 0);
    ASSERT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(ErrDesk::instance().window()->report().procedure, QStringLiteral("cmdRefresh_User"));
    EXPECT_TRUE(ErrDesk::instance().window()->report().number.startsWith(QStringLiteral("53 ")));
}

// Another connection of the thread, opened before the unit, could only wait for the unit's locks:
// its write, locked read and BEGIN are refused at once; a plain read and a peer's database are free.
TEST_P(UnitOfWork, ASecondConnectionWritesLocksOrBeginsNothingInsideAUnit)
{
    db::Database other = openAnother();
    const QString locked = QStringLiteral("SELECT n FROM uw_rows WHERE k = 'A'") + other.forUpdate();
    const struct {
        const char* what;
        std::function<void()> run;
        bool refused;
    } cases[] = {
        {"write", [&] { other.execute(QStringLiteral("UPDATE uw_rows SET n = 4 WHERE k = 'B'")); }, true},
        {"locked read", [&] { other.query(locked); }, isServer()},
        {"locked read, row by row", [&] { other.forEachRow(locked, {}, [](const QVariantList&) {}); }, isServer()},
        {"begin", [&] { other.transaction([] {}); }, true},
        {"plain read", [&] { other.query(QStringLiteral("SELECT n FROM uw_rows")); }, false},
        // A lock asked for in any case, also beside a text beyond ASCII; a word "for" in a value locks nothing.
        {"locked read, small letters", [&] { other.query(QStringLiteral("select n from uw_rows where k = 'A' for update")); }, true},
        {"locked read beside an umlaut", [&] { other.query(QStringLiteral("SELECT n FROM uw_rows WHERE k = 'Ä' For Share")); }, true},
        {"plain read of a value for", [&] { other.query(QStringLiteral("SELECT n FROM uw_rows WHERE k = 'for'")); }, false},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        db().transaction([&] {
            db().execute(QStringLiteral("UPDATE uw_rows SET n = n + 1 WHERE k = 'B'"));
            try {
                c.run();
                EXPECT_FALSE(c.refused) << c.what;
            } catch (const HemoraError& e) {
                EXPECT_TRUE(c.refused) << c.what << ": " << e.description().toStdString();
                EXPECT_EQ(e.number(), err::InternalError) << c.what;
                EXPECT_TRUE(e.description().startsWith(QStringLiteral("Zweite Verbindung innerhalb einer offenen Transaktion: ")))
                    << e.description().toStdString();
            }
        });
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.what << " waited";
    }
    EXPECT_EQ(n("B"), static_cast<int>(std::size(cases)));  // each case one unit
    other.execute(QStringLiteral("UPDATE uw_rows SET n = 0 WHERE k = 'B'"));  // outside: as before
    EXPECT_EQ(n("B"), 0);
    other.close();
}

HEMORA_DB_TEST_SUITE(UnitOfWork);

}  // namespace
