// A database of an earlier version gets the antibody differentiation's columns: the media's
// service code in the settings, the request's number of media, external mark and dispatch date,
// and a finding's remark as long as the screen allows; every row stays, the new columns start empty.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;
using hemora::test::DbEngine;

namespace {

class UpgradeAntibodyDifferentiation : public test::OldSiteTest {
protected:
    UpgradeAntibodyDifferentiation() : OldSiteTest(QStringLiteral("upakd")) {}
};

TEST_P(UpgradeAntibodyDifferentiation, ColumnsAddedRowsKept)
{
    db::Database db = makeFirstVersion();
    db.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('AK_SCR_NAME1', 'LISS', -1)"));
    db.execute(QStringLiteral("INSERT INTO ak_befun (intak, Pnr, Aufnahme, verdacht, aktiv, befund) "
                              "VALUES ('K1', 'P1', '0001', -1, -1, 'Anti D')"));

    setup::upgradeSite(db);
    ASSERT_EQ(db.schemaVersion(), schema::site().version());

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT WERT FROM syspara WHERE BEZEICHNUN = 'AK_SCR_NAME1'"))->toString(), "LISS");
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT KBEZREFLSTG FROM syspara WHERE BEZEICHNUN = 'AK_SCR_NAME1'"))->isNull());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT befund FROM ak_befun WHERE intak = 'K1'"))->toString(), "Anti D");
    for (const char* column : {"manz", "extbefund", "VersandDatum"})
        EXPECT_TRUE(db.scalar(QStringLiteral("SELECT %1 FROM ak_befun WHERE intak = 'K1'").arg(QString::fromLatin1(column)))->isNull())
            << column;

    db.execute(QStringLiteral("UPDATE syspara SET KBEZREFLSTG = ? WHERE BEZEICHNUN = 'AK_SCR_NAME1'"), {QString(20, QLatin1Char('k'))});
    const QString date = QString(50, QLatin1Char('d'));
    EXPECT_EQ(db.execute(QStringLiteral("UPDATE ak_befun SET manz = 3, extbefund = 1, VersandDatum = ? WHERE intak = 'K1'"), {date}), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT VersandDatum FROM ak_befun WHERE intak = 'K1'"))->toString(), date);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT manz FROM ak_befun WHERE intak = 'K1'"))->toInt(), 3);

    // A finding's remark as long as the screen takes it, with the sentence and date behind it.
    db.execute(QStringLiteral("INSERT INTO Ak_anm (INTpd, pnr, Aufnahme, Anm, aktiv) VALUES ('K1', 'P1', '0001', 'alt', -1)"));
    const QString remark = QString(1024, QLatin1Char('r')) + QStringLiteral(" Antikörperdifferenzierung wurde durchgeführt am 15.03.2024");
    db.execute(QStringLiteral("UPDATE Ak_anm SET Anm = ? WHERE INTpd = 'K1'"), {remark});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Anm FROM Ak_anm WHERE INTpd = 'K1'"))->toString(), remark);
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeAntibodyDifferentiation, testing::ValuesIn(hemora::test::engines()),
                         hemora::test::engineName);

}  // namespace
