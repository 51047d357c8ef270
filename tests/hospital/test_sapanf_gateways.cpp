// The SAP request table's gateway (statuses, reading, writing, cleaning) and the inbound patient
// table's writer with its yearly keys and the retirement of a patient's older rows.
#include "SapAnfFixture.h"

namespace hemora::test {
namespace {

struct SapAnfGateway : SapAnfTest {
    // A trigger of the test that refuses updates (or inserts) of a table.
    void refuse(const char* table, const char* what, const QString& when = QString())
    {
        const QString t = QString::fromLatin1(table), w = QString::fromLatin1(what).toUpper();
        const QString name = QStringLiteral("refuse_") + t + QLatin1Char('_') + QString::fromLatin1(what);
        if (isServer()) {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION ") + name +
                                    QStringLiteral("() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE ") + w + QStringLiteral(" ON ") + t +
                                    QStringLiteral(" FOR EACH ROW ") + (when.isEmpty() ? QString() : QStringLiteral("WHEN (") + when + QStringLiteral(") ")) +
                                    QStringLiteral("EXECUTE FUNCTION ") + name + QStringLiteral("()"));
        } else {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE ") + w + QStringLiteral(" ON ") + t +
                                    (when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when) +
                                    QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
    }
    int active(const QString& lic) { return count(QStringLiteral("InPat"), QStringLiteral("LIC = ? AND Aktiv = -1"), {lic}); }
};

TEST_P(SapAnfGateway, StatusChangesMoveOnlyRowsInTheExpectedStatus)
{
    request(QStringLiteral("F1"), QStringLiteral("O1"), QStringLiteral("1"), QStringLiteral("NEW"));
    request(QStringLiteral("F1"), QStringLiteral("O2"), QStringLiteral("1"), QStringLiteral("STO"));
    request(QStringLiteral("F1"), QStringLiteral("O3"), QStringLiteral("1"), QStringLiteral("NEW"));
    request(QStringLiteral("F2"), QStringLiteral("O4"), QStringLiteral("1"), QStringLiteral("NEW"));
    CDBSAPANF gw;
    cSAPANF rec;
    rec.OrderID = QStringLiteral("O1");
    gw.AnfStornoSTE(rec, db());  // "NEW" row: no change
    EXPECT_EQ(status("O1"), "NEW");
    rec.OrderID = QStringLiteral("O2  ");  // trailing blanks match the stored ID
    gw.AnfStornoNew(rec, db());           // "STO" row: no change
    EXPECT_EQ(status("O2"), "STO");
    gw.AnfStornoSTE(rec, db());
    EXPECT_EQ(status("O2"), "STE");
    rec.OrderID = QStringLiteral("O1");
    gw.AnfStornoNew(rec, db());
    EXPECT_EQ(status("O1"), "STE");
    gw.Storno4Entl(QStringLiteral("F1 "), db());
    EXPECT_EQ(status("O3"), "ENTLNEW");
    EXPECT_EQ(status("O1"), "STE");
    EXPECT_EQ(status("O4"), "NEW");
    gw.BackStorno4Entl(QStringLiteral("F1"), db());
    EXPECT_EQ(status("O3"), "NEW");
    EXPECT_EQ(status("O1"), "STE");
    EXPECT_FALSE(gw.IsError());
}

TEST_P(SapAnfGateway, InsertCleansAndQueryReadsColumnByColumn)
{
    cSAPANF r;
    r.Fallnummer = QStringLiteral("F9");
    r.OrderID = QStringLiteral("O9");
    r.AnfArzt = QStringLiteral("Dr O'Neil  ");
    r.Anamnesis = QStringLiteral("  it's  ");
    r.ActivityID = QStringLiteral("   ");
    r.HmrMenge = QStringLiteral("3");
    r.WEREIN = QStringLiteral("12");
    r.HmrStatus = QStringLiteral("NEW");
    CDBSAPANF gw;
    gw.Insert(r, db());
    ASSERT_FALSE(gw.IsError());
    EXPECT_EQ(r.ActivityID, "000000");
    EXPECT_EQ(r.AnfArzt, "Dr ONeil");
    EXPECT_EQ(r.Anamnesis, "  its");
    // A NULL number reads as an empty property; the other columns as stored.
    db().execute(QStringLiteral("UPDATE SAPANF SET werein = NULL"));
    CSQLWheres w;
    w.Add(QStringLiteral("fallnummer = ?"), QString(), {QStringLiteral("F9")});
    const CSAPANFs rows = gw.Query(w, CSQLOrderBys(), db());
    ASSERT_EQ(rows.Count(), 1);
    const cSAPANF& q = *rows.Item(1);
    EXPECT_EQ(q.ActivityID, "000000");
    EXPECT_EQ(q.AnfArzt, "Dr ONeil");
    EXPECT_EQ(q.HmrMenge, "3");
    EXPECT_EQ(q.WEREIN, "");
    EXPECT_EQ(q.HmrStatus, "NEW");
    // A quantity that is no number inserts nothing and is kept as the error.
    r.OrderID = QStringLiteral("O10");
    r.HmrMenge = QStringLiteral("x");
    CDBSAPANF bad;
    bad.Insert(r, db());
    EXPECT_TRUE(bad.IsError());
    EXPECT_EQ(count(QStringLiteral("SAPANF"), QStringLiteral("orderid = 'O10'")), 0);
    // Nothing matching is no error.
    CSQLWheres none;
    none.Add(QStringLiteral("fallnummer = ?"), QString(), {QStringLiteral("nope")});
    EXPECT_EQ(gw.Query(none, CSQLOrderBys(), db()).Count(), 0);
    EXPECT_FALSE(gw.IsError());
}

TEST_P(SapAnfGateway, TextCleaning)
{
    EXPECT_EQ(CDBSAPANF::CheckTxt(QStringLiteral("'")), "");
    EXPECT_EQ(CDBSAPANF::CheckTxt(QStringLiteral("  a'b  ")), "  ab");
    const struct {
        QString in, out;
    } names[] = {{QString(), QString()},
                 {QStringLiteral("12-34-"), QStringLiteral("--")},
                 {QStringLiteral(" müller-lüdenscheidt, jr. "), QStringLiteral("MÜLLER-LÜDENSCHEIDT JR")},
                 {QStringLiteral("straße äöü"), QStringLiteral("STRAßE ÄÖÜ")},
                 {QStringLiteral("O'Brien é"), QStringLiteral("OBRIEN ")}};
    for (const auto& c : names) {
        QString t = c.in;
        CDBSAPANF::namencheck(t);
        EXPECT_EQ(t, c.out) << c.in.toStdString();
    }
}

TEST_P(SapAnfGateway, InPatKeysFollowTheYearAndSkipATakenNumber)
{
    QDateTime now(QDate(2024, 12, 31), QTime(23, 59, 0));
    clock::setForTest([&] { return now; });
    feed(QStringLiteral("M1"), QStringLiteral("L1"));
    feed(QStringLiteral("M2"), QStringLiteral("L2"));
    // Another writer takes the next number first.
    db::Database other = openAnother();
    other.execute(QStringLiteral("INSERT INTO InPatPK (IntPatPK) VALUES ('20240000000003')"));
    feed(QStringLiteral("M3"), QStringLiteral("L3"));
    now = QDateTime(QDate(2025, 1, 1), QTime(0, 1, 0));
    feed(QStringLiteral("M4"), QStringLiteral("L4"));
    // A key of the year with the wrong length starts the counter again; once that number is taken
    // the claim gives up after its bounded retries and reports it.
    now = QDateTime(QDate(2026, 1, 1), QTime(0, 1, 0));
    db().execute(QStringLiteral("INSERT INTO InPatPK (IntPatPK) VALUES ('20269')"));
    feed(QStringLiteral("M5"), QStringLiteral("L5"));
    CInPat r;
    r.MAC = QStringLiteral("M6");
    CDBInPat gw;
    gw.Insert(r, db());
    EXPECT_TRUE(gw.IsError());
    clock::setForTest({});
    const db::Recordset rs = db().query(QStringLiteral("SELECT MAC, IntPatPK, WannEin, Aktiv FROM InPat ORDER BY MAC"));
    QStringList keys;
    for (const auto& r : rs.rows()) keys << r.at(0).toString() + QLatin1Char('=') + r.at(1).toString();
    EXPECT_EQ(keys, QStringList({"M1=20240000000001", "M2=20240000000002", "M3=20240000000004", "M4=20250000000001",
                                 "M5=20260000000001"}));
    EXPECT_EQ(rs.rows().front().at(2).toString(), "2024.12.3123:59:00");
}

TEST_P(SapAnfGateway, InPatRetiresThePatientsOlderRowsOnly)
{
    feed(QStringLiteral("A1"), QStringLiteral("L1"));
    feed(QStringLiteral("A1"), QStringLiteral("L2"));  // same case, another patient
    feed(QStringLiteral("A2"), QStringLiteral("L1"));  // the patient's new case
    EXPECT_EQ(active(QStringLiteral("L1")), 1);
    EXPECT_EQ(count(QStringLiteral("InPat"), QStringLiteral("MAC = 'A2' AND Aktiv = -1")), 1);
    EXPECT_EQ(active(QStringLiteral("L2")), 1);
    // The old case is history, not gone.
    EXPECT_EQ(count(QStringLiteral("InPat"), QStringLiteral("MAC = 'A1'")), 2);
    // A message without patient number retires nothing.
    feed(QStringLiteral("B1"), QString());
    feed(QStringLiteral("B2"), QString());
    EXPECT_EQ(count(QStringLiteral("InPat"), QStringLiteral("MAC IN ('B1', 'B2') AND Aktiv = -1")), 2);
    // Read back through the gateway.
    CSQLWheres w;
    w.Add(QStringLiteral("MAC = ?"), QString(), {QStringLiteral("A2")});
    CDBInPat gw;
    const CInPats rows = gw.Query(w, CSQLOrderBys(), db());
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Item(1)->LIC, "L1");
    EXPECT_EQ(rows.Item(1)->GebDatJJJJMMTT, "1960.02.01");
    EXPECT_EQ(rows.Item(1)->AKTIV, "-1");
    EXPECT_FALSE(gw.IsError());
}

TEST_P(SapAnfGateway, InPatInsertStandsOrFallsWithTheRetirement)
{
    feed(QStringLiteral("A1"), QStringLiteral("L1"));
    refuse("InPat", "update");
    CInPat r;
    r.MAC = QStringLiteral("A2");
    r.LIC = QStringLiteral("L1");
    CDBInPat gw;
    gw.Insert(r, db());
    EXPECT_TRUE(gw.IsError());
    // No second active row of the patient: the new row went with the failed retirement.
    EXPECT_EQ(count(QStringLiteral("InPat"), QStringLiteral("MAC = 'A2'")), 0);
    EXPECT_EQ(active(QStringLiteral("L1")), 1);
    // An earlier failure stays after a good insert; a good read clears it.
    r.LIC = QStringLiteral("L9");
    gw.Insert(r, db());
    EXPECT_EQ(count(QStringLiteral("InPat"), QStringLiteral("LIC = 'L9'")), 1);
    EXPECT_TRUE(gw.IsError());
    gw.Query(CSQLWheres(), CSQLOrderBys(), db());
    EXPECT_FALSE(gw.IsError());
}

TEST_P(SapAnfGateway, InPatKeyFailureOtherThanATakenNumberIsReportedAtOnce)
{
    refuse("InPatPK", "insert");
    CInPat r;
    r.MAC = QStringLiteral("A1");
    r.LIC = QStringLiteral("L1");
    CDBInPat gw;
    gw.Insert(r, db());
    EXPECT_TRUE(gw.IsError());
    EXPECT_EQ(count(QStringLiteral("InPat")), 0);
}

HEMORA_DB_TEST_SUITE(SapAnfGateway);

}  // namespace
}  // namespace hemora::test
