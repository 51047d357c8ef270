#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "support/DbFixture.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <future>
#include <optional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace hemora;
using hemora::schema::Type;

namespace {

struct DbLayer : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Table t;
        t.name = QStringLiteral("patstamm_t");
        t.columns = {schema::text("PNR", 10, true), schema::text("NAME", 60), schema::col("AKTIV", Type::Bool),
                     schema::col("ANZ", Type::Short), schema::text("ORDER", 10)};
        t.primaryKey = {QStringLiteral("PNR")};
        c.add(t);
        schema::Table k;
        k.name = QStringLiteral("counter_t");
        k.columns = {schema::col("ID", Type::Counter), schema::text("TXT", 20)};
        k.primaryKey = {QStringLiteral("ID")};
        c.add(k);
        schema::site();  // the dynaset finds keys in the site catalogue; these tests give them
    }
    int count(const QString& table) { return db().scalar("SELECT COUNT(*) FROM " + table)->toInt(); }
    // The site upgraded by `by` through one step of the catalogue's own; the catalogue the site now holds.
    schema::Catalog upgradeBy(db::Database& by, schema::Upgrade step)
    {
        schema::Catalog next = catalog();
        step.version = by.schemaVersion() + 1;
        next.setVersion(step.version);
        next.addUpgrade(std::move(step));
        by.upgradeSchema(next);
        return next;
    }
};

TEST_P(DbLayer, ParametersKeepQuotesAndUmlautsAsData)
{
    const QString nasty = QStringLiteral("O'Brien; DROP TABLE x -- \"Müßig\" ÄÖÜ");
    db().execute("INSERT INTO patstamm_t (PNR, NAME, AKTIV) VALUES (?, ?, ?)", {"1", nasty, true});
    auto rs = db().query("SELECT NAME, AKTIV FROM patstamm_t WHERE NAME = ?", {nasty});
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.text("name"), nasty);
    EXPECT_EQ(rs.field("AKTIV").toInt(), -1);  // yes is -1
    rs.MoveNext();
    EXPECT_TRUE(rs.isEOF());
    EXPECT_THROW(rs.field("NAME"), HemoraError);
}

TEST_P(DbLayer, CompatibilityFunctionsOfTheOriginalDialect)
{
    db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {"1", QStringLiteral("  müller  ")});
    db().execute("INSERT INTO patstamm_t (PNR) VALUES (?)", {"2"});
    struct Case { const char* expr; QVariant expected; };
    const Case cases[] = {
        {"UCASE(TRIM(NAME))", QStringLiteral("MÜLLER")},
        {"LCASE('ABC')", QStringLiteral("abc")},
        {"LTRIM(NAME)", QStringLiteral("müller  ")},
        {"RTRIM(NAME)", QStringLiteral("  müller")},
        {"LEFT(TRIM(NAME), 3)", QStringLiteral("mül")},
        {"RIGHT(TRIM(NAME), 2)", QStringLiteral("er")},
        // In any case, spaced from its bracket, beside a text beyond ASCII.
        {"lEfT (TRIM(NAME), 2)", QStringLiteral("mü")},
        {"Right(TRIM(NAME), 3) || 'ä'", QStringLiteral("lerä")},
        {"MID(TRIM(NAME), 2, 3)", QStringLiteral("üll")},
        {"MID(TRIM(NAME), 4)", QStringLiteral("ler")},
        {"MID(TRIM(NAME), 9)", QStringLiteral("")},
        // An ASCII text is cut in its bytes: to its end, past it, for nothing.
        {"MID('Z2608017', 2, 4)", QStringLiteral("2608")},
        {"MID('Z2608017', 6)", QStringLiteral("017")},
        {"MID('Z2608017', 7, 5)", QStringLiteral("17")},
        {"MID('Z2608017', 9, 2)", QStringLiteral("")},
        {"MID('Z2608017', 3, 0)", QStringLiteral("")},
        {"MID('', 1, 2)", QStringLiteral("")},
        {"LEN(TRIM(NAME))", 6},
        {"IIF(PNR = '1', 'ja', 'nein')", QStringLiteral("ja")},
        {"NZ(ORDER_MISSING, 'x')", QVariant()},
    };
    for (const auto& c : cases) {
        if (c.expected.isNull()) continue;
        const auto v = db().scalar(QStringLiteral("SELECT %1 FROM patstamm_t WHERE PNR = ?").arg(c.expr), {"1"});
        ASSERT_TRUE(v.has_value()) << c.expr;
        EXPECT_FALSE(v->isNull()) << c.expr;  // an empty text, never NULL
        EXPECT_EQ(v->toString(), c.expected.toString()) << c.expr;
    }
    EXPECT_EQ(db().scalar("SELECT NZ(NAME, '-') FROM patstamm_t WHERE PNR = ?", {"2"})->toString(), "-");
    EXPECT_EQ(db().scalar("SELECT NZ(ANZ, 0) FROM patstamm_t WHERE PNR = ?", {"2"})->toInt(), 0);
    // LEFT JOIN stays a join
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t a LEFT JOIN patstamm_t b ON a.PNR = b.PNR")->toInt(), 2);
}

// The same statement run again, another of the same length between, and more texts than are kept
// between: each reads as its own text says.
TEST_P(DbLayer, EachStatementRunsAsWrittenWhateverRanBefore)
{
    db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {"1", QStringLiteral("Müller")});
    const QString left = QStringLiteral("SELECT LEFT(NAME, 2) AS v FROM patstamm_t WHERE PNR = ?");
    const QString lower = QStringLiteral("SELECT LCASE( NAME ) AS v FROM patstamm_t WHERE PNR = ?");
    ASSERT_EQ(left.size(), lower.size());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(db().scalar(left, {"1"})->toString(), QStringLiteral("Mü"));
        EXPECT_EQ(db().scalar(lower, {"1"})->toString(), QStringLiteral("müller"));
        // Built anew, equal in text: read as that text.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT LEFT(NAME, 2) AS v FROM ") + QStringLiteral("patstamm_t WHERE PNR = ?"), {"1"})->toString(),
                  QStringLiteral("Mü"));
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT RIGHT(NAME, %1) AS v FROM patstamm_t WHERE PNR = ?").arg(i % 6 + 1), {"1"})->toString(),
                      QStringLiteral("Müller").right(i % 6 + 1));
    }
}

TEST_P(DbLayer, DynasetEditsAreWrittenBackByKey)
{
    db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES ('1', 'A'), ('2', 'B')");
    {
        db::Dynaset ds(db(), "patstamm_t", "PNR = ?", {"2"}, {}, {"PNR"});
        ASSERT_EQ(ds.RecordCount(), 1);
        ds.Edit();
        ds.setField("NAME", "B2");
        ds.setField("ORDER", "o");  // a reserved word as column name
        ds.Update();
        EXPECT_EQ(ds.text("NAME"), "B2");
        ds.AddNew();
        ds.setField("PNR", "3");
        ds.setField("NAME", "C");
        ds.Update();
    }
    auto rs = db().query("SELECT PNR, NAME FROM patstamm_t ORDER BY PNR");
    QStringList got;
    for (; !rs.isEOF(); rs.MoveNext()) got << rs.text("PNR") + "=" + rs.text("NAME");
    EXPECT_EQ(got, QStringList({"1=A", "2=B2", "3=C"}));

    db::Dynaset del(db(), "patstamm_t", "PNR = ?", {"1"}, {}, {"PNR"});
    del.Delete();
    EXPECT_EQ(count("patstamm_t"), 2);

    // The row vanished under our feet: the edit must not pass as done.
    db::Dynaset stale(db(), "patstamm_t", "PNR = ?", {"3"}, {}, {"PNR"});
    db().execute("DELETE FROM patstamm_t WHERE PNR = '3'");
    stale.Edit();
    stale.setField("NAME", "X");
    EXPECT_THROW(stale.Update(), HemoraError);
}

TEST_P(DbLayer, RolledBackUnitLeavesNothingAndErrorsCarryTheirNumbers)
{
    try {
        db().transaction([&] {
            db().execute("INSERT INTO patstamm_t (PNR) VALUES ('1')");
            db().execute("INSERT INTO patstamm_t (PNR) VALUES ('1')");
        });
        FAIL() << "duplicate key accepted";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::DuplicateKey) << e.sqlState().toStdString() << e.description().toStdString();
    }
    EXPECT_EQ(count("patstamm_t"), 0);
    EXPECT_FALSE(db().inTransaction());

    db().transaction([&] { db().execute("INSERT INTO patstamm_t (PNR) VALUES ('1')"); });
    EXPECT_EQ(count("patstamm_t"), 1);

    // A failed read raises; it never returns an empty result.
    EXPECT_THROW(db().query("SELECT nosuchcolumn FROM patstamm_t"), HemoraError);

    db::Database unset;
    try { unset.execute("DELETE FROM patstamm_t"); FAIL(); } catch (const HemoraError& e) { EXPECT_EQ(e.number(), err::ObjectNotSet); }
    db::Database other = openAnother();
    other.close();
    try { other.execute("DELETE FROM patstamm_t"); FAIL(); } catch (const HemoraError& e) { EXPECT_EQ(e.number(), err::ObjectInvalid); }
}

// On the server a refused statement ends the unit's transaction (the driver sets no savepoint of
// its own): the unit ends undone with that refusal even where its body caught it, and a later
// statement raises it again instead of running in a transaction the server has given up.
TEST_P(DbLayer, ARefusalCaughtInsideAServerUnitStillUndoesTheUnit)
{
    if (!isServer()) GTEST_SKIP() << "the file undoes the refused statement alone, as it always did";
    const auto duplicate = [&] {
        try {
            db().execute("INSERT INTO patstamm_t (PNR) VALUES ('1')");
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::DuplicateKey);
            EXPECT_TRUE(e.sqlState().contains("23505")) << e.sqlState().toStdString();
        }
    };
    struct Case {
        const char* name;
        std::function<void()> after;  // what the body does once it caught the refusal
    };
    const std::vector<Case> cases = {
        {"commits at once", [] {}},
        {"writes on", [&] { db().execute("INSERT INTO patstamm_t (PNR) VALUES ('2')"); }},
        {"reads on", [&] { db().query("SELECT COUNT(*) FROM patstamm_t"); }},
        {"writes on and swallows that too", [&] {
             try {
                 db().execute("INSERT INTO patstamm_t (PNR) VALUES ('2')");
             } catch (const HemoraError&) {
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int attempts = 0;
        try {
            db().transaction([&] {
                ++attempts;
                db().execute("INSERT INTO patstamm_t (PNR) VALUES ('1')");
                duplicate();
                c.after();
            });
            ADD_FAILURE() << "the unit committed";
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::DuplicateKey) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("patstamm_t")) << e.description().toStdString();
        }
        EXPECT_EQ(attempts, 1);
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(count("patstamm_t"), 0);
    }
    // The next unit starts afresh.
    db().transaction([&] { db().execute("INSERT INTO patstamm_t (PNR) VALUES ('3')"); });
    EXPECT_EQ(count("patstamm_t"), 1);
}

