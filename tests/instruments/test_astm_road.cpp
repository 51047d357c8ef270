// The analyser road end to end on one site: orders as the admission writes them, the server's work
// file, the simulated analyser's result files, the server's intake and the takeover's lookup.
#include "AnalyserSimulator.h"
#include "AstmFilesFixture.h"
#include "InstrumentSimulator.h"
#include "core/Proc.h"
#include "instruments/astm/AnalyserOrder.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/takeover/mod_astm_takeover.h"

namespace hemora::test {
namespace {

struct AstmRoad : AstmFilesTest {
    void SetUp() override
    {
        AstmFilesTest::SetUp();
        if (IsSkipped()) return;
        db().execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES "
                                    "('DCT', 'DAT', 'T', -1), ('AKST', 'IAT', 'T', -1), ('KP', 'XM', 'T', -1)"));
        db().execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail, OTestGr, OTest, OPos) VALUES "
                                    "('DCT', 1, 'TERG1', 'DAT', 'IgG', 1), ('DCT', 2, 'TERG2', 'DAT', 'IgG', 2), "
                                    "('AKST', 1, 'AKS1', NULL, NULL, NULL)"));
        settings::setText(QStringLiteral("ASTM_OUTFILE"), QStringLiteral("*.UPL"));
    }
    void order(const char* pnr, const char* test, const char* analyserTest, const char* day, const char* knr = "")
    {
        astm::AnalyserOrder o;
        o.pnr = QString::fromLatin1(pnr);
        o.aufnahme = QStringLiteral("0001");
        o.hemoraTest = QString::fromLatin1(test);
        o.astmTest1 = QString::fromLatin1(analyserTest);
        o.astmTest2 = QStringLiteral("T");
        o.dayNumber = QString::fromLatin1(day);
        o.patientId = QStringLiteral("Muster Anna");
        o.knr = QString::fromLatin1(knr);
        o.bart = knr[0] ? QStringLiteral("EK") : QString();
        o.userCode = QStringLiteral("12");
        ASSERT_EQ(astm::writeAnalyserOrder(o, db()), astm::OrderResult::Written);
        now = now.addSecs(1);
    }
    sim::AnalyserSimulator analyser() const
    {
        sim::AnalyserSimulator a(QStringLiteral("AN1"), dir.path(), QStringLiteral("*.UPL"));
        a.answer(QStringLiteral("DAT"), {{QStringLiteral("M3+"), QStringLiteral("M-")}, {}, {}});
        a.answer(QStringLiteral("IAT"), {{QStringLiteral("NEG")}, {}, {}});
        a.answer(QStringLiteral("XM"), {{QStringLiteral("VERTRÄGLICH")}, {}, {}});
        return a;
    }
    // The takeover's lookup of one patient's result of a test: the named components, "" when none.
    QString lookup(const char* pnr, const char* test, const char* day)
    {
        db().execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES (?, '0001', ?, -1)"),
                     {QString::fromLatin1(pnr), QString::fromLatin1(day)});
        Proc p("[test] Sub lookup()");
        mod_astm::LookupRequest request;
        request.testCondition = {{QStringLiteral("HEMORATEST = ?"), {QString::fromLatin1(test)}}};
        mod_astm::ChosenSample chosen;
        CASTMResultDetails named;
        bool okay = false;
        if (!mod_astm::LookupResult(p, QString::fromLatin1(pnr), QStringLiteral("0001"), request, okay, db(), chosen, named))
            return QString();
        QStringList out;
        for (int i = 1; i <= named.Count(); ++i) out << named.Item(i)->HemoraDetail + QLatin1Char('=') + named.Item(i)->Result;
        return out.join(QLatin1Char(' '));
    }
};

TEST_P(AstmRoad, OrdersComeBackAsResultsTheTakeoverFinds)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    order("P2", "AKST", "IAT", "2020093002");
    order("P3", "KP", "XM", "2020093003", "K1");
    order("P4", "BGR", "ABO", "2020093004");  // a test the analyser does not run

    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 4);
    const QStringList files = analyser().work(server.workFile());
    ASSERT_EQ(files.size(), 3);
    EXPECT_FALSE(QFile::exists(server.workFile()));  // the analyser took it

    const QByteArray first = bytes(path(files.at(0)));
    EXPECT_EQ(first, QByteArray("H|\\^&|||AN1|||||||P|1\r\nP|1|Muster Anna") + QByteArray(32, '|') +
                         "\r\nO|1|2020093001||^^^DAT^T" + QByteArray(26, '|') + "\r\nR|1|^^^DAT^T|M3+^M-\r\nL|1|N\r\n");

    now = now.addSecs(60);
    EXPECT_EQ(server.collectResults(db()), 3);
    EXPECT_TRUE(server.errors().isEmpty()) << server.errors().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(server.collectResults(db()), 0);  // read once, renamed
    EXPECT_TRUE(QFile::exists(path(files.at(0) + QStringLiteral(".read"))));

    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND SENDERID = 'AN1' AND WEREIN = -9999"), 3);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 1);  // P4 still waits
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND KNR = 'K1' AND BART = 'EK'"), 1);
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'RESULT' AND AKTIV = -1 AND ASTMR = 'R|1|^^^XM^T|VERTRÄGLICH'"), 1);
    EXPECT_EQ(lookup("P1", "DCT", "2020093001"), "TERG1=M3+ TERG2=M-");
    EXPECT_EQ(lookup("P2", "AKST", "2020093002"), "AKS1=NEG");
}

