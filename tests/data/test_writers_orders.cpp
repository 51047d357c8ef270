#include "test_writers_fixture.h"

#include "core/Guard.h"

#include "support/AfterStatement.h"

#include <chrono>
#include <future>

using namespace hemora;
using namespace Module5;

namespace {

struct OrderWriters : test::WriterTest {
    void bgrAz(const QString& anfdat, int lfdnr, int aktiv)
    {
        db().execute("INSERT INTO bgr_az (ANFDAT, lfdnr, aktiv) VALUES (?, ?, ?)", {anfdat, lfdnr, aktiv});
    }
    short patein(const QString& pnr = "10000001")
    {
        short n = 99;
        // The writer's row alone: the new admission's store writes it under the person gate's grant.
        const hemora::guard::SetUp writerAlone(db());
        write_to_patein(pnr, "0001", " Huber ", "Eva", "1970.05.31", "A+", "W", "SV", " MAC ", "L", n, db());
        return n;
    }
    QString arbeitsplatz(const QString& auf, const QString& diamed, Database& d)
    {
        QString tn = "7";
        write_to_bgr_arbeitsplatzliste("10000001", auf, "Huber", "Eva", "1970.05.31", tn, diamed, d);
        return tn;
    }
};

TEST_P(OrderWriters, QueuedOrdersCountOnFromBothTables)
{
    struct Case {
        std::vector<int> bgrToday, bgrOld, patein;
        short expected;
    };
    const Case cases[] = {{{}, {}, {}, 1}, {{5, 2}, {}, {}, 6}, {{}, {}, {3}, 4}, {{5}, {}, {9}, 10},
                          {{5}, {}, {3}, 7}, {{}, {40}, {}, 1}};
    for (const auto& c : cases) {
        db().execute("DELETE FROM bgr_az");
        db().execute("DELETE FROM patein");
        for (int n : c.bgrToday) bgrAz("2020.09.30", n, -1);
        for (int n : c.bgrOld) bgrAz("2020.09.29", n, -1);
        bgrAz("2020.09.30", 50, 0);  // inactive rows do not count
        for (int n : c.patein) db().execute("INSERT INTO patein (lfdnr, Wannein) VALUES (?, '2019')", {n});
        EXPECT_EQ(patein(), c.expected);
    }
    auto rs = rows("SELECT * FROM patein WHERE pnr = '10000001'");
    EXPECT_EQ(rs.text("intPE"), "100000010001MAC2020.09.3014:05:09");
    EXPECT_EQ(rs.text("Name"), "Huber");
    EXPECT_EQ(rs.text("Gdat"), "1970.05.31");
    EXPECT_EQ(rs.text("Gebdat"), "1970.05.31");
    EXPECT_EQ(rs.field("AKUT").toInt(), 0);
}

// Another desk draws a running number between this desk's read of the highest and its insert: it
// waits for this unit of work (the server reads without a lock otherwise) and the two numbers differ.
TEST_P(OrderWriters, TwoDesksNeverDrawOneRunningNumber)
{
    const auto otherDraw = [&] {
        Database other = openAnother();
        other.transaction([&] {
            if (other.engine() == schema::Engine::PostgreSQL)
                other.executePassThrough("LOCK TABLE patein, bgr_az IN SHARE ROW EXCLUSIVE MODE");
            const int n = other.scalar("SELECT COALESCE(MAX(lfdnr), 0) FROM patein")->toInt() + 1;
            other.execute("INSERT INTO patein (intPE, pnr, lfdnr, aktiv) VALUES ('other', '20000002', ?, -1)", {n});
        });
        other.close();
    };
    std::future<void> done;
    {
        test::AfterStatement between(db(), "FROM patein", [&] {
            done = std::async(std::launch::async, otherDraw);
            done.wait_for(std::chrono::milliseconds(700));
        });
        patein();
        ASSERT_TRUE(between.fired());
    }
    done.get();
    EXPECT_EQ(db().scalar("SELECT COUNT(DISTINCT lfdnr) FROM patein")->toInt(), 2);
}

TEST_P(OrderWriters, RequestListTakesBirthDatesInEitherForm)
{
    write_to_bgr_az(" 10000001", "0001", "Huber", "Eva", "1970.05.31", 3, "BGR", "AKUT", " ", "ST1", " ", " ", db());
    write_to_bgr_az("10000002", "0001", "Huber", "Eva", "31.05.1970 ", 0, "", "", "", "", "", "", db());
    auto rs = rows("SELECT * FROM bgr_az ORDER BY pnr");
    EXPECT_EQ(rs.text("gdat"), "1970.05.31");
    EXPECT_EQ(rs.text("gebdat"), "31.05.1970");
    EXPECT_EQ(rs.text("INTBGR_AZ"), "10000001000132020.09.3014:05:09");
    EXPECT_EQ(rs.field("lfdnr").toInt(), 3);
    EXPECT_EQ(rs.text("U1"), "");
    rs.MoveNext();
    EXPECT_EQ(rs.text("gdat"), "31.05.1970");
    EXPECT_EQ(rs.text("gebdat"), "31.05.1970");
}

TEST_P(OrderWriters, WorkPlaceListDayNumbersAndMarker)
{
    settings::setInteger("PAT_LFD_TAGESUMMER_NUR_0001", 1);
    EXPECT_EQ(arbeitsplatz("0001", "2020093001", db()), "2020093001");
    db().execute("INSERT INTO bgr_arbeitsplatzliste (lfdnr, tagesnumme, aktiv) VALUES ('2020093002', '2020093007', -1)");
    EXPECT_EQ(arbeitsplatz("0001", "2020093003", db()), "2020093008");
    settings::setText("BGR_ARBPL_REP_3", "x");
    EXPECT_EQ(arbeitsplatz("0002", "2020093004", db()), "");
    auto rs = rows("SELECT * FROM bgr_arbeitsplatzliste WHERE lfdnr = '2020093004'");
    EXPECT_EQ(rs.text("anm2"), "BLUTGRUPPENKONTROLLE");
    EXPECT_EQ(rs.text("tagesnumme"), "");
    EXPECT_EQ(rs.text("INTBGR_AZ"), "1000000100022020093004" "2020.09.3014:05:09");
    EXPECT_EQ(count("bgr_arbeitsplatzliste", "anm2 = '' AND lfdnr = '2020093001'"), 1);
    settings::setInteger("PAT_LFD_TAGESUMMER_NUR_0001", 0);
    EXPECT_EQ(arbeitsplatz("0001", "2020093005", db()), "");
}

TEST_P(OrderWriters, WorkPlaceListGoesIntoTheLocalFileWhenAsked)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("DiaMed.db");
    {
        schema::Catalog local;
        schema::addWriterTables(local);
        schema::Catalog only;
        only.add(*local.table("bgr_arbeitsplatzliste"));
        Database::openSqlite(file, true).createSchema(only);
    }
    settings::setInteger("DIAMED_DATABASE_LOCAL", 1);
    diamedDatabaseFile() = file;
    settings::setInteger("PAT_LFD_TAGESUMMER_NUR_0001", 1);
    db().execute("INSERT INTO bgr_arbeitsplatzliste (lfdnr, tagesnumme, aktiv) VALUES ('2020093001', '2020093001', -1)");
    EXPECT_EQ(arbeitsplatz("0001", "2020093002", db()), "2020093002");  // numbered from the main database
    EXPECT_EQ(count("bgr_arbeitsplatzliste"), 1);
    Database local = Database::openSqlite(file);
    EXPECT_EQ(local.scalar("SELECT tagesnumme FROM bgr_arbeitsplatzliste")->toString(), "2020093002");

