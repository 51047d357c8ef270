// A database of an earlier version gets the unit demand screen's minimum stock and the suppliers'
// place and street, the EDI order file's code and address tables, and the reagent lots' start,
// used-up and extension columns with the analysis groups: every row stays, the new columns start
// empty, and a site that already keeps its analysis groups keeps them.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;

namespace {

class UpgradeOrderingReagents : public test::OldSiteTest {
protected:
    UpgradeOrderingReagents() : OldSiteTest(QStringLiteral("upord")) {}
};

TEST_P(UpgradeOrderingReagents, TablesAndColumnsAddedRowsAndTheSitesGroupsKept)
{
    db::Database db = makeFirstVersion();
    db.execute(QStringLiteral("INSERT INTO produkt (INTprod, Hersteller, produkt, chb, adatum, LFDNR, abgel, Verbraucht, aktiv) "
                              "VALUES ('7x', 'Biorad', 'Anti-A', 'L1', '2027.01.31', 7, 0, 0, -1)"));
    // The analysis groups a site kept before the program knew the table.
    db.execute(QStringLiteral("CREATE TABLE REAGENZGRUPPEN (REAGENZGRUPPE VARCHAR(20), pos SMALLINT)"));
    db.execute(QStringLiteral("INSERT INTO REAGENZGRUPPEN (REAGENZGRUPPE, pos) VALUES ('Serologie', 2), ('Bedside', 1)"));

    setup::upgradeSite(db);
    ASSERT_EQ(db.schemaVersion(), schema::site().version());

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT chb FROM produkt WHERE LFDNR = 7"))->toString(), "L1");
    for (const char* column : {"startflag", "SDATUM", "wannstart", "werstart", "vdatum", "wverbr", "weverbr", "ALTESVDATUM",
                               "WAVERLAENGRT", "WVERLAENGERT"})
        EXPECT_TRUE(db.scalar(QStringLiteral("SELECT %1 FROM produkt WHERE LFDNR = 7").arg(QString::fromLatin1(column)))->isNull()) << column;
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM REAGENZGRUPPEN"))->toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT REAGENZGRUPPE FROM REAGENZGRUPPEN WHERE pos = 1"))->toString(), "Bedside");
    for (const char* table : {"kmindest", "edibest_bgrcode", "edibest_rhkellcode", "edibest_adresse"})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)))->toInt(), 0) << table;

    db.execute(QStringLiteral("INSERT INTO inst (INSTNR, INSTNAME, ORT, STRASSE, Aktiv, pos) VALUES ('100', 'Nord', ?, ?, -1, 1)"),
               {QString(50, QLatin1Char('o')), QString(50, QLatin1Char('s'))});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT STRASSE FROM inst WHERE INSTNR = '100'"))->toString(), QString(50, QLatin1Char('s')));
    db.execute(QStringLiteral("INSERT INTO kmindest (bart, bgr, bestand) VALUES ('EK', 'A +', 30)"));
    db.execute(QStringLiteral("INSERT INTO edibest_rhkellcode (rhc, rhe, kell, abod3) VALUES ('Cc', 'ee', '-', 'K1')"));
    db.execute(QStringLiteral("UPDATE produkt SET startflag = '-1', SDATUM = '2026.03.31', ALTESVDATUM = '2026.12.31' WHERE LFDNR = 7"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ALTESVDATUM FROM produkt WHERE LFDNR = 7"))->toString(), "2026.12.31");
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeOrderingReagents, testing::ValuesIn(hemora::test::engines()), hemora::test::engineName);

}  // namespace
