/*
 * Checks how CDBTblBkutban1 writes a CBlutban1 to the table blutban1 and reads it back. A test
 * fills a unit, inserts it through the gateway, and looks at the row either through Query or by
 * direct SQL. The direct way matters because Query returns an empty property for a column whose
 * setting is off, whatever the table holds. Settings are changed while the gateway is in use, so
 * the tests also show that it follows them from call to call. Failures are reported through
 * IsError, which is therefore asked after the inserts.
 */
#include "core/CDBTblBkutban1.h"
#include "core/Clock.h"
#include "core/CommonTables.h"
#include "support/DbFixture.h"
#include "support/TestSettings.h"

#include <QMap>

using namespace hemora;

namespace {

// Gives each test the one table it needs, a stopped clock and a unit with known values.
struct UnitStock : test::DbTest {
    // Barcode and SAP number count as switched off until a test sets them here; the first test
    // relies on that.
    test::ScopedSettings settings;
    void addTables(schema::Catalog& c) override
    {
        schema::Catalog all;
        schema::addCommonTables(all);
        c.add(*all.table(QStringLiteral("blutban1")));
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        // Insert stamps the row with the current time. With the clock stopped the stamp can be
        // compared exactly, as 2024.05.0607:08:09.
        clock::setForTest([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
    }
    void TearDown() override
    {
        clock::setForTest(nullptr);
        test::DbTest::TearDown();
    }
    // Several values are awkward on purpose: the product has blanks around it that must be cut,
    // and the delivery note holds a quote that must survive. Properties not set here stay empty,
    // which the first test also checks.
    static CBlutban1 unit(const QString& knr)
    {
        CBlutban1 u;
        u.KNR = knr;
        u.bart = QStringLiteral(" EK ");
        u.INTB1OLD = QStringLiteral("KEY-") + knr;
        u.BGR = QStringLiteral("A");
        u.rh = QStringLiteral("CcD.ee");
        u.KELL = QStringLiteral("-");
        u.ABLDATUM = QStringLiteral("01.06.2024");
        u.abldat = QStringLiteral("2024.06.01");
        u.STANDORT = QStringLiteral("K1");
        u.stat = QString();
        u.WEREIN = QStringLiteral("12");
        u.instnr = QStringLiteral("I7");
        u.LIEFERSCHEIN_NR = QStringLiteral("LS'1");
        u.WANNEIN_LS = QStringLiteral("2024.05.0600:00:00");
        u.bartcode = QStringLiteral("BC1");
        u.SAPMATNR = QStringLiteral("SAP9");
        // Ignored by Insert.
        u.AKTIV = QStringLiteral("0");
        u.druck = QStringLiteral("-1");
        u.WANNEIN = QStringLiteral("1999.01.0100:00:00");
        return u;
    }
    // With no condition this reads the whole table. The sort by KNR makes the positions
    // predictable, and Item counts from 1.
    cBlutban1s all(CDBTblBkutban1& gw)
    {
        CSQLWheres w;
        CSQLOrderBys o;
        o.Add(QStringLiteral("KNR"));
        return gw.Query(w, o, db());
    }
};

TEST_P(UnitStock, InsertWritesFixedValuesAndQueryReadsThemBack)
{
    CDBTblBkutban1 gw;
    gw.Insert(unit(QStringLiteral("O'1")), db());
    ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    CSQLWheres w;
    CSQLOrderBys o;
    w.Add(QStringLiteral("KNR = ?"), {}, {QStringLiteral("O'1")});
    // The unit was given " EK ", so finding it under EK shows that the blanks were cut on writing.
    w.Add(QStringLiteral("bart = ?"), {}, {QStringLiteral("EK")});
    auto units = gw.Query(w, o, db());
    ASSERT_FALSE(gw.IsError());
    ASSERT_EQ(units.Count(), 1);
    const CBlutban1& u = *units.Item(1);
    // The unit held 0, -1 and a date in 1999. What comes back is -1, 0 and the time of the stopped
    // clock.
    EXPECT_EQ(u.AKTIV, QStringLiteral("-1"));
    EXPECT_EQ(u.druck, QStringLiteral("0"));
    EXPECT_EQ(u.WANNEIN, QStringLiteral("2024.05.0607:08:09"));
    EXPECT_EQ(u.WEREIN, QStringLiteral("12"));
    EXPECT_EQ(u.LIEFERSCHEIN_NR, QStringLiteral("LS'1"));
    EXPECT_EQ(u.rh, QStringLiteral("CcD.ee"));
    EXPECT_EQ(u.NAUFN, QString());
    EXPECT_EQ(u.LIEFERUNG, QString());
    EXPECT_EQ(u.lfdnr, QString());
    EXPECT_EQ(u.TTKontrolle, QString());
    EXPECT_EQ(u.bartcode, QString());
    EXPECT_EQ(u.SAPMATNR, QString());
    // Barcode and SAP number were not written while the settings were off.
    EXPECT_TRUE(db().scalar(QStringLiteral("select bartcode from blutban1"))->isNull());
    EXPECT_TRUE(db().scalar(QStringLiteral("select sapmaterialnr from blutban1"))->isNull());
    // A receipt's unit waiting for no work sheet: stored without the pending mark.
    gw.Insert(unit(QStringLiteral("O'2")), db(), true);
    ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("select druck from blutban1 where KNR = 'O''2'"))->toInt(), -1);
}

// The gateway cuts blanks only: a unit " U1\t" is stored and read as "U1\t", never as U1.
TEST_P(UnitStock, KeysKeepTabsAndLineBreaks)
{
    CDBTblBkutban1 gw;
    CBlutban1 u = unit(QStringLiteral(" U1\t"));
    u.bart = QStringLiteral(" EK\r\n");
    gw.Insert(u, db());
    ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    // A general trim would also take the tab and store U1, which would then be counted here.
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = ?"), {QStringLiteral("U1")}), 0);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = ? and bart = ?"), {QStringLiteral("U1\t"), QStringLiteral("EK\r\n")}), 1);
    // Now the reading side: the value is put into the table directly, past the trimming in Insert.
    // Query must cut the blank at the end and keep the tab in front.
    db().execute(QStringLiteral("update blutban1 set KNR = ?"), {QStringLiteral("\tU1 ")});
    auto units = all(gw);
    ASSERT_EQ(units.Count(), 1);
    EXPECT_EQ(units.Item(1)->KNR, QStringLiteral("\tU1"));
    EXPECT_EQ(units.Item(1)->bart, QStringLiteral("EK\r\n"));
}