    diamedDatabaseFile() = dir.filePath("missing.db");
    ErrDesk::instance().scriptChoices({2});
    arbeitsplatz("0001", "2020093003", db());
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(count("bgr_arbeitsplatzliste"), 1);
}

TEST_P(OrderWriters, AnalysisOrderOnlyOncePerActiveRow)
{
    write_to_anaerg(" 10000001", "0001", "HB", "A1", -1, "g/dl", db());
    write_to_anaerg(" 10000001", "0001", "HB", "A1", -1, "g/dl", db());
    EXPECT_EQ(count("AnaErg"), 1);
    EXPECT_EQ(rows("SELECT INTANA FROM AnaErg").text("INTANA"), " 100000010001A12020.09.3014:05:09");
    db().execute("UPDATE AnaErg SET aktiv = 0");
    write_to_anaerg(" 10000001", "0001", "HB", "A1", -1, "g/dl", db());
    EXPECT_EQ(count("AnaErg", "aktiv = -1 AND probenr = 'P10001' AND muss = -1 AND anaunit = 'g/dl'"), 1);
}

TEST_P(OrderWriters, PersonsAndDiagnoseHangOnTheAdmissionKey)
{
    db().execute("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES ('KEY1', '10000001', '0001', -1)");
    write_to_anf_pers(" 10000001 ", " 0001", " DR. X ", db());  // the lookup itself does not trim
    write_to_anf_pers("10000001", "0001", " DR. X ", db());
    write_to_abn_pers("10000001", "0002", "SCHWESTER", db());
    write_to_diagnose("10000001", "0001", " Anämie ", db());
    EXPECT_EQ(count("anf_pers", "INTPD = 'KEY1' AND anf_pers = 'DR. X' AND aktiv = -1"), 1);
    EXPECT_EQ(count("anf_pers", "pnr = '10000001' AND aufnahme = '0001'"), 2);
    EXPECT_EQ(count("abn_pers", "INTPD = '1000000100022020.09.3014:05:09' AND abn_pers = 'SCHWESTER'"), 1);
    EXPECT_EQ(rows("SELECT Diagnose FROM Diagnose WHERE INTPD = 'KEY1'").text("Diagnose"), " Anämie ");

    services().get_intpd = [](const QString&, const QString&, Database&) { return QString(" "); };
    write_to_diagnose("10000001", "0003", "X", db());
    EXPECT_EQ(count("Diagnose"), 1);
}