// The driver sets no savepoint around each statement of a unit on the program's own sessions (a
// row written under one carries that subtransaction's id, not the unit's); a level of rollback the
// site's connect string names is the site's.
TEST_P(DbLayer, TheDriverWrapsNoStatementInASavepointUnlessTheSiteSaysSo)
{
    if (!isServer()) GTEST_SKIP() << "the server's driver";
    const auto ownTransaction = [&](db::Database& db, const QString& key) {
        int rows = -1;
        db.transaction([&] {
            db.execute("INSERT INTO patstamm_t (PNR) VALUES (?)", {key});
            rows = db.scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ? AND xmin = xid(pg_current_xact_id())", {key})->toInt();
        });
        return rows;
    };
    EXPECT_EQ(ownTransaction(db(), "own"), 1);
    for (const char* site : {";Protocol=7.4-2", ";A1=7.4-2"}) {
        SCOPED_TRACE(site);
        db::Database theirs = db::Database::open(dbArt(), dbName(), dbConnect() + QString::fromLatin1(site));
        EXPECT_EQ(ownTransaction(theirs, QString::fromLatin1(site).mid(1, 8)), 0);
    }
}

TEST_P(DbLayer, TwoConnectionsSeeEachOthersCommittedRows)
{
    db::Database other = openAnother();
    other.transaction([&] { other.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"a"}); });
    db().execute("INSERT INTO counter_t (TXT) VALUES (?)", {"b"});
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM counter_t")->toInt(), 2);
    EXPECT_EQ(db().scalar("SELECT MAX(ID) FROM counter_t")->toInt(), 2);
}

// A closed connection serves the next open of the same database, so that the many single
// operations with a connection of their own do not log on each time; never one that cannot.
TEST_P(DbLayer, AClosedConnectionServesTheNextOpenUnlessItOnlyReadsOrIsGone)
{
    const auto marked = [](db::Database& d) {  // a temporary table lives as long as its session
        return d.scalar(d.isServer() ? "SELECT COUNT(*) FROM pg_tables WHERE tablename = 'mark_t' AND schemaname LIKE 'pg_temp%'"
                                     : "SELECT COUNT(*) FROM temp.sqlite_master WHERE name = 'mark_t'")
                   ->toInt() == 1;
    };
    {
        db::Database first = openAnother();
        hemora::test::pastTheLayer(first, QString::fromLatin1("CREATE TEMPORARY TABLE mark_t (x INTEGER)"));
    }
    {
        db::Database again = openAnother();
        EXPECT_TRUE(marked(again));
        again.setReadOnly();
    }
    {
        db::Database afterReadOnly = openAnother();  // the read-only session was closed for good
        EXPECT_FALSE(marked(afterReadOnly));
        afterReadOnly.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"w"});
        hemora::test::pastTheLayer(afterReadOnly, QString::fromLatin1("CREATE TEMPORARY TABLE mark_t (x INTEGER)"));
        if (isServer())
            db().scalar("SELECT pg_terminate_backend(?)", {afterReadOnly.scalar("SELECT pg_backend_pid()")->toInt()});
    }
    if (!isServer()) {  // the file is replaced by another at its path
        const QString path = dbName();
        db().query("PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_TRUE(QFile::copy(path, path + ".new"));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(path + ".new", path));
    }
    db::Database fresh = openAnother();
    EXPECT_FALSE(marked(fresh));
    EXPECT_EQ(fresh.scalar("SELECT COUNT(*) FROM counter_t")->toInt(), 1);
}

// A session that only reads waits for the next reader: it comes back still read-only, and a
// writer's open never gets it (nor a reader a writer's session).
TEST_P(DbLayer, AClosedReaderServesTheNextReaderOnly)
{
    const auto marked = [](db::Database& d) {
        return d.scalar(d.isServer() ? "SELECT COUNT(*) FROM pg_class WHERE relname = 'reader_t' AND relnamespace = pg_my_temp_schema()"
                                     : "SELECT COUNT(*) FROM temp.sqlite_master WHERE name = 'reader_t'")
                   ->toInt() == 1;
    };
    {
        db::Database writer = openAnother();
        hemora::test::pastTheLayer(writer, QString::fromLatin1("CREATE TEMPORARY TABLE reader_t (x INTEGER)"));  // marks the writer's session
    }
    {
        db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        EXPECT_FALSE(marked(reader));
        EXPECT_THROW(reader.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"r"}), HemoraError);
    }
    {
        db::Database writer = openAnother();  // the writer's own session, not the reader's
        EXPECT_TRUE(marked(writer));
        writer.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"w"});
    }
    // The session's own mark: its server process, or a cache size of the local connection.
    const QString session = isServer() ? QStringLiteral("SELECT pg_backend_pid()") : QStringLiteral("PRAGMA cache_size");
    QVariant firstReader;
    {
        db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        if (!isServer()) reader.executePassThrough(QStringLiteral("PRAGMA cache_size = -1234"));
        firstReader = *reader.scalar(session);
    }
    db::Database again = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
    EXPECT_EQ(again.scalar(session)->toString(), firstReader.toString());
    EXPECT_EQ(again.scalar("SELECT COUNT(*) FROM counter_t")->toInt(), 1);
    EXPECT_THROW(again.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"r"}), HemoraError);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM counter_t")->toInt(), 1);
    if (!isServer()) return;
    // A reader whose session has gone while it waited is never handed over: the next reader gets
    // one that answers, read-only as well.
    const int gone = again.scalar(session)->toInt();
    again.close();
    db().scalar("SELECT pg_terminate_backend(?, 5000)", {gone});
    db::Database next = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
    EXPECT_NE(next.scalar(session)->toInt(), gone);
    EXPECT_THROW(next.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"r"}), HemoraError);
}

namespace {
QStringList gTakeStatements;
}  // namespace

// A waiting reader is handed over without a statement; its first statement asks the session, and
// one gone meanwhile is replaced before anything is answered from it, whatever that first use is.
TEST_P(DbLayer, AGoneReaderIsReplacedAtItsFirstStatement)
{
    if (!isServer()) GTEST_SKIP() << "the server's sessions";
    db().execute("INSERT INTO counter_t (TXT) VALUES (?)", {"c"});
    const QString pid = QStringLiteral("SELECT pg_backend_pid()");
    const auto waitingReader = [&] {
        db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        return reader.scalar(pid)->toInt();  // closed at the return: it waits for the next reader
    };
    {
        waitingReader();
        db::setStatementWatcher([](const db::Database&, const QString& sql) { gTakeStatements << sql; });
        const auto unwatch = qScopeGuard([] { db::setStatementWatcher(nullptr); });
        gTakeStatements.clear();
        db::Database taken = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        EXPECT_EQ(gTakeStatements, QStringList());
    }
    struct FirstUse {
        const char* name;
        std::function<int(db::Database&)> count;  // the rows of counter_t, read through that use
    };
    const std::vector<FirstUse> uses = {
        {"query", [](db::Database& r) { return r.query("SELECT COUNT(*) FROM counter_t").field(0).toInt(); }},
        {"forEachRow",
         [](db::Database& r) {
             int n = 0;
             r.forEachRow("SELECT TXT FROM counter_t", {}, [&](const QVariantList&) { ++n; });
             return n;
         }},
        {"a unit of work",
         [](db::Database& r) {
             int n = -1;
             r.transaction([&] { n = r.scalar("SELECT COUNT(*) FROM counter_t")->toInt(); });
             return n;
         }},
        {"a write, refused",
         [](db::Database& r) {
             EXPECT_THROW(r.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"r"}), HemoraError);
             return r.scalar("SELECT COUNT(*) FROM counter_t")->toInt();
         }},
    };
    for (const FirstUse& use : uses) {
        SCOPED_TRACE(use.name);
        const int gone = waitingReader();
        db().scalar("SELECT pg_terminate_backend(?, 5000)", {gone});
        db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        EXPECT_EQ(use.count(reader), 1);
        const int now = reader.scalar(pid)->toInt();
        EXPECT_NE(now, gone);
        // The new session is a reader's too: it writes nothing, and waits for the next reader.
        EXPECT_THROW(reader.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"r"}), HemoraError);
        reader.close();
        db::Database next = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        EXPECT_EQ(next.scalar(pid)->toInt(), now);
    }
    // A statement the layer refuses before sending leaves the session to be asked by the next one.
    const int gone = waitingReader();
    db().scalar("SELECT pg_terminate_backend(?, 5000)", {gone});
    db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
    EXPECT_THROW(reader.query("SELECT set_config('hemora.setup', 'on', false)"), HemoraError);
    EXPECT_EQ(reader.scalar("SELECT COUNT(*) FROM counter_t")->toInt(), 1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM counter_t")->toInt(), 1);
}

// A reader opened before another connection's unit and found gone at its first statement inside
// that unit is replaced there too: the new session only reads, it writes and locks nothing.
TEST_P(DbLayer, AGoneReaderIsReplacedInsideAnotherConnectionsUnit)
{
    if (!isServer()) GTEST_SKIP() << "the server's sessions";
    db().execute("INSERT INTO counter_t (TXT) VALUES (?)", {"c"});
    const QString pid = QStringLiteral("SELECT pg_backend_pid()");
    int gone = 0;
    {
        db::Database first = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        gone = first.scalar(pid)->toInt();
    }
    db().scalar("SELECT pg_terminate_backend(?, 5000)", {gone});
    db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
    int seen = -1;
    EXPECT_NO_THROW(db().transaction([&] {
        db().execute("INSERT INTO counter_t (TXT) VALUES (?)", {"u"});
        seen = reader.scalar("SELECT COUNT(*) FROM counter_t")->toInt();  // the unit's row not yet committed
    }));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM counter_t")->toInt(), 2);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_NE(reader.scalar(pid)->toInt(), gone);
    EXPECT_THROW(reader.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"r"}), HemoraError);
}

