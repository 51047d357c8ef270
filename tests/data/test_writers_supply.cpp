#include "test_writers_fixture.h"

#include "core/Module2.h"

using namespace hemora;
using namespace Module5;

namespace {

struct SupplyWriters : test::WriterTest {
    void TearDown() override
    {
        gIduTrace = 0;
        WriterTest::TearDown();
    }
};

TEST_P(SupplyWriters, DeliveryFileLines)
{
    struct Case {
        const char* posnr;
        const char* stored;
    };
    for (const Case& c : {Case{" 7", "007"}, Case{"1234", "234"}, Case{"", "000"}}) {
        write_to_konsein("K1", "0+", "31.12.2024", "P2", "LS1", "file.txt", "P1", "EK", "Erys", c.posnr, "", db());
        auto rs = rows("SELECT * FROM konsein WHERE posnr = ?", {c.stored});
        ASSERT_FALSE(rs.isEOF()) << c.posnr;
        EXPECT_EQ(rs.text("INTKnsein"), QString("K1EKLS1") + c.posnr + "14:05:09");
        EXPECT_EQ(rs.text("abldat"), "31.12.2024");
        EXPECT_EQ(rs.text("abldatum"), "2024.12.31");
        EXPECT_EQ(rs.text("wannein"), "2020.09.30");
        EXPECT_EQ(rs.text("prod6"), "");
    }
}

TEST_P(SupplyWriters, DeliveryNoteLimitsDefaultsAndTrace)
{
    QFile::remove(platform::ProgramFile("log_idu.txt"));
    gIduTrace = 0;
    QString ls = QString(" ") + QString(25, 'L'), tr = "", wann = "", inst = "I1", tt = "-", anm = "";
    write_to_liefer_eingang(ls, tr, wann, inst, tt, anm, db());
    EXPECT_EQ(ls, QString(20, 'L'));
    EXPECT_EQ(tr, " ");
    EXPECT_EQ(anm, " ");
    EXPECT_EQ(wann, "2020.09.3014:05:09");
    auto rs = rows("SELECT * FROM LIEFER_EINGANG");
    EXPECT_EQ(rs.text("LIEFERSCHEIN_NR"), QString(20, 'L'));
    EXPECT_EQ(rs.text("TRANSPORT_NR"), "");
    EXPECT_EQ(rs.text("WANNEIN"), "2020.09.3014:05:09");
    EXPECT_EQ(rs.field("WEREIN").toInt(), 12);
    // The insert was traced and the switch is back where it was.
    EXPECT_EQ(gIduTrace, 0);
    EXPECT_TRUE(readFile("log_idu.txt").startsWith("INSERT INTO"));

    // A generated number draws A to Z evenly: the extremes of the random source give A and Z.
    int draw = 0;
    setRandomForTest([&] { return (draw++ % 2) ? 0.99999 : 0.0; });
    QString empty = "", t2 = "0", w2 = "2020.01.0101:01:01", i2 = "", f2 = "", a2 = "x";
    gIduTrace = 1;
    write_to_liefer_eingang(empty, t2, w2, i2, f2, a2, db());
    EXPECT_EQ(empty, "AZAZAZAZAZAZAZAZAZAZ");
    EXPECT_EQ(gIduTrace, 1);
    EXPECT_EQ(count("LIEFER_EINGANG", "LIEFERSCHEIN_NR = 'AZAZAZAZAZAZAZAZAZAZ' AND WANNEIN = '2020.01.0101:01:01'"), 1);
}

TEST_P(SupplyWriters, OrderRows)
{
    write_to_besterf("A+", "ccddee", "K-", " EK ", " 0815 ", 4, 2, "01.10.2020", db());
    auto rs = rows("SELECT * FROM BestErf");
    EXPECT_EQ(rs.text("Intberf"), "A+ EK 2020.09.3014:05:09");
    EXPECT_EQ(rs.text("bart"), "EK");
    EXPECT_EQ(rs.text("dringl"), " 2");

    db().execute("INSERT INTO blutart (blutart, instnr, aktiv) VALUES ('EK', 'I7', -1)");
    write_to_bestinst("EK", db());
    ErrDesk::instance().scriptChoices({2});  // no supplier for TK
    write_to_bestinst("TK", db());
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(count("BestInst"), 1);
    EXPECT_EQ(count("BestInst", "InstNr = 'I7' AND bart = 'EK'"), 1);

    write_to_b_header(12, "I7", "BES", 0, db());
    EXPECT_EQ(count("b_header", "bnr = 12 AND Wannein = '2020.09.30' AND Werein = 12 AND aktiv = -1"), 1);
    write_to_b_pos(12, 3, "A+", "EK", "0815", "ccddee", "K-", 4, 0, " 2", "BES", db());
    write_to_b_pos(12, 3, "A+", "EK", "0815", "ccddee", "K-", 4, 0, " 2", "BES", db());
    EXPECT_EQ(count("b_pos", "INTBPOS = ' 12 32020.09.30' AND dringl = ' 2' AND blutart = 'EK'"), 2);

    setRandomForTest([] { return 0.99999; });
    write_to_konsbest("A+ K-", "EK", 1, "0815", db());
    write_to_konsbest("0", "EK", 1, "0815", db());
    EXPECT_EQ(count("konsbest", "intkbest = 'A+ EK08152020.09.3014:05:09 10000' AND bgrukell = 'A+ K-'"), 1);
    EXPECT_EQ(count("konsbest", "intkbest = '0EK08152020.09.3014:05:09 10000'"), 1);

    write_to_edidatei(1, "BEST", "B0000001", 0, 0, db());
    EXPECT_EQ(count("edidatei", "INTedi = ' 12020.09.3014:05:09' AND nr = 1 AND wannein = '2020.09.3014:05:09'"), 1);
}

TEST_P(SupplyWriters, ReagentBatchesNumberOn)
{
    struct Case {
        std::vector<int> existing;
        long expected;
    };
    for (const Case& c : {Case{{}, 1}, Case{{1, 2, 5}, 6}, Case{{1, 1, 1}, 4}}) {
        db().execute("DELETE FROM produkt");
        for (int n : c.existing) db().execute("INSERT INTO produkt (lfdnr) VALUES (?)", {n});
        write_produkt_ein("Hersteller", "Reagenz", "CH1", "2020.01.01", "2021.01.01", " ", "BGR", "-1", db());
        auto rs = rows("SELECT * FROM produkt WHERE chb = 'CH1'");
        EXPECT_EQ(rs.field("LFDNR").toLongLong(), c.expected);
        EXPECT_EQ(rs.text("INTprod"), " " + QString::number(c.expected) + "2020.09.3014:05:09");
        EXPECT_EQ(rs.text("print4dayly"), "-1");
        EXPECT_EQ(rs.field("abgel").toInt(), 0);
    }
}

TEST_P(SupplyWriters, FindingsOutboxNeedsPatientAndAdmission)
{
    setRandomForTest([] { return 0.042; });
    auto befund = [&](const QString& auf, long konto) {
        write_to_pat_befund("KIS1", "A Rh+", " ST1 ", konto, "10000001", auf, "Huber", "Maria", "Eva", "31.05.1970", "W", "",
                            "", "", "", "", QString(118, 'b'), db());
    };
    befund("0001", 1);
    EXPECT_EQ(count("pat_befund"), 0);
    db().execute("INSERT INTO patstamm (pnr, intpst, dvnr1, aktiv) VALUES ('10000001', 'P1', '', -1)");
    db().execute("INSERT INTO titel (intpst, titel) VALUES ('P1', ' Dr. ')");
    befund("0001", 1);
    EXPECT_EQ(count("pat_befund"), 0);
    db().execute("INSERT INTO Patdat (pnr, aufnahme, Klasse, INTNUMMER, eindatum, aktiv) "
                 "VALUES ('10000001', '0001', 'A', ' 4711 ', '30.09.2020', -1)");
    befund("0001", 1234567);
    befund("0001", -5);
    auto rs = rows("SELECT * FROM pat_befund ORDER BY konto");
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.text("konto"), "-5");
    rs.MoveNext();
    EXPECT_EQ(rs.text("konto"), "123456");
    EXPECT_EQ(rs.text("INTPABEFUND"), "1000000100012020.09.3014:05:0942");
    EXPECT_EQ(rs.text("licnr"), "4711");
    EXPECT_EQ(rs.text("titel"), "Dr.");
    EXPECT_EQ(rs.text("klasse"), "A");
    EXPECT_EQ(rs.text("eindatum"), "30.09.2020");
    EXPECT_EQ(rs.text("befunddatum"), "2020.09.30");
    EXPECT_EQ(rs.text("station"), "ST1");
    EXPECT_EQ(rs.text("auftragnr"), "");
    EXPECT_EQ(rs.field("versandstatus").toInt(), 0);
    EXPECT_EQ(rs.text("befund").size(), 118);
}

HEMORA_DB_TEST_SUITE(SupplyWriters);

}  // namespace
