// A key lock: a second workstation deciding the same key (the values trimmed) waits for the first
// unit of work to end; one deciding another key does not.
#include "core/TableLock.h"
#include "support/DbFixture.h"

#include <atomic>
#include <chrono>
#include <functional>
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
        return marksSeenAfter([&] { db::lockKey(db(), table, key); });
    }
    int marksSeenAfter(const std::function<void()>& lock) { return marksSeenAfter(db(), lock); }
    // As above, in a unit of work of `on`; -1 when that unit failed.
    int marksSeenAfter(db::Database& on, const std::function<void()>& lock)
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
        try {
            on.transaction([&] {
                lock();
                seen = count(QStringLiteral("key_marks"));
            });
        } catch (const HemoraError&) {
            seen = -1;
        }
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

// Several keys taken at once are the same locks as one key taken alone: a unit of work holding
// any of them waits for the other's, whatever their order or blanks.
TEST_P(LockKey, KeysTakenTogetherAreEachKeysOwnLock)
{
    const auto together = [&](const std::vector<QVariantList>& keys) {
        return marksSeenAfter([&] { db::lockKeys(db(), QStringLiteral("blutban1"), keys); });
    };
    EXPECT_THROW(db::lockKeys(db(), QStringLiteral("blutban1"), {{QStringLiteral("U1")}}), HemoraError);
    if (!isServer()) {
        db().transaction([&] { db::lockKeys(db(), QStringLiteral("blutban1"), {{QStringLiteral("U1"), QStringLiteral("EK")}}); });
        return;
    }
    EXPECT_EQ(together({{QStringLiteral("U3"), QStringLiteral("EK")}, {QStringLiteral(" U1"), QStringLiteral("EK ")},
                        {QStringLiteral("U0"), QStringLiteral("EK")}}),
              1);
    EXPECT_EQ(together({{QStringLiteral("U2"), QStringLiteral("EK")}, {QStringLiteral("U1"), QStringLiteral("PL")}}), 0);
    // More keys than one statement takes: the held one stands among the later ones.
    std::vector<QVariantList> many;
    for (int i = 0; i < 450; ++i) many.push_back({QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("EK")});
    many.push_back({QStringLiteral("U1"), QStringLiteral("EK")});
    EXPECT_EQ(together(many), 1);
    // Held by this unit: taking one of them again alone does not wait.
    db().transaction([&] {
        db::lockKeys(db(), QStringLiteral("blutban1"), {{QStringLiteral("U5"), QStringLiteral("EK")}, {QStringLiteral("U5"), QStringLiteral("EK")}});
        db::lockKey(db(), QStringLiteral("blutban1"), {QStringLiteral("U5"), QStringLiteral("EK")});
    });
}

// A key this unit holds is not asked for again (one round trip saved a second read of the same
// current row), yet the next unit, and a rerun of this one, take it anew: another workstation still
// waits for it.
TEST_P(LockKey, AKeyHeldIsTakenOnceAUnitAndAgainByTheNext)
{
    if (!isServer()) GTEST_SKIP() << "SQLite serialises every writer at BEGIN IMMEDIATE: no key lock";
    static int asked;
    asked = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (sql.contains(QLatin1String("pg_advisory_xact_lock"))) ++asked;
    });
    int runs = 0;
    db().transaction([&] {
        ++runs;
        asked = 0;
        db::lockKey(db(), QStringLiteral("blutban1"), {QStringLiteral("U1"), QStringLiteral("EK")});
        db::lockKey(db(), QStringLiteral("BLUTBAN1 "), {QStringLiteral("U1 "), QStringLiteral("EK")});
        db::lockKeys(db(), QStringLiteral("blutban1"), {{QStringLiteral("U1"), QStringLiteral("EK")}});
        EXPECT_EQ(asked, 1);
        db::lockKeys(db(), QStringLiteral("blutban1"), {{QStringLiteral("U1"), QStringLiteral("EK")}, {QStringLiteral("U2"), QStringLiteral("EK")}});
        db::lockKey(db(), QStringLiteral("blutban1"), {QStringLiteral("U2"), QStringLiteral("EK")});
        db::lockKey(db(), QStringLiteral("konszu"), {QStringLiteral("U1"), QStringLiteral("EK")});
        EXPECT_EQ(asked, 3);
        if (runs == 1) throw HemoraError(err::SerializationFailure, QStringLiteral("rerun"));
    });
    db::setStatementWatcher({});
    EXPECT_EQ(runs, 2);
    // Each unit takes the key for real: another workstation holding it is waited for.
    EXPECT_EQ(marksSeenAfter([&] {
                  db::lockKey(db(), QStringLiteral("konszu"), {QStringLiteral("U9")});
                  db::lockKey(db(), QStringLiteral("blutban1"), {QStringLiteral("U1"), QStringLiteral("EK")});
              }),
              1);
}

