#include "test_writers_fixture.h"

#include "core/Guard.h"

#include "core/ErrDesk.h"
#include "core/Proc.h"

using namespace hemora;
using namespace Module5;

namespace {

struct CrossmatchWriters : test::WriterTest {
    void master(const QString& pnr, const QString& vorname = "Eva")
    {
        db().execute("INSERT INTO patstamm (pnr, Name, Vorname, Gebdat, Geschlecht, Bgr, aktiv) "
                     "VALUES (?, 'Huber', ?, '1970.05.31', 'W', 'A+', -1)",
                     {pnr, vorname.isNull() ? QVariant() : QVariant(vorname)});
    }
    void finding(const QString& knr, int nachtest)
    {
        db().execute("INSERT INTO ktstbef (PNR, AUFNAHME, KNR, BART, NACHTEST) VALUES ('10000001', '0001', ?, 'EK', ?)",
                     {knr, nachtest});
    }
    QString konszu(QString stat, const QString& knr, const QString& bart = "EK")
    {
        if (!unitgate::needsPermit(stat)) {
            write_to_konszu("10000001", " 0001 ", bart, knr, stat, "2020.10.30", " A+ ", bart, db());
            return stat;
        }
        // Ready as a road makes it: the unit in stock and the issue gate's permit.
        if (count("blutban1", "knr = ?", {knr}) == 0)
            db().execute("INSERT INTO blutban1 (knr, bart, bgr, abldat, aktiv) VALUES (?, ?, 'A+', '2020.10.30', -1)", {knr, bart});
        db().transaction([&] { write_to_konszu("10000001", " 0001 ", bart, knr, stat, "2020.10.30", " A+ ", bart, db(), &permit(knr, "0001")); });
        return stat;
    }
    void all(const QString& pnr, const QString& knr)
    {
        db().transaction([&] {
            const unitgate::Decision gate = unitgate::decide(db(), {knr, "EK", pnr, "0002", unitgate::Road::Ready});
            write_to_konszu_all(pnr, "0002", "EK", knr, "EK", db(), gate ? &*gate.permit : nullptr);
        });
    }
    // The gate's permit to make the unit ready for patient 10000001, in the running unit of work.
    const unitgate::Permit& permit(const QString& knr, const QString& auf)
    {
        if (count("blutart", "blutart = 'EK'") == 0) db().execute("INSERT INTO blutart (blutart, aktiv) VALUES ('EK', -1)");
        gate_ = unitgate::decide(db(), {knr, "EK", "10000001", auf, unitgate::Road::Ready});
        EXPECT_TRUE(*gate_) << gate_->text.toStdString();
        return gate_->permit.value();
    }
    std::optional<unitgate::Decision> gate_;
};

TEST_P(CrossmatchWriters, AssignmentStatusFlagAndPatientData)
{
    setRandomForTest([] { return 0.75; });
    master("10000001");
    db().execute("INSERT INTO blutart (blutart, eigenblut, aktiv) VALUES ('EB', -1, -1)");
    finding("K1", -1);
    finding("K2", 0);
    struct Case {
        const char* stat;
        const char* knr;
        const char* bart;
        const char* stored;
        int flag;
    };
    const Case cases[] = {{"BER", "K1", "EK", "RES", -1}, {"BEE", "K1", "EK", "RES", -1}, {"ber", "K1", "EK", "ber", -1},
                          {"BER", "K2", "EK", "BER", -1}, {"BER", "K3", "EK", "BER", -1}, {"RES", "K4", "EB", "RES", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(konszu(c.stat, c.knr, c.bart), c.stored) << c.knr;
        auto rs = rows("SELECT * FROM konszu ORDER BY INTKZU DESC");
        rs.MoveFirst();
        EXPECT_EQ(count("konszu", "knr = ? AND stat = ? AND new = ?", {c.knr, c.stored, c.flag}), 1 + (c.knr == QString("K1") && c.stat == QString("BEE"))) << c.knr;
        db().execute("DELETE FROM konszu WHERE stat <> 'RES' OR knr <> 'K1'");
    }
    auto rs = rows("SELECT * FROM konszu WHERE knr = 'K1'");
    EXPECT_EQ(rs.text("INTKZU"), "100000010001EKK12020.09.3014:05:09 7");
    EXPECT_EQ(rs.text("pnr"), "10000001");
    EXPECT_EQ(rs.text("bgr"), "A+");
    EXPECT_EQ(rs.text("konsbgr"), "A+");
    EXPECT_EQ(rs.text("vorname"), "Eva");
    EXPECT_EQ(rs.text("gebdat"), "1970.05.31");
    EXPECT_TRUE(rs.isNull("new_ora10"));

    settings::setText("ORA_VERSION", "10+");
    konszu("RES", "K5");
    EXPECT_EQ(count("konszu", "knr = 'K5' AND new_ora10 = -1 AND new IS NULL"), 1);
    settings::setText("ORA_VERSION", "10");
    konszu("RES", "K6");
    EXPECT_EQ(count("konszu", "knr = 'K6' AND new = -1"), 1);
}

// Without an active master row no assignment row is written, and the writer says so: the unit of
// work that reserves the unit must not stand without it.
TEST_P(CrossmatchWriters, NoAssignmentWithoutMasterRowAndUbkWithoutFirstName)
{
    for (int choice : {1, 2}) {
        ErrDesk::instance().scriptChoices({choice});
        EXPECT_EQ(Proc::outcomeOf([&] { konszu("RES", "K1"); }), choice == 1 ? Proc::WentOnAfterError : Proc::LeftAfterError);
        EXPECT_EQ(count("konszu"), 0);
    }
    master("10000001", QString());
    konszu("RES", "K1");
    EXPECT_EQ(count("konszu", "vorname = 'UBK'"), 1);
}

TEST_P(CrossmatchWriters, AssignmentFromStockChoosesItsStatus)
{
    master("10000001");
    db().execute("INSERT INTO blutban1 (knr, bart, bgr, abldat, aufnahme, aktiv) VALUES ('K1', 'EK', ' 0- ', '2020.10.30', ' ', -1)");
    db().execute("INSERT INTO blutban1 (knr, bart, bgr, abldat, aufnahme, aktiv) VALUES ('K2', 'EK', '0-', '2020.10.30', '0001', -1)");
    db().execute("INSERT INTO pat_stat (pnr, aufnahme, stat, aktiv) VALUES ('10000001', '0003', 'EXT1', -1)");
    db().execute("INSERT INTO konten (stat, ext_kurz, aktiv) VALUES ('EXT1', ' KH2 ', -1)");
    settings::setInteger("EXTERNES_HAUS", 1);
    settings::setInteger("EXTERNES_HAUS_NAME_TABELLE", 1);
    db().execute("INSERT INTO blutart (blutart, aktiv) VALUES ('EK', -1)");
    all("10000001", "K1");
    all("10000001", "K2");
    all("10000001", "K9");  // not in stock
    all("10000009", "K2");  // no master row
    EXPECT_EQ(count("konszu", "knr = 'K1' AND stat = 'BER' AND konsbgr = '0-' AND abldat = '2020.10.30' AND aufnahme = '0002'"), 1);
    EXPECT_EQ(count("konszu", "knr = 'K2' AND stat = 'BEE'"), 1);
    EXPECT_EQ(count("konszu"), 2);
}

TEST_P(CrossmatchWriters, VerdictAfterReleaseWithoutCrossmatchMovesOldRowsToHistory)
{
    // The writer's rows alone: the crossmatch commit writes a verdict under the issue gate's grant.
    const hemora::guard::SetUp writerAlone(db());
    gSapBookOnUnitSlip = -1;
    write_to_kr_anal("10000001", "0001", "K1", "EK", "JA", db());
    write_to_kr_anal("10000001", "0001", "K1", "EK", "JA", db());
    EXPECT_EQ(count("kr_anal", "aktiv = -1"), 2);
    EXPECT_EQ(gSapBookOnUnitSlip, -1);
    write_to_kr_anal("10000001", "0001", "K1", "EK", "O_KT", db());
    clock = clock.addSecs(1);
    write_to_kr_anal("10000001", "0001", "K1", "EK", "NEIN", db());
    EXPECT_EQ(count("kr_anal", "aktiv = -2"), 3);
    EXPECT_EQ(count("kr_anal", "aktiv = -1 AND kr_ok = 'NEIN' AND anadat = '30.09.2020' AND anadatum = '2020.09.30'"), 1);
    EXPECT_EQ(gSapBookOnUnitSlip, 0);
    EXPECT_EQ(rows("SELECT INTKRANAL FROM kr_anal WHERE aktiv = -1").text("INTKRANAL"), "100000010001K1EK2020.09.3014:05:10");

    // A failed insert leaves the history as it was.
    db().execute("DELETE FROM kr_anal");
    db().execute("INSERT INTO kr_anal (INTKRANAL, pnr, aufnahme, knr, bart, kr_ok, aktiv) "
                 "VALUES ('OLD', '10000001', '0001', 'K1', 'EK', 'O_KT', -1)");
    db().execute("CREATE UNIQUE INDEX u_kr ON kr_anal (INTKRANAL)");
    db().execute("INSERT INTO kr_anal (INTKRANAL, aktiv) VALUES ('100000010001K1EK2020.09.3014:05:10', 0)");
    gSapBookOnUnitSlip = -1;
    ErrDesk::instance().scriptChoices({2});
    write_to_kr_anal("10000001", "0001", "K1", "EK", "JA", db());
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(count("kr_anal", "INTKRANAL = 'OLD' AND aktiv = -1"), 1);
    EXPECT_EQ(gSapBookOnUnitSlip, -1);
}

TEST_P(CrossmatchWriters, RemarksCarryTheDayAndARandomSuffix)
{
    setRandomForTest([] { return 0.0429; });
    write_to_kt_bef_a("10000001", "0001", "K1", "EK", "  Bemerkung", "004", db());
    EXPECT_EQ(count("KT_BEF_A", "Intktbefa = '100000010001K1EK2020.09.3014:05:09 42' AND anm = '  Bemerkung'"), 1);
}

TEST_P(CrossmatchWriters, FindingIsInsertedOnceAndUpdatedLater)
{
    db().execute("INSERT INTO Patdat (pnr, aufnahme, TAGESNUMM, aktiv) VALUES ('10000001', '0001', ' 17 ', -1)");
    db().execute("INSERT INTO ak_befun (Pnr, aufnahme, gefunden, befund, aktiv) VALUES ('10000001', '0001', -1, ?, -1)",
                 {"Anti D " + QString(60, 'x')});
    for (int i = 1; i <= 7; ++i)
        write_to_kt_bef_a("10000001", "0001", "K123456789012345678", "EK", QString::number(i) + QString(200, 'r'), "004", db());
    std::vector<QString> data(21);
    data[1] = "K1234567890123456789XYZ";
    data[2] = " EK ";
    data[3] = "10000001";
    data[4] = "0001";
    for (int i = 5; i <= 14; ++i) data[i] = QStringLiteral(" v%1 ").arg(i);
    data[16] = "JA";
    data[17] = "3";
    data[19] = "1";
    short pvis = -1, kanz = 0;
    kt_db_bef_write(data, pvis, kanz, db());
    EXPECT_EQ(kanz, 2);
    EXPECT_EQ(data[17], " 2");
    auto rs = rows("SELECT * FROM ktstbef");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text("KNR"), "K123456789012345678");
    EXPECT_EQ(rs.text("INTktstbef"), "100000010001K123456789012345678EK2020.09.3014:05:09");
    EXPECT_EQ(rs.text("K_BEF"), "VERTRÄGLICH");
    EXPECT_EQ(rs.field("K_ERG").toInt(), -1);
    EXPECT_EQ(rs.field("NACHTEST").toInt(), -1);
    EXPECT_EQ(rs.text("Konto"), "v14");
    EXPECT_EQ(rs.text("tagesnumm"), "17");
    EXPECT_EQ(rs.text("AK").size(), 59);
    EXPECT_EQ(rs.text("ZusText6").size(), 159);
    EXPECT_EQ(rs.text("ZusText1").left(1) + rs.text("ZusText6").left(1), "16");

    data[16] = "NEIN";
    data[19] = "0";
    data[8] = "Anders";
    kanz = 9;
    db().execute("UPDATE ktstbef SET DRUCK = -1");
    kt_db_bef_write(data, pvis, kanz, db());
    EXPECT_EQ(kanz, 9);
    rs = rows("SELECT * FROM ktstbef");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text("K_BEF"), "UNVERTRÄGLICH");
    EXPECT_EQ(rs.field("K_ERG").toInt(), 0);
    EXPECT_EQ(rs.field("NACHTEST").toInt(), 0);
    EXPECT_EQ(rs.field("DRUCK").toInt(), 0);
    EXPECT_EQ(rs.text("Name"), "v8");

