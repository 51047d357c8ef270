// A start cut off while it brings an older site to this program's schema (its last step's index, the
// guard's triggers made or an older build's replaced, the identity indexes): afterwards the site is
// whole (every row there, each index complete or not there, the triggers all or none of them, an older
// set kept or replaced whole, every rule of a consistent site), and the next start finishes the work.
#include "Site.h"

#include "app/SiteCheck.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

using namespace hemora;
using namespace hemora::reliability;

namespace {

int kills()
{
    const int n = qEnvironmentVariableIntValue("HEMORA_KILLS");
    return n > 0 ? n : 8;
}

class StartKillTest : public testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        if (GetParam() == DbEngine::Odbc && test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
        fillSiteSchema();
        if (GetParam() == DbEngine::SQLite) {
            path_ = dir_.filePath(QStringLiteral("site.db"));
        } else {
            server_ = std::make_unique<test::ServerSchema>(QStringLiteral("startkill"));
        }
        db::Database db = open(true);
        ASSERT_TRUE(setup::createSite(db));
        // Enough rows that making an index takes its time.
        const guard::SetUp ownRows(db);
        db.transaction([&] {
            for (int i = 0; i < patients(); ++i)
                db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, dvnr1, aktiv) VALUES (?, ?, 'MUSTER', ?, -1)"),
                           {QStringLiteral("S%1").arg(i), QStringLiteral("S%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("L%1").arg(i)});
            for (int i = 0; i < patients(); ++i) {
                const QString pnr = QStringLiteral("S%1").arg(i, 7, 10, QLatin1Char('0'));
                db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, INTNUMMER, aktiv) VALUES (?, ?, '0001', ?, -1)"),
                           {QStringLiteral("D%1").arg(i), pnr, QStringLiteral("I%1").arg(i)});
                db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'ST1', -1)"),
                           {QStringLiteral("T%1").arg(i), pnr});
            }
        });
    }
    virtual int patients() const { return 20000; }
    // The guard's triggers the database holds, by name.
    QStringList triggers(db::Database& db) const
    {
        QStringList names;
        const std::vector<QVariantList> rs = hemora::test::pastTheLayer(db, server_ ? QStringLiteral("SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                                                   "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                                   "WHERE n.nspname = current_schema() AND t.tgname LIKE 'hemora_g_%'")
                                                  : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'hemora_g_%'"));
        for (const QVariantList& r : rs) names << r.at(0).toString();
        return names;
    }
    bool hasIndex(db::Database& db, const QString& name) const
    {
        return db.scalar(server_ ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?")
                                 : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                         {name})
            .has_value();
    }
    db::Database open(bool create = false) const
    {
        return server_ ? db::Database::openOdbc(server_->connect()) : db::Database::openSqlite(path_, create);
    }
    // The site as an older program left it: one step behind, without its index, the guard's
    // triggers (or with `olderSet`, each in an older build's definition) and the identity indexes.
    void makeOlder(bool olderSet = false)
    {
        db::Database db = open();
        const schema::Catalog& c = schema::site();
        db.transaction([&] {
            for (const QString& name : triggers(db)) {
                if (server_) {
                    for (const auto& g : c.guardTriggers(schema::Engine::PostgreSQL))
                        if (g.name == name) hemora::test::pastTheLayer(db, QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, g.table.toLower()));
                    hemora::test::pastTheLayer(db, QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(name));
                } else {
                    hemora::test::pastTheLayer(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
                }
            }
            if (olderSet)
                for (const auto& g : c.guardTriggers(db.engine())) {
                    if (!db.hasTableOrView(g.table)) continue;
                    QStringList statements = g.statements;
                    // Guarding as this build's does, in another text: the start must replace it.
                    if (server_) statements.front().replace(statements.front().indexOf(QLatin1String("$$")), 2, QStringLiteral("$$ -- older build\n"));
                    else statements.front().replace(statements.front().indexOf(g.name), g.name.size(), g.name + QStringLiteral(" /* older build */"));
                    for (const QString& st : statements) hemora::test::pastTheLayer(db, st);
                }
            for (const auto& [table, index] : c.identityIndexes())
                db.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name));
            // The last step again, where it only makes indexes.
            const schema::Upgrade* last = nullptr;
            for (const auto& u : c.upgrades())
                if (!last || u.version > last->version) last = &u;
            static const QRegularExpression made(QStringLiteral("^CREATE (UNIQUE )?INDEX (IF NOT EXISTS )?(\\w+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
            QStringList indexes;
            for (const QString& statement : server_ ? last->postgres : last->sqlite) {
                const QRegularExpressionMatch m = made.match(statement.trimmed());
                if (!m.hasMatch()) return;
                indexes << m.captured(3);
            }
            for (const QString& name : indexes) db.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
            db.execute(QStringLiteral("UPDATE hemora_schema SET version = ?"), {last->version - 1});
            lastStepIndexes_ = indexes;
        });
    }
    std::unique_ptr<QProcess> startProgram() const
    {
        auto p = std::make_unique<QProcess>();
        const QString setupProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/setup/hemora-setup");
        // The server's connect string goes in on standard input, never on the command line.
        p->start(setupProgram, {server_ ? QStringLiteral("--odbc") : QStringLiteral("--sqlite"), server_ ? QStringLiteral("-") : path_,
                                QStringLiteral("--upgrade")});
        if (server_) {
            p->write((server_->connect() + QLatin1Char('\n')).toUtf8());
            p->closeWriteChannel();
        }
        return p;
    }
    // Whole: every row, no index half made, all the guard's triggers or none, the schema version one
    // of the two; what a consistent site keeps.
    void expectWhole(const QString& when)
    {
        SCOPED_TRACE(when.toStdString());
        db::Database db = open();
        EXPECT_EQ(rows(db, QStringLiteral("patstamm"), QStringLiteral("aktiv = -1")), 20000);
        EXPECT_EQ(rows(db, QStringLiteral("Patdat"), QStringLiteral("aktiv = -1")), 20000);
        const qsizetype guards = triggers(db).size();
        EXPECT_TRUE(guards == 0 || guards == qsizetype(schema::site().guardTriggers(db.engine()).size())) << guards;
        // An older build's set is replaced whole or not at all.
        const qsizetype changed = db.changedGuards(schema::site()).size();
        EXPECT_TRUE(changed == 0 || changed == guards) << changed << " of " << guards << " replaced";
        if (server_) {
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                               "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                               "WHERE n.nspname = current_schema() AND NOT (i.indisvalid AND i.indisready)"))
                          ->toInt(),
                      0);
        } else {
            EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check"))->toString(), QStringLiteral("ok"));
        }
        // What a cut start leaves for the next one is named by the site check, and no other rule breaks.
        for (const sitecheck::Violation& v : sitecheck::check(db))
            if (v.rule != QLatin1String("Schreibschutz-Trigger fehlt oder ist veraltet") && v.rule != QStringLiteral("Schreibschutz-Trigger verändert") &&
                v.rule != QLatin1String("Eindeutiger Index fehlt"))
                ADD_FAILURE() << v.rule.toStdString() << ": " << v.rows << " (" << v.example.toStdString() << ")";
    }
    QTemporaryDir dir_;
    QString path_;
    QStringList lastStepIndexes_;  // the last step's indexes, made again by each start
    std::unique_ptr<test::ServerSchema> server_;
};