// A reader taken from the pool keeps its statements inside another connection's unit as it reads
// there: its session, asked first, answers or is replaced, and nothing is refused for it.
TEST_P(DbLayer, ATakenReaderKeepsItsStatementsInsideAnotherConnectionsUnit)
{
    db().execute("INSERT INTO counter_t (TXT) VALUES (?)", {"c"});
    const QString pid = isServer() ? QStringLiteral("SELECT pg_backend_pid()") : QStringLiteral("SELECT 0");
    for (const bool killed : {false, true}) {
        if (killed && !isServer()) continue;
        SCOPED_TRACE(killed ? "its session gone" : "its session answering");
        int waiting = 0;
        {
            db::Database first = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
            waiting = first.scalar(pid)->toInt();
        }
        if (killed) db().scalar("SELECT pg_terminate_backend(?, 5000)", {waiting});
        db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        int seen = -1;
        EXPECT_NO_THROW(db().transaction([&] {
            db().execute("INSERT INTO counter_t (TXT) VALUES (?)", {"u"});
            const db::KeepStatements keep(reader);
            seen = reader.scalar("SELECT COUNT(*) FROM counter_t")->toInt();
        }));
        EXPECT_EQ(seen, killed ? 2 : 1);
    }
}

// A server session of the site's, or a connection to the local file, keeps its statements while its
// connection lives: closed, it waits in the pool with them for the next reader (or writer), which
// reads the rows as they are now; a server session gone, they go with it and the next reader is
// served by a new one.
TEST_P(DbLayer, AReaderKeepsItsStatementsWhileItsConnectionLives)
{
    db().execute("INSERT INTO patstamm_t (PNR, NAME, AKTIV) VALUES (?, ?, -1)", {"1", "ALT"});
    const QString read = QStringLiteral("SELECT NAME FROM patstamm_t WHERE PNR = ?");
    const QString pid = isServer() ? QStringLiteral("SELECT pg_backend_pid()") : QStringLiteral("SELECT 0");
    const int kept = 2;
    int session = 0;
    {
        db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        db::KeepStatements::whileOpen(reader);
        EXPECT_EQ(reader.query(read, {"1"}).text("NAME"), "ALT");
        session = reader.scalar(pid)->toInt();
        { const db::KeepStatements scope(reader); }  // a scope ended on it leaves them
        EXPECT_EQ(db::KeepStatements::kept(reader), kept);
    }
    db().execute("UPDATE patstamm_t SET NAME = ? WHERE PNR = ?", {"NEU", "1"});
    {
        db::Database next = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        EXPECT_EQ(db::KeepStatements::kept(next), kept);
        EXPECT_EQ(next.query(read, {"1"}).text("NAME"), "NEU");
        EXPECT_EQ(next.scalar(pid)->toInt(), session);
    }
    {
        db::Database writer = openAnother();
        db::KeepStatements::whileOpen(writer);
        writer.query(read, {"1"});
        EXPECT_GT(db::KeepStatements::kept(writer), 0);
    }
    {
        db::Database writer = openAnother();
        EXPECT_GT(db::KeepStatements::kept(writer), 0);
        writer.transaction([&] { writer.execute("UPDATE patstamm_t SET NAME = ? WHERE PNR = ?", {"NEUER", "1"}); });
        EXPECT_EQ(writer.query(read, {"1"}).text("NAME"), "NEUER");
    }
    EXPECT_EQ(db().query(read, {"1"}).text("NAME"), "NEUER");
    if (!isServer()) return;
    db().scalar("SELECT pg_terminate_backend(?, 5000)", {session});
    db::Database again = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
    EXPECT_EQ(again.query(read, {"1"}).text("NAME"), "NEUER");
    EXPECT_NE(again.scalar(pid)->toInt(), session);
    EXPECT_EQ(db::KeepStatements::kept(again), 0);
}

// A reader's statements never make its session write: not for itself, and not for the next reader,
// which is handed the session without a statement of the layer's.
TEST_P(DbLayer, AReaderStaysReadOnlyWhateverItsStatementsSay)
{
    const std::vector<std::pair<const char*, const char*>> attempts = isServer()
        ? std::vector<std::pair<const char*, const char*>>{
              {"session characteristics", "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"},
              {"default setting", "SET default_transaction_read_only = off"},
              {"default setting, quoted", "SET \"default_transaction_read_only\" TO false"},
              {"this transaction", "SET transaction_read_only = off"},
              {"behind a comment", "SET /* mode */ SESSION default_transaction_read_only = off"},
              {"in a unit's statement", "SET TRANSACTION READ WRITE"},
              // the server writes large objects from a read-only session
              {"a large object made", "SELECT lo_from_bytea(0, 'x')"},
              {"a large object made, quoted", "SELECT pg_catalog.\"lo_create\" (0)"},
              {"a large object written", "SELECT lowrite(lo_open(1, 131072), 'x')"},
              {"reset", "RESET default_transaction_read_only"},
              {"reset all", "RESET ALL"},
              {"discard", "DISCARD ALL"},
          }
        : std::vector<std::pair<const char*, const char*>>{
              {"query_only off", "PRAGMA query_only = OFF"},
              {"query_only false", "PRAGMA query_only = false"},
              {"the schema's query_only", "PRAGMA main.query_only(0)"},
          };
    for (const auto& [name, sql] : attempts) {
        SCOPED_TRACE(name);
        {
            db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
            EXPECT_THROW(reader.executePassThrough(sql), HemoraError);
            EXPECT_THROW(reader.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"r"}), HemoraError);
        }
        db::Database next = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        EXPECT_THROW(next.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"n"}), HemoraError);
        EXPECT_THROW(next.transaction([&] { next.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"u"}); }), HemoraError);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM counter_t")->toInt(), 0);
    }
    // The driver's access mode, set read-write again as a lookup's connection is before its hand-back.
    {
        db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        reader.setAccessMode(true);
        reader.setAccessMode(false);
        EXPECT_THROW(reader.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"m"}), HemoraError);
    }
    db::Database next = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
    EXPECT_THROW(next.execute("INSERT INTO counter_t (TXT) VALUES (?)", {"n"}), HemoraError);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM counter_t")->toInt(), 0);
    if (isServer()) {
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pg_largeobject_metadata")->toInt(), 0);
    }
}

TEST_P(DbLayer, SchemaVersionIsRecordedUpgradedAndANewerOneRefused)
{
    EXPECT_EQ(db().schemaVersion(), 1);
    schema::Catalog next;
    next.setVersion(2);
    next.addUpgrade({2, {"ALTER TABLE patstamm_t ADD COLUMN EXTRA TEXT"}, {"ALTER TABLE patstamm_t ADD COLUMN extra varchar(5)"}});
    db().upgradeSchema(next);
    EXPECT_EQ(db().schemaVersion(), 2);
    db().execute("UPDATE patstamm_t SET EXTRA = 'x'");
    schema::Catalog old;  // version 1
    EXPECT_THROW(db().upgradeSchema(old), HemoraError);
}

// Only a database without the version table has version 0; a version that cannot be read is an
// error, never a reason to treat the database as new.
TEST_P(DbLayer, SchemaVersionThatCannotBeReadRaises)
{
    hemora::test::pastTheLayer(db(), QString::fromLatin1("DROP TABLE hemora_schema"));
    EXPECT_EQ(db().schemaVersion(), 0);
    db().execute("CREATE TABLE hemora_schema (other INTEGER)");
    EXPECT_THROW(db().schemaVersion(), HemoraError);
}

// A path that runs the same statements per row keeps them prepared on its connection: every read,
// write and error is as the plain call's, and the statements live no longer than their scope or
// their connection.
TEST_P(DbLayer, KeptStatementsGiveWhatPlainCallsGiveAndGoWithTheirConnection)
{
    db().execute("INSERT INTO patstamm_t (PNR, NAME, AKTIV, ANZ) VALUES (?, ?, ?, ?)", {"1", QStringLiteral("Müller 'A'"), true, 7});
    db().execute("INSERT INTO patstamm_t (PNR, AKTIV) VALUES (?, ?)", {"2", false});
    db().execute("INSERT INTO counter_t (TXT) VALUES (?)", {"a"});
    struct Read { const char* sql; db::Params params; };
    const Read reads[] = {
        {"SELECT * FROM patstamm_t ORDER BY PNR", {}},
        {"SELECT PNR, NAME AS \"Name\", ANZ + 1 AS n FROM patstamm_t WHERE AKTIV = ? ORDER BY PNR", {true}},
        {"SELECT NAME FROM patstamm_t WHERE PNR = ?", {"2"}},           // a NULL
        {"SELECT NAME FROM patstamm_t WHERE PNR = ?", {QVariant()}},    // no row
        {"SELECT COUNT(*) AS n, MAX(ANZ) AS m FROM patstamm_t WHERE NAME LIKE ?", {QStringLiteral("Mü%")}},
        {"SELECT LEFT(NAME, 3) AS l, ID FROM patstamm_t, counter_t WHERE PNR = ?", {"1"}},
        // One after the other, of one length and a letter apart: each its own statement.
        {"SELECT ANZ FROM patstamm_t WHERE PNR = ?", {"1"}},
        {"SELECT PNR FROM patstamm_t WHERE PNR = ?", {"1"}},
    };
    std::vector<db::Recordset> plain;
    for (const Read& r : reads) plain.push_back(db().query(r.sql, r.params));
    const auto same = [](const db::Recordset& a, const db::Recordset& b, const char* sql) {
        EXPECT_EQ(a.columns(), b.columns()) << sql;
        ASSERT_EQ(a.rows().size(), b.rows().size()) << sql;
        for (size_t i = 0; i < a.rows().size(); ++i)
            for (int c = 0; c < a.rows()[i].size(); ++c) {
                const QVariant &x = a.rows()[i][c], &y = b.rows()[i][c];
                EXPECT_TRUE(x.typeId() == y.typeId() && x.isNull() == y.isNull() && x == y)
                    << sql << " row " << i << " column " << c << ": " << x.toString().toStdString() << " / "
                    << y.toString().toStdString();
            }
    };
    db::Database other = openAnother();
    {
        const db::KeepStatements keep(db());
        for (int round = 0; round < 2; ++round)  // the second round binds the kept statements again
            for (size_t i = 0; i < std::size(reads); ++i) same(plain[i], db().query(reads[i].sql, reads[i].params), reads[i].sql);
        EXPECT_EQ(db::KeepStatements::kept(db()), static_cast<int>(std::size(reads)) - 1);
        EXPECT_EQ(db::KeepStatements::kept(other), 0);  // another workstation's connection keeps its own
        {
            const db::KeepStatements inner(db());
            EXPECT_EQ(db().execute("UPDATE patstamm_t SET ANZ = ANZ + 1 WHERE PNR = ?", {"1"}), 1);
            EXPECT_EQ(db().execute("UPDATE patstamm_t SET ANZ = ANZ + 1 WHERE PNR = ?", {"9"}), 0);
        }
        EXPECT_GE(db::KeepStatements::kept(db()), static_cast<int>(std::size(reads)));  // the outer scope still lives
        EXPECT_EQ(db().scalar("SELECT ANZ FROM patstamm_t WHERE PNR = ?", {"1"})->toInt(), 8);
        // Errors carry the plain call's numbers, and a failed unit leaves its statements usable.
        const auto number = [](const std::function<void()>& f) {
            try { f(); } catch (const HemoraError& e) { return e.number(); }
            return 0L;
        };
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(number([&] { db().transaction([&] {
                          db().execute("INSERT INTO patstamm_t (PNR) VALUES (?)", {"3"});
                          db().execute("INSERT INTO patstamm_t (PNR) VALUES (?)", {"3"});
                      }); }),
                      err::DuplicateKey);
            EXPECT_EQ(count("patstamm_t"), 2);
        }
        EXPECT_NE(number([&] { db().query("SELECT nosuchcolumn FROM patstamm_t WHERE PNR = ?", {"1"}); }), 0);
        EXPECT_NE(number([&] { db().execute("UPDATE patstamm_t SET ANZ = ? WHERE PNR = ?", {1}); }), 0);  // a value short
        db().transaction([&] { db().execute("INSERT INTO counter_t (TXT) VALUES (?)", {"b"}); });
        EXPECT_EQ(db().scalar(isServer() ? "SELECT lastval()" : "SELECT last_insert_rowid()")->toInt(), 2);

        const db::KeepStatements onOther(other);
        other.query("SELECT PNR FROM patstamm_t WHERE PNR = ?", {"1"});
        EXPECT_EQ(db::KeepStatements::kept(other), 1);
        other.close();  // the statements go with the connection, which waits for the next open
        db::Database next = openAnother();
        EXPECT_EQ(db::KeepStatements::kept(next), 0);
        EXPECT_EQ(next.query("SELECT PNR FROM patstamm_t WHERE PNR = ?", {"1"}).RecordCount(), 1);
    }
    EXPECT_EQ(db::KeepStatements::kept(db()), 0);
}