    struct Case {
        const char* verdict;
        short pvis;
        const char* kbef;
        short pvisAfter;
    };
    for (const Case& c : {Case{"OHNE BEFUND", -1, "OHNE BEFUND", 0}, Case{"JA", 0, "OHNE KREUZTEST", 0},
                          Case{"ja", -1, "OHNE KREUZTEST", -1}}) {
        data[16] = c.verdict;
        short pv = c.pvis;
        kt_db_bef_write(data, pv, kanz, db());
        EXPECT_EQ(rows("SELECT K_BEF FROM ktstbef").text("K_BEF"), c.kbef) << c.verdict;
        EXPECT_EQ(pv, c.pvisAfter) << c.verdict;
    }
}

TEST_P(CrossmatchWriters, ReadingKeysAreCompletedToSixtyCharacters)
{
    setRandomForTest([] { return 0.55; });
    struct Case {
        QString key;
        QString stored;
    };
    const QString k30(30, 'a');
    const Case cases[] = {{k30, k30 + "2020.09.3014:05:09" + "12" + "5555555555"},
                          {QString(57, 'b'), QString(57, 'b') + "555"},
                          {QString(60, 'c'), QString(60, 'c')},
                          {QString(75, 'd'), QString(60, 'd')},
                          {"", "2020.09.3014:05:09" "12" + QString(40, '5')}};
    for (const auto& c : cases) {
        QString key = c.key;
        write_to_rohdata(key, " 1 ", " 0001 ", " KT ", " liss ", " G ", " Art ", " + ", db());
        EXPECT_EQ(key, c.stored);
        EXPECT_EQ(count("rohdata", "introhdata = ?", {c.stored}), 1) << c.stored.toStdString();
    }
    EXPECT_EQ(count("rohdata", "bestimmung = 'LISS' AND bereich = 'KT' AND Art = 'Art' AND JJMM = '2009' AND pnr = '1'"), 5);
}

