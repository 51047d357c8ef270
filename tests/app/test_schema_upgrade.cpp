// A site database made by an earlier version (the first catalogue, kept as its statements) is
// brought to the catalogue's version: by the site set-up, by the tool, and by two workstations at
// the same moment; the upgraded schema equals a new site's, rows are kept, a newer one is refused.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Schema.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace hemora;
using hemora::test::DbEngine;

namespace {

class SchemaUpgrade : public test::OldSiteTest {
protected:
    SchemaUpgrade() : OldSiteTest(QStringLiteral("upold"), QStringLiteral("upnew")) {}
};

// Every table with its columns in order (name, type, width), every index and view, by name.
QStringList describe(db::Database& db)
{
    QStringList out;
    if (db.engine() == schema::Engine::SQLite) {
        db::Recordset objects = db.query(QStringLiteral(
            "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY type, lower(name)"));
        for (; !objects.isEOF(); objects.MoveNext()) {
            const QString type = objects.text(QStringLiteral("type")), name = objects.text(QStringLiteral("name")).toLower();
            out << type + QLatin1Char(' ') + name;
            if (type != QLatin1String("table")) continue;
            db::Recordset cols = db.query(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"), {name});
            for (; !cols.isEOF(); cols.MoveNext())
                out << QStringLiteral("  ") + cols.text(QStringLiteral("name")).toLower() + QLatin1Char(' ') + cols.text(QStringLiteral("type"));
        }
        return out;
    }
    db::Recordset cols = db.query(QStringLiteral(
        "SELECT table_name, column_name, data_type, character_maximum_length FROM information_schema.columns "
        "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position"));
    for (; !cols.isEOF(); cols.MoveNext())
        out << cols.text(QStringLiteral("table_name")) + QLatin1Char('.') + cols.text(QStringLiteral("column_name")) +
                   QLatin1Char(' ') + cols.text(QStringLiteral("data_type")) + QLatin1Char(' ') +
                   cols.text(QStringLiteral("character_maximum_length"));
    db::Recordset idx = db.query(QStringLiteral(
        "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() ORDER BY indexname"));
    for (; !idx.isEOF(); idx.MoveNext()) out << QStringLiteral("index ") + idx.text(QStringLiteral("indexname"));
    db::Recordset views = db.query(QStringLiteral(
        "SELECT table_name FROM information_schema.views WHERE table_schema = current_schema() ORDER BY table_name"));
    for (; !views.isEOF(); views.MoveNext()) out << QStringLiteral("view ") + views.text(QStringLiteral("table_name"));
    return out;
}

}  // namespace

TEST_P(SchemaUpgrade, BringsAFirstVersionDatabaseToTheCatalogueAndKeepsItsRows)
{
    db::Database db = makeFirstVersion();
    ASSERT_EQ(db.schemaVersion(), 1);
    ASSERT_GT(schema::site().version(), 1);
    // An archived unit as the first version stored it, with the widest values its columns took.
    db.execute(QStringLiteral("INSERT INTO ban1old (intb1Old, knr, bart, pnr, aufnahme, bgr, rh, kell, stat, standort, "
                              "instnr, lieferschein_nr, werein, druck, aktiv, TTKONTROLLE) "
                              "VALUES (?, ?, 'EK', 'P1', '0001', 'A pos', 'ccddee', 'K-', 'VER', ?, ?, ?, 12, 0, -1, ' 12.5')"),
               {QString(90, QLatin1Char('k')), QString(30, QLatin1Char('9')), QString(20, QLatin1Char('s')),
                QString(10, QLatin1Char('i')), QString(20, QLatin1Char('l'))});
    db.execute(QStringLiteral("INSERT INTO kons_gesamt_info (int_gesamtinfo, knr, bart) VALUES ('G1', 'U1', 'EK')"));

    EXPECT_EQ(setup::upgradeSite(db), 1);
    EXPECT_EQ(db.schemaVersion(), schema::site().version());

    db::Database fresh = openFresh();
    fresh.createSchema(schema::site());
    EXPECT_EQ(describe(db), describe(fresh));

    db::Recordset rs = db.query(QStringLiteral("SELECT * FROM ban1old"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("INTB1OLD")), QString(90, QLatin1Char('k')));
    EXPECT_EQ(rs.text(QStringLiteral("KNR")), QString(30, QLatin1Char('9')));
    EXPECT_EQ(rs.text(QStringLiteral("rh")), QStringLiteral("ccddee"));
    EXPECT_EQ(rs.text(QStringLiteral("STANDORT")), QString(20, QLatin1Char('s')));
    EXPECT_EQ(rs.text(QStringLiteral("LIEFERSCHEIN_NR")), QString(20, QLatin1Char('l')));
    EXPECT_EQ(rs.field(QStringLiteral("TTKONTROLLE")).toDouble(), 12.5);
    EXPECT_EQ(rs.field(QStringLiteral("WEREIN")).toInt(), 12);
    EXPECT_TRUE(rs.isNull(QStringLiteral("status")));
    // The columns the report completion writes exist now.
    EXPECT_EQ(db.execute(QStringLiteral("UPDATE kons_gesamt_info SET name = 'N', abtname = 'A', konto = 'K' WHERE int_gesamtinfo = 'G1'")), 1);

    // A second start finds nothing to do.
    EXPECT_EQ(setup::upgradeSite(db), schema::site().version());
    EXPECT_EQ(describe(db), describe(fresh));
}

TEST_P(SchemaUpgrade, RefusesADatabaseOfANewerProgramNamingBothVersions)
{
    db::Database db = openFresh();
    db.createSchema(schema::site());
    const int program = schema::site().version();
    db.execute(QStringLiteral("UPDATE hemora_schema SET version = ?"), {program + 3});
    try {
        db.upgradeSchema(schema::site());
        FAIL() << "a newer database was accepted";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::CannotOpenDb);
        EXPECT_EQ(e.description(), db::Database::newerSchemaText(program + 3, program));
        EXPECT_TRUE(e.description().contains(QString::number(program + 3)));
        EXPECT_TRUE(e.description().contains(QString::number(program)));
    }
    EXPECT_EQ(db.schemaVersion(), program + 3);
}

