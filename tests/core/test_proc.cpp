#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace hemora;

namespace {
struct ProcTest : testing::Test {
    void SetUp() override
    {
        ErrDesk::instance().resetForTest();
        ErrDesk::instance().setTerminate([] { throw test::ProgramEnded{}; });
    }
};

int work(QStringList& trace)
{
    Proc p("[modTest] Function work(trace As Collection) As Integer", {{"trace", objParam}});
    int result = 0;
    p(1, [&] { trace << "1"; result = 1; });
    p(2, [&] { throw HemoraError(err::FileNotFound); });
    p(3, [&] { trace << "3"; result = 3; });
    return result;
}
}  // namespace

TEST_F(ProcTest, ChoiceOneGoesOnWithTheNextStepTwoLeavesWithTheHeldResult)
{
    QStringList trace;
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    EXPECT_EQ(work(trace), 3);
    EXPECT_EQ(trace, QStringList({"1", "3"}));

    trace.clear();
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    EXPECT_EQ(work(trace), 1);
    EXPECT_EQ(trace, QStringList({"1"}));

    ErrDesk::instance().scriptChoices({ErrDesk::EndProgram});
    EXPECT_THROW(work(trace), test::ProgramEnded);
}

TEST_F(ProcTest, ParametersStandInDeclaredOrderBelowTheirProcedure)
{
    ErrDesk::CallStack("[old] Sub older()");
    Proc p("[m] Sub f(a As String, b As Long)", {{"a", QStringLiteral("x")}, {"b", 5}});
    const QStringList lines = ErrDesk::instance().callStackLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(" [m] Sub f(a As String, b As Long)"));
    EXPECT_EQ(lines[1], "\ta:\tx");
    EXPECT_EQ(lines[2], "\tb:\t5");
    EXPECT_TRUE(lines[3].endsWith("[old] Sub older()"));
    EXPECT_EQ(p.moduleName(), "m");
    EXPECT_EQ(p.procedureName(), "f");
}

namespace {
// A writer that calls another: the inner one's failure is the caller's business too.
void inner(bool fail)
{
    Proc p("[modTest] Sub inner()");
    p(1, [&] {
        if (fail) throw HemoraError(err::DuplicateKey);
    });
}
void outer(bool innerFails, bool ownFails)
{
    Proc p("[modTest] Sub outer()");
    p(1, [&] { inner(innerFails); });
    p(2, [&] {
        if (ownFails) throw HemoraError(err::FileNotFound);
    });
}

// A guard step checks what step 2 puts into a statement; "go on" must never reach step 2.
QStringList guardedStatement(const QString& name)
{
    Proc p("[modTest] Sub guardedStatement(name As String)", {{"name", name}});
    QStringList trace;
    p.guard(1, [&] {
        if (name.contains(QLatin1Char(' '))) throw HemoraError(err::SyntaxQueryExpr);
        trace << "checked";
    });
    p(2, [&] { trace << "select * from " + name; });
    return trace;
}
}  // namespace

TEST_F(ProcTest, TheCallerReadsHowTheProcedureAndThoseItCalledEnded)
{
    struct Case {
        bool innerFails, ownFails;
        QList<int> choices;
        Proc::Outcome expected;
    };
    const Case cases[] = {
        {false, false, {}, Proc::Completed},
        {false, true, {ErrDesk::ContinueNext}, Proc::WentOnAfterError},
        {false, true, {ErrDesk::LeaveProcedure}, Proc::LeftAfterError},
        {true, false, {ErrDesk::ContinueNext}, Proc::WentOnAfterError},
        {true, false, {ErrDesk::LeaveProcedure}, Proc::LeftAfterError},   // left inside, the caller went on
        {true, true, {ErrDesk::LeaveProcedure, ErrDesk::ContinueNext}, Proc::LeftAfterError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.innerFails << c.ownFails << c.choices.size());
        ErrDesk::instance().scriptChoices(c.choices);
        EXPECT_EQ(Proc::outcomeOf([&] { outer(c.innerFails, c.ownFails); }), c.expected);
    }
    // Watches nest; an outer one also sees what an inner one saw.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    Proc::Outcome in = Proc::Completed;
    EXPECT_EQ(Proc::outcomeOf([&] { in = Proc::outcomeOf([&] { outer(false, true); }); }), Proc::WentOnAfterError);
    EXPECT_EQ(in, Proc::WentOnAfterError);
    // An error that leaves the body passes through, and the watch is closed.
    EXPECT_THROW(Proc::outcomeOf([] { throw HemoraError(err::InternalError); }), HemoraError);
    EXPECT_EQ(Proc::outcomeOf([] { outer(false, false); }), Proc::Completed);
}