TEST_P(CrossmatchWriters, CrossmatchGridBecomesReadingsAndBookings)
{
    QStringList booked;
    services().Write_Leistung = [&](const QString& pnr, const QString&, const QString& code, long n, Database&) {
        booked << pnr + ":" + code + ":" + QString::number(n);
    };
    QString pnr = " 10000001 ", auf = "0001";
    const QStringList erg{"+", "", "NAVI", " NAVI", "", "", "1+", "", "", "navi"};
    const QStringList eig{"-", "", "-", "", "", "", "", "", "0", "x"};
    const QStringList media{"liss", "ENZYM ", "papain", "Coombs", "BR"};
    write_detail_krtest(pnr, auf, erg, eig, media, {"Sp1", "Sp2"}, " 123456789012 ", db());
    EXPECT_EQ(pnr, "10000001");
    // "ENZYM " with its trailing blank books nothing; " NAVI" and "navi" are readings.
    EXPECT_EQ(booked, QStringList({"10000001:KP/L:1", "10000001:KP/L:1", "10000001:KP/E:1"}));
    EXPECT_EQ(count("rohdata"), 7);
    EXPECT_EQ(count("rohdata", "Gruppe = '12345678' AND bestimmung = 'SP1'"), 2);  // cells 0 and 3
    EXPECT_EQ(count("rohdata", "Gruppe = '12345678' AND bestimmung = 'SP2'"), 2);  // cells 6 and 9
    EXPECT_EQ(count("rohdata", "Gruppe = 'EK1234567'"), 3);                        // cells 0, 8, 9 (2 is NAVI)
    EXPECT_EQ(count("rohdata", "Gruppe = 'EK1234567' AND Art = 'papain' AND Ergebnis = 'x'"), 0);
    EXPECT_EQ(count("rohdata", "Gruppe = 'EK1234567' AND Art = 'BR' AND Ergebnis = 'x'"), 1);
    EXPECT_TRUE(rows("SELECT introhdata FROM rohdata WHERE Ergebnis = '+'").text("introhdata").startsWith("100000010001KTSp1liss02020.09.30"));

    // A grid is stored whole or not at all.
    db().execute("DELETE FROM rohdata");
    db().execute("CREATE UNIQUE INDEX u_roh ON rohdata (JJMM, Ergebnis)");
    db().execute("INSERT INTO rohdata (JJMM, Ergebnis) VALUES ('2009', '1+')");
    ErrDesk::instance().scriptChoices({2});
    write_detail_krtest(pnr, auf, erg, eig, media, {"Sp1", "Sp2"}, "123", db());
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(count("rohdata"), 1);
}

TEST_P(CrossmatchWriters, StatisticsAndAlarmRows)
{
    write_to_krtest("2009", 1, 0, 0, 7, "ST1  ", db());
    EXPECT_EQ(count("krtest", "Intanz = '2009ST1  2020.09.3014:05:09' AND Station = 'ST1' AND vertr = 1 AND BVERT = 7"), 1);
    setRandomForTest([] { return 0.99999; });
    gWorkstation = "WS1 ";
    write_to_kalarm("APO", "", "", "", " EK ", 5, "EK", "", "", "", " Erythrozyten ", db());
    auto rs = rows("SELECT * FROM kalarm");
    EXPECT_EQ(rs.text("name"), "APO ");
    EXPECT_EQ(rs.text("compname"), "WS1 ");
    EXPECT_EQ(rs.text("intkala"), "EK2020.09.3014:05:0910000");
    EXPECT_EQ(rs.field("konsanz").toInt(), 5);
}

HEMORA_DB_TEST_SUITE(CrossmatchWriters);

}  // namespace
