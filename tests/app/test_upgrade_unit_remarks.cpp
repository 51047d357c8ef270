// A database of an earlier version: its unit remarks take the remark boxes' full length after the
// upgrade, the unit history report gets its indexes, and every row stays.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;

namespace {

class UpgradeUnitRemarks : public test::OldSiteTest {
protected:
    UpgradeUnitRemarks() : OldSiteTest(QStringLiteral("upanm")) {}
};

TEST_P(UpgradeUnitRemarks, RemarksWidenedHistoryIndexedRowsKept)
{
    db::Database db = makeFirstVersion();
    const QString old = QString(255, QLatin1Char('r'));
    db.execute(QStringLiteral("INSERT INTO kons_anmerkung (intb1Old, anmerkung, werein, wannein, aktiv) VALUES ('EKK1', ?, 3, "
                              "'2026.03.0109:00:00', -1)"),
               {old});
    db.execute(QStringLiteral("INSERT INTO kons_gesamt_info (int_gesamtinfo, knr, bart) VALUES ('G1', 'K1', 'EK')"));

    setup::upgradeSite(db);
    ASSERT_EQ(db.schemaVersion(), schema::site().version());

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT anmerkung FROM kons_anmerkung WHERE intb1Old = 'EKK1'"))->toString(), old);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT aktiv FROM kons_anmerkung WHERE intb1Old = 'EKK1'"))->toInt(), -1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT knr FROM kons_gesamt_info WHERE int_gesamtinfo = 'G1'"))->toString(), "K1");
    const QString longest = QString(1024, QLatin1Char('x'));
    db.execute(QStringLiteral("INSERT INTO kons_anmerkung (intb1Old, anmerkung, aktiv) VALUES ('EKK2', ?, -1)"), {longest});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT anmerkung FROM kons_anmerkung WHERE intb1Old = 'EKK2'"))->toString(), longest);
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeUnitRemarks, testing::ValuesIn(hemora::test::engines()), hemora::test::engineName);

}  // namespace