// Every key a unit skipped as held is held by its session on the server, whatever blanks, case,
// NULL or batch size brought it in: the check is the server's lock table, not the layer's notes.
TEST_P(LockKey, EveryKeyAUnitTookIsHeldOnTheServer)
{
    if (!isServer()) GTEST_SKIP() << "SQLite serialises every writer at BEGIN IMMEDIATE: no key lock";
    const auto held = [&](const QString& table, const QString& text) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid() "
                                          "AND granted AND objsubid = 2 AND classid = CAST(hashtext(CAST(? AS text)) AS oid) "
                                          "AND objid = CAST(hashtext(CAST(? AS text)) AS oid)"),
                           {table, text})
            ->toInt();
    };
    const QString sep(QChar(0x1f));
    struct Case {
        QVariantList first, second;
        QString secondText;  // the text the second key's lock is taken by
    };
    const std::vector<Case> cases{
        {{QStringLiteral("U1"), QVariant()}, {QStringLiteral("U1"), QStringLiteral(" ")}, QStringLiteral("U1") + sep},
        {{QStringLiteral("U1"), QStringLiteral(" ")}, {QStringLiteral("U1"), QVariant()}, QStringLiteral("U1") + sep + QChar(0x01)},
        {{QStringLiteral("u1"), QStringLiteral("ek")}, {QStringLiteral("U1"), QStringLiteral("EK")}, QStringLiteral("U1") + sep + QStringLiteral("EK")},
        {{QStringLiteral("U1") + sep + QStringLiteral("EK")}, {QStringLiteral(" U1 "), QStringLiteral("EK")}, QStringLiteral("U1") + sep + QStringLiteral("EK")},
    };
    for (const Case& c : cases) {
        db().transaction([&] {
            db::lockKey(db(), QStringLiteral("blutban1"), c.first);
            db::lockKey(db(), QStringLiteral(" Blutban1"), c.second);
            EXPECT_EQ(held(QStringLiteral("blutban1"), c.secondText), 1) << c.secondText.toStdString();
        });
    }
    // Some keys held already, the rest more than one statement takes: each is on the server.
    db().transaction([&] {
        std::vector<QVariantList> keys;
        for (int i = 0; i < 430; ++i) keys.push_back({QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("EK")});
        for (int i = 0; i < 430; i += 7) db::lockKey(db(), QStringLiteral("blutban1"), keys[static_cast<size_t>(i)]);
        db::lockKeys(db(), QStringLiteral("blutban1"), keys);
        int missing = 0;
        for (const QVariantList& k : keys)
            missing += held(QStringLiteral("blutban1"), k.at(0).toString() + sep + QStringLiteral("EK")) == 1 ? 0 : 1;
        EXPECT_EQ(missing, 0);
    });
}

// A connection moved to another object inside a unit: once the unit has ended, the object it went
// to holds no key, so its next key lock waits for another workstation's.
TEST_P(LockKey, AConnectionMovedInsideAUnitHoldsNoKeyAfterIt)
{
    if (!isServer()) GTEST_SKIP() << "SQLite serialises every writer at BEGIN IMMEDIATE: no key lock";
    db::Database moved;
    {
        db::Database own = openAnother();
        own.transaction([&] {
            db::lockKey(own, QStringLiteral("blutban1"), {QStringLiteral("U1"), QStringLiteral("EK")});
            moved = std::move(own);
        });
    }
    const int seen = marksSeenAfter(moved, [&] { db::lockKey(moved, QStringLiteral("blutban1"), {QStringLiteral("U1"), QStringLiteral("EK")}); });
    moved.close();
    EXPECT_EQ(seen, 1);
}

HEMORA_DB_TEST_SUITE(LockKey);

}  // namespace