TEST_P(AstmRoad, AnOrthoRunMapsItsScoresIntoTheResultLine)
{
    settings::setInteger(QStringLiteral("ASTM"), 3);
    order("P1", "DCT", "DAT", "K77");
    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    EXPECT_FALSE(fromAnsi(bytes(server.workFile())).startsWith(QLatin1Char('H')));  // no frame with ASTM 3
    sim::AnalyserSimulator a(QStringLiteral("AN1"), dir.path(), QStringLiteral("*.UPL"));
    a.answer(QStringLiteral("DAT"), {{QStringLiteral("POS")},
                                     QStringLiteral("^^^dat^IgG"),
                                     {{QStringLiteral("2"), QStringLiteral("05")}, {QStringLiteral("1"), QStringLiteral("30")}}});
    ASSERT_EQ(a.work(server.workFile()).size(), 1);
    EXPECT_EQ(server.collectResults(db()), 1);
    const db::Recordset d = db().query(QStringLiteral("SELECT * FROM ASTMSampleDetail WHERE DETAILSTATUS = 'RESULT'"));
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d.text(QStringLiteral("ASTMR")), "R|1|^^^dat^IgG|+++^-" + QString(10, QLatin1Char('|')));
    EXPECT_EQ(d.text(QStringLiteral("KISNR")) + "|" + d.text(QStringLiteral("PNR")) + "|" + d.text(QStringLiteral("AUFNAHME")) + "|" +
                  d.text(QStringLiteral("KNR")) + "|" + d.text(QStringLiteral("HEMORATEST")),
              "K77|P1||-|DCT");
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND AUFNAHME = ''"), 1);

    // A group the definitions do not know: logged, nothing stored.
    order("P2", "DCT", "DAT", "K78");
    ASSERT_TRUE(server.sendOpenOrders(db()));
    a.answer(QStringLiteral("DAT"), {{QStringLiteral("POS")}, QStringLiteral("^^^XYZ^IgG"), {}});
    ASSERT_EQ(a.work(server.workFile()).size(), 1);
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_TRUE(errLog().contains(QStringLiteral("Keine eindeutige Testzuordnung für: ^^^XYZ^IgG")));
}

TEST_P(AstmRoad, AMalformedResultFileStoresNothing)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const QByteArray good = "H|\\^&|||AN1\r\nP|1|X\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|M3+\r\nL|1|N\r\n";
    struct Case {
        const char* name;
        QByteArray content;
    } cases[] = {{"unknown.UPL", QByteArray(good).replace("L|1|N", "X|1")},
                 {"early.UPL", "H|\\^&|||AN1\r\nP|1|X\r\nR|1|^^^DAT^T|M3+\r\nO|1|2020093001||^^^DAT^T\r\nL|1|N\r\n"},
                 {"mfirst.UPL", "H|\\^&|||AN1\r\nM|1||||30\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|M3+\r\n"},
                 // an M line of the second order before its R line
                 {"mlater.UPL", "H|\\^&|||AN1\r\nP|1|X\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|M3+\r\n"
                                "O|2|2020093001||^^^DAT^T\r\nM|1||||30\r\nR|1|^^^DAT^T|M3+\r\n"},
                 {"empty.UPL", ""},
                 {"blank.UPL", "\r\n\r\n"}};
    for (const Case& c : cases) {
        QFile f(path(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
    }
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'") + count("ASTMSampleDetail", "DETAILSTATUS = 'RESULT'"), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 1);
    for (const Case& c : cases) EXPECT_TRUE(QFile::exists(path(QString::fromLatin1(c.name) + QStringLiteral(".read")))) << c.name;
    // The same message well formed is stored.
    QFile f(path(QStringLiteral("good.upl")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(good);
    f.close();
    EXPECT_EQ(server.collectResults(db()), 1);
}

HEMORA_DB_TEST_SUITE(AstmRoad);

}  // namespace
}  // namespace hemora::test
