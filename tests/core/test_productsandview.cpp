/*
 * Checks two database gateways by writing rows and reading them back through a query object and a
 * sort object. The product gateway does its own inserting, so the values it changes on the way in
 * are tested as well; the gateway for open administrations reads a view, whose base tables are
 * filled by plain SQL. Each fixture copies just the tables it needs from a full catalog into the
 * test database. Failures show in IsError after a call, and result rows are counted from 1.
 */
#include "core/CDBBlutart.h"
#include "core/CDBVWOffeneVerabreicht.h"
#include "core/Clock.h"
#include "core/CommonTables.h"
#include "data/LookupTables.h"
#include "data/WriterTables.h"
#include "support/DbFixture.h"

using namespace hemora;
using schema::Type;

namespace {

struct Products : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        // The full set of lookup tables goes into a scratch catalog, from which only blutart is
        // taken over.
        schema::Catalog all;
        schema::addLookupTables(all);
        test::takeTables(c, all, {"blutart"});
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        // A fixed time makes the insert stamp predictable. Hour, minute and second are chosen so
        // that 8 and 9 show the leading zeros.
        clock::setForTest([] { return QDateTime(QDate(2024, 5, 6), QTime(17, 8, 9)); });
    }
    void TearDown() override
    {
        // Without this the fixed time would stay in force for tests that run later in the same
        // process.
        clock::setForTest(nullptr);
        test::DbTest::TearDown();
    }
    static CBlutart product(const QString& code, const QString& pos)
    {
        CBlutart b;
        b.blutart = code;
        // The outer blanks must be gone after the insert, while the quotes inside must survive it.
        b.BEZEICHNUN = QStringLiteral(" Erythrozyten 'gefiltert' ");
        b.bartcode = QStringLiteral("E0");
        b.KONSBEN = QStringLiteral("begleit");
        b.HALTBAR = QStringLiteral("42");
        b.KMIN = QStringLiteral("1");
        b.KMAX = QStringLiteral("9");
        b.slen = QStringLiteral("10");
        b.WEREIN = QStringLiteral("3");
        b.KR_TEST = QStringLiteral("-1");
        b.RETOUR = QStringLiteral("0");
        b.EIGENBLUT = QStringLiteral("-1");
        b.CHB = QStringLiteral("0");
        b.pos = pos;
        b.BARTTYP = QStringLiteral("APO");
        b.instnr = QStringLiteral("I1");
        // AKTIV and WANNEIN get values here that Insert must not keep; the test expects its own in
        // their place.
        b.AKTIV = QStringLiteral("0");
        b.WANNEIN = QStringLiteral("x");
        return b;
    }
};

TEST_P(Products, InsertAndQuerySortedByPosition)
{
    CDBBlutart gw;
    // TK goes in first but has the higher position, so the order of insertion cannot pass for the
    // sorted order.
    gw.Insert(product(QStringLiteral("TK"), QStringLiteral("2")), db());
    ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    gw.Insert(product(QStringLiteral("EK"), QStringLiteral("1")), db());
    CBlutart bad = product(QStringLiteral("XX"), QStringLiteral("3"));
    // A product without HALTBAR must be refused: the call reports an error and leaves no third row
    // behind.
    bad.HALTBAR = QString();
    gw.Insert(bad, db());
    EXPECT_TRUE(gw.IsError());

    CSQLWheres w;
    CSQLOrderBys o;
    o.Add(schema::Catalog::ident(QStringLiteral("pos"), db().engine()));
    auto rows = gw.Query(w, o, db());
    // The error of the refused insert no longer stands after a query that succeeded.
    ASSERT_FALSE(gw.IsError());
    ASSERT_EQ(rows.Count(), 2);
    const CBlutart& ek = *rows.Item(1);
    EXPECT_EQ(ek.blutart, QStringLiteral("EK"));
    EXPECT_EQ(ek.BEZEICHNUN, QStringLiteral("Erythrozyten 'gefiltert'"));
    EXPECT_EQ(ek.EIGENBLUT, QStringLiteral("-1"));
    // The product said "0"; a newly inserted row is active regardless.
    EXPECT_EQ(ek.AKTIV, QStringLiteral("-1"));
    // Date and time of the fixed clock stand together with no blank between them, which replaces
    // the "x" given above.
    EXPECT_EQ(ek.WANNEIN, QStringLiteral("2024.05.0617:08:09"));
    EXPECT_EQ(ek.HALTBAR, QStringLiteral("42"));
    EXPECT_EQ(rows.Item(2)->blutart, QStringLiteral("TK"));

    // The value is bound, so its quotes need no escaping. Both products share this text, hence two
    // rows.
    w.Add(QStringLiteral("BEZEICHNUN = ?"), {}, {QStringLiteral("Erythrozyten 'gefiltert'")});
    EXPECT_EQ(gw.Query(w, o, db()).Count(), 2);
}

