// The current rows of a versioned table read under their lock while another workstation replaces
// one of them: the read comes back with the rows that stand, never with fewer.
#include "core/CurrentRow.h"
#include "support/DbFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace hemora;

namespace {

struct CurrentRow : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Table t;
        t.name = QStringLiteral("cur_rows");
        t.columns = {schema::text("grp", 10), schema::col("nr", schema::Type::Long), schema::col("aktiv", schema::Type::Short)};
        c.add(t);
    }
    void current(const char* grp, int nr, int aktiv = -1)
    {
        db().execute(QStringLiteral("INSERT INTO cur_rows (grp, nr, aktiv) VALUES (?, ?, ?)"), {QString::fromLatin1(grp), nr, aktiv});
    }
    // Reads the group's current rows under lock while another connection holds one of them and
    // replaces it (old row off, new row on) before it commits.
    QStringList readWhileReplaced(const char* grp, int replaced, int replacement)
    {
        std::atomic<bool> holding{false};
        std::thread other([&] {
            db::Database own = openAnother();
            own.transaction([&] {
                own.execute(QStringLiteral("UPDATE cur_rows SET aktiv = 0 WHERE grp = ? AND nr = ?"), {QString::fromLatin1(grp), replaced});
                own.execute(QStringLiteral("INSERT INTO cur_rows (grp, nr, aktiv) VALUES (?, ?, -1)"), {QString::fromLatin1(grp), replacement});
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            });
            own.close();
        });
        while (!holding) std::this_thread::yield();
        QStringList nrs;
        db().transaction([&] {
            nrs.clear();
            const db::Recordset rs = db::readCurrentForUpdate(
                db(), QStringLiteral("cur_rows"), {QString::fromLatin1(grp)}, QStringLiteral("SELECT nr FROM cur_rows WHERE grp = ? AND aktiv = -1 ORDER BY nr"), {QString::fromLatin1(grp)});
            for (const auto& r : rs.rows()) nrs << r.at(0).toString();
        });
        other.join();
        return nrs;
    }
};

TEST_P(CurrentRow, AReplacedRowIsReadAsItsReplacementAlsoAmongSeveral)
{
    current("ONE", 1);
    EXPECT_EQ(readWhileReplaced("ONE", 1, 2), QStringList{"2"});
    current("TWO", 1);
    current("TWO", 2);
    current("TWO", 9, 0);
    EXPECT_EQ(readWhileReplaced("TWO", 1, 3), (QStringList{"2", "3"}));
    // No current row: empty, at once.
    db().transaction([&] {
        EXPECT_TRUE(db::readCurrentForUpdate(db(), QStringLiteral("cur_rows"), {QStringLiteral("NONE")}, QStringLiteral("SELECT nr FROM cur_rows WHERE grp = 'NONE' AND aktiv = -1"), {}).isEOF());
    });
}

// One current row read by two statements (another text, the same table and key) is one queue: a
// unit reading it by both does not deadlock with another unit that reads it by the second.
TEST_P(CurrentRow, ReadsOfOneRowByDifferentStatementsQueueOnItsKey)
{
    if (!isServer()) GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE";
    current("ONE", 1);
    const QString first = QStringLiteral("SELECT nr FROM cur_rows WHERE grp = ? AND aktiv = -1");
    const QString second = QStringLiteral("SELECT nr, aktiv FROM cur_rows WHERE grp = ? AND aktiv = -1");
    std::atomic<int> otherRuns{0};
    int runs = 0;
    std::thread other;
    db().transaction([&] {
        ++runs;
        db::readCurrentForUpdate(db(), QStringLiteral("cur_rows"), {QStringLiteral("ONE")}, first, {QStringLiteral("ONE")});
        if (runs == 1) {
            other = std::thread([&] {
                db::Database own = openAnother();
                own.transaction([&] {
                    ++otherRuns;
                    db::readCurrentForUpdate(own, QStringLiteral("cur_rows"), {QStringLiteral("ONE ")}, second, {QStringLiteral("ONE")});
                });
                own.close();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the other waits on its read
        }
        db::readCurrentForUpdate(db(), QStringLiteral("cur_rows"), {QStringLiteral("ONE")}, second, {QStringLiteral("ONE")});
    });
    other.join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(otherRuns, 1);
}

HEMORA_DB_TEST_SUITE(CurrentRow);

}  // namespace
