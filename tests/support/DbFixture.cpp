/*
 * Gives each database test a fresh database and, once the test has passed, checks the SQL it ran
 * against the schema a new site gets. SetUp opens a new SQLite file or server schema, creates the
 * test's tables and points gWatch at an empty record, in which watchStatement collects the
 * statements run on that database. TearDown prepares them again under EXPLAIN, then closes and
 * drops what SetUp made. gWatch and the gDb globals belong to the whole process, so only one such
 * test can be active in it at a time.
 */
#include "support/DbFixture.h"

#include "core/CurrentRow.h"

#include "core/Globals.h"

#include "core/HemoraError.h"

#include <atomic>
#include <chrono>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace hemora::test {

namespace {
// Together with the process id this keeps schema names apart within one program and between test
// programs running side by side: prefix t, process 4711 and count 0 give t_4711_0.
QAtomicInt schemaCounter;

// The statements a test ran on its own database (other databases it opens are not the site's).
struct Watch {
    QString own;  // the database's describe(), or for the server the end of it naming the schema
    bool server = false;
    QSet<QString> ran;
};
Watch* gWatch = nullptr;

void watchStatement(const db::Database& d, const QString& sql)
{
    if (!gWatch) return;
    // Compared by description and not by object, so a second connection to the same database
    // counts too. On the server the end of the text must match: a search anywhere in it would take
    // t_9_10 for t_9_1.
    if (gWatch->server ? !d.describe().endsWith(gWatch->own) : d.describe() != gWatch->own) return;
    gWatch->ran.insert(sql);
}

// Written by the build beside the test programs (tests/CMakeLists.txt).
QString siteSchemaDir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/site-schema"); }

QStringList siteSchemaFile(const char* name)
{
    QFile f(siteSchemaDir() + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\n--\n"), Qt::SkipEmptyParts);
}

// '?' outside quoted text becomes NULL, so the server can prepare the statement unbound.
QString withNulls(const QString& sql)
{
    QString out;
    QChar quote;
    for (const QChar c : sql) {
        // A doubled quote inside a literal closes it and at once reopens it, which leaves the
        // state right: 'it''s ?' = ? becomes 'it''s ?' = NULL.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1String("NULL");
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

QString odbcBase() { return qEnvironmentVariable("HEMORA_TEST_ODBC"); }

ServerSchema::ServerSchema(const QString& prefix)
    : name_(QStringLiteral("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(schemaCounter.fetchAndAddRelaxed(1)))
{
    db::Database admin = db::Database::openOdbc(odbcBase());
    hemora::test::pastTheLayer(admin, QStringLiteral("DROP SCHEMA IF EXISTS ") + name_ + QStringLiteral(" CASCADE"));
    admin.execute(QStringLiteral("CREATE SCHEMA ") + name_);
}

ServerSchema::~ServerSchema()
{
    if (keep_) return;
    // An exception leaving a destructor would end the program, so a failed drop is swallowed and
    // the schema stays behind.
    try {
        db::Database admin = db::Database::openOdbc(odbcBase());
        hemora::test::pastTheLayer(admin, QStringLiteral("DROP SCHEMA IF EXISTS ") + name_ + QStringLiteral(" CASCADE"));
    } catch (...) {
    }
}

QString ServerSchema::connect() const { return odbcBase() + QStringLiteral(";ConnSettings=SET search_path TO ") + name_; }

void upgradeOneStep(db::Database& db, const schema::Catalog& base, const QStringList& sqlite, const QStringList& postgres)
{
    schema::Catalog next = base;
    // Counted from the version the database holds now, not from base: a database at 7 gets version
    // 8 with one step leading to it.
    next.setVersion(db.schemaVersion() + 1);
    next.addUpgrade({next.version(), sqlite, postgres});
    db.upgradeSchema(next);
}

std::string engineName(const testing::TestParamInfo<DbEngine>& info)
{
    return info.param == DbEngine::SQLite ? "SQLite" : "Odbc";
}

std::vector<DbEngine> engines()
{
    if (odbcBase().isEmpty()) return {DbEngine::SQLite};
    return {DbEngine::SQLite, DbEngine::Odbc};
}

void DbTest::SetUp()
{
    addTables(catalog_);
    if (GetParam() == DbEngine::SQLite) {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("hemora.db"));
        db_ = db::Database::openSqlite(path_, true);
    } else {
        if (odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
        server_.emplace(QStringLiteral("t"));
        db_ = db::Database::openOdbc(server_->connect());
    }
    db_.createSchema(catalog_);
    // The test's own rows go in as a site's set-up writes them; what the code under test writes in
    // its units of work on this connection passes only its gates' grants.
    setUp_.emplace(db_, true);
    static Watch watch;
    watch = Watch{server_ ? QStringLiteral("SET search_path TO ") + server_->name() : path_, server_.has_value(), {}};
    gWatch = &watch;
    // Installed only after createSchema, so creating the test's tables is not recorded; the check
    // takes their names from catalog_.
    db::setStatementWatcher(watchStatement);
    gDbArt = dbArt();
    gDbName = dbName();
    gDbConnect = dbConnect();
}

// GoogleTest calls this even when SetUp skipped or failed, so each step must cope with members
// that were never filled. The connection closes before server_ drops the schema, as a transaction
// still open on it could make the drop wait for its locks.
void DbTest::TearDown()
{
    if (gWatch && !HasFailure() && !IsSkipped()) checkStatementsOnSiteSchema();
    gWatch = nullptr;
    setUp_.reset();
    db_.close();
    server_.reset();
    gDbArt.clear();
    gDbName.clear();
    gDbConnect.clear();
}

void DbTest::checkStatementsOnSiteSchema()
{
    const Watch watch = *gWatch;
    gWatch = nullptr;
    static const QRegularExpression dml(QStringLiteral("^\\s*(select|insert|update|delete|with)\\s"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression created(
        QStringLiteral("create\\s+(?:temp\\w*\\s+)?(?:table|view)\\s+(?:if\\s+not\\s+exists\\s+)?\"?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Tables the test made itself (its fixture's own, or by statement) may be missing on the site.
    QSet<QString> own;
    for (const schema::Table& t : catalog_.tables()) own.insert(t.name.toLower());
    for (const schema::View& v : catalog_.views()) own.insert(v.name.toLower());
    QStringList statements;
    for (const QString& sql : watch.ran) {
        // Names are gathered in lower case, wherever among the statements the CREATE stood: CREATE
        // TEMP TABLE IF NOT EXISTS "Foo" yields foo.
        for (auto m = created.globalMatch(sql); m.hasNext();) own.insert(m.next().captured(1).toLower());
        if (dml.match(sql).hasMatch()) statements << sql;
    }
    if (statements.isEmpty()) return;
    // A QSet has no fixed order; sorting keeps failures in the same order from run to run.
    statements.sort();

    const QStringList ddl = siteSchemaFile(isServer() ? "postgresql.sql" : "sqlite.sql");
    ASSERT_FALSE(ddl.isEmpty()) << "the site schema was not written to " << siteSchemaDir().toStdString();
    QTemporaryDir dir;
    std::optional<ServerSchema> schema;
    // Declared after dir and schema so that it is destroyed before them: the connection goes
    // before its file or schema is removed.
    db::Database site;
    if (isServer()) {
        schema.emplace(QStringLiteral("site"));
        site = db::Database::openOdbc(schema->connect());
    } else {
        site = db::Database::openSqlite(dir.filePath(QStringLiteral("site.db")), true);
    }
    site.transaction([&] {
        for (const QString& s : ddl) pastTheLayer(site, s);
    });

    static const QRegularExpression localColumn(QStringLiteral("no such column|has no column"));
    static const QRegularExpression localTable(QStringLiteral("no such table: (?:\\w+\\.)?(\\w+)"));
    static const QRegularExpression serverTable(QStringLiteral("relation \"(?:\\w+\\.)?(\\w+)\" does not exist"));
    for (const QString& sql : statements) {
        try {
            // EXPLAIN resolves table and column names without carrying the statement out, so empty
            // site tables are enough. SQLite treats an unbound '?' as NULL; for the server NULL is
            // written in.
            site.query(QStringLiteral("EXPLAIN ") + (isServer() ? withNulls(sql) : sql));
        } catch (const HemoraError& e) {
            // Only a missing column or table counts: the statement ran in the test, so anything
            // else is the unbound preparation's business.
            const bool column = isServer() ? e.sqlState().contains(QLatin1String("42703"))
                                           : localColumn.match(e.description()).hasMatch();
            const auto table = (isServer() ? serverTable : localTable).match(e.description());
            // 42P01 and 42703 are PostgreSQL's codes for an undefined table and column; for SQLite
            // the message text decides. 'no such table: main.Foo' is looked up as foo. The names
            // in own excuse a missing table only: where the site has a table of that name, its
            // columns must still fit.
            const bool lacksTable = (!isServer() || e.sqlState().contains(QLatin1String("42P01"))) && table.hasMatch() &&
                                    !own.contains(table.captured(1).toLower());
            if (column || lacksTable)
                ADD_FAILURE() << "A statement this test ran does not fit the schema a new site gets:\n  "
                              << sql.toStdString() << "\n  " << e.description().toStdString();
        }
    }
}

db::StatementWatcher fixtureStatementWatcher() { return watchStatement; }

db::Database DbTest::openAnother() const { return db::Database::open(dbArt(), dbName(), dbConnect()); }

std::thread DbTest::moveToHistoryElsewhere(const QString& knr) const
{
    std::atomic<bool> moved{false};
    // The lambda holds moved by reference, so the thread must not touch it after setting it: the
    // caller returns as soon as it reads true. It also uses this, so the test has to join the
    // thread before the fixture goes.
    std::thread other([this, knr, &moved] {
        db::Database own = openAnother();
        own.transaction([&] {
            // As the program's archive does: the history takes the stock rows the layer locked.
            const db::Recordset units = own.query(QStringLiteral("SELECT DISTINCT bart FROM blutban1 WHERE KNR = ?"), {knr});
            for (const auto& u : units.rows()) db::lockStockForHistory(own, {}, {knr, u.at(0)});
            own.execute(QStringLiteral("INSERT INTO ban1old (KNR, bart, Pnr, AUFNAHME, BGR, rh, KELL, ABLDATUM, abldat, stat, aktiv) "
                                       "SELECT KNR, bart, Pnr, AUFNAHME, BGR, rh, KELL, ABLDATUM, abldat, stat, aktiv FROM blutban1 WHERE KNR = ?"),
                        {knr});
            own.execute(QStringLiteral("DELETE FROM blutban1 WHERE KNR = ?"), {knr});
            // Set before the commit: during the sleep that follows, whatever the caller runs next
            // meets a unit of work that is still open.
            moved = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!moved) std::this_thread::yield();
    return other;
}

QString DbTest::dbArt() const { return GetParam() == DbEngine::SQLite ? QStringLiteral("ACCESS") : QStringLiteral("SQLSERVER"); }
QString DbTest::dbName() const { return GetParam() == DbEngine::SQLite ? path_ : QString(); }
QString DbTest::dbConnect() const
{
    // server_ is empty when SetUp skipped before making the schema; the bare prefix is returned
    // then.
    return GetParam() == DbEngine::SQLite || !server_ ? QStringLiteral("ODBC;") : QStringLiteral("ODBC;") + server_->connect();
}

std::vector<QVariantList> pastTheLayer(const db::Database& db, const QString& sql)
{
    // The query goes straight to Qt, so the statement watcher does not see it, yet it shares the
    // connection and any transaction open on it. That is how the site's DDL runs inside
    // site.transaction. The false keeps Qt from opening a closed connection here.
    QSqlQuery q(QSqlDatabase::database(db.connectionName(), false));
    if (!q.exec(sql)) throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    std::vector<QVariantList> rows;
    while (q.isSelect() && q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace hemora::test
