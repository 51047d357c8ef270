// A key lock: a second workstation deciding the same key (the values trimmed) waits for the first
// unit of work to end; one deciding another key does not.
#include "core/TableLock.h"
#include "support/DbFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace hemora;

namespace {

struct LockKey : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Table t;
        t.name = QStringLiteral("key_marks");
        t.columns = {schema::text("knr", 20)};
        c.add(t);
    }
    // Another workstation holds the key of unit "U1 " and marks it, then waits a moment before
    // it commits. Returns how many marks `db()` sees right after taking the lock of `key`.
    int marksSeenAfterLocking(const QString& table, const QVariantList& key)
    {
        std::atomic<bool> holding{false};
        std::thread other([&] {
            db::Database own = openAnother();
            own.transaction([&] {
                db::lockKey(own, QStringLiteral("blutban1"), {QStringLiteral("U1 "), QStringLiteral("EK")});
                own.execute(QStringLiteral("INSERT INTO key_marks (knr) VALUES ('U1')"));
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            });
            own.close();
        });
        while (!holding) std::this_thread::yield();
        int seen = -1;
        db().transaction([&] {
            db::lockKey(db(), table, key);
            seen = count(QStringLiteral("key_marks"));
        });
        other.join();
        db().execute(QStringLiteral("DELETE FROM key_marks"));
        return seen;
    }
};

TEST_P(LockKey, TheSameTrimmedKeyWaitsAnotherDoesNot)
{
    EXPECT_THROW(db::lockKey(db(), QStringLiteral("blutban1"), {QStringLiteral("U1")}), HemoraError);
    if (!isServer()) {
        // SQLite serialises every writer at BEGIN IMMEDIATE already: nothing to take.
        db().transaction([&] { db::lockKey(db(), QStringLiteral("blutban1"), {QStringLiteral("U1")}); });
        return;
    }
    EXPECT_EQ(marksSeenAfterLocking(QStringLiteral("BLUTBAN1"), {QStringLiteral("U1"), QStringLiteral(" EK")}), 1);
    EXPECT_EQ(marksSeenAfterLocking(QStringLiteral("blutban1"), {QStringLiteral("U2"), QStringLiteral("EK")}), 0);
    EXPECT_EQ(marksSeenAfterLocking(QStringLiteral("konszu"), {QStringLiteral("U1"), QStringLiteral("EK")}), 0);
}

HEMORA_DB_TEST_SUITE(LockKey);

}  // namespace
