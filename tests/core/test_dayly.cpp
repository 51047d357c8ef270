/*
 * Checks when the daily job counts as run, by calling the two checks in mod_tools against a small
 * `heute` table. The fixture fixes the clock, the program path and the recording of shell calls,
 * which are shared beyond the single test and therefore put back afterwards. A test seeds a
 * control row, runs a check, then compares its result with the programs started and the date left
 * in the row. Reading the started programs also empties the record, so the order of these calls
 * matters.
 */
#include "core/Clock.h"
#include "core/CommonTables.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/mod_tools.h"
#include "platform/Platform.h"
#include "support/AfterStatement.h"
#include "support/DbFixture.h"
#include "support/TestSettings.h"

#include <QMap>

using namespace hemora;

namespace {

struct Dayly : test::DbTest {
    test::ScopedSettings settings;
    void addTables(schema::Catalog& c) override
    {
        // The common tables go into a throwaway catalogue first, so that the test database gets
        // `heute` alone from them.
        schema::Catalog all;
        schema::addCommonTables(all);
        c.add(*all.table(QStringLiteral("heute")));
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        // Today is 06.05.2024 for the checks; rows dated 05.05.2024 are therefore yesterday's.
        clock::setForTest([] { return QDateTime(QDate(2024, 5, 6), QTime(6, 0, 0)); });
        gDaylyPath = QStringLiteral("\\\\server\\dayly");
        platform::script::begin();
        platform::clearShellCalls();
    }
    void TearDown() override
    {
        platform::clearShellCalls();
        platform::script::end();
        clock::setForTest(nullptr);
        gDaylyPath.clear();
        ErrDesk::instance().resetForTest();
        test::DbTest::TearDown();
    }
    // A null `end` leaves the row without an end stamp; okend is 0 in each row.
    void row(const QString& key, const QString& datum, int lfdnr, const QVariant& end)
    {
        db().execute(QStringLiteral("insert into heute (intheute, datum, lfdnr, okend, DaylyEnd) values (?, ?, ?, 0, ?)"),
                     {key, datum, lfdnr, end});
    }
    // Returns the targets recorded since the last call and clears them, so a later comparison sees
    // new starts only.
    QStringList started()
    {
        QStringList out;
        for (const auto& c : platform::shellCalls()) out << c.target;
        platform::clearShellCalls();
        return out;
    }
    QString datum(const QString& key)
    {
        return db().scalar(QStringLiteral("select datum from heute where intheute = ?"), {key})->toString();
    }
    // The folder is set with backslashes, but the recorded target has forward slashes.
    const QString dayly = QStringLiteral("//server/dayly/dayly.exe");
};

TEST_P(Dayly, YesterdayStartsTheJobAndStampsToday)
{
    row(QStringLiteral("1"), QStringLiteral("05.05.2024"), 17, QVariant());
    // False although the job was started: the result tells whether the day's run was already there
    // when asked.
    EXPECT_FALSE(mod_tools::bCheckDaylyRun4Today2(db()));
    EXPECT_EQ(started(), QStringList{dayly});
    EXPECT_EQ(datum(QStringLiteral("1")), QStringLiteral("06.05.2024"));
    EXPECT_EQ(db().scalar(QStringLiteral("select lfdnr from heute"))->toInt(), 17);
    EXPECT_TRUE(mod_tools::bCheckDaylyRun4Today2(db()));
    EXPECT_TRUE(started().isEmpty());
    // The strict form waits for the job's end stamp and starts it again meanwhile.
    EXPECT_FALSE(mod_tools::bCheckDaylyRun4Today(db()));
    EXPECT_EQ(started(), QStringList{dayly});
    // Year first and no space before the time: 2024.05.06 followed by 06:30:00, unlike datum's
    // 06.05.2024.
    db().execute(QStringLiteral("update heute set DaylyEnd = '2024.05.0606:30:00'"));
    EXPECT_TRUE(mod_tools::bCheckDaylyRun4Today(db()));
    EXPECT_TRUE(started().isEmpty());
}

// The work-list series moves on while the check runs (the daily program it starts, another
// workstation's list): the stamp of the day never sets it back.
TEST_P(Dayly, SeriesMovedOnMeanwhileIsKept)
{
    row(QStringLiteral("1"), QStringLiteral("05.05.2024"), 17, QVariant());
    db::Database other = openAnother();
    // Raises lfdnr from 17 to 18 on a second connection, right after the check has read the row. A
    // stamp that wrote back the value read would leave 17.
    test::AfterStatement between(db(), QStringLiteral("from heute"),
                                 [&] { other.execute(QStringLiteral("update heute set lfdnr = lfdnr + 1")); });
    EXPECT_FALSE(mod_tools::bCheckDaylyRun4Today2(db()));
    ASSERT_TRUE(between.fired());
    EXPECT_EQ(datum(QStringLiteral("1")), QStringLiteral("06.05.2024"));
    EXPECT_EQ(db().scalar(QStringLiteral("select lfdnr from heute"))->toInt(), 18);
}

TEST_P(Dayly, EndStampOfTodayAloneIsNotARun)
{
    row(QStringLiteral("1"), QStringLiteral("05.05.2024"), 1, QStringLiteral("2024.05.0601:00:00"));
    EXPECT_FALSE(mod_tools::bCheckDaylyRun4Today(db()));
    // Back to yesterday, so the second check meets a due row whatever the first one stamped. Both
    // starts are counted together below.
    db().execute(QStringLiteral("update heute set datum = '05.05.2024'"));
    EXPECT_FALSE(mod_tools::bCheckDaylyRun4Today2(db()));
    EXPECT_EQ(started().size(), 2);
}

TEST_P(Dayly, LastRowDecidesAndIsStamped)
{
    // Row A already carries today's date; the check still answers false because B, the later one,
    // is old.
    row(QStringLiteral("A"), QStringLiteral("06.05.2024"), 1, QVariant());
    row(QStringLiteral("B"), QStringLiteral("01.05.2024"), 2, QVariant());
    EXPECT_FALSE(mod_tools::bCheckDaylyRun4Today2(db()));
    EXPECT_EQ(datum(QStringLiteral("B")), QStringLiteral("06.05.2024"));
}

TEST_P(Dayly, AutologousDailyProgram)
{
    // The second path lacks the closing backslash and ends in two blanks, yet must give the same
    // target as the first.
    const struct { const char* eb; const char* path; bool starts; } cases[] = {
        {"1", "c:\\programme\\hmro_ws\\", true}, {"-1", "c:\\programme\\hmro_ws  ", true}, {"2", "c:\\programme\\hmro_ws\\", false},
    };
    row(QStringLiteral("1"), QStringLiteral("05.05.2024"), 1, QVariant());
    for (const auto& c : cases) {
        settings.set(QStringLiteral("LINDGAU_EIGENBLUT"), QString::fromLatin1(c.eb));
        settings.set(QStringLiteral("WIN7APP_PATH"), QString::fromLatin1(c.path));
        // The previous round stamped today; without this reset the next one would find nothing to
        // start.
        db().execute(QStringLiteral("update heute set datum = '05.05.2024'"));
        EXPECT_FALSE(mod_tools::bCheckDaylyRun4Today2(db()));
        QStringList expected{dayly};
        if (c.starts) expected << QStringLiteral("c:/programme/hmro_ws/eigenblut/eb_daily.exe");
        EXPECT_EQ(started(), expected) << c.eb;
    }
}

TEST_P(Dayly, NoControlRowAndMissingProgram)
{
    // With `heute` empty the job is started all the same.
    EXPECT_FALSE(mod_tools::bCheckDaylyRun4Today(db()));
    EXPECT_EQ(started(), QStringList{dayly});

    row(QStringLiteral("1"), QStringLiteral("05.05.2024"), 1, QVariant());
    platform::script::end();  // a real start: dayly.exe is not there
    ErrDesk::instance().scriptChoices({2});
    EXPECT_FALSE(mod_tools::bCheckDaylyRun4Today2(db()));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    // A failed start leaves yesterday's date, so the day does not pass as done.
    EXPECT_EQ(datum(QStringLiteral("1")), QStringLiteral("05.05.2024"));
    platform::script::begin();
}

HEMORA_DB_TEST_SUITE(Dayly);

}  // namespace
