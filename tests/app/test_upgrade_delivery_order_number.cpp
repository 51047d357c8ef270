// A database of an earlier version gets the order number of the delivery-file work table: the
// imported rows stay, the new column starts empty and takes a number.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;

namespace {

class UpgradeDeliveryOrderNumber : public test::OldSiteTest {
protected:
    UpgradeDeliveryOrderNumber() : OldSiteTest(QStringLiteral("upbnr")) {}
};

TEST_P(UpgradeDeliveryOrderNumber, OrderNumberAddedRowsKept)
{
    db::Database db = makeFirstVersion();
    db.execute(QStringLiteral("INSERT INTO konsein (INTKnsein, knr, bart, posnr, aktiv) VALUES ('K1EK', 'K1', 'EK', '001', -1)"));
    setup::upgradeSite(db);
    ASSERT_EQ(db.schemaVersion(), schema::site().version());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT knr FROM konsein WHERE posnr = '001'"))->toString(), "K1");
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT BNR FROM konsein"))->isNull());
    db.execute(QStringLiteral("UPDATE konsein SET BNR = ?"), {QString(20, QLatin1Char('7'))});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT BNR FROM konsein"))->toString(), QString(20, QLatin1Char('7')));
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeDeliveryOrderNumber, testing::ValuesIn(hemora::test::engines()),
                         hemora::test::engineName);

}  // namespace