// A release step runs only while its procedure is whole: no step of its own and no procedure it
// called failed, whatever the user answered. A failure before the procedure began is not its own.
TEST_F(ProcTest, AReleaseStepRunsOnlyWhileTheProcedureIsWhole)
{
    const auto released = [](bool innerFails, bool ownFails) {
        Proc p("[modTest] Sub releasing()");
        bool ran = false;
        p(1, [&] { inner(innerFails); });
        p(2, [&] {
            if (ownFails) throw HemoraError(err::FileNotFound);
        });
        p.release(3, [&] { ran = true; });
        return std::pair{ran, p.whole()};
    };
    struct Case {
        bool innerFails, ownFails;
        QList<int> choices;
        bool ran;
    } cases[] = {
        {false, false, {}, true},
        {true, false, {ErrDesk::ContinueNext}, false},
        {true, false, {ErrDesk::LeaveProcedure}, false},  // left inside, the caller went on
        {false, true, {ErrDesk::ContinueNext}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.innerFails << c.ownFails);
        ErrDesk::instance().scriptChoices(c.choices);
        const auto [ran, whole] = released(c.innerFails, c.ownFails);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(whole, c.ran);
    }
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    inner(true);
    EXPECT_TRUE(released(false, false).first);
}

namespace {
// A printing procedure of its own, called from a caller's plain step: what it hands out.
QStringList printed;
void printCard()
{
    Proc p("[modTest] Sub printCard()");
    p(1, [] {});
    p.release(2, [] { printed << QStringLiteral("card"); });
}
void printHere()
{
    releasedHere("[modTest] Sub printHere()", [](const Released&) { printed << QStringLiteral("list"); });
}
// A caller whose read (step 1) fails or not, then calls a printer in a plain step.
Proc::Outcome callerThen(bool readFails, const std::function<void()>& printer)
{
    return Proc::outcomeOf([&] {
        Proc p("[modTest] Sub pbCard_Click()");
        p(1, [&] {
            if (readFails) throw HemoraError(err::NoCurrentRecord);
        });
        p(2, printer);
    });
}
}  // namespace