// A caller's empty value of any kind goes in as NULL on every road, kept or plain, as the drivers
// store it: a NULL the lists ask for ("IS NULL") must not turn into an empty text on one road.
TEST_P(DbLayer, NullValuesOfEveryKindGoInAsNullOnEveryRoad)
{
    const QVariant empties[] = {QVariant(), QVariant(QString()), QVariant(QByteArray()), QVariant(QDate()), QVariant(QDateTime())};
    for (const bool kept : {false, true}) {
        std::optional<db::KeepStatements> keep;
        if (kept) keep.emplace(db());
        int n = 0;
        for (const QVariant& v : empties) {
            const QString pnr = QStringLiteral("%1%2").arg(kept ? "k" : "p").arg(++n);
            db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {pnr, v});
            EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ? AND NAME IS NULL", {pnr})->toInt(), 1)
                << (kept ? "kept" : "plain") << ", value " << n;
            db().execute("UPDATE patstamm_t SET NAME = 'x' WHERE PNR = ?", {pnr});
            db().execute("UPDATE patstamm_t SET NAME = ? WHERE PNR = ?", {v, pnr});
            EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ? AND NAME IS NULL", {pnr})->toInt(), 1)
                << (kept ? "kept" : "plain") << ", value " << n << " set again";
        }
    }
    // An empty text that is not null stays an empty text.
    db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {"e", QStringLiteral("")});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = 'e' AND NAME IS NULL")->toInt(), 0);
}

// Texts go to the local file byte for byte on every road: with a NUL inside, beyond ASCII, at and
// past the binder's room, many of them in one statement, a statement read again from inside its own
// rows, run again after a row's callback threw, and prepared again by SQLite after another
// workstation changed its table.
TEST_P(DbLayer, BoundTextsReachTheFileByteForByte)
{
    if (isServer()) GTEST_SKIP() << "the local file's own binding";
    db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {"1", "A"});
    db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {"2", "B"});
    const QString nul = QString::fromLatin1("a\0b", 3);
    const QStringList texts = {QStringLiteral(""), nul, QStringLiteral("Müller"), QString(4095, QLatin1Char('x')),
                               QString(4096, QLatin1Char('y')), QString(4097, QLatin1Char('z')), QString(3000, QLatin1Char('u')) + QChar(0x20AC)};
    const auto hex = [](const QString& t) { return QString::fromLatin1(t.toUtf8().toHex().toUpper()); };
    const QString echo = QStringLiteral("SELECT hex(?), hex(?), hex(?) FROM patstamm_t WHERE PNR = ?");
    const QString marked = QStringLiteral("UPDATE patstamm_t SET ANZ = COALESCE(ANZ, 0) + 1 WHERE PNR = ? AND 'h' || hex(?) = ? AND 'h' || hex(?) = ?");
    for (int keep = 0; keep < 2; ++keep) {
        std::optional<db::KeepStatements> kept;
        if (keep) kept.emplace(db());
        for (const QString& t : texts) {
            const QString other = t + QStringLiteral("-2");  // the room shared by three texts
            const auto check = [&](const QVariantList& v, const QString& a) {
                ASSERT_EQ(v.size(), 3);
                EXPECT_EQ(v[0].toString(), hex(a)) << t.size() << " keep " << keep;
                EXPECT_EQ(v[1].toString(), hex(other)) << t.size() << " keep " << keep;
                EXPECT_EQ(v[2].toString(), hex(a)) << t.size() << " keep " << keep;
            };
            const db::Recordset rs = db().query(echo, {t, other, t, "1"});
            ASSERT_FALSE(rs.isEOF());
            check(rs.rows().front(), t);
            EXPECT_EQ(db().execute(marked, {"1", t, QStringLiteral("h") + hex(t), other, QStringLiteral("h") + hex(other)}), 1) << t.size() << " keep " << keep;
            // Read again from inside its own rows, with other texts; the outer rows keep theirs.
            int outer = 0;
            db().forEachRow(QStringLiteral("SELECT hex(?), hex(?), hex(?) FROM patstamm_t WHERE PNR <> ?"), {t, other, t, "9"},
                            [&](const QVariantList& v) {
                                check(v, t);
                                ++outer;
                                const QString inner = QStringLiteral("inner") + QString::number(outer);
                                int inners = 0;
                                db().forEachRow(QStringLiteral("SELECT hex(?), hex(?), hex(?) FROM patstamm_t WHERE PNR <> ?"),
                                                {inner, other, inner, "9"}, [&](const QVariantList& w) {
                                                    check(w, inner);
                                                    ++inners;
                                                });
                                EXPECT_EQ(inners, 2);
                            });
            EXPECT_EQ(outer, 2);
            // A callback that throws ends the run; the next run binds its own texts.
            EXPECT_THROW(db().forEachRow(echo, {t, other, t, "1"}, [](const QVariantList&) { throw HemoraError(err::InternalError); }),
                         HemoraError);
            db().forEachRow(echo, {nul, other, nul, "1"}, [&](const QVariantList& v) { check(v, nul); });
        }
        // Prepared again at its first step: the texts bound before go with it.
        db::Database another = openAnother();
        const QString sql = QStringLiteral("CREATE INDEX patstamm_t_name%1 ON patstamm_t (NAME)").arg(keep);
        hemora::test::upgradeOneStep(another, catalog(), {sql}, {sql});
        int rows = 0;
        db().forEachRow(echo, {texts[3], texts[4], texts[3], "1"}, [&](const QVariantList& v) {
            EXPECT_EQ(v[0].toString(), hex(texts[3]));
            EXPECT_EQ(v[1].toString(), hex(texts[4]));
            ++rows;
        });
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(db().query(echo, {texts[3], texts[5], texts[3], "1"}).rows().front()[1].toString(), hex(texts[5]));
    }
    EXPECT_EQ(db().scalar("SELECT ANZ FROM patstamm_t WHERE PNR = '1'")->toInt(), 2 * int(texts.size()));
}