TEST_P(StartKillTest, AStartKilledWhileMakingItsIndexesAndTriggersLeavesTheSiteWholeAndTheNextFinishes)
{
    // One start uncut: how long the work takes, and that it is all there afterwards.
    makeOlder();
    QElapsedTimer t;
    t.start();
    {
        auto p = startProgram();
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const qint64 whole = t.elapsed();
    auto* rng = QRandomGenerator::global();
    int cut = 0;
    for (int k = 0; k < kills(); ++k) {
        makeOlder();
        auto p = startProgram();
        ASSERT_TRUE(p->waitForStarted(10000));
        QThread::msleep(rng->bounded(qint64(1), std::max<qint64>(2, whole)));
        p->kill();
        p->waitForFinished(10000);
        if (p->exitStatus() == QProcess::CrashExit) ++cut;
        expectWhole(QStringLiteral("after kill %1").arg(k + 1));
    }
    EXPECT_GT(cut, 0) << "no start was cut off: the kills came too late";
    // The same over an older build's guard set, which the start replaces in its place (about as long
    // as making it).
    int cutReplacing = 0;
    for (int k = 0; k < std::max(1, kills() / 4); ++k) {
        makeOlder(true);
        if (k == 0) {
            db::Database db = open();
            ASSERT_EQ(db.changedGuards(schema::site()).size(), schema::site().guardTriggers(db.engine()).size());
        }
        auto p = startProgram();
        ASSERT_TRUE(p->waitForStarted(10000));
        QThread::msleep(rng->bounded(qint64(1), std::max<qint64>(2, whole)));
        p->kill();
        p->waitForFinished(10000);
        if (p->exitStatus() == QProcess::CrashExit) ++cutReplacing;
        expectWhole(QStringLiteral("after kill %1 over an older set").arg(k + 1));
    }
    EXPECT_GT(cutReplacing, 0) << "no start over an older set was cut off: the kills came too late";
    // The next start finishes the work: every trigger and identity index, the last step's index, and
    // the guard refuses again.
    auto p = startProgram();
    ASSERT_TRUE(p->waitForFinished(120000));
    ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    db::Database db = open();
    EXPECT_TRUE(db.missingGuards(schema::site()).isEmpty());
    EXPECT_TRUE(db.changedGuards(schema::site()).isEmpty());
    EXPECT_TRUE(db.missingIdentityIndexes(schema::site()).empty());
    for (const QString& name : lastStepIndexes_) EXPECT_TRUE(hasIndex(db, name)) << name.toStdString();
    try {
        db.transaction([&] { db.execute(QStringLiteral("UPDATE patstamm SET dvnr1 = 'L99999' WHERE intPST = 'S1'")); });
        ADD_FAILURE() << "an ungranted hospital number went in after the start";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::UngrantedWrite);
    }
}

// Two programs starting at once on a site of a few rows: their starts meet on the guard set.
class StartBesideTest : public StartKillTest {
protected:
    int patients() const override { return 0; }
};

