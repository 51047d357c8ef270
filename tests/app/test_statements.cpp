// Every statement the program's sources write out whole is prepared (EXPLAIN, nothing runs) on the
// schema a new site gets, on each engine: a table or column the catalogue lacks fails here instead
// of at a site. Statements assembled from pieces at run time are prepared on the same schema as
// the database tests run them (tests/support/DbFixture.cpp).
#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Schema.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hemora;
using hemora::test::DbEngine;

namespace {

struct Statement {
    QString where;  // file:line
    QString sql;
};

// Runs of adjacent string literals that begin a read or an action statement.
std::vector<Statement> writtenStatements()
{
    const QString root = test::sourceDir() + QStringLiteral("/src");
    static const QRegularExpression run(QString::fromLatin1(R"re((?:"(?:[^"\\\n]|\\.)*"\s*)+)re"));
    static const QRegularExpression literal(QString::fromLatin1(R"re("((?:[^"\\\n]|\\.)*)")re"));
    static const QRegularExpression verb(QString::fromLatin1(R"re(^\s*(select|insert|update|delete)\s)re"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Statements of one engine's own catalogue (the set-up's look at existing tables, row ids).
    static const QRegularExpression engineOnly(QStringLiteral("sqlite_|information_schema|pg_|last_insert_rowid|lastval"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Statements on another system's database (the hospital's lab, request and answer tables), never on the site's, or
    // on the autologous-blood program's own views and inbox, which that program makes in the site
    // database.
    static const QRegularExpression foreign(
        QStringLiteral("\\b(la_bkopf|la_befun|ordmain|ordleist|ka_fall|pat_dat|pat_arzt|order_main|order_leist|PAT_AUF|PAT_AUF_ARCHIV|VW_EB_BLUTBAN1|VW_EB_BAN1OLD|EB_ZWISCHENSPEICHER|eb_zwischenspeicher_chk)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<Statement> out;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Upgrade steps speak of the older schemas they change, not of this one.
        if (path.endsWith(QLatin1String("/SiteUpgrades.cpp"))) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = run.globalMatch(text); m.hasNext();) {
            const auto r = m.next();
            const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), r.capturedStart()) + 1;
            if (text.mid(lineStart, r.capturedStart() - lineStart).contains(QLatin1String("//"))) continue;  // a comment
            QString sql;
            for (auto l = literal.globalMatch(r.captured()); l.hasNext();) sql += l.next().captured(1);
            sql.replace(QLatin1String("\\\""), QLatin1String("\"")).replace(QLatin1String("\\'"), QLatin1String("'"));
            if (!verb.match(sql).hasMatch() || engineOnly.match(sql).hasMatch() || foreign.match(sql).hasMatch()) continue;
            out.push_back({path.mid(root.size() + 1) + QLatin1Char(':') + QString::number(text.left(r.capturedStart()).count(QLatin1Char('\n')) + 1),
                           sql});
        }
    }
    return out;
}

class WrittenStatements : public testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        fillSiteSchema();
        if (GetParam() == DbEngine::Odbc) {
            if (test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
            server_.emplace(QStringLiteral("stmts"));
            db_ = db::Database::openOdbc(server_->connect());
        } else {
            ASSERT_TRUE(dir_.isValid());
            db_ = db::Database::openSqlite(dir_.filePath(QStringLiteral("site.db")), true);
        }
        db_.createSchema(schema::site());
    }
    void TearDown() override
    {
        db_.close();
        server_.reset();
    }

    QTemporaryDir dir_;
    std::optional<test::ServerSchema> server_;
    db::Database db_;
};

}  // namespace

TEST_P(WrittenStatements, FindEveryTableAndColumnInTheSiteSchema)
{
    const std::vector<Statement> all = writtenStatements();
    ASSERT_GT(all.size(), 100u);
    static const QRegularExpression missingLocal(QStringLiteral("no such (column|table)|has no column"));
    QStringList missing;
    for (const Statement& s : all) {
        QString sql = s.sql;
        sql.replace(QLatin1Char('?'), QLatin1String("NULL"));
        try {
            db_.transaction([&] { db_.query(QStringLiteral("EXPLAIN ") + sql); }, 1);
        } catch (const HemoraError& e) {
            // Only a missing table or column counts: fragments that are completed at run time fail
            // otherwise and are not this test's business.
            const bool lacks = db_.isServer() ? e.sqlState().contains(QLatin1String("42703")) || e.sqlState().contains(QLatin1String("42P01"))
                                              : missingLocal.match(e.description()).hasMatch();
            if (lacks) missing << s.where + QStringLiteral(": ") + e.description();
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, WrittenStatements, testing::Values(DbEngine::SQLite, DbEngine::Odbc), hemora::test::engineName);