// A release proves its whole road: a callee's own release, releasedHere and an output act lent on
// go nothing out after a caller's failed step, whoever's release it is; apart they stand alone.
TEST_F(ProcTest, ACallersFailedStepHoldsEveryReleaseOfItsCallees)
{
    struct Case {
        const char* what;
        std::function<void()> printer;
        QStringList whole;
    };
    const Case cases[] = {
        {"own release", printCard, {"card"}},
        {"released here", printHere, {"list"}},
        {"nested", [] { Proc::outcomeOf([] { printCard(); }); }, {"card"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printed.clear();
        EXPECT_EQ(callerThen(false, c.printer), Proc::Completed);
        EXPECT_EQ(printed, c.whole);
        for (int choice : {ErrDesk::ContinueNext}) {
            printed.clear();
            ErrDesk::instance().scriptChoices({choice});
            EXPECT_EQ(callerThen(true, c.printer), Proc::WentOnAfterError);
            EXPECT_TRUE(printed.isEmpty()) << printed.join(',').toStdString();
        }
    }
    // An output act lent on refuses once its road failed, naming the procedure that failed.
    {
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
        Proc p("[modTest] Sub printFinding()");
        p.release(1, [&](const Released& r) {
            inner(true);
            try {
                r.require();
                ADD_FAILURE() << "released after a failed read";
            } catch (const HemoraError& e) {
                EXPECT_TRUE(e.description().contains(QStringLiteral("(printFinding)"))) << e.description().toStdString();
            }
        });
    }

    // Apart: the item stands alone, its failure stays in it and is its outcome.
    printed.clear();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    Proc::Outcome item = Proc::Completed;
    callerThen(true, [&] { Proc::apart([] { printCard(); }); });
    EXPECT_EQ(printed, QStringList{"card"});
    Proc caller("[modTest] Sub list()");
    caller(1, [&] { item = Proc::apart([] { inner(true); }); });
    EXPECT_EQ(item, Proc::WentOnAfterError);
    EXPECT_TRUE(caller.releasable());
}

// What a loop turned by the platform delivers is the person's next action, a road of its own: it
// releases after the opener's failed step, and its own failure holds the opener's release.
TEST_F(ProcTest, AHandlerOfANestedLoopReleasesOnItsOwnRoadAndItsFailureHoldsTheOpener)
{
    printed.clear();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    callerThen(true, [] {
        QTimer::singleShot(0, [] { printCard(); });
        platform::DoEvents();
    });
    EXPECT_EQ(printed, QStringList{"card"});

    printed.clear();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    Proc opener("[modTest] Sub frmShow()");
    opener(1, [] {
        QTimer::singleShot(0, [] { inner(true); });
        platform::DoEvents();
    });
    EXPECT_FALSE(opener.releasable());
    opener.release(2, [] { printed << QStringLiteral("opener"); });
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(ProcTest, AFailedGuardStepLeavesWhateverTheUserChooses)
{
    EXPECT_EQ(guardedStatement("blutban1"), QStringList({"checked", "select * from blutban1"}));
    for (int choice : {ErrDesk::ContinueNext, ErrDesk::LeaveProcedure}) {
        ErrDesk::instance().scriptChoices({choice});
        Proc::Outcome outcome = Proc::Completed;
        QStringList trace;
        outcome = Proc::outcomeOf([&] { trace = guardedStatement("x; drop table y"); });
        EXPECT_TRUE(trace.isEmpty()) << choice;
        EXPECT_EQ(outcome, Proc::LeftAfterError) << choice;
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);
    ErrDesk::instance().scriptChoices({ErrDesk::EndProgram});
    EXPECT_THROW(guardedStatement("a b"), test::ProgramEnded);
}

TEST_F(ProcTest, AStepMadeToFailForATestRaisesOnceBeforeItsBody)
{
    QStringList trace;
    Proc::failStepForTest(QStringLiteral("work"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    EXPECT_EQ(work(trace), 0);
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("51 (Interner Fehler)")));
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    EXPECT_EQ(work(trace), 3);  // only once: step 2's own error this time
}

// An error window that the test did not script is reported to the test environment, which fails the test.
TEST_F(ProcTest, AnUnscriptedErrorWindowIsReportedInTestMode)
{
    QString reported;
    ErrDesk::instance().setTestMode(true, [&](const QString& protocol) { reported = protocol; });
    QStringList trace;
    EXPECT_EQ(work(trace), 1);  // left, as before
    test::failOnUnscriptedErrors();
    EXPECT_TRUE(reported.contains(QStringLiteral("53 (Datei nicht gefunden)"))) << reported.toStdString();
    // A scripted one is not reported.
    reported.clear();
    ErrDesk::instance().setTestMode(true, [&](const QString& protocol) { reported = protocol; });
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    work(trace);
    test::failOnUnscriptedErrors();
    EXPECT_TRUE(reported.isEmpty());
}
