// A database of an earlier version gets the site's script for the temperature-logger program: the
// table temptale, empty, whose rows the import reads in the order of lfdnr.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;

namespace {

class UpgradeLoggerScript : public test::OldSiteTest {
protected:
    UpgradeLoggerScript() : OldSiteTest(QStringLiteral("uptt")) {}
};

TEST_P(UpgradeLoggerScript, ScriptTableAddedEmptyAndReadInOrder)
{
    db::Database db = makeFirstVersion();
    setup::upgradeSite(db);
    ASSERT_EQ(db.schemaVersion(), schema::site().version());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM temptale"))->toInt(), 0);
    db.execute(QStringLiteral("INSERT INTO temptale (lfdnr, kommando, Inhalt) VALUES (?, ?, ?)"),
               {20, QStringLiteral("DATEIPFAD"), QVariant()});
    db.execute(QStringLiteral("INSERT INTO temptale (lfdnr, kommando, Inhalt) VALUES (?, ?, ?)"),
               {10, QStringLiteral("TASTEN"), QString(255, QLatin1Char('k'))});
    const db::Recordset rs = db.query(QStringLiteral("SELECT lfdnr, kommando, Inhalt FROM temptale ORDER BY lfdnr"));
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.rows().at(0).at(2).toString(), QString(255, QLatin1Char('k')));
    EXPECT_EQ(rs.rows().at(1).at(1).toString(), "DATEIPFAD");
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeLoggerScript, testing::ValuesIn(hemora::test::engines()),
                         hemora::test::engineName);

}  // namespace
