#include "support/DbFixture.h"

#include "core/Globals.h"

#include <QAtomicInt>
#include <QCoreApplication>

namespace hemora::test {

namespace {
QAtomicInt schemaCounter;

}  // namespace

QString odbcBase() { return qEnvironmentVariable("HEMORA_TEST_ODBC"); }

ServerSchema::ServerSchema(const QString& prefix)
    : name_(QStringLiteral("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(schemaCounter.fetchAndAddRelaxed(1)))
{
    db::Database admin = db::Database::openOdbc(odbcBase());
    admin.execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + name_ + QStringLiteral(" CASCADE"));
    admin.execute(QStringLiteral("CREATE SCHEMA ") + name_);
}

ServerSchema::~ServerSchema()
{
    try {
        db::Database admin = db::Database::openOdbc(odbcBase());
        admin.execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + name_ + QStringLiteral(" CASCADE"));
    } catch (...) {
    }
}

QString ServerSchema::connect() const { return odbcBase() + QStringLiteral(";ConnSettings=SET search_path TO ") + name_; }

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
    gDbArt = dbArt();
    gDbName = dbName();
    gDbConnect = dbConnect();
}

void DbTest::TearDown()
{
    db_.close();
    server_.reset();
    gDbArt.clear();
    gDbName.clear();
    gDbConnect.clear();
}

db::Database DbTest::openAnother() const { return db::Database::open(dbArt(), dbName(), dbConnect()); }

QString DbTest::dbArt() const { return GetParam() == DbEngine::SQLite ? QStringLiteral("ACCESS") : QStringLiteral("SQLSERVER"); }
QString DbTest::dbName() const { return GetParam() == DbEngine::SQLite ? path_ : QString(); }
QString DbTest::dbConnect() const
{
    return GetParam() == DbEngine::SQLite || !server_ ? QStringLiteral("ODBC;") : QStringLiteral("ODBC;") + server_->connect();
}

}  // namespace hemora::test