// A newer program's catalogue: this one's with one step more, which brings a guarded table of its own.
schema::Catalog newerCatalogue()
{
    schema::Catalog newer = schema::site();
    schema::Table t;
    t.name = QStringLiteral("hemora_newer_t");
    t.columns = {schema::text("KNR", 30), schema::col("aktiv", schema::Type::Short)};
    newer.add(t);
    schema::Guard g;
    g.gate = QStringLiteral("unit");
    g.columns = {QStringLiteral("KNR")};
    g.key = {QStringLiteral("KNR")};
    newer.addGuard(t.name, g);
    schema::Upgrade step;
    step.version = newer.version() + 1;
    step.createTable(t);
    newer.addUpgrade(step);
    return newer;
}

// This program starting beside a newer one that brings the site a step on with a guard set of its
// own: either it started first, or it is refused naming both versions; the newer set stands whole
// either way, never dropped by the older start.
TEST_P(StartBesideTest, AnOlderProgramStartingBesideANewerOneIsRefusedAndLeavesTheNewerGuardSet)
{
    const schema::Catalog newer = newerCatalogue();
    const int program = schema::site().version();
    ASSERT_EQ(newer.version(), program + 1);
    QStringList newerTriggers;
    for (const auto& g : newer.guardTriggers(GetParam() == DbEngine::SQLite ? schema::Engine::SQLite : schema::Engine::PostgreSQL))
        if (g.table == QLatin1String("hemora_newer_t")) newerTriggers << g.name;
    ASSERT_FALSE(newerTriggers.isEmpty());
    // The site as this program leaves it, one of its triggers missing so that its start has work
    // under the version row's lock too.
    const auto asThisProgramsSite = [&] {
        db::Database db = open();
        const auto first = schema::site().guardTriggers(db.engine()).front();
        hemora::test::pastTheLayer(db, QStringLiteral("DROP TABLE IF EXISTS hemora_newer_t"));
        if (server_) {
            for (const QString& name : newerTriggers) hemora::test::pastTheLayer(db, QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(name));
            hemora::test::pastTheLayer(db, QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(first.name, first.table.toLower()));
        } else {
            hemora::test::pastTheLayer(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(first.name));
        }
        db.execute(QStringLiteral("UPDATE hemora_schema SET version = ?"), {program});
    };
    const auto newerStarts = [&] {
        db::Database db = open();
        db.upgradeSchema(newer);
    };
    const auto expectNewerWhole = [&](const QString& when) {
        SCOPED_TRACE(when.toStdString());
        db::Database db = open();
        EXPECT_EQ(db.schemaVersion(), program + 1);
        EXPECT_TRUE(db.missingGuards(newer).isEmpty()) << db.missingGuards(newer).join(' ').toStdString();
        EXPECT_TRUE(db.changedGuards(newer).isEmpty()) << db.changedGuards(newer).join(' ').toStdString();
        EXPECT_TRUE(db.unknownGuards(newer).isEmpty()) << db.unknownGuards(newer).join(' ').toStdString();
        try {
            db.transaction([&] { db.execute(QStringLiteral("INSERT INTO hemora_newer_t (KNR, aktiv) VALUES ('K1', -1)")); });
            ADD_FAILURE() << "the newer program's guard let an ungranted row in";
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::UngrantedWrite);
        }
    };
    // This program's start alone: how long it takes.
    asThisProgramsSite();
    QElapsedTimer t;
    t.start();
    {
        auto p = startProgram();
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const qint64 whole = t.elapsed();
    auto* rng = QRandomGenerator::global();
    int refused = 0;
    const int rounds = std::max(1, kills() / 2);
    for (int k = 0; k <= rounds; ++k) {
        asThisProgramsSite();
        auto p = startProgram();
        ASSERT_TRUE(p->waitForStarted(10000));
        // The last round the newer program is through before this one reads the site.
        if (k == rounds) ASSERT_NO_THROW(newerStarts());
        else {
            QThread::msleep(rng->bounded(qint64(1), std::max<qint64>(2, whole)));
            ASSERT_NO_THROW(newerStarts());
        }
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString said = QString::fromUtf8(p->readAllStandardError());
        if (p->exitCode() != 0) {
            ++refused;
            EXPECT_TRUE(said.contains(db::Database::newerSchemaText(program + 1, program))) << said.toStdString();
        } else {
            EXPECT_TRUE(k < rounds) << "an older program started on the newer site";
        }
        expectNewerWhole(QStringLiteral("round %1").arg(k + 1));
    }
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, StartKillTest, testing::Values(DbEngine::SQLite, DbEngine::Odbc),
                         [](const testing::TestParamInfo<DbEngine>& i) { return i.param == DbEngine::SQLite ? "SQLite" : "Odbc"; });

INSTANTIATE_TEST_SUITE_P(Engines, StartBesideTest, testing::Values(DbEngine::SQLite, DbEngine::Odbc),
                         [](const testing::TestParamInfo<DbEngine>& i) { return i.param == DbEngine::SQLite ? "SQLite" : "Odbc"; });

}  // namespace