// Uses one gateway throughout to show that each setting governs its own column, on writing as well
// as on reading.
TEST_P(UnitStock, SettingsSwitchBarcodeAndSapNumber)
{
    CDBTblBkutban1 gw;
    settings.set(QStringLiteral("BARTCODE4LIEFERUNG"), QStringLiteral("1"));
    settings.set(QStringLiteral("SAPMAT_GET_SAPMATNR"), QStringLiteral("1"));  // like 0
    gw.Insert(unit(QStringLiteral("U1")), db());
    ASSERT_FALSE(gw.IsError());
    settings.set(QStringLiteral("SAPMAT_GET_SAPMATNR"), QStringLiteral("2"));
    gw.Insert(unit(QStringLiteral("U2")), db());
    ASSERT_FALSE(gw.IsError());
    // Blanks on both sides, written directly, show that reading cuts just the end: '  BC  ' comes
    // back as "  BC" and ' S ' as " S".
    db().execute(QStringLiteral("update blutban1 set bartcode = '  BC  ', sapmaterialnr = ' S ' where KNR = 'U2'"));
    auto units = all(gw);
    ASSERT_EQ(units.Count(), 2);
    EXPECT_EQ(units.Item(1)->bartcode, QStringLiteral("BC1"));
    EXPECT_EQ(units.Item(1)->SAPMATNR, QString());
    EXPECT_EQ(units.Item(2)->bartcode, QStringLiteral("  BC"));
    EXPECT_EQ(units.Item(2)->SAPMATNR, QStringLiteral(" S"));
    // The stored values remain, but with the settings gone the same gateway returns both
    // properties empty. A value kept from an earlier Query would show up here.
    settings.reset();
    units = all(gw);
    EXPECT_EQ(units.Item(2)->bartcode, QString());
    EXPECT_EQ(units.Item(2)->SAPMATNR, QString());
}