// Two workstations start on the old database at the same moment: one does each step, the other
// waits for it and finds it done; neither fails.
TEST_P(SchemaUpgrade, TwoWorkstationsAtTheSameMomentBothStart)
{
    { db::Database db = makeFirstVersion(); }
    QStringList failures;
    QMutex lock;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back(QThread::create([&] {
            try {
                db::Database db = openOld();
                db.upgradeSchema(schema::site());
            } catch (const HemoraError& e) {
                QMutexLocker l(&lock);
                failures << QString::number(e.number()) + QStringLiteral(": ") + e.description();
            }
        }));
    }
    for (auto& t : threads) t->start();
    for (auto& t : threads) ASSERT_TRUE(t->wait(120000));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    db::Database db = openOld();
    EXPECT_EQ(db.schemaVersion(), schema::site().version());
    db::Database fresh = openFresh();
    fresh.createSchema(schema::site());
    EXPECT_EQ(describe(db), describe(fresh));
}

TEST_P(SchemaUpgrade, SetupToolUpgradesAnExistingDatabase)
{
    if (!sqlite()) GTEST_SKIP() << "the tool's database kinds are covered by the site set-up tests";
    { db::Database db = makeFirstVersion(); }
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/setup/hemora-setup");
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << tool.toStdString();
    const auto run = [&] {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool, {QStringLiteral("--sqlite"), dir_.filePath(QStringLiteral("old.db")), QStringLiteral("--upgrade")});
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromLocal8Bit(p.readAll());
    };
    EXPECT_TRUE(run().contains(QStringLiteral("from schema version 1 to %1").arg(schema::site().version())));
    EXPECT_TRUE(run().contains(QStringLiteral("nothing to do")));
    db::Database db = openOld();
    EXPECT_EQ(db.schemaVersion(), schema::site().version());
}

// A start on a database of the program's version reads its objects once and takes no lock; a
// site view, identity index or guard trigger gone missing is back after the next start.
TEST_P(SchemaUpgrade, ACurrentDatabaseStartsWithoutLocksAndGetsMissingObjectsBack)
{
    const schema::Catalog& catalog = schema::site();
    db::Database db = openFresh();
    db.createSchema(catalog);
    const schema::View* view = nullptr;
    for (const auto& v : catalog.views())
        if (v.siteObject && !view) view = &v;
    ASSERT_NE(view, nullptr);
    const auto indexes = catalog.identityIndexes();
    const auto guards = catalog.guardTriggers(db.engine());
    ASSERT_FALSE(indexes.empty());
    ASSERT_FALSE(guards.empty());

    static QStringList seen;
    const auto start = [&] {
        seen.clear();
        db::setStatementWatcher([](const db::Database&, const QString& sql) { seen << sql; });
        db.upgradeSchema(catalog);
        db::setStatementWatcher(nullptr);
    };
    start();
    // The version, then the objects (on the server both in one read): no statement per object and
    // no unit of work.
    const qsizetype reads = sqlite() ? 2 : 1;
    EXPECT_EQ(seen.size(), reads) << seen.join(QLatin1Char('\n')).toStdString();
    for (const QString& s : seen)
        EXPECT_FALSE(s.contains(QLatin1String("FOR UPDATE")) || s.contains(QLatin1String("BEGIN"))) << s.toStdString();

    const auto ident = [&](const QString& name) { return schema::Catalog::ident(name, db.engine()); };
    db.execute(QStringLiteral("DROP VIEW ") + ident(view->name));
    db.execute(QStringLiteral("DROP INDEX ") + ident(indexes.front().second.name));
    test::pastTheLayer(db, QStringLiteral("DROP TRIGGER ") + guards.front().name +
               (sqlite() ? QString() : QStringLiteral(" ON ") + ident(guards.front().table)));
    ASSERT_FALSE(db.hasTableOrView(view->name));
    ASSERT_EQ(db.missingIdentityIndexes(catalog).size(), 1u);
    ASSERT_EQ(db.missingGuards(catalog), QStringList{guards.front().name});

    start();
    EXPECT_TRUE(db.hasTableOrView(view->name));
    EXPECT_TRUE(db.missingIdentityIndexes(catalog).empty());
    EXPECT_TRUE(db.missingGuards(catalog).isEmpty());
    start();
    EXPECT_EQ(seen.size(), reads) << seen.join(QLatin1Char('\n')).toStdString();
}