TEST_P(OrderWriters, RemarksGoIntoTheNamedTableOnly)
{
    setRandomForTest([] { return 0.425; });
    write_to_anmerkung(" 10000001", "0001", "  Bemerkung  ", "DAT_AN", db());
    clock = clock.addSecs(1);
    write_to_anmerkung("10000001", "0001", "intern", "intanm", db());
    write_to_anmerkung("10000001", "0001", "x", "patdat", db());
    auto rs = rows("SELECT * FROM Dat_An");
    EXPECT_EQ(rs.text("Intpd"), "1000000100012020.09.3014:05:0942");
    EXPECT_EQ(rs.text("Anm1"), "  Bemerkung");
    EXPECT_EQ(count("IntAnm", "Anm = 'intern' AND Intpd = '1000000100012020.09.3014:05:1042'"), 1);
    EXPECT_EQ(count("Dat_An") + count("IntAnm"), 2);
}

// On the workstation's running clock two remarks of one admission in one table never share their
// key's second: the second waits for the next one; other tables and admissions need not.
TEST_P(OrderWriters, RemarksOfOneTableNeverShareASecond)
{
    setRandomForTest([] { return 0.425; });
    clock::setForTest(nullptr);
    write_to_anmerkung("10000001", "0001", "erste", "DAT_AN", db());
    write_to_anmerkung("10000001", "0001", "intern", "INTANM", db());
    write_to_anmerkung("10000002", "0001", "andere", "DAT_AN", db());
    write_to_anmerkung("10000001", "0001", "zweite", "DAT_AN", db());
    QStringList seconds;
    db().forEachRow(QStringLiteral("SELECT Intpd FROM Dat_An WHERE Pnr = '10000001' ORDER BY Anm1"), {},
                    [&](const QVariantList& v) { seconds << v.at(0).toString().mid(12, 18); });
    ASSERT_EQ(seconds.size(), 2);
    EXPECT_NE(seconds[0], seconds[1]);
    EXPECT_EQ(count("IntAnm", "Anm = 'intern'"), 1);
}

TEST_P(OrderWriters, PrintJobLines)
{
    setRandomForTest([] { return 0.0; });
    QString inhalt = " a,b,c ", datum = "2020.09.30";
    write_to_befuakan(" 0001 ", "DCT: ", inhalt, " anm ", datum, " 5 ", 7, db());
    // The line is a bound value: stored as typed on every engine, never with its commas replaced.
    EXPECT_EQ(inhalt, "a,b,c");
    EXPECT_EQ(datum, "30.09.2020");
    auto rs = rows("SELECT * FROM befuakan");
    EXPECT_EQ(rs.text("Intbakan"), "00012020.09.3014:05:09000071");
    EXPECT_EQ(rs.text("Art"), "DCT:");
    EXPECT_EQ(rs.text("Datum"), "30.09.2020");
    EXPECT_EQ(rs.text("COMPNAME"), "WS1");
    EXPECT_EQ(rs.text("PRINTDATE"), "2020.09.30");
    QString empty = "", d2 = "";
    write_to_befuakan("0001", "x", empty, "", d2, "5", 12345, db());
    EXPECT_EQ(d2, " ");
    EXPECT_EQ(count("befuakan", "Datum = '' AND Intbakan LIKE '%123451'"), 1);
}

TEST_P(OrderWriters, DeletesKeepOtherWorkstationsRows)
{
    auto line = [&](const char* ws, const char* printdate, const char* job) {
        db().execute("INSERT INTO befuakan (COMPNAME, PRINTDATE, JOBNR) VALUES (?, ?, ?)", {ws, printdate, job});
    };
    for (const char* d : {"2020.09.27", "2020.09.28", "2020.09.29", "2020.09.30"}) {
        line("WS1", d, "5");
        line("WS2", d, "5");
    }
    line("WS1", "2020.09.30", "0");
    line("WS2", "2020.09.30", "0");
    delete_tabelle_select_datum(" befuakan ", db());
    EXPECT_EQ(count("befuakan", "COMPNAME = 'WS1'"), 3);
    EXPECT_EQ(count("befuakan", "COMPNAME = 'WS1' AND PRINTDATE = '2020.09.27'"), 0);
    EXPECT_EQ(count("befuakan", "COMPNAME = 'WS2'"), 5);

    delete_tabelle("Befuakan", db());
    EXPECT_EQ(count("befuakan"), 5);

    for (const char* ws : {"WS1", "WS2"}) db().execute("INSERT INTO kalarm (compname) VALUES (?)", {ws});
    delete_tabelle_select("KALARM", db());
    EXPECT_EQ(count("kalarm"), 1);
    delete_tabelle_select("konszu", db());
    for (const char* ws : {"WS1", "WS2"}) db().execute("INSERT INTO kon_temp (knr, compname) VALUES ('1', ?)", {ws});
    delete_tabelle("patstamm", db());
    delete_tabelle("kon_temp", db());
    EXPECT_EQ(count("kon_temp"), 1);
    EXPECT_EQ(count("kon_temp", "compname = 'WS2'"), 1);
    EXPECT_EQ(errors(), 0);
}

HEMORA_DB_TEST_SUITE(OrderWriters);

}  // namespace