// A column's values are read as stored on every road, whatever the row above held in that column:
// the same bytes as another type (a blob, an integer, a number), a NULL and an empty text either way
// round, texts beyond ASCII, with a NUL inside, long, or bytes that are no UTF-8. Each row read on
// its own is the reference, so nothing the row reader shares can hide in both.
TEST_P(DbLayer, ValuesAreReadAsStoredWhateverTheRowAboveHeld)
{
    struct Column { const char* name; std::vector<const char*> lite; std::vector<const char*> server; };
    const Column columns[] = {
        {"text, blob and text again", {"'abc'", "X'616263'", "'abc'", "CAST('abc' AS BLOB)", "'abc'"},
         {"'abc'", "'abc'::bytea", "'abc'", "'abc'::bytea", "'abc'"}},
        {"integer, text and number", {"1", "'1'", "1", "1.0", "'1.0'", "'1'", "'1'"}, {"1", "'1'", "1", "1.0", "'1.0'", "'1'", "'1'"}},
        {"NULL and empty text", {"'x'", "NULL", "''", "NULL", "''", "''", "NULL", "NULL"},
         {"'x'", "NULL", "''", "NULL", "''", "''", "NULL", "NULL"}},
        {"beyond ASCII", {"'Müller'", "'Müller'", "'Mueller'", "'Müller'", "'MÜLLER'", "'é'", "'e'", "'€'", "'😀'", "'a😀'", "'a😀'"},
         {"'Müller'", "'Müller'", "'Mueller'", "'Müller'", "'MÜLLER'", "'é'", "'e'", "'€'", "'😀'", "'a😀'", "'a😀'"}},
        {"case", {"'abc'", "'ABC'", "'abc'", "'abc '", "' abc'"}, {"'abc'", "'ABC'", "'abc'", "'abc '", "' abc'"}},
        {"a NUL inside", {"'a' || char(0) || 'b'", "'a' || char(0) || 'c'", "'a' || char(0) || 'b'", "'a'", "'a' || char(0)"}, {}},
        {"long", {"substr(hex(zeroblob(300)), 1, 500)", "substr(hex(zeroblob(300)), 1, 499) || '1'", "substr(hex(zeroblob(300)), 1, 500)",
                  "substr(hex(zeroblob(300)), 1, 500)"},
         {"repeat('0', 500)", "repeat('0', 499) || '1'", "repeat('0', 500)", "repeat('0', 500)"}},
        {"no UTF-8", {"CAST(X'FF' AS TEXT)", "CAST(X'EFBFBD' AS TEXT)", "CAST(X'FF' AS TEXT)", "CAST(X'FFFF' AS TEXT)", "CAST(X'EDA080' AS TEXT)",
                      "CAST(X'EFBFBD' AS TEXT)", "CAST(X'C328' AS TEXT)", "CAST(X'EFBFBD28' AS TEXT)", "CAST(X'E282' AS TEXT)",
                      "CAST(X'EFBFBD' AS TEXT)", "CAST(X'C0AF' AS TEXT)", "CAST(X'EFBFBDEFBFBD' AS TEXT)", "CAST(X'F4908080' AS TEXT)",
                      "CAST(X'EFBFBD' AS TEXT)", "CAST(X'61FF' AS TEXT)", "CAST(X'61EFBFBD' AS TEXT)"},
         {}},
    };
    const auto same = [](const QVariant& x, const QVariant& y) {
        if (x.typeId() != y.typeId() || x.isNull() != y.isNull()) return false;
        if (x.typeId() == QMetaType::QString) {
            const QString a = x.toString(), b = y.toString();
            return a.isNull() == b.isNull() && a.size() == b.size() && a == b;
        }
        return x == y;
    };
    const auto show = [](const QVariant& v) {
        return std::string(v.typeName() ? v.typeName() : "?") + (v.isNull() ? " NULL " : " ") + v.toString().toUtf8().toHex().toStdString();
    };
    for (const Column& c : columns) {
        const auto& values = isServer() ? c.server : c.lite;
        if (values.empty()) continue;
        SCOPED_TRACE(c.name);
        QStringList parts;
        for (size_t k = 0; k < values.size(); ++k)
            parts << QStringLiteral("SELECT %1 AS k, %2 AS v, %2 AS w").arg(k).arg(QLatin1String(values[k]));
        const QString all = QStringLiteral("SELECT k, v, w FROM (") + parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") t WHERE k >= ? ORDER BY k");
        // The server gives a column one type for all its rows: each row read alone from the same rows.
        std::vector<QVariant> alone;
        for (size_t k = 0; k < values.size(); ++k) {
            const db::Recordset one = db().query(QString(all).replace(QLatin1String("k >= ?"), QLatin1String("k = ?")), {int(k)});
            ASSERT_EQ(one.rows().size(), 1u);
            alone.push_back(one.rows().front()[1]);
        }
        for (const bool kept : {false, true}) {
            std::optional<db::KeepStatements> keep;
            if (kept) keep.emplace(db());
            for (int round = 0; round < 2; ++round) {  // the second round on the kept statement
                const db::Recordset rs = db().query(all, {0});
                ASSERT_EQ(rs.rows().size(), values.size());
                size_t k = 0;
                for (const QVariantList& row : rs.rows()) {
                    EXPECT_TRUE(same(row[1], alone[k])) << "query, kept " << kept << ", row " << k << ": " << show(row[1]) << " / " << show(alone[k]);
                    EXPECT_TRUE(same(row[2], alone[k])) << "query, kept " << kept << ", row " << k << " second column: " << show(row[2]);
                    ++k;
                }
                db::Recordset walk = db().query(all, {0});
                for (k = 0; !walk.EOF_(); walk.MoveNext(), ++k)
                    EXPECT_EQ(walk.text(1), alone[k].isNull() ? QString() : alone[k].toString()) << "text, kept " << kept << ", row " << k;
                k = 0;
                db().forEachRow(all, {0}, [&](const QVariantList& row) {
                    EXPECT_TRUE(same(row[1], alone[k])) << "forEachRow, kept " << kept << ", row " << k << ": " << show(row[1]) << " / "
                                                        << show(alone[k]);
                    ++k;
                });
                EXPECT_EQ(k, values.size());
            }
        }
    }
}

// The server's rows are read straight from the driver's statement: every kind of value the server
// gives comes as Qt's driver gives it (type, null, text or bytes), whatever its length and the
// buffer's edge, on every road.
TEST_P(DbLayer, ServerValuesReadStraightAreWhatQtsDriverGives)
{
    if (!isServer()) GTEST_SKIP() << "the server's driver";
    db().execute("INSERT INTO patstamm_t (PNR, NAME, AKTIV, ANZ) VALUES (?, ?, ?, ?)", {"1", QStringLiteral("Weiß"), true, 7});
    db().execute("INSERT INTO patstamm_t (PNR) VALUES (?)", {"2"});
    db().execute("INSERT INTO counter_t (TXT) VALUES (?)", {QString()});
    QStringList kinds = {
        "'abc'::varchar(10)", "'Weiß'::text", "'x'::char(3)", "5::smallint", "-7::integer", "9000000000::bigint", "1.25::double precision",
        "2.50::numeric(5,2)", "123456789012345::numeric", "-0.0::double precision", "1e300::double precision", "'\\x00ff01'::bytea",
        "DATE '2026-12-30'", "TIMESTAMP '2026-12-30 13:14:15.678'", "TIMESTAMP '1899-12-30 00:00:00'", "TIME '13:14:15'", "true",
        "''::varchar", "''::text", "''::bytea"};
    for (const char* type : {"varchar", "text", "smallint", "integer", "bigint", "double precision", "numeric", "bytea", "date", "timestamp",
                             "time", "boolean"})
        kinds << QStringLiteral("NULL::%1").arg(QLatin1String(type));
    kinds << "NULL";
    // Texts about the reader's buffer of 1,024 characters, one beyond the basic plane across its edge.
    for (const int n : {1022, 1023, 1024, 1025, 2046, 2047, 2048, 2049, 5000})
        kinds << QStringLiteral("repeat('ä', %1)").arg(n) << QStringLiteral("repeat('a', %1) || '😀' || 'z'").arg(n - 1);
    for (const int n : {2047, 2048, 2049, 6000}) kinds << QStringLiteral("decode(repeat('ab', %1), 'hex')").arg(n);
    const auto same = [](const QVariant& x, const QVariant& y) {
        if (x.typeId() != y.typeId() || x.isNull() != y.isNull()) return false;
        if (x.typeId() == QMetaType::QString) return x.toString().isNull() == y.toString().isNull() && x.toString() == y.toString();
        if (x.typeId() == QMetaType::QByteArray) return x.toByteArray().isNull() == y.toByteArray().isNull() && x.toByteArray() == y.toByteArray();
        return x == y;
    };
    const auto show = [](const QVariant& v) {
        return std::string(v.typeName() ? v.typeName() : "?") + (v.isNull() ? " NULL " : " ") + (v.toString().isNull() ? "(null) " : "") +
               v.toString().left(40).toStdString();
    };
    QStringList statements;
    for (const QString& k : kinds) statements << QStringLiteral("SELECT %1 AS v, 1 AS n").arg(k);
    statements << "SELECT * FROM patstamm_t ORDER BY PNR" << "SELECT * FROM counter_t" << "SELECT COUNT(*), MAX(NAME), SUM(ANZ) FROM patstamm_t";
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.left(80).toStdString());
        const std::vector<QVariantList> qt = test::pastTheLayer(db(), sql);
        for (const bool kept : {false, true}) {
            std::optional<db::KeepStatements> keep;
            if (kept) keep.emplace(db());
            for (int round = 0; round < 2; ++round) {
                const db::Recordset rs = db().query(sql);
                ASSERT_EQ(rs.rows().size(), qt.size());
                std::vector<QVariantList> each;
                db().forEachRow(sql, {}, [&](const QVariantList& row) { each.push_back(row); });
                ASSERT_EQ(each.size(), qt.size());
                for (size_t r = 0; r < qt.size(); ++r)
                    for (int c = 0; c < qt[r].size(); ++c) {
                        EXPECT_TRUE(same(rs.rows()[r][c], qt[r][c])) << "query, kept " << kept << ": " << show(rs.rows()[r][c]) << " / " << show(qt[r][c]);
                        EXPECT_TRUE(same(each[r][c], qt[r][c])) << "forEachRow, kept " << kept << ": " << show(each[r][c]) << " / " << show(qt[r][c]);
                    }
            }
        }
    }
}

// A site reached through the server's ANSI driver: Qt's driver reads its texts as that driver
// gives them, never as UTF-16, which it refuses; every road reads them so.
TEST_P(DbLayer, ServerReachedThroughItsAnsiDriverReadsItsTextsOnEveryRoad)
{
    if (!isServer()) GTEST_SKIP() << "the server's driver";
    QString ansi = dbConnect().mid(int(qstrlen("ODBC;")));
    // The driver by its registered name or by its library's path.
    if (!ansi.contains(QLatin1String("{PostgreSQL Unicode}"), Qt::CaseInsensitive) && !ansi.contains(QLatin1String("psqlodbcw.so")))
        GTEST_SKIP() << "the test server's driver is named neither way";
    ansi.replace(QLatin1String("{PostgreSQL Unicode}"), QLatin1String("{PostgreSQL ANSI}"), Qt::CaseInsensitive);
    ansi.replace(QLatin1String("psqlodbcw.so"), QLatin1String("psqlodbca.so"));
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("ansi_probe"));
        probe.setDatabaseName(ansi);
        const bool installed = probe.open();
        probe = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("ansi_probe"));
        if (!installed) GTEST_SKIP() << "no ANSI driver installed";
    }
    const QString name = QStringLiteral("Müller-Weiß");
    db().execute("INSERT INTO patstamm_t (PNR, NAME, AKTIV, ANZ) VALUES (?, ?, ?, ?)", {"1", name, true, 7});
    db().execute("INSERT INTO patstamm_t (PNR) VALUES (?)", {"2"});
    db::Database other = db::Database::openOdbc(ansi);
    const QString sql = "SELECT PNR, NAME, ANZ, '' AS E FROM patstamm_t ORDER BY PNR";
    const std::vector<QVariantList> qt = test::pastTheLayer(other, sql);
    ASSERT_EQ(qt.size(), 2u);
    ASSERT_EQ(qt[0][1].toString(), name);
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "plain");
        std::optional<db::KeepStatements> keep;
        if (kept) keep.emplace(other);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(other.query(sql).rows(), qt);
            std::vector<QVariantList> each;
            other.forEachRow(sql, {}, [&](const QVariantList& row) { each.push_back(row); });
            EXPECT_EQ(each, qt);
            const db::Recordset found = other.query("SELECT PNR FROM patstamm_t WHERE NAME = ?", {name});
            ASSERT_EQ(found.rows().size(), 1u);
            EXPECT_EQ(found.rows()[0][0].toString(), QStringLiteral("1"));
        }
    }
}

