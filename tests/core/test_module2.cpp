#include "core/Clock.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QFile>
#include <QTextStream>

using namespace hemora;

namespace {

QList<int> clockTicks;
QDateTime tick() { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, clockTicks.isEmpty() ? 0 : clockTicks.takeFirst())); }

struct Executor : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Table t;
        t.name = QStringLiteral("exec_t");
        t.columns = {schema::text("PNR", 10, true), schema::text("NAME", 30)};
        t.primaryKey = {QStringLiteral("PNR")};
        c.add(t);
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        QFile::remove(tracePath());
        clock::setForTest(tick);
    }
    void TearDown() override
    {
        clock::setForTest({});
        gIduTrace = 0;
        test::DbTest::TearDown();
    }
    static QString tracePath() { return platform::ProgramFile("log_idu.txt"); }
    static QByteArray trace()
    {
        QFile f(tracePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int rows() { return db().scalar("SELECT COUNT(*) FROM exec_t")->toInt(); }
};

TEST_P(Executor, TraceHoldsTheStatementAndItsDurationWrappedAtTheMinute)
{
    gIduTrace = 1;
    clockTicks = {58, 1};
    Module2::DBExecute("INSERT INTO exec_t (PNR) VALUES (?)", db(), {"1"});
    clockTicks = {10, 13};
    Module2::DBExecute("DELETE FROM exec_t WHERE PNR = ?", db(), {"1"});
    EXPECT_EQ(trace(), QByteArray("INSERT INTO exec_t (PNR) VALUES (?)\r\n 3\r\nDELETE FROM exec_t WHERE PNR = ?\r\n 3\r\n"));

    gIduTrace = 2;  // on only when exactly 1
    Module2::DBExecute("INSERT INTO exec_t (PNR) VALUES ('2')", db());
    EXPECT_EQ(trace().count('\n'), 4);
}

TEST_P(Executor, AnErrorOtherThanALostHandleIsTriedOnceMoreAndThenReachesTheCaller)
{
    gIduTrace = 1;
    Module2::DBExecute("INSERT INTO exec_t (PNR) VALUES ('1')", db());
    try {
        Module2::DBExecute("INSERT INTO exec_t (PNR) VALUES ('1')", db());
        FAIL() << "duplicate accepted";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::DuplicateKey);
    }
    EXPECT_EQ(rows(), 1);
    // Statement line kept, no duration line for the failed one.
    EXPECT_TRUE(trace().endsWith(" 0\r\nINSERT INTO exec_t (PNR) VALUES ('1')\r\n"));
}

TEST_P(Executor, ALostHandleIsReopenedIntoTheCallersHandleAndTheStatementRunsOnce)
{
    db().close();
    Module2::DBExecute("INSERT INTO exec_t (PNR) VALUES (?)", db(), {"7"});
    ASSERT_TRUE(db().isOpen());
    EXPECT_EQ(rows(), 1);

    // A handle that cannot be reopened: the opening error reaches the caller.
    db().close();
    gDbName = "/nonexistent/h.db";
    gDbArt = "ACCESS";
    EXPECT_THROW(Module2::DBExecute("DELETE FROM exec_t", db()), HemoraError);
}

HEMORA_DB_TEST_SUITE(Executor);

// The local engine's own rules: kinds decide pass-through, and the UPDATE syntax error.
struct ExecutorLocal : Executor {};

TEST_P(ExecutorLocal, ServerKindsPassStatementsThroughUnchanged)
{
    if (isServer()) GTEST_SKIP() << "local engine only";
    db().execute("INSERT INTO exec_t (PNR, NAME) VALUES ('1', 'Maier')");
    // The local engine understands LEFT(); a statement passed through reaches SQLite as written.
    for (const char* kind : {"ACCESS", "", "oracle"}) {
        gDbArt = kind;
        EXPECT_NO_THROW(Module2::DBExecute("UPDATE exec_t SET NAME = LEFT(NAME, 4)", db())) << kind;
    }
    platform::ScriptedDialogs dialogs;
    gDbArt = "ORACLE";
    gIduTrace = 1;
    try {
        Module2::DBExecute("UPDATE exec_t SET NAME = LEFT(NAME, 1)", db());
        FAIL() << "a dropped UPDATE was taken as done";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::SyntaxUpdate);
    }
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown()[0].prompt, "DB-EXECUTE Fehler Nr.:  3144");
    EXPECT_EQ(platform::script::shown()[0].buttons, platform::vbOKOnly);
    EXPECT_EQ(trace(), QByteArray("UPDATE exec_t SET NAME = LEFT(NAME, 1)\r\n"));
    EXPECT_EQ(db().scalar("SELECT NAME FROM exec_t")->toString(), "Maie");
}

HEMORA_DB_TEST_SUITE(ExecutorLocal);

TEST(Module2Files, DeleteFileIgnoresEveryFailure)
{
    EXPECT_NO_THROW(Module2::DeleteFile("/nonexistent/x.txt"));
    EXPECT_NO_THROW(Module2::DeleteFile(QString()));
    const QString p = platform::ProgramFile("marker.tmp");
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Module2::DeleteFile(p);
    EXPECT_FALSE(QFile::exists(p));
}

}  // namespace
