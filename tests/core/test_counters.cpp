/*
 * Checks the database counters that hand out patient numbers and count analyses by kind, ward and
 * month. The fixture creates the five counter tables, and a held clock makes the year and month in
 * the keys predictable. The race test starts this same executable twice as child processes and
 * hands them the database through environment variables. The worker test at the end does the
 * allocating there and prints its numbers, which the parent collects from standard output and
 * compares with the stored counters.
 */
#include "core/CommonTables.h"
#include "core/ErrDesk.h"
#include "core/Module10_counters.h"
#include "support/DbFixture.h"
#include "support/FixedClock.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>

using namespace hemora;

namespace {

using test::FixedClock;

struct Counters : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        // Takes the definitions from the full set of common tables and copies over just those
        // needed here. Each name must exist in that set, because the looked-up pointer is
        // dereferenced directly.
        schema::Catalog all;
        schema::addCommonTables(all);
        for (const char* t : {"patnr", "akanz", "bgranz", "eiganz", "akscraz"}) c.add(*all.table(QString::fromLatin1(t)));
    }
    void TearDown() override
    {
        // The error desk is shared by the whole process, so a scripted choice or an error count
        // left here would carry over into the next test.
        ErrDesk::instance().resetForTest();
        test::DbTest::TearDown();
    }
    // Gives the first row, or an empty list if there is none, so callers that index into it check
    // its size first.
    QVariantList row(const QString& sql, const db::Params& params = {})
    {
        db::Recordset rs = db().query(sql, params);
        return rs.isEOF() ? QVariantList() : rs.rows().front();
    }
};

TEST_P(Counters, PatientNumbersPerKeyAndMonth)
{
    FixedClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)));
    // The key goes in as the bare letter and comes back as the whole number, so it has to be set
    // anew before each call.
    QString key = QStringLiteral("N");
    Module10::patient_nr_new(key, db());
    EXPECT_EQ(key, QStringLiteral("N2603001"));
    EXPECT_EQ(db().scalar(QStringLiteral("select LFDNR from patnr where BJJMM = 'N2603'"))->toInt(), 1);
    key = QStringLiteral("N");
    Module10::patient_nr_new(key, db());
    EXPECT_EQ(key, QStringLiteral("N2603002"));

    // LFDNR holds the last number handed out, not the next one: 41 leads to 042. The number is
    // padded to three digits, so 99 becomes 100 without a leading zero.
    db().execute(QStringLiteral("insert into patnr (BJJMM, LFDNR) values ('M2603', 41), ('K2603', 99)"));
    key = QStringLiteral("M");
    Module10::patient_nr_new(key, db());
    EXPECT_EQ(key, QStringLiteral("M2603042"));
    key = QStringLiteral("K");
    Module10::patient_nr_new(key, db());
    EXPECT_EQ(key, QStringLiteral("K2603100"));

    // The second clock takes over while the first is still in scope. A new month has no row yet
    // and starts again at 001.
    FixedClock january(QDateTime(QDate(2027, 1, 2), QTime(0, 0, 1)));
    key = QStringLiteral("N");
    Module10::patient_nr_new(key, db());
    EXPECT_EQ(key, QStringLiteral("N2701001"));
}

TEST_P(Counters, NoNumberAfterTheLastOfAMonth)
{
    FixedClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)));
    db().execute(QStringLiteral("insert into patnr (BJJMM, LFDNR) values ('A2603', 999)"));
    // Answers the expected error in advance.
    ErrDesk::instance().scriptChoices({1});
    QString key = QStringLiteral("A");
    Module10::patient_nr_new(key, db());
    // The unchanged key is how a caller sees that no number was given; the stored 999 must not
    // move on either.
    EXPECT_EQ(key, QStringLiteral("A"));  // never a number handed out before
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select LFDNR from patnr where BJJMM = 'A2603'"))->toInt(), 999);
}