// The kept reader meets a site upgrade made while its session waited in the pool: the next reader
// reads the table's columns as they are now, and the session keeps serving.
TEST_P(DbLayer, AKeptReaderFollowsAnUpgradeMadeWhileItWaited)
{
    db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {"1", "A"});
    const QString all = QStringLiteral("SELECT * FROM patstamm_t WHERE PNR = ?");
    const auto read = [&] {
        db::Database reader = db::Database::openReadOnly(dbArt(), dbName(), dbConnect());
        db::KeepStatements::whileOpen(reader);
        const db::Recordset rs = reader.query(all, {"1"});
        int rows = 0;
        reader.forEachRow(all, {"1"}, [&](const QVariantList& v) {
            EXPECT_EQ(v.size(), rs.columns().size());
            ++rows;
        });
        EXPECT_EQ(rows, 1);
        return rs;
    };
    const int before = static_cast<int>(read().columns().size());
    // Another workstation upgrades the site meanwhile through the catalogue's steps: a column added,
    // then the table rebuilt as the catalogue holds it.
    db::Database other = openAnother();
    const schema::Table& table = *catalog().table(QStringLiteral("patstamm_t"));
    QStringList kept;
    for (const schema::Column& c : table.columns) kept << c.name;
    const auto upgrade = [&](schema::Upgrade step) { upgradeBy(other, std::move(step)); };
    upgrade(schema::Upgrade{}.addColumn(table.name, schema::col("EXTRA", Type::Long)));
    other.execute("UPDATE patstamm_t SET EXTRA = 7");
    db::Recordset now = read();
    ASSERT_EQ(now.columns().size(), before + 1);
    EXPECT_EQ(now.field("EXTRA").toInt(), 7);
    upgrade(schema::Upgrade{}.rebuildTable(table, kept));
    EXPECT_EQ(read().columns().size(), before);
    EXPECT_EQ(read().text("NAME"), "A");
}

// A writer's kept statements meet an upgrade made while its session waited in the pool: the unit
// whose kept read finds the table changed runs again whole, so its insert stands once.
TEST_P(DbLayer, AKeptWriterRunsItsUnitAgainAfterAnUpgrade)
{
    const QString all = QStringLiteral("SELECT * FROM patstamm_t WHERE NAME = ?");
    const auto unit = [&](const QString& pnr) {
        db::Database writer = openAnother();
        db::KeepStatements::whileOpen(writer);
        int runs = 0;
        db::Recordset rs;
        writer.transaction([&] {
            ++runs;
            writer.execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {pnr, "K"});
            rs = writer.query(all, {"K"});
        });
        return std::pair{rs, runs};
    };
    // Another workstation, its session open before the first unit's: the second unit is handed the
    // first one's session, its statements kept.
    db::Database other = openAnother();
    const int before = static_cast<int>(unit("1").first.columns().size());
    const schema::Table& table = *catalog().table(QStringLiteral("patstamm_t"));
    upgradeBy(other, schema::Upgrade{}.addColumn(table.name, schema::col("EXTRA", Type::Long)));
    const auto [now, runs] = unit("2");
    EXPECT_EQ(now.columns().size(), before + 1);
    EXPECT_EQ(now.RecordCount(), 2);
    // The server's kept read refuses the changed table: the unit ran again from its start.
    EXPECT_EQ(runs, isServer() ? 2 : 1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ?", {"2"})->toInt(), 1);
}

// A kept writer's session between units: a refused unit undone, the next units use the kept
// statements (those first prepared in the refused one too) and store what they say; between units
// the session holds no transaction and no lock, and it keeps no more than its limit of statements.
TEST_P(DbLayer, AKeptWriterLeavesNothingOpenBetweenUnits)
{
    if (!isServer()) GTEST_SKIP() << "the server's sessions";
    db::Database other = openAnother();
    db::Database writer = openAnother();
    db::KeepStatements::whileOpen(writer);
    const int pid = writer.scalar("SELECT pg_backend_pid()")->toInt();
    const QString insert = QStringLiteral("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)");
    const QString byName = QStringLiteral("SELECT PNR FROM patstamm_t WHERE NAME = ? FOR UPDATE");
    writer.transaction([&] { writer.execute(insert, {"1", "A"}); });
    EXPECT_THROW(writer.transaction([&] {
        EXPECT_EQ(writer.query(byName, {"A"}).text("PNR"), "1");
        writer.execute("UPDATE patstamm_t SET NAME = ? WHERE PNR = ?", {"B", "1"});
        writer.execute(insert, {"1", "C"});
    }, 1), HemoraError);
    const auto between = [&] {
        return other.scalar("SELECT state || ':' || (SELECT COUNT(*) FROM pg_locks l WHERE l.pid = a.pid AND l.locktype <> 'virtualxid') "
                            "FROM pg_stat_activity a WHERE pid = ?", {pid})->toString();
    };
    EXPECT_EQ(between(), "idle:0");
    writer.transaction([&] {
        EXPECT_EQ(writer.query(byName, {"A"}).text("PNR"), "1");
        writer.execute("UPDATE patstamm_t SET NAME = ? WHERE PNR = ?", {"B", "1"});
        writer.execute(insert, {"2", "C"});
    });
    EXPECT_EQ(between(), "idle:0");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE NAME IN ('B', 'C')")->toInt(), 2);
    for (int i = 0; i < 2 * db::KeepStatements::kTexts; ++i) writer.query(QStringLiteral("SELECT %1 AS n FROM patstamm_t WHERE PNR = ?").arg(i), {"1"});
    EXPECT_LE(db::KeepStatements::kept(writer), db::KeepStatements::kTexts);
    EXPECT_LE(writer.scalar("SELECT COUNT(*) FROM pg_prepared_statements")->toInt(), db::KeepStatements::kTexts + 2);
    EXPECT_EQ(between(), "idle:0");
}

// A kept writer's session that was ended, while it waited in the pool or while its handle held it:
// its statements go with it, the next writer is served by a new session and its unit stands once.
TEST_P(DbLayer, AKeptWritersEndedSessionTakesItsStatementsAlong)
{
    if (!isServer()) GTEST_SKIP() << "the server's sessions";
    const QString pid = QStringLiteral("SELECT pg_backend_pid()");
    const QString insert = QStringLiteral("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)");
    db::Database other = openAnother();
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "waiting");
        const QString pnr = held ? QStringLiteral("2") : QStringLiteral("1");
        int gone = 0;
        {
            db::Database writer = openAnother();
            db::KeepStatements::whileOpen(writer);
            gone = writer.scalar(pid)->toInt();
            writer.transaction([&] { writer.execute(insert, {"x" + pnr, "K"}); });
            ASSERT_GT(db::KeepStatements::kept(writer), 0);
            if (held) {
                other.scalar("SELECT pg_terminate_backend(?, 5000)", {gone});
                EXPECT_THROW(writer.transaction([&] { writer.execute(insert, {pnr, "K"}); }), HemoraError);
            }
        }
        if (!held) other.scalar("SELECT pg_terminate_backend(?, 5000)", {gone});
        db::Database writer = openAnother();
        EXPECT_NE(writer.scalar(pid)->toInt(), gone);
        int runs = 0;
        EXPECT_NO_THROW(writer.transaction([&] {
            ++runs;
            writer.execute(insert, {pnr, "K"});
        }));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ?", {pnr})->toInt(), 1);
    }
}

// The log-on brings the site up to date on the session it is handed, which may be one a print
// kept its statements on: the steps' statements (a table rebuilt, its guards made anew) run there
// as on a new session, and the kept reads follow the rebuilt table.
TEST_P(DbLayer, AnUpgradeRunsOnAKeptWritersSession)
{
    const QString all = QStringLiteral("SELECT * FROM patstamm_t WHERE PNR = ?");
    db::Database other = openAnother();
    {
        db::Database writer = openAnother();
        db::KeepStatements::whileOpen(writer);
        writer.transaction([&] { writer.execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {"1", "A"}); });
        writer.query(all, {"1"});
    }
    db::Database writer = openAnother();
    EXPECT_GT(db::KeepStatements::kept(writer), 0);
    schema::Table table = *catalog().table(QStringLiteral("patstamm_t"));
    QStringList copied;
    for (const schema::Column& c : table.columns) copied << c.name;
    table.columns.push_back(schema::col("EXTRA", Type::Long));
    schema::Catalog next;
    EXPECT_NO_THROW(next = upgradeBy(writer, schema::Upgrade{}.rebuildTable(table, copied)));
    EXPECT_EQ(other.schemaVersion(), next.version());
    EXPECT_EQ(writer.query(all, {"1"}).columns().size(), table.columns.size());
    writer.transaction([&] { writer.execute("INSERT INTO patstamm_t (PNR, NAME, EXTRA) VALUES (?, ?, ?)", {"2", "B", 5}); });
    EXPECT_EQ(other.query(all, {"2"}).field("EXTRA").toInt(), 5);
}

// A row trigger is part of what a writing statement runs: a kept writer (a print's, waiting in the
// pool) meets the trigger another workstation's upgrade adds, and its removal, as a statement
// prepared now does. Waiting there it holds nothing: the other's write and a full checkpoint of
// the file go through at once.
TEST_P(DbLayer, AKeptWriterMeetsATriggerAddedOrDroppedMeanwhile)
{
    db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {"1", "A"});
    const QString rename = QStringLiteral("UPDATE patstamm_t SET NAME = ? WHERE PNR = ?");
    const QString name = QStringLiteral("SELECT NAME FROM patstamm_t WHERE PNR = ?");
    db::Database other = openAnother();
    {
        db::Database writer = openAnother();
        db::KeepStatements::whileOpen(writer);
        writer.transaction([&] { writer.execute(rename, {"B", "1"}); });
        EXPECT_EQ(writer.query(name, {"1"}).text("NAME"), "B");
    }
    if (!isServer()) {
        hemora::test::pastTheLayer(other, QStringLiteral("PRAGMA busy_timeout = 0"));
        const auto patient = qScopeGuard([&] { hemora::test::pastTheLayer(other, QStringLiteral("PRAGMA busy_timeout = 10000")); });
        other.transaction([&] { other.execute(rename, {"B", "1"}); });
        const std::vector<QVariantList> done = hemora::test::pastTheLayer(other, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].value(0).toInt(), 0) << "the checkpoint met a reader";
    }
    hemora::test::upgradeOneStep(other, catalog(),
                   {QStringLiteral("CREATE TRIGGER t_refuse_name BEFORE UPDATE OF NAME ON patstamm_t BEGIN SELECT RAISE(ABORT, 'Name bleibt'); END")},
                   {QStringLiteral("CREATE FUNCTION f_refuse_name() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'Name bleibt'; END$$"),
                    QStringLiteral("CREATE TRIGGER t_refuse_name BEFORE UPDATE OF NAME ON patstamm_t FOR EACH ROW EXECUTE FUNCTION f_refuse_name()")});
    {
        db::Database writer = openAnother();
        ASSERT_GT(db::KeepStatements::kept(writer), 0);
        EXPECT_THROW(writer.transaction([&] { writer.execute(rename, {"C", "1"}); }), HemoraError);
        EXPECT_EQ(other.query(name, {"1"}).text("NAME"), "B");
    }
    hemora::test::upgradeOneStep(other, catalog(), {QStringLiteral("DROP TRIGGER t_refuse_name")},
                   {QStringLiteral("DROP TRIGGER t_refuse_name ON patstamm_t"), QStringLiteral("DROP FUNCTION f_refuse_name()")});
    db::Database writer = openAnother();
    ASSERT_GT(db::KeepStatements::kept(writer), 0);
    EXPECT_NO_THROW(writer.transaction([&] { writer.execute(rename, {"D", "1"}); }));
    EXPECT_EQ(other.query(name, {"1"}).text("NAME"), "D");
}