HEMORA_DB_TEST_SUITE(Products);

struct OpenAdministrations : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Catalog all;
        schema::addCommonTables(all);
        schema::addWriterTables(all);
        // The view also reads the crossmatch verdicts (a bag released in an emergency, incompatible after).
        test::takeTables(c, all, {"blutban1", "patstamm", "konsbew", "kr_anal"});
        // The view comes after the tables it reads from, since it can be created only once they
        // exist.
        c.addView(schema::openAdministrationsView());
    }
};

TEST_P(OpenAdministrations, IssuedUnitsWithTheirPatient)
{
    // The unit's own group is B while the patient's is A Rh+, so the check on BGR further down
    // shows which of the two the view delivers.
    const QString unit = QStringLiteral("insert into blutban1 (KNR, bart, Pnr, AUFNAHME, stat, AKTIV, BGR, abldat, ABLDATUM) "
                                        "values (?, 'EK', 'P1', '0001', ?, ?, 'B', '2024.06.01', '01.06.2024')");
    // Of the four units only U1 and U'4 are both active and in state AUS; U2 fails by its state
    // and U3 by being inactive.
    db().execute(unit, {QStringLiteral("U1"), QStringLiteral("AUS"), -1});
    db().execute(unit, {QStringLiteral("U2"), QStringLiteral("VER"), -1});
    db().execute(unit, {QStringLiteral("U3"), QStringLiteral("AUS"), 0});
    db().execute(unit, {QStringLiteral("U'4"), QStringLiteral("AUS"), -1});
    // Patient P1 has an active and an inactive row. If the view joined both, each unit would come
    // out twice and the count would be 4 instead of 2.
    db().execute(QStringLiteral("insert into patstamm (pnr, Name, Vorname, Gebdat, Bgr, aktiv) values "
                                "('P1', ' Huber ', 'Anna', '01.01.1950', 'A Rh+', -1), ('P1', 'Alt', 'Anna', '', 'A', 0)"));
    db().execute(QStringLiteral("insert into konsbew (knr, bart, pnr, aufnahme, vonwo, ausdatum, ausdat, aktiv) values "
                                "('U1', 'EK', 'P1', '0001', 'DEPOT', '05.05.2024', '2024.05.05', -1)"));

    CDBVWOffeneVerabreicht gw;
    CSQLWheres w;
    CSQLOrderBys o;
    // U2 exists, but not in state AUS: an empty result is expected, and it is not an error.
    w.Add(QStringLiteral("knr = ? and bart = ?"), {}, {QStringLiteral("U2"), QStringLiteral("EK")});
    EXPECT_EQ(gw.Query(w, o, db()).Count(), 0);
    EXPECT_FALSE(gw.IsError());

    // Conditions add up in the same object, so the one for U2 must go before the next query.
    w.RemoveAll();
    w.Add(QStringLiteral("Pnr = ? and AUFNAHME = ?"), {}, {QStringLiteral("P1"), QStringLiteral("0001")});
    // The two rows agree in everything but KNR, which therefore decides: the quote (39) sorts
    // before the digit 1 (49), so U'4 comes first.
    o.Add(QStringLiteral("Pnr, AUFNAHME, BGR, bart, KNR"));
    auto rows = gw.Query(w, o, db());
    ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    ASSERT_EQ(rows.Count(), 2);
    const CVWOffeneVerabreicht& r = *rows.Item(1);
    EXPECT_EQ(r.KNR, QStringLiteral("U'4"));
    // A unit without a movement row stays in the result, and its NULL is read as an empty string.
    EXPECT_EQ(r.VONWO, QString());  // no movement row: NULL
    const CVWOffeneVerabreicht& u1 = *rows.Item(2);
    EXPECT_EQ(u1.KNR, QStringLiteral("U1"));
    EXPECT_EQ(u1.Name, QStringLiteral("Huber"));
    EXPECT_EQ(u1.vorname, QStringLiteral("Anna"));
    EXPECT_EQ(u1.gebdat, QStringLiteral("01.01.1950"));
    EXPECT_EQ(u1.BGR, QStringLiteral("A Rh+"));
    EXPECT_EQ(u1.stat, QStringLiteral("AUS"));
    EXPECT_EQ(u1.abldat, QStringLiteral("2024.06.01"));
    EXPECT_EQ(u1.AUSDATUM, QStringLiteral("05.05.2024"));
    EXPECT_EQ(u1.VONWO, QStringLiteral("DEPOT"));
    // Not read by the gateway.
    EXPECT_EQ(u1.BGR_KONS, QString());
    EXPECT_EQ(u1.ABLDATUM, QString());
    EXPECT_EQ(u1.AUSDAT, QString());
}

HEMORA_DB_TEST_SUITE(OpenAdministrations);

}  // namespace
