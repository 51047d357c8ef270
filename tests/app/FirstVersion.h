// A site database as the first version's set-up made it: the first catalogue's statements, kept in
// tests/app/data, run on an empty database; where the source tree is; and the fixture of the tests
// that upgrade such a database on each engine.
#pragma once
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "support/DbFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace hemora::test {

// The source tree: HEMORA_SOURCE_DIR when set, else the tree this binary was built from.
inline QString sourceDir()
{
    const QString env = qEnvironmentVariable("HEMORA_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(HEMORA_TEST_SOURCE_DIR) : env;
}

inline void createFirstVersion(db::Database& db)
{
    QFile f(sourceDir() + QStringLiteral("/tests/app/data/schema_v1_") +
            (db.engine() == schema::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres")) +
            QStringLiteral(".sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const QStringList statements = QString::fromUtf8(f.readAll()).split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
    db.transaction([&] {
        // Its functions went in by its own set-up: the layer refuses a function made through it.
        for (const QString& s : statements) {
            if (s.trimmed().startsWith(QLatin1String("CREATE OR REPLACE FUNCTION"))) pastTheLayer(db, s);
            else db.execute(s);
        }
    });
}

// An old site database on the test's engine: a file in a folder of the test's own, or a schema of
// its own on the server; and, for a test that compares, a new site's database beside it.
class OldSiteTest : public testing::TestWithParam<DbEngine> {
protected:
    // The server schemas' name prefixes: the old site's, and the new site's where one is wanted.
    explicit OldSiteTest(QString oldPrefix, QString freshPrefix = {})
        : oldPrefix_(std::move(oldPrefix)), freshPrefix_(std::move(freshPrefix))
    {
    }
    void SetUp() override
    {
        fillSiteSchema();
        ASSERT_TRUE(dir_.isValid());
        if (GetParam() == DbEngine::Odbc) {
            if (odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
            old_.emplace(oldPrefix_);
            if (!freshPrefix_.isEmpty()) fresh_.emplace(freshPrefix_);
        }
    }
    void TearDown() override
    {
        old_.reset();
        fresh_.reset();
    }

    bool sqlite() const { return GetParam() == DbEngine::SQLite; }
    db::Database openOld(bool create = false)
    {
        return sqlite() ? db::Database::openSqlite(dir_.filePath(QStringLiteral("old.db")), create)
                        : db::Database::openOdbc(old_->connect());
    }
    db::Database openFresh()
    {
        return sqlite() ? db::Database::openSqlite(dir_.filePath(QStringLiteral("new.db")), true)
                        : db::Database::openOdbc(fresh_->connect());
    }
    // The database as the first version's set-up made it.
    db::Database makeFirstVersion()
    {
        db::Database db = openOld(true);
        createFirstVersion(db);
        return db;
    }

    // `each` on the first version's site upgraded to this program and on a new site beside it.
    void onUpgradedAndNew(const std::function<void(db::Database&)>& each)
    {
        db::Database old = makeFirstVersion();
        setup::upgradeSite(old);
        ASSERT_EQ(old.schemaVersion(), schema::site().version());
        db::Database fresh = openFresh();
        ASSERT_TRUE(setup::createSite(fresh));
        for (db::Database* db : {&old, &fresh}) {
            SCOPED_TRACE(db == &old ? "upgraded" : "new");
            each(*db);
        }
    }
    // A statement's plan as the engine tells it, a line a step.
    static QString plan(db::Database& db, const QString& sql)
    {
        QStringList lines;
        db::Recordset rs = db.query((db.isServer() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql);
        for (; !rs.isEOF(); rs.MoveNext()) lines << rs.field(rs.columns().size() - 1).toString();
        return lines.join(QLatin1Char('\n'));
    }

    QTemporaryDir dir_;
    std::optional<ServerSchema> old_, fresh_;

private:
    QString oldPrefix_, freshPrefix_;
};

}  // namespace hemora::test
