// The work lists of the Coombs-type tests read their views among a long history of resulted
// requests from the few open ones, each patient found by the master's index, on an upgraded site
// and on a new one, on both engines; each lists the open requests of its table with the patient's
// current master row, as before.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/Guard.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

#include <QRegularExpression>

using namespace hemora;

namespace {

class UpgradeOpenCoombsRequests : public test::OldSiteTest {
protected:
    UpgradeOpenCoombsRequests() : OldSiteTest(QStringLiteral("upcmb"), QStringLiteral("upcmbnew")) {}

    static constexpr const char* kTables[] = {"MCoombs", "Coombs", "IGGSUB", "DU_SUCH", "DU_BEST"};

    // Patients, each with a resulted request in every table; beside them one of each case.
    static void history(db::Database& db, int patients)
    {
        const guard::SetUp setUp(db, true);
        const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(patients);
        db.executePassThrough(numbers + QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gebdat, Bgr, Geschlecht, aktiv) "
                                                       "SELECT 'S' || i, 'P' || i, 'Name' || i, 'Eva', '1960.02.01', 'A +', 'W', -1 FROM n"));
        // P5's earlier master row, and PX with none current.
        db.executePassThrough(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, aktiv) VALUES "
                                             "('S5old', 'P5', 'Alt', 'Eva', 0), ('SX', 'PX', 'Aaron', 'Eva', 0)"));
        db.executePassThrough(QStringLiteral("ANALYZE patstamm"));
        for (const char* t : kTables) {
            const QString table = QString::fromLatin1(t);
            db.executePassThrough(numbers + QStringLiteral("INSERT INTO %1 (INTDC, pnr, Aufnahme, erg, aktiv) "
                                                           "SELECT 'R' || i, 'P' || i, '0001', 'negativ', -1 FROM n")
                                                .arg(table));
            // Open with no result, a blank one and an empty one; withdrawn; open twice over her
            // master rows; open without a current master row; resulted.
            db.executePassThrough(QStringLiteral("INSERT INTO %1 (INTDC, pnr, Aufnahme, erg, aktiv) VALUES "
                                                 "('O1', 'P1', '0002', NULL, -1), ('O2', 'P2', '0002', '  ', -1), "
                                                 "('O3', 'P3', '0002', '', -1), ('O4', 'P4', '0002', NULL, 0), "
                                                 "('O5', 'P5', '0002', NULL, -1), ('O6', 'PX', '0002', NULL, -1), "
                                                 "('O7', 'P6', '0002', 'positiv', -1)")
                                      .arg(table));
            // These tables only: a whole database's ANALYZE on a shared server also visits other
            // sites' schemas, which their own tests create and drop meanwhile.
            db.executePassThrough(QStringLiteral("ANALYZE ") + table);
        }
    }
};

TEST_P(UpgradeOpenCoombsRequests, EachWorkListReadsItsOpenRequestsFirst)
{
    const char* views[] = {"offene_MCoombs", "offene_Coombs", "offene_IGGSUB", "offene_DU_Such", "offene_DU_BEST"};
    const QStringList expected = {"P1|0002|Name1|Eva|1960.02.01|A +|W", "P2|0002|Name2|Eva|1960.02.01|A +|W",
                                  "P3|0002|Name3|Eva|1960.02.01|A +|W", "P5|0002|Name5|Eva|1960.02.01|A +|W"};
    onUpgradedAndNew([&](db::Database& site) {
        db::Database* db = &site;
        history(*db, 20000);
        for (const char* view : views) {
            SCOPED_TRACE(view);
            const QString list = QStringLiteral("SELECT * FROM ") + QString::fromLatin1(view) +
                                 QStringLiteral(" order by name, vorname, pnr, aufnahme");
            const QString p = plan(*db, list);
            EXPECT_FALSE(p.contains(QStringLiteral("Seq Scan on patstamm"))) << p.toStdString();
            EXPECT_FALSE(p.contains(QRegularExpression(QStringLiteral("SCAN (p|patstamm)( |$)")))) << p.toStdString();
            const db::Recordset rs = db->query(list);
            EXPECT_EQ(rs.columns().join(QLatin1Char('|')).toLower(), "pnr|aufnahme|name|vorname|gebdat|bgr|geschlecht");
            QStringList rows;
            for (const QVariantList& r : rs.rows()) {
                QStringList cells;
                for (const QVariant& v : r) cells << v.toString().trimmed();
                rows << cells.join(QLatin1Char('|'));
            }
            EXPECT_EQ(rows, expected);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeOpenCoombsRequests, testing::ValuesIn(hemora::test::engines()), hemora::test::engineName);

}  // namespace
