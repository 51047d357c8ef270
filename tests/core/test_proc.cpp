#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "support/TestEnv.h"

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