// The kept statements' rerun is the layer's own: a unit whose caller allows no rerun after a deadlock
// (a booking's journal) still runs once more when a kept statement finds its table changed, rather
// than refuse the person's write because an earlier print on that session kept the statement.
TEST_P(DbLayer, AKeptWritersUnitRunsAgainAlsoWhereItsCallerAllowsOneTry)
{
    const QString all = QStringLiteral("SELECT * FROM patstamm_t WHERE NAME = ?");
    db::Database other = openAnother();
    for (const int attempts : {1, 4}) {
        SCOPED_TRACE(attempts);
        const QString pnr = QString::number(attempts);
        {
            db::Database writer = openAnother();
            db::KeepStatements::whileOpen(writer);
            writer.query(all, {"K"});
        }
        upgradeBy(other, schema::Upgrade{}.addColumn(QStringLiteral("patstamm_t"), schema::col(attempts == 1 ? "EXTRA1" : "EXTRA4", Type::Long)));
        db::Database writer = openAnother();
        int runs = 0;
        EXPECT_NO_THROW(writer.transaction([&] {
            ++runs;
            writer.execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {pnr, "K"});
            writer.query(all, {"K"});
        }, attempts));
        EXPECT_EQ(runs, isServer() ? 2 : 1);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ?", {pnr})->toInt(), 1);
    }
}

// A value the table refuses stays refused on a kept statement: in a unit and beside one the
// caller gets the server's own refusal, and the unit stores nothing.
TEST_P(DbLayer, AKeptWritersRefusedValueIsRefusedAsOnANewStatement)
{
    const QString insert = QStringLiteral("INSERT INTO patstamm_t (PNR, ANZ) VALUES (?, ?)");
    db::Database writer = openAnother();
    db::KeepStatements::whileOpen(writer);
    writer.execute(insert, {"1", "7"});
    if (!isServer()) return;  // the local file stores a text in any column
    try {
        writer.execute(insert, {"2", "sieben"});
        ADD_FAILURE() << "stored";
    } catch (const HemoraError& e) {
        EXPECT_TRUE(e.sqlState().contains("22P02")) << e.sqlState().toStdString();
    }
    int runs = 0;
    try {
        writer.transaction([&] {
            ++runs;
            writer.execute(insert, {"3", "8"});
            writer.execute(insert, {"4", "acht"});
        });
        ADD_FAILURE() << "committed";
    } catch (const HemoraError& e) {
        EXPECT_TRUE(e.sqlState().contains("22P02")) << e.sqlState().toStdString();
    }
    EXPECT_LE(runs, 2);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t")->toInt(), 1);
}

// A unit whose kept read found its table changed has lost its transaction on the server, also when
// its step lets every failure pass ("" for a label): the unit runs again, its insert stands once,
// and never ends as committed with nothing stored.
TEST_P(DbLayer, AKeptWritersUnitStandsWholeWhenItsStepSwallowsTheChangedTable)
{
    const QString all = QStringLiteral("SELECT * FROM patstamm_t WHERE NAME = ?");
    db::Database other = openAnother();
    {
        db::Database writer = openAnother();
        db::KeepStatements::whileOpen(writer);
        writer.query(all, {"K"});
    }
    upgradeBy(other, schema::Upgrade{}.addColumn(QStringLiteral("patstamm_t"), schema::col("EXTRA", Type::Long)));
    db::Database writer = openAnother();
    int runs = 0;
    bool ended = false;
    try {
        writer.transaction([&] {
            ++runs;
            writer.execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {"2", "K"});
            try {
                writer.query(all, {"K"});
            } catch (...) {
            }
        });
        ended = true;
    } catch (const HemoraError&) {
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(runs, isServer() ? 2 : 1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ?", {"2"})->toInt(), ended ? 1 : 0);
}

// A column's kind changed by the catalogue's rebuild while a kept writer's session waited: the
// values it binds as texts (as the program binds them) go in and filter as a new statement's would,
// in a unit and beside one; a kept statement is no statement of the old table.
TEST_P(DbLayer, AKeptWriterBindsTextsAsTheRebuiltTableTakesThem)
{
    const QString insert = QStringLiteral("INSERT INTO patstamm_t (PNR, ANZ) VALUES (?, ?)");
    const QString byCount = QStringLiteral("SELECT PNR FROM patstamm_t WHERE ANZ = ?");
    // Another workstation, its session open first: the next writer is handed the kept one.
    db::Database other = openAnother();
    {
        db::Database writer = openAnother();
        db::KeepStatements::whileOpen(writer);
        writer.transaction([&] { writer.execute(insert, {"1", "7"}); });
        EXPECT_EQ(writer.query(byCount, {"7"}).text("PNR"), "1");
    }
    schema::Table table = *catalog().table(QStringLiteral("patstamm_t"));
    QStringList copied;
    for (schema::Column& c : table.columns) {
        copied << c.name;
        if (c.name == QLatin1String("ANZ")) c = schema::text("ANZ", 10);
    }
    upgradeBy(other, schema::Upgrade{}.rebuildTable(table, copied));
    db::Database writer = openAnother();
    EXPECT_GT(db::KeepStatements::kept(writer), 0);
    int runs = 0;
    EXPECT_NO_THROW(writer.transaction([&] {
        ++runs;
        writer.execute(insert, {"2", "7B"});
    }));
    EXPECT_LE(runs, 2);
    EXPECT_NO_THROW(writer.execute(insert, {"3", "7C"}));
    EXPECT_NO_THROW(EXPECT_EQ(writer.query(byCount, {"7B"}).text("PNR"), "2"));
    EXPECT_NO_THROW(writer.transaction([&] { EXPECT_EQ(writer.query(byCount, {"7C"}).text("PNR"), "3"); }));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t")->toInt(), 3);
}

// A caller's empty time or identifier goes in as NULL too, and a text that is empty but not null
// stays an empty text on every road, as a value and as a filter.
TEST_P(DbLayer, EmptyValuesKeepTheirStandingOnEveryRoad)
{
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "plain");
        std::optional<db::KeepStatements> keep;
        if (kept) keep.emplace(db());
        const QString p = kept ? QStringLiteral("k") : QStringLiteral("p");
        db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {p + "t", QVariant(QTime())});
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ? AND NAME IS NULL", {p + "t"})->toInt(), 1);
        db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {p + "e", QStringLiteral("")});
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ? AND NAME IS NULL", {p + "e"})->toInt(), 0);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ? AND NAME = ?", {p + "e", QStringLiteral("")})->toInt(), 1);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM patstamm_t WHERE PNR = ? AND NAME = ?", {p + "e", QString()})->toInt(), 0);
        int rows = 0;
        db().forEachRow("SELECT NAME FROM patstamm_t WHERE PNR = ? AND NAME = ?", {p + "e", QStringLiteral("")}, [&](const QVariantList& v) {
            EXPECT_FALSE(v[0].isNull());
            EXPECT_EQ(v[0].toString(), "");
            ++rows;
        });
        EXPECT_EQ(rows, 1);
        db().forEachRow("SELECT NAME FROM patstamm_t WHERE PNR = ? AND NAME = ?", {p + "e", QString()}, [&](const QVariantList&) { ++rows; });
        EXPECT_EQ(rows, 1);
        const db::Recordset rs = db().query("SELECT NAME FROM patstamm_t WHERE PNR IN (?, ?) ORDER BY PNR", {p + "e", p + "t"});
        ASSERT_EQ(rs.rows().size(), 2u);
        EXPECT_FALSE(rs.rows()[0][0].isNull());
        EXPECT_TRUE(rs.rows()[1][0].isNull());
    }
}

// A kept statement bound with values of another kind than at its first run reads what the plain
// road reads for them: the server fixes a parameter's type when the text is prepared.
TEST_P(DbLayer, AKeptStatementBoundAnotherKindReadsAsThePlainRoad)
{
    db().execute("INSERT INTO patstamm_t (PNR, NAME, ANZ) VALUES (?, ?, ?)", {"1", "7", 7});
    const std::vector<std::pair<const char*, std::vector<QVariant>>> reads = {
        {"SELECT ? AS x", {5, QStringLiteral("abc"), 2.5, QVariant(), 5}},
        {"SELECT COUNT(*) FROM patstamm_t WHERE PNR = ?", {1, QStringLiteral("1"), QVariant(), 1}},
        {"SELECT COUNT(*) FROM patstamm_t WHERE ANZ = ?", {QVariant(), 7, QStringLiteral("7"), 7.0}},
        {"SELECT COALESCE(?, NAME) AS x FROM patstamm_t WHERE PNR = '1'", {QVariant(), QStringLiteral("a"), 3, QVariant()}},
    };
    std::optional<db::KeepStatements> keep;
    for (const auto& [sql, values] : reads) {
        for (const QVariant& v : values) {
            SCOPED_TRACE(std::string(sql) + " " + (v.typeName() ? v.typeName() : "invalid"));
            std::optional<db::Recordset> plain;
            int plainError = 0;
            try { plain = db().query(sql, {v}); } catch (const HemoraError& e) { plainError = e.number(); }
            std::optional<db::Recordset> kept;
            int keptError = 0;
            {
                if (!keep) keep.emplace(db());  // one kept statement for all the values
                try { kept = db().query(sql, {v}); } catch (const HemoraError& e) { keptError = e.number(); }
            }
            EXPECT_EQ(plainError != 0, keptError != 0);
            if (plain && kept) {
                const QVariant &a = plain->rows().front()[0], &b = kept->rows().front()[0];
                EXPECT_TRUE(a.typeId() == b.typeId() && a.isNull() == b.isNull() && a == b)
                    << a.typeName() << " " << a.toString().toStdString() << " / " << b.typeName() << " " << b.toString().toStdString();
            }
        }
    }
}