TEST_P(Counters, AnalysisCountsByKindOutcomeAndWard)
{
    FixedClock clock(QDateTime(QDate(2025, 12, 5), QTime(8, 9, 10)));
    // The sign of the outcome is read differently by kind: for AK a 1 counts as found, while for
    // AKSCR a -1 counts as positive. The blanks around the first W1 must go, or the two AK calls
    // would land on different rows.
    Module10::ana_anz(QStringLiteral("AK"), 1, QStringLiteral(" W1 "), db());
    Module10::ana_anz(QStringLiteral("AK"), -1, QStringLiteral("W1"), db());  // -1 is "not found" here
    Module10::ana_anz(QStringLiteral("AKSCR"), 1, QStringLiteral("W1"), db());  // 1 is negative here
    Module10::ana_anz(QStringLiteral("AKSCR"), -1, QStringLiteral("W1"), db());
    Module10::ana_anz(QStringLiteral("AKSCR"), -1, QStringLiteral("W1"), db());
    Module10::ana_anz(QStringLiteral("BGR"), 0, QStringLiteral("W2"), db());
    Module10::ana_anz(QStringLiteral("EIG"), 0, QStringLiteral("W2"), db());
    Module10::ana_anz(QStringLiteral("xx"), 1, QStringLiteral("W3"), db());  // counts in akanz, no split

    auto ak = row(QStringLiteral("select intANZ, JJMM, STATION, anzahl, gefunden, ngefunden, aktiv from akanz where STATION = 'W1'"));
    ASSERT_FALSE(ak.isEmpty());
    // The row key is made of the month, the trimmed ward and the stamp, whose date and time follow
    // each other without a blank.
    EXPECT_EQ(ak[0].toString(), QStringLiteral("2512 W1 2025.12.0508:09:10"));
    EXPECT_EQ(ak[1].toString(), QStringLiteral("2512"));
    EXPECT_EQ(ak[3].toInt(), 2);
    EXPECT_EQ(ak[4].toInt(), 1);
    EXPECT_EQ(ak[5].toInt(), 1);
    EXPECT_EQ(ak[6].toInt(), -1);
    auto scr = row(QStringLiteral("select anzahl, positiv, negativ from akscraz where STATION = 'W1'"));
    // Three calls in all, two with -1 as positive and one with 1 as negative.
    EXPECT_EQ(scr, (QVariantList{3, 2, 1}));
    EXPECT_EQ(db().scalar(QStringLiteral("select anzahl from bgranz where STATION = 'W2'"))->toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select anzahl from eiganz where STATION = 'W2'"))->toInt(), 1);
    auto other = row(QStringLiteral("select anzahl, gefunden, ngefunden from akanz where STATION = 'W3'"));
    ASSERT_EQ(other.size(), 3);
    EXPECT_EQ(other[0].toInt(), 1);
    // The kind "xx" raises the total only, so the split columns stay null and are not set to 0.
    EXPECT_TRUE(other[1].isNull());
    EXPECT_TRUE(other[2].isNull());
}

// The ward key loses its blanks only: " W1\t" is a ward of its own, not W1.
TEST_P(Counters, WardKeyKeepsTabsAndLineBreaks)
{
    FixedClock clock(QDateTime(QDate(2025, 12, 5), QTime(8, 9, 10)));
    Module10::ana_anz(QStringLiteral("BGR"), 0, QStringLiteral(" W1\t"), db());
    Module10::ana_anz(QStringLiteral("BGR"), 0, QStringLiteral("W1"), db());
    // The blank after the line break is trimmed but the line break stays, so this is a third ward.
    Module10::ana_anz(QStringLiteral("BGR"), 0, QStringLiteral("W1\n "), db());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from bgranz"))->toInt(), 3);
    for (const QString& ward : {QStringLiteral("W1\t"), QStringLiteral("W1"), QStringLiteral("W1\n")})
        EXPECT_EQ(db().scalar(QStringLiteral("select anzahl from bgranz where STATION = ?"), {ward})->toInt(), 1)
            << ward.toStdString();
}

// A patient without a ward counts on the one row of the empty ward, also twice in one second.
TEST_P(Counters, NoWardCountsOnOneRow)
{
    FixedClock clock(QDateTime(QDate(2025, 12, 5), QTime(8, 9, 10)));
    // A null string, an empty one and one of blanks must all end as the same ward. With the clock
    // held, the three calls also share one stamp, so they have to update the row and not insert it
    // again.
    for (const QString& ward : {QString(), QStringLiteral(""), QStringLiteral("  ")})
        Module10::ana_anz(QStringLiteral("BGR"), 0, ward, db());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from bgranz"))->toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select anzahl from bgranz where STATION = ''"))->toInt(), 3);
}