// A process that did not make the guards learns how the server prints them on copies of their
// tables (the temporary schema's name printed as the server names its own): its start finds
// every one the catalogue's and replaces none.
TEST_P(SchemaUpgrade, AStartThatLearnsTheServersPrintFindsEveryGuardUnchanged)
{
    if (sqlite()) GTEST_SKIP() << "the server's printed triggers";
    const schema::Catalog& catalog = schema::site();
    {
        db::Database made = openFresh();
        made.createSchema(catalog);
    }
    // Another connect string to the same schema: nothing noted for the first counts for it.
    db::Database db = db::Database::openOdbc(fresh_->connect() + QLatin1Char(';'));
    EXPECT_TRUE(db.guardSetState(catalog).changed.isEmpty());
    static QStringList seen;
    db::setStatementWatcher([](const db::Database&, const QString& sql) { seen << sql; });
    db.upgradeSchema(catalog);
    db::setStatementWatcher(nullptr);
    EXPECT_EQ(seen.size(), 1) << seen.join(QLatin1Char('\n')).toStdString();
}

// The server hands the schema's names over as joined lists: an index whose name holds the
// separator and a missing identity index's name is no stand-in for that index.
TEST_P(SchemaUpgrade, ANameHoldingTheListSeparatorStandsForNoMissingIndex)
{
    if (sqlite()) GTEST_SKIP() << "the server's joined names";
    const schema::Catalog& catalog = schema::site();
    db::Database db = openFresh();
    db.createSchema(catalog);
    const auto [table, index] = catalog.identityIndexes().front();
    const auto ident = [&](const QString& name) { return schema::Catalog::ident(name, db.engine()); };
    const QString& first = index.columns.front();
    const QString column = first.contains(QLatin1Char('(')) ? QLatin1Char('(') + first + QLatin1Char(')') : ident(first);
    db.execute(QStringLiteral("DROP INDEX ") + ident(index.name));
    db.execute(QStringLiteral("CREATE INDEX \"x") + QChar(0x1e) + index.name.toLower() + QStringLiteral("\" ON ") + ident(table) +
               QStringLiteral(" (") + column + QLatin1Char(')'));
    const auto missing = db.guardSetState(catalog).missingIndexes;
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing.front().first, index.name);
    EXPECT_TRUE(db.guardSetState(catalog).changed.isEmpty());
    db.upgradeSchema(catalog);
    EXPECT_TRUE(db.missingIdentityIndexes(catalog).empty());
}

// The guard triggers a start compares by name are rendered once for the same definitions, and
// anew for a changed one: also one changed in place after a first rendering.
TEST(GuardTriggers, ARenderedDefinitionFollowsEveryChangeOfItsGuards)
{
    schema::Guard g;
    g.gate = QStringLiteral("unit");
    g.columns = {QStringLiteral("S")};
    g.kind = schema::Guard::Kind::Values;
    g.values = {QStringLiteral("X")};
    g.key = {QStringLiteral("K")};
    schema::Table t{QStringLiteral("memo_guarded"), {schema::text("K", 10), schema::text("S", 10)}, {QStringLiteral("K")}, {}, {g}};
    schema::Catalog catalog;
    schema::Table& stored = catalog.add(t);
    const auto names = [&](schema::Engine e) {
        QStringList out;
        for (const auto& trigger : catalog.guardTriggers(e)) out << trigger.name;
        return out;
    };
    const QStringList first = names(schema::Engine::SQLite);
    ASSERT_EQ(first.size(), 3);  // insert, update, and a row taken from its key
    EXPECT_EQ(names(schema::Engine::SQLite), first);
    EXPECT_NE(names(schema::Engine::PostgreSQL), first);

    stored.guards.front().values << QStringLiteral("Y");
    const QStringList second = names(schema::Engine::SQLite);
    EXPECT_NE(second, first);
    stored.guards.front().rowCondition = QStringLiteral("%ROW%.K <> ''");
    EXPECT_NE(names(schema::Engine::SQLite), second);
    stored.guards.front().onDelete = true;
    EXPECT_EQ(names(schema::Engine::SQLite).size(), 4);
    stored.guards.front() = g;
    EXPECT_EQ(names(schema::Engine::SQLite), first);
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaUpgrade, testing::Values(DbEngine::SQLite, DbEngine::Odbc), hemora::test::engineName);
