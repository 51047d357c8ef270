// The list of open antibody-screening requests among a long history of resulted ones reads the few
// open rows and finds each patient by the master's index, on an upgraded site and on a new one,
// on both engines: the server's planner knows how few results are empty once trimmed.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/Guard.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;

namespace {

class UpgradeOpenScreenings : public test::OldSiteTest {
protected:
    UpgradeOpenScreenings() : OldSiteTest(QStringLiteral("upscr"), QStringLiteral("upscrnew")) {}

    // Patients, each with a resulted screening, three of them with an open request beside it.
    static void history(db::Database& db, int patients)
    {
        const guard::SetUp setUp(db, true);
        const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(patients);
        db.executePassThrough(numbers + QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, aktiv) "
                                                       "SELECT 'S' || i, 'P' || i, 'Name' || i, 'Eva', -1 FROM n"));
        db.executePassThrough(numbers + QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, Aufnahme, erg, aktiv) "
                                                       "SELECT 'A' || i, 'P' || i, '0001', 'negativ', -1 FROM n"));
        db.executePassThrough(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, Aufnahme, erg, aktiv) VALUES "
                                             "('O1', 'P1', '0002', NULL, -1), ('O2', 'P2', '0002', ' ', -1), ('O3', 'P3', '0002', '', -1)"));
        // These two tables only: a whole database's ANALYZE on a shared server also visits other
        // sites' schemas, which their own tests create and drop meanwhile.
        db.executePassThrough(QStringLiteral("ANALYZE patstamm"));
        db.executePassThrough(QStringLiteral("ANALYZE AK_SCREE"));
    }
};

TEST_P(UpgradeOpenScreenings, TheOpenRequestsListFindsEachPatientByTheMastersIndex)
{
    const QString list = QStringLiteral("SELECT * FROM offene_ak_sc order by name, vorname, pnr, aufnahme");
    onUpgradedAndNew([&](db::Database& site) {
        db::Database* db = &site;
        history(*db, 20000);
        const QString p = plan(*db, list);
        EXPECT_FALSE(p.contains(QStringLiteral("Seq Scan on patstamm"))) << p.toStdString();
        EXPECT_FALSE(p.contains(QRegularExpression(QStringLiteral("SCAN p( |$)")))) << p.toStdString();
        const db::Recordset rs = db->query(list);
        QStringList open;
        for (const QVariantList& r : rs.rows()) open << r.at(0).toString().trimmed() + QLatin1Char('/') + r.at(1).toString().trimmed();
        EXPECT_EQ(open, (QStringList{"P1/0002", "P2/0002", "P3/0002"}));
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeOpenScreenings, testing::ValuesIn(hemora::test::engines()), hemora::test::engineName);

}  // namespace