TEST_P(Counters, RetiredRowStartsANewCurrentRow)
{
    // A row with aktiv 0 is closed: the new count may not be added to its 7 but opens a second row
    // for the same month and ward, with aktiv -1 and a count of 1.
    db().execute(QStringLiteral("insert into bgranz (intANZ, JJMM, STATION, anzahl, aktiv) values ('old', '2512', 'W1', 7, 0)"));
    FixedClock clock(QDateTime(QDate(2025, 12, 5), QTime(8, 9, 10)));
    Module10::ana_anz(QStringLiteral("BGR"), 0, QStringLiteral("W1"), db());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from bgranz"))->toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select anzahl from bgranz where aktiv = -1"))->toInt(), 1);
}

// Two workstations (two processes, each its own connection) asking at the same time.
constexpr int kPerWorker = 25;

TEST_P(Counters, TwoWorkstationsRacingNeverShareANumberOrLoseACount)
{
    QList<QProcess*> workers;
    for (int i = 0; i < 2; ++i) {
        auto* w = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HEMORA_RACE_ART"), dbArt());
        env.insert(QStringLiteral("HEMORA_RACE_NAME"), dbName());
        env.insert(QStringLiteral("HEMORA_RACE_CONNECT"), dbConnect());
        w->setProcessEnvironment(env);
        // The filter limits the child to the worker test; without it the child would run the race
        // test too and start further children.
        w->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CounterRaceWorker.*")});
        workers << w;
    }
    QSet<QString> numbers;
    int total = 0;
    for (auto* w : workers) {
        ASSERT_TRUE(w->waitForFinished(120000));
        EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().toStdString();
        for (const QByteArray& line : w->readAllStandardOutput().split('\n')) {
            // The child's output also contains the lines of the test framework, so only those with
            // the worker's prefix are taken as numbers.
            if (!line.startsWith("NR ")) continue;
            numbers.insert(QString::fromLatin1(line.mid(3).trimmed()));
            ++total;
        }
        delete w;
    }
    EXPECT_EQ(total, 2 * kPerWorker);
    // The set drops duplicates, so equal sizes prove that no number was given twice. The stored
    // LFDNR of 50 below shows as well that none of the 2 times 25 was skipped or lost.
    EXPECT_EQ(numbers.size(), total);
    EXPECT_EQ(db().scalar(QStringLiteral("select LFDNR from patnr"))->toInt(), 2 * kPerWorker);
    // Both workers count for the same ward, so even when they race for the first entry just one
    // row may come out of it.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from akscraz"))->toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select anzahl from akscraz"))->toInt(), 2 * kPerWorker);
    EXPECT_EQ(db().scalar(QStringLiteral("select positiv from akscraz"))->toInt(), 2 * kPerWorker);
}

HEMORA_DB_TEST_SUITE(Counters);

// Runs only inside the race test's child processes.
TEST(CounterRaceWorker, Allocate)
{
    const QString art = qEnvironmentVariable("HEMORA_RACE_ART");
    // This is a plain test and not part of the database suite, so a normal run reaches it too and
    // skips it because the variable is not set.
    if (art.isEmpty()) GTEST_SKIP() << "only as a child of the race test";
    db::Database db = db::Database::open(art, qEnvironmentVariable("HEMORA_RACE_NAME"),
                                         qEnvironmentVariable("HEMORA_RACE_CONNECT"));
    for (int i = 0; i < kPerWorker; ++i) {
        QString key = QStringLiteral("R");
        Module10::patient_nr_new(key, db);
        // An unchanged key means that no number was allocated. The failure ends the worker with a
        // non-zero exit code, which the parent checks.
        ASSERT_NE(key, QStringLiteral("R"));
        printf("NR %s\n", qPrintable(key));
        Module10::ana_anz(QStringLiteral("AKSCR"), -1, QStringLiteral("ITS"), db);
    }
    // The child has an error desk of its own that the parent cannot see, so errors have to be
    // turned into a failed test here.
    ASSERT_EQ(ErrDesk::instance().errorsShown(), 0);
    fflush(stdout);
}

}  // namespace