// A number of any width goes in as a number on every road, as the server takes it: a short, a long
// or a float compared where no column lends its type must not be a text on one road only.
TEST_P(DbLayer, NumbersOfEveryWidthGoInAsNumbersOnEveryRoad)
{
    const QVariant numbers[] = {QVariant(qint16(5)), QVariant(quint16(5)), QVariant::fromValue(long(5)), QVariant::fromValue(5.0f),
                                QVariant(5), QVariant(qlonglong(5)), QVariant(5u), QVariant(5.0)};
    const char* sql = "SELECT COUNT(*) FROM counter_t WHERE ? = 5 AND ? + 0 = 5";
    db().execute("INSERT INTO counter_t (TXT) VALUES (?)", {"a"});
    for (const bool kept : {false, true}) {
        std::optional<db::KeepStatements> keep;
        if (kept) keep.emplace(db());
        for (const QVariant& v : numbers) {
            SCOPED_TRACE(std::string(kept ? "kept " : "plain ") + v.typeName());
            EXPECT_EQ(db().scalar(sql, {v, v})->toInt(), 1);
            int rows = 0;
            db().forEachRow(sql, {v, v}, [&](const QVariantList& r) { rows += r[0].toInt(); });
            EXPECT_EQ(rows, 1);
            EXPECT_EQ(db().execute("UPDATE counter_t SET TXT = 'b' WHERE ? = 5 AND ? + 0 = 5", {v, v}), 1);
        }
    }
}

// Another workstation changes a table (a site upgrade) while a path keeps its statements: SQLite
// prepares them again itself, and the new columns must not be read under the old names; the server
// refuses the old plan ("cached plan must not change result type"), so the statement is prepared
// again and, inside a unit of work, the unit runs again from its start.
TEST_P(DbLayer, KeptStatementsFollowAChangeOfTheirTable)
{
    db().execute("INSERT INTO patstamm_t (PNR, NAME) VALUES (?, ?)", {"1", "A"});
    db::Database other = openAnother();
    const db::KeepStatements keep(db());
    const QString all = QStringLiteral("SELECT * FROM patstamm_t WHERE PNR = ?");
    const int before = static_cast<int>(db().query(all, {"1"}).columns().size());
    db().forEachRow(all, {"1"}, [&](const QVariantList& v) { EXPECT_EQ(v.size(), before); });  // the reader keeps it too
    db().transaction([&] { db().query(all, {"1"}); });

    const auto addColumn = [&](const char* name) {
        const QString sql = QStringLiteral("ALTER TABLE patstamm_t ADD COLUMN %1 INTEGER").arg(QLatin1String(name));
        hemora::test::upgradeOneStep(other, catalog(), {sql}, {sql});
    };
    addColumn("EXTRA");
    other.execute("UPDATE patstamm_t SET ANZ = 5");
    const db::Recordset outside = db().query(all, {"1"});
    EXPECT_EQ(outside.columns().size(), before + 1);
    EXPECT_TRUE(outside.columns().last().compare("EXTRA", Qt::CaseInsensitive) == 0) << outside.columns().join(',').toStdString();
    EXPECT_EQ(outside.field("ANZ").toInt(), 5);
    db().forEachRow(all, {"1"}, [&](const QVariantList& v) { EXPECT_EQ(v.size(), before + 1); });

    addColumn("EXTRA2");
    int runs = 0;
    db().transaction([&] {
        ++runs;
        db().execute("UPDATE patstamm_t SET NAME = ? WHERE PNR = ?", {"B", "1"});
        const db::Recordset inside = db().query(all, {"1"});
        EXPECT_EQ(inside.columns().size(), before + 2);
        EXPECT_EQ(inside.text("NAME"), "B");
    });
    EXPECT_EQ(runs, isServer() ? 2 : 1);
    if (isServer()) {
        // A wider column changes the type of a named column's result as well; a driver that rolls
        // back the whole transaction with a failed statement must not lose the unit's update.
        db::Database whole = db::Database::open(dbArt(), dbName(), dbConnect() + ";Protocol=7.4-1");
        const db::KeepStatements keepWhole(whole);
        const QString named = QStringLiteral("SELECT NAME FROM patstamm_t WHERE PNR = ?");
        whole.query(named, {"1"});
        hemora::test::upgradeOneStep(other, catalog(), {}, {QStringLiteral("ALTER TABLE patstamm_t ALTER COLUMN NAME TYPE varchar(80)")});
        other.execute("UPDATE patstamm_t SET NAME = ?", {QString(70, QLatin1Char('x'))});
        runs = 0;
        whole.transaction([&] {
            ++runs;
            whole.execute("UPDATE patstamm_t SET ANZ = ANZ + 1 WHERE PNR = ?", {"1"});
            EXPECT_EQ(whole.query(named, {"1"}).text("NAME").size(), 70);
        });
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(whole.scalar("SELECT ANZ FROM patstamm_t WHERE PNR = ?", {"1"})->toInt(), 6);  // once, not twice
    }
    EXPECT_EQ(count("patstamm_t"), 1);
}

HEMORA_DB_TEST_SUITE(DbLayer);

// A server that does not answer ends in a database error instead of a frozen workstation: every
// log-on has a time limit, and so has each statement on another system's database; the site's own
// database keeps waiting (for its locks).
TEST(DbTimeouts, AServerThatDoesNotAnswerEndsInADatabaseError)
{
    const QString base = test::odbcBase();
    if (base.isEmpty()) GTEST_SKIP() << "needs the test server (HEMORA_TEST_ODBC)";
    settings::setInteger(QStringLiteral("ODBC_STATEMENT_TIMEOUT"), 1);
    settings::setInteger(QStringLiteral("ODBC_LOGIN_TIMEOUT"), 2);
    const auto restore = qScopeGuard([] {
        settings::setInteger(QStringLiteral("ODBC_STATEMENT_TIMEOUT"), 60);
        settings::setInteger(QStringLiteral("ODBC_LOGIN_TIMEOUT"), 15);
    });
    {
        db::Database peer = db::Database::openPeer(base);
        try {
            peer.query(QStringLiteral("SELECT pg_sleep(20)"));
            ADD_FAILURE() << "the statement was not ended";
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::OdbcCallFailed) << e.description().toStdString();
        }
        db::Database own = db::Database::openOdbc(base);
        EXPECT_NO_THROW(own.query(QStringLiteral("SELECT pg_sleep(1.5)")));
    }

    // A server that takes the connection and never answers.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    QString silent = base;
    silent.replace(QRegularExpression(QStringLiteral("SERVER=[^;]*"), QRegularExpression::CaseInsensitiveOption),
                   QStringLiteral("SERVER=127.0.0.1"));
    silent.replace(QRegularExpression(QStringLiteral("PORT=[^;]*"), QRegularExpression::CaseInsensitiveOption),
                   QStringLiteral("PORT=%1").arg(ntohs(addr.sin_port)));
    auto logon = std::async(std::launch::async, [silent]() -> long {
        try {
            db::Database::openOdbc(silent);
            return 0;
        } catch (const HemoraError& e) {
            return e.number();
        }
    });
    const bool ended = logon.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ::close(listener);  // ends a log-on that ignored its limit
    EXPECT_TRUE(ended);
    EXPECT_EQ(logon.get(), err::CannotOpenDb);
}

TEST(DbText, ConnectStringsAreMaskedAndMissingFilesNotCreated)
{
    EXPECT_EQ(db::maskConnect("DSN=x;UID=u;PWD=geheim;DATABASE=d"), "DSN=x;UID=u;PWD=***;DATABASE=d");
    EXPECT_EQ(db::maskConnect("ODBC;Password={a;b};x=1"), "ODBC;Password=***;x=1");
    try {
        db::Database::open("ACCESS", "/nonexistent/dir/h.db", "ODBC;");
        FAIL();
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::FileNotFoundDb);
    }
    EXPECT_FALSE(QFile::exists("/nonexistent/dir/h.db"));
}

// A program ending with a local connection still open (its unit of work's grants registered)
// ends: the connection Qt closes at exit finds the grants' registry still there.
TEST(DbExit, AProgramEndingWithALocalConnectionOpenEnds)
{
    // The ending runs the whole program's exit: in a process of its own, never one forked from this
    // one, whose exit would remove this run's folders.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("exit.db"));
    EXPECT_EXIT(
        {
            alarm(20);
            static auto* kept = new db::Database(db::Database::openSqlite(file, true));
            kept->execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace

// Inside a unit of work a caller's own exception in a row ends the read, not the unit; a row may
// read and write again on the same connection; a read the server refuses ends the unit.
TEST_P(DbLayer, ARowsCallerMayFailReadAndWriteInsideTheUnit)
{
    db().execute("INSERT INTO patstamm_t (PNR, NAME, ANZ) VALUES (?, ?, ?)", {"1", "a", 1});
    db().execute("INSERT INTO patstamm_t (PNR, NAME, ANZ) VALUES (?, ?, ?)", {"2", "b", 2});
    const QString sql = "SELECT PNR, NAME, ANZ FROM patstamm_t ORDER BY PNR";
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "plain");
        std::optional<db::KeepStatements> keep;
        if (kept) keep.emplace(db());
        EXPECT_NO_THROW(db().transaction([&] {
            EXPECT_THROW(db().forEachRow(sql, {}, [](const QVariantList&) { throw HemoraError(err::InternalError); }), HemoraError);
            EXPECT_THROW(db().forEachRow(sql, {}, [](const QVariantList&) { throw std::runtime_error("the caller's"); }), std::runtime_error);
            int rows = 0;
            db().forEachRow(sql, {}, [&](const QVariantList& r) {
                ++rows;
                EXPECT_EQ(db().query(sql).rows().size(), 2u);
                int inner = 0;
                db().forEachRow(sql, {}, [&](const QVariantList&) { ++inner; });
                EXPECT_EQ(inner, 2);
                db().execute("UPDATE patstamm_t SET ANZ = ANZ + 10 WHERE PNR = ?", {r[0]});
            });
            EXPECT_EQ(rows, 2);
        }, 1));
    }
    EXPECT_EQ(db().scalar("SELECT SUM(ANZ) FROM patstamm_t")->toInt(), 43);
    if (!isServer()) return;  // the file's engine divides by zero into NULL
    EXPECT_THROW(db().transaction([&] {
        EXPECT_THROW(db().forEachRow("SELECT 1 / (ANZ - ANZ) FROM patstamm_t", {}, [](const QVariantList&) {}), HemoraError);
        db().execute("UPDATE patstamm_t SET NAME = ? WHERE PNR = ?", {"undone", "1"});
    }, 1), HemoraError);
    EXPECT_EQ(db().scalar("SELECT NAME FROM patstamm_t WHERE PNR = '1'")->toString(), QStringLiteral("a"));
}
