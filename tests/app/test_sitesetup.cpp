// A new site database: created from the full catalogue in an empty database, refused in one that
// holds anything, on the local file and (when configured) on PostgreSQL through ODBC; the set-up
// tool never prints the password.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Schema.h"
#include "core/modPWD.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QAtomicInt>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hemora;
using hemora::test::DbEngine;

namespace {

// An empty database per test: a new file, or a new schema on the server.
class SiteSetup : public testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        fillSiteSchema();
        if (GetParam() == DbEngine::SQLite) {
            ASSERT_TRUE(dir_.isValid());
            path_ = dir_.filePath(QStringLiteral("site.db"));
            return;
        }
        if (test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
        server_.emplace(QStringLiteral("setup"));
    }
    void TearDown() override
    {
        server_.reset();
    }

    bool sqlite() const { return GetParam() == DbEngine::SQLite; }
    QString connect() const { return server_ ? server_->connect() : QString(); }
    db::Database open() { return sqlite() ? db::Database::openSqlite(path_, true) : db::Database::openOdbc(connect()); }

    // Runs hemora-setup on this test's database; the connect string goes in on standard input.
    int runTool(QString* output)
    {
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/setup/hemora-setup");
        if (!QFileInfo(tool).isExecutable()) {
            ADD_FAILURE() << "hemora-setup not built: " << tool.toStdString();
            return -1;
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool, sqlite() ? QStringList{QStringLiteral("--sqlite"), path_} : QStringList{QStringLiteral("--odbc"), QStringLiteral("-")});
        if (!sqlite()) p.write((connect() + QLatin1Char('\n')).toUtf8());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir dir_;
    QString path_;
    std::optional<test::ServerSchema> server_;
};

QStringList lower(QStringList names)
{
    for (QString& n : names) n = n.toLower();
    return names;
}

}  // namespace

TEST_P(SiteSetup, CreatesTheFullCatalogueInAnEmptyDatabase)
{
    db::Database db = open();
    ASSERT_TRUE(setup::existingTables(db).isEmpty());
    ASSERT_TRUE(setup::createSite(db));

    const QStringList present = lower(setup::existingTables(db));
    EXPECT_FALSE(present.isEmpty());  // at least the version table
    for (const schema::Table& t : schema::site().tables())
        EXPECT_TRUE(present.contains(t.name.toLower())) << t.name.toStdString();
    for (const schema::View& v : schema::site().views())
        EXPECT_TRUE(present.contains(v.name.toLower())) << v.name.toStdString();
    EXPECT_EQ(db.schemaVersion(), schema::site().version());

    // A second set-up of the same database changes nothing.
    EXPECT_FALSE(setup::createSite(db));
    EXPECT_EQ(lower(setup::existingTables(db)), present);
}

TEST_P(SiteSetup, RefusesADatabaseThatHoldsAnything)
{
    db::Database db = open();
    db.execute(QStringLiteral("CREATE TABLE fremd (a INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO fremd (a) VALUES (?)"), {7});

    EXPECT_FALSE(setup::createSite(db));
    EXPECT_EQ(lower(setup::existingTables(db)), QStringList{"fremd"});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT a FROM fremd"))->toInt(), 7);
}

TEST_P(SiteSetup, ToolCreatesOnceThenRefusesAndNeverPrintsThePassword)
{
    QString out;
    EXPECT_EQ(runTool(&out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Created the site database"))) << out.toStdString();
    {
        db::Database db = open();
        EXPECT_EQ(db.schemaVersion(), schema::site().version());
    }

    QString again;
    EXPECT_EQ(runTool(&again), 1) << again.toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("needs an empty database"))) << again.toStdString();

    if (!sqlite()) {
        const QRegularExpressionMatch pwd = QRegularExpression(QStringLiteral("(?:^|;)\\s*PWD=([^;]+)"),
                                                               QRegularExpression::CaseInsensitiveOption).match(test::odbcBase());
        if (pwd.hasMatch()) {
            EXPECT_FALSE(out.contains(pwd.captured(1)));
            EXPECT_FALSE(again.contains(pwd.captured(1)));
        }
    }
}

// The demo's second reader: a further user of an existing site, under the next code, whose password
// is kept only as its hash; a name in use or a bad password adds nothing.
TEST_P(SiteSetup, AFurtherUserGetsTheNextCodeAndOnlyOnce)
{
    db::Database db = open();
    ASSERT_TRUE(setup::createSite(db, setup::FirstAdmin{QStringLiteral("admin"), QStringLiteral("demo")}));
    EXPECT_EQ(setup::addUser(db, {QStringLiteral(" labor2 "), QStringLiteral("zweit")}), QString());
    db::Recordset rs = db.query(QStringLiteral("SELECT CODE, NAME, passwort, LABEL FROM pcode WHERE aktiv = -1 ORDER BY CODE"));
    ASSERT_FALSE(rs.EOF_());
    rs.MoveNext();
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs.field(QStringLiteral("CODE")).toInt(), 2);
    EXPECT_EQ(rs.text(QStringLiteral("NAME")), QStringLiteral("LABOR2"));
    EXPECT_EQ(rs.field(QStringLiteral("LABEL")).toInt(), 2);
    EXPECT_NE(rs.text(QStringLiteral("passwort")), QStringLiteral("zweit"));
    EXPECT_EQ(modPWD::Verify(QStringLiteral("zweit"), rs.text(QStringLiteral("passwort")), QString::fromLatin1(modPWD::kHashScheme)),
              modPWD::Match::Hash);

    EXPECT_FALSE(setup::addUser(db, {QStringLiteral("Labor2"), QStringLiteral("andere")}).isEmpty());
    EXPECT_FALSE(setup::addUser(db, {QStringLiteral("labor3"), QStringLiteral("ab")}).isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pcode"))->toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, SiteSetup, testing::Values(DbEngine::SQLite, DbEngine::Odbc), hemora::test::engineName);
