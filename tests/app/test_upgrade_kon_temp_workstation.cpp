// A database of an earlier version gets the workstation column of the stock list's print rows;
// the rows printed before stay, without a workstation, and no workstation's print selects them.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;
using hemora::test::DbEngine;

namespace {

class UpgradeKonTempWorkstation : public test::OldSiteTest {
protected:
    UpgradeKonTempWorkstation() : OldSiteTest(QStringLiteral("upkontemp")) {}
};

TEST_P(UpgradeKonTempWorkstation, ColumnAddedRowsKept)
{
    db::Database db = makeFirstVersion();
    db.execute(QStringLiteral("INSERT INTO kon_temp (intk_tmp, knr, bart, stat, werein, aktiv) VALUES ('k1', 'U1', 'EK', ' ', 12, -1)"));

    setup::upgradeSite(db);
    ASSERT_EQ(db.schemaVersion(), schema::site().version());

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT knr || bart || werein FROM kon_temp WHERE intk_tmp = 'k1'"))->toString(), "U1EK12");
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT compname FROM kon_temp WHERE intk_tmp = 'k1'"))->isNull());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM kon_temp WHERE compname = 'WS1'"))->toInt(), 0);
    db.execute(QStringLiteral("INSERT INTO kon_temp (intk_tmp, knr, compname, aktiv) VALUES ('k2', 'U2', ?, -1)"), {QString(50, QLatin1Char('w'))});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT compname FROM kon_temp WHERE intk_tmp = 'k2'"))->toString(), QString(50, QLatin1Char('w')));
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeKonTempWorkstation, testing::ValuesIn(hemora::test::engines()),
                         hemora::test::engineName);

}  // namespace