TEST_P(UnitStock, TemperatureCheckAndUserCode)
{
    CDBTblBkutban1 gw;
    CBlutban1 u = unit(QStringLiteral("U1"));
    // Nothing but blanks means no check was made and is stored as NULL, not as 0. The "3  " of the
    // next unit becomes the number 3.
    u.TTKontrolle = QStringLiteral("   ");
    gw.Insert(u, db());
    ASSERT_FALSE(gw.IsError());
    u = unit(QStringLiteral("U2"));
    u.TTKontrolle = QStringLiteral("3  ");
    gw.Insert(u, db());
    ASSERT_FALSE(gw.IsError());
    EXPECT_EQ(db().scalar(QStringLiteral("select TTKONTROLLE from blutban1 where KNR = 'U2'"))->toDouble(), 3.0);
    EXPECT_TRUE(db().scalar(QStringLiteral("select TTKONTROLLE from blutban1 where KNR = 'U1'"))->isNull());

    // The user code has to be a number. An empty one is refused just like a text, and the count
    // afterwards shows that neither attempt left a row behind.
    for (const char* code : {"", "abc"}) {
        u = unit(QStringLiteral("U3"));
        u.WEREIN = QString::fromLatin1(code);
        gw.Insert(u, db());
        EXPECT_TRUE(gw.IsError()) << code;
    }
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from blutban1 where KNR = 'U3'"))->toInt(), 0);
}

// The optional columns come and go with the settings and the row, one after another on the same
// gateway: each value lands in its own column whatever the others, and nothing in an absent one.
TEST_P(UnitStock, OptionalColumnsTakeTheirOwnValuesInEveryCombination)
{
    CDBTblBkutban1 gw;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i run through all eight combinations. For i = 5 barcode and SAP number
        // are on and the check is off, so the row must hold BC1, NULL and SAP9.
        const bool barcode = i & 1, ttk = i & 2, sap = i & 4;
        SCOPED_TRACE(i);
        // Both settings are written in every round, off as well as on, because they would
        // otherwise carry over from the round before.
        settings.set(QStringLiteral("BARTCODE4LIEFERUNG"), barcode ? QStringLiteral("1") : QStringLiteral("0"));
        settings.set(QStringLiteral("SAPMAT_GET_SAPMATNR"), sap ? QStringLiteral("2") : QStringLiteral("0"));
        CBlutban1 u = unit(QStringLiteral("C%1").arg(i));
        u.TTKontrolle = ttk ? QStringLiteral("4") : QString();
        // These columns are filled in every round. If a missing optional column shifted the
        // values, the shift could show here too.
        u.AUFNAHME = QStringLiteral("0003");
        u.STANDORT = QStringLiteral(" Kühlraum ß ");
        gw.Insert(u, db());
        ASSERT_FALSE(gw.IsError()) << gw.Error().description().toStdString();
        const auto rs = db().query(QStringLiteral("SELECT BARTCODE, TTKONTROLLE, SAPMATERIALNR, aufnahme, LIEFERSCHEIN_NR, standort FROM blutban1 "
                                                  "WHERE KNR = ?"),
                                   {u.KNR});
        ASSERT_EQ(rs.rows().size(), 1u);
        const QVariantList& r = rs.rows().front();
        EXPECT_EQ(r.at(0).toString(), barcode ? QStringLiteral("BC1") : QString());
        EXPECT_EQ(r.at(1).isNull(), !ttk);
        EXPECT_EQ(r.at(1).toDouble(), ttk ? 4.0 : 0.0);
        EXPECT_EQ(r.at(2).toString(), sap ? QStringLiteral("SAP9") : QString());
        EXPECT_EQ(r.at(3).toString(), QStringLiteral("0003"));
        EXPECT_EQ(r.at(4).toString(), QStringLiteral("LS'1"));
        EXPECT_EQ(r.at(5).toString(), QStringLiteral("Kühlraum ß"));
    }
}

// A table that lacks a column must not make Query fail. The property stays empty, and the others
// still get their own values.
TEST_P(UnitStock, MissingColumnLeavesThePropertyEmpty)
{
    CDBTblBkutban1 gw;
    gw.Insert(unit(QStringLiteral("U1")), db());
    const QString drop = QStringLiteral("ALTER TABLE blutban1 DROP COLUMN LIEFERUNG");
    hemora::test::upgradeOneStep(db(), catalog(), {drop}, {drop});
    auto units = all(gw);
    ASSERT_FALSE(gw.IsError());
    ASSERT_EQ(units.Count(), 1);
    EXPECT_EQ(units.Item(1)->KNR, QStringLiteral("U1"));
    EXPECT_EQ(units.Item(1)->LIEFERUNG, QString());
}

// Without this the tests above would be defined but have no database parameters to run with.
HEMORA_DB_TEST_SUITE(UnitStock);

}  // namespace
