// Data-layer tests run one body per engine: SQLite always, PostgreSQL through ODBC when
// HEMORA_TEST_ODBC holds a connect string (skipped otherwise). Each test gets a fresh database:
// a new SQLite file, or a new schema on the server that is dropped afterwards.
//
//     struct MyTest : hemora::test::DbTest {};
//     TEST_P(MyTest, Something) { db().execute(...); }
//     HEMORA_DB_TEST_SUITE(MyTest);
//
// A derived SetUp calls DbTest::SetUp() first.
#pragma once
#include "core/Db.h"
#include "core/Guard.h"
#include "core/Schema.h"

#include <QTemporaryDir>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace hemora::test {

enum class DbEngine { SQLite, Odbc };

// The test server's connect string (HEMORA_TEST_ODBC), "" when none is configured.
QString odbcBase();

// A fresh, empty schema on the test server, dropped again when this object goes.
class ServerSchema {
public:
    explicit ServerSchema(const QString& prefix);
    ~ServerSchema();
    ServerSchema(const ServerSchema&) = delete;
    ServerSchema& operator=(const ServerSchema&) = delete;
    const QString& name() const { return name_; }
    // The connect string whose connections work in this schema.
    QString connect() const;
    // Left standing when this ends, for a look at its rows afterwards.
    void keep() { keep_ = true; }

private:
    QString name_;
    bool keep_ = false;
};

class DbTest : public testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override;
    // Prepares every statement the test ran on its database once more on the schema a new site
    // gets (hemora-setup's catalogue): a column it lacks, or a table that neither it nor the test
    // made, fails the test.
    void TearDown() override;

    // Tables the test needs, created in SetUp; override to add them (default: none).
    virtual void addTables(schema::Catalog& catalog) { Q_UNUSED(catalog); }

    db::Database& db() { return db_; }
    // Another connection to the same database (a second workstation).
    db::Database openAnother() const;
    // A second workstation moving unit `knr` from the stock into the history in a unit of work it
    // holds open for a moment: returns once the rows are moved, not yet committed; join it after.
    std::thread moveToHistoryElsewhere(const QString& knr) const;
    bool isServer() const { return GetParam() == DbEngine::Odbc; }
    // From here on the test's connections write as the program's: no guarded value outside a unit.
    void endFixtureSetUp() { setUp_.reset(); }
    // The database as an older site's may stand: without its identity indexes, so rows a site
    // upgraded with duplicates can hold go in.
    void dropIdentityIndexes()
    {
        for (const auto& [table, index] : catalog_.identityIndexes()) db_.execute(QStringLiteral("DROP INDEX IF EXISTS ") + index.name);
    }
    const schema::Catalog& catalog() const { return catalog_; }
    // Rows of a table, all or those meeting the condition.
    int count(const QString& table, const QString& where = QString(), const db::Params& params = {})
    {
        return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                              (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                          params)
            ->toInt();
    }

    // The values the executor reopens with (set as the registry would).
    QString dbArt() const;
    QString dbName() const;
    QString dbConnect() const;

private:
    void checkStatementsOnSiteSchema();

    db::Database db_;
    std::optional<guard::SetUp> setUp_;
    schema::Catalog catalog_;
    QTemporaryDir dir_;
    QString path_;
    std::optional<ServerSchema> server_;
};

// Adds the named tables as `from` (the site's own definitions) holds them: fixtures add rows only.
inline void takeTables(schema::Catalog& into, const schema::Catalog& from, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const schema::Table* t = from.table(QString::fromLatin1(name));
        if (!t) throw std::logic_error(std::string("no table ") + name + " in the catalogue");
        into.add(*t);
    }
}

// A statement past the layer on `db`'s connection, as a tool of the site's own runs it (the layer
// refuses one naming the guard's triggers or settings): its rows, raising std::runtime_error on failure.
std::vector<QVariantList> pastTheLayer(const db::Database& db, const QString& sql);

// A site upgrade of one step run on `db`, as another workstation's newer program runs it: `base`
// (the catalogue the site was made from) with `sqlite` or `postgres` as its next version's step.
void upgradeOneStep(db::Database& db, const schema::Catalog& base, const QStringList& sqlite, const QStringList& postgres);

std::string engineName(const testing::TestParamInfo<DbEngine>& info);
// SQLite always; the server through ODBC when HEMORA_TEST_ODBC is set.
std::vector<DbEngine> engines();

}  // namespace hemora::test

#define HEMORA_DB_TEST_SUITE(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                        \
                             testing::ValuesIn(hemora::test::engines()),                           \
                             hemora::test::engineName)
