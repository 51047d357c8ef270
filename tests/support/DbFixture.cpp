#include "support/DbFixture.h"

#include "core/Globals.h"

#include <QAtomicInt>
#include <QCoreApplication>

namespace hemora::test {

namespace {
QAtomicInt schemaCounter;

QString odbcBase() { return qEnvironmentVariable("HEMORA_TEST_ODBC"); }
}  // namespace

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
        schema_ = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(schemaCounter.fetchAndAddRelaxed(1));
        {
            db::Database admin = db::Database::openOdbc(odbcBase());
            admin.execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema_ + QStringLiteral(" CASCADE"));
            admin.execute(QStringLiteral("CREATE SCHEMA ") + schema_);
        }
        connect_ = odbcBase() + QStringLiteral(";ConnSettings=SET search_path TO ") + schema_;
        db_ = db::Database::openOdbc(connect_);
    }
    db_.createSchema(catalog_);
    gDbArt = dbArt();
    gDbName = dbName();
    gDbConnect = dbConnect();
}

void DbTest::TearDown()
{
    db_.close();
    if (!schema_.isEmpty()) {
        try {
            db::Database admin = db::Database::openOdbc(odbcBase());
            admin.execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema_ + QStringLiteral(" CASCADE"));
        } catch (...) {
        }
    }
    gDbArt.clear();
    gDbName.clear();
    gDbConnect.clear();
}

db::Database DbTest::openAnother() const { return db::Database::open(dbArt(), dbName(), dbConnect()); }

QString DbTest::dbArt() const { return GetParam() == DbEngine::SQLite ? QStringLiteral("ACCESS") : QStringLiteral("SQLSERVER"); }
QString DbTest::dbName() const { return GetParam() == DbEngine::SQLite ? path_ : QString(); }
QString DbTest::dbConnect() const { return GetParam() == DbEngine::SQLite ? QStringLiteral("ODBC;") : QStringLiteral("ODBC;") + connect_; }

}  // namespace hemora::test
