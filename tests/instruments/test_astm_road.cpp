// The analyser road end to end on one site: orders as the admission writes them, the server's work
// file, the simulated analyser's result files, the server's intake and the takeover's lookup.
#include "AnalyserSimulator.h"
#include "AnswerFile.h"
#include "AstmFilesFixture.h"
#include "DiaMedSimulator.h"
#include "support/InUnit.h"
#include "InstrumentSimulator.h"
#include "core/Proc.h"
#include "instruments/astm/AnalyserOrder.h"
#include "instruments/astm/CASTMServer.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/takeover/mod_astm_takeover.h"
#include "platform/Platform.h"

#include <QLockFile>
#include <QProcess>
#include <QSysInfo>

#include <memory>

namespace hemora::test {
namespace {

namespace sim_diamed = hemora::test::diamed;

struct AstmRoad : AstmFilesTest {
    void SetUp() override
    {
        AstmFilesTest::SetUp();
        if (IsSkipped()) return;
        db().execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES "
                                    "('DCT', 'DAT', 'T', -1), ('AKST', 'IAT', 'T', -1), ('KP', 'XM', 'T', -1)"));
        db().execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail, OTestGr, OTest, OPos) VALUES "
                                    "('DCT', 1, 'TERG1', 'DAT', 'IgG', 1), ('DCT', 2, 'TERG2', 'DAT', 'IgG', 2), "
                                    "('AKST', 1, 'AKS1', NULL, NULL, NULL), ('KP', 1, 'KPERG', 'XM', 'IgG', 1)"));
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
    // ASTM 1, and patient P1's direct Coombs test and screening ordered under one day number.
    void twoTestsOfOneDay()
    {
        settings::setInteger(QStringLiteral("ASTM"), 1);
        order("P1", "DCT", "DAT", "2020093001");
        order("P1", "AKST", "IAT", "2020093001");
    }
    void write(const char* name, const QByteArray& text)
    {
        QFile f(path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Muster Anna's answer to an order of day number 2020093001, with the status given.
    void answerFile(const QString& name, const char* test, const char* value, const char* status)
    {
        write(qPrintable(name), QByteArray("H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^") + test + "^T\r\nR|1|^^^" + test +
                                    "^T|" + value + "|||||" + status + "\r\nL|1|N\r\n");
    }
    // Her direct Coombs run of that day number: ordered, sent, answered final with `value` and filed
    // by `server`.
    void fileDirectCoombsRun(CASTMServer& server, const char* value)
    {
        order("P1", "DCT", "DAT", "2020093001");
        ASSERT_TRUE(server.sendOpenOrders(db()));
        answerFile(QStringLiteral("F1.UPL"), "DAT", value, "F");
        ASSERT_EQ(server.collectResults(db()), 1) << errLog().toStdString();
    }
    // Another server's claim of the exchange folder (reached under `folder`, default the site's),
    // held while the result lives: a server of its own on a connection of its own.
    std::shared_ptr<void> holdFolder(const QString& folder = QString())
    {
        const QString site = settings::text(QStringLiteral("ASTM_COMM_DIR"));
        if (!folder.isEmpty()) settings::setText(QStringLiteral("ASTM_COMM_DIR"), folder);
        auto other = isServer() ? std::make_shared<db::Database>(openAnother()) : nullptr;
        auto server = std::make_shared<CASTMServer>(QStringLiteral("S"));
        EXPECT_TRUE(server->beginRun(other ? *other : db())) << server->lastError().toStdString();
        settings::setText(QStringLiteral("ASTM_COMM_DIR"), site);
        return std::shared_ptr<void>(nullptr, [server, other](void*) {
            server->endRun();
            if (other) other->close();
        });
    }
    sim::AnalyserSimulator analyser() const
    {
        sim::AnalyserSimulator a(QStringLiteral("AN1"), dir.path(), QStringLiteral("*.UPL"));
        a.answer(QStringLiteral("DAT"), {{QStringLiteral("M3+"), QStringLiteral("M-")}, {}, {}});
        a.answer(QStringLiteral("IAT"), {{QStringLiteral("NEG")}, {}, {}});
        a.answer(QStringLiteral("XM"), {{QStringLiteral("VERTRÄGLICH")}, {}, {}});
        return a;
    }
    // The takeover's lookup of one patient's result of a test (and unit): the named components, ""
    // when none.
    QString lookup(const char* pnr, const char* test, const char* day, const char* knr = "", const QString& question = QString())
    {
        // The sample number of the admission: ASTM 3 from its row, ASTM 1 from the work-place list.
        if (settings::integer(QStringLiteral("ASTM")) == 3) {
            if (count("Patdat", "pnr = ?", {QString::fromLatin1(pnr)}) == 0)
                db().execute(QStringLiteral("INSERT INTO Patdat (intpd, pnr, Aufnahme, kisnr, aktiv) VALUES (?, ?, '0001', ?, -1)"),
                             {QString::fromLatin1(pnr) + QStringLiteral("0001"), QString::fromLatin1(pnr), QString::fromLatin1(day)});
        } else if (count("bgr_arbeitsplatzliste", "pnr = ?", {QString::fromLatin1(pnr)}) == 0) {
            db().execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES (?, '0001', ?, -1)"),
                         {QString::fromLatin1(pnr), QString::fromLatin1(day)});
        }
        Proc p("[test] Sub lookup()");
        mod_astm::LookupRequest request;
        request.testCondition = {{QStringLiteral("HEMORATEST = ?"), {QString::fromLatin1(test)}}};
        if (knr[0]) request.furtherKeys = {{QStringLiteral("KNR = ?"), {QString::fromLatin1(knr)}}};
        request.additionalQuestion = question;
        mod_astm::ChosenSample chosen;
        CASTMResultDetails named;
        bool okay = false;
        if (!mod_astm::LookupResult(p, QString::fromLatin1(pnr), QStringLiteral("0001"), request, okay, db(), chosen, named))
            return QString();
        QStringList out;
        for (int i = 1; i <= named.Count(); ++i) out << named.Item(i)->HemoraDetail + QLatin1Char('=') + named.Item(i)->Result();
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
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("read/") + files.at(0))));

    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND SENDERID = 'AN1' AND WEREIN = -9999"), 3);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 1);  // P4 still waits
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND KNR = 'K1' AND BART = 'EK'"), 1);
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'RESULT' AND AKTIV = -1 AND ASTMR = 'R|1|^^^XM^T|VERTRÄGLICH'"), 1);
    EXPECT_EQ(lookup("P1", "DCT", "2020093001"), "TERG1=M3+ TERG2=M-");
    EXPECT_EQ(lookup("P2", "AKST", "2020093002"), "AKS1=NEG");
}

// An admission orders blood group and screening under one day number, a crossmatch one order per
// unit under one: every result is stored under its own order, once, and the takeover finds it; two
// orders the result cannot tell apart get nothing, and the log says which.
TEST_P(AstmRoad, EveryTestAndUnitOfOneSampleNumberIsStored)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    order("P1", "AKST", "IAT", "2020093001");
    order("P2", "KP", "XM", "2020093002", "K1");
    order("P2", "KP", "XM", "2020093002", "K2");
    order("P3", "DCT", "DAT", "2020093009");  // two patients under one sample number: told apart by nothing
    order("P4", "DCT", "DAT", "2020093009");
    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    ASSERT_EQ(analyser().work(server.workFile()).size(), 6);
    now = now.addSecs(60);
    EXPECT_EQ(server.collectResults(db()), 4);
    EXPECT_TRUE(server.errors().isEmpty()) << server.errors().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1"), 4);
    for (const char* key : {"PNR = 'P1' AND HEMORATEST = 'DCT'", "PNR = 'P1' AND HEMORATEST = 'AKST'",
                            "PNR = 'P2' AND KNR = 'K1' AND BART = 'EK'", "PNR = 'P2' AND KNR = 'K2' AND BART = 'EK'"}) {
        EXPECT_EQ(count("ASTMSamples", (QByteArray("ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND AUFNAHME = '0001' AND ") + key).constData()), 1) << key;
        EXPECT_EQ(count("ASTMSampleDetail", (QByteArray("DETAILSTATUS = 'RESULT' AND AKTIV = -1 AND ") + key).constData()), 1) << key;
    }
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 2);  // P3 and P4
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND PNR IN ('P3', 'P4')"), 2);
    EXPECT_EQ(lookup("P1", "DCT", "2020093001"), "TERG1=M3+ TERG2=M-");
    EXPECT_EQ(lookup("P1", "AKST", "2020093001"), "AKS1=NEG");
    EXPECT_EQ(lookup("P2", "KP", "2020093002", "K1"), "KPERG=VERTRÄGLICH");
    EXPECT_EQ(lookup("P2", "KP", "2020093002", "K2"), "KPERG=VERTRÄGLICH");
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'RESULT' AND AKTIV = -1 AND KNR = 'K2' AND ASTMO LIKE '%^K2%'"), 1);
    EXPECT_EQ(lookup("P3", "DCT", "2020093009"), "");
    EXPECT_EQ(errLog().count(QStringLiteral("Kein eindeutiger Auftrag für AZ: 2020093009 Test: DCT Konserve: \r\n")), 2) << errLog().toStdString();
    EXPECT_FALSE(errLog().contains(QStringLiteral("Keine Patienten")));

    // The same result files sent again: each order was answered once.
    for (const QString& name : QDir(path(QStringLiteral("read"))).entryList({QStringLiteral("*.UPL")}))
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("read/") + name), path(QStringLiteral("again_") + name)));
    now = now.addSecs(60);
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1"), 4);
}

// With ASTM 3 the order is the one waiting row of the sample number, the group's test code and the
// unit: two units of one patient are stored each under its own, two patients of one number neither.
TEST_P(AstmRoad, AnOrthoRunStoresEveryUnitOfOneSampleNumber)
{
    settings::setInteger(QStringLiteral("ASTM"), 3);
    order("P2", "KP", "XM", "K80", "K1");
    order("P2", "KP", "XM", "K80", "K2");
    order("P3", "DCT", "DAT", "K81");
    order("P4", "DCT", "DAT", "K81");
    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    sim::AnalyserSimulator a(QStringLiteral("AN1"), dir.path(), QStringLiteral("*.UPL"));
    a.answer(QStringLiteral("XM"), {{QStringLiteral("NEG")}, QStringLiteral("^^^XM^IgG"), {{QStringLiteral("1"), QStringLiteral("00")}}});
    a.answer(QStringLiteral("DAT"), {{QStringLiteral("POS")}, QStringLiteral("^^^DAT^IgG"), {{QStringLiteral("1"), QStringLiteral("30")}}});
    ASSERT_EQ(a.work(server.workFile()).size(), 4);
    EXPECT_EQ(server.collectResults(db()), 2);
    EXPECT_TRUE(server.errors().isEmpty()) << server.errors().join(QLatin1Char(' ')).toStdString();
    for (const char* unit : {"K1", "K2"}) {
        QByteArray key = QByteArray("PNR = 'P2' AND HEMORATEST = 'KP' AND KISNR = 'K80' AND KNR = '") + unit + "'";
        EXPECT_EQ(count("ASTMSamples", ("ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND BART = 'EK' AND " + key).constData()), 1) << unit;
        EXPECT_EQ(count("ASTMSampleDetail", ("DETAILSTATUS = 'RESULT' AND AKTIV = -1 AND " + key).constData()), 1) << unit;
        EXPECT_EQ(count("ASTMSamples", ("ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND " + key.replace("AND KISNR = 'K80' ", "")).constData()), 0) << unit;
    }
    EXPECT_EQ(lookup("P2", "KP", "K80", "K1"), "KPERG=-");
    EXPECT_EQ(lookup("P2", "KP", "K80", "K2"), "KPERG=-");
    EXPECT_EQ(lookup("P3", "DCT", "K81"), "");
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND PNR IN ('P3', 'P4')"), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND PNR IN ('P3', 'P4')"), 2);
    EXPECT_TRUE(errLog().contains(QStringLiteral("Kein eindeutiger Auftrag für AZ: K81 Test: DCT Konserve: \r\n"))) << errLog().toStdString();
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

// Results are committed one by one: an error raised by a later result of the file leaves the
// earlier ones stored and counted, and the file taken up again stores none of them twice.
// An answer whose patient record names someone else than the order's patient is not filed: it is
// logged naming both, and the order waits.
TEST_P(AstmRoad, AnAnswerNamingAnotherPatientIsNotFiled)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P3", "DCT", "DAT", "2020093003");
    order("P4", "AKST", "IAT", "2020093004");
    // Each name field given is compared: a second name beside the right one is another person.
    order("P5", "DCT", "DAT", "2020093005");
    order("P6", "DCT", "DAT", "2020093006");
    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    QFile f(path(QStringLiteral("RUN.UPL")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("H|\\^&|||AN1\r\nP|1|Beck Berta\r\nO|1|2020093003||^^^DAT^T\r\nR|1|^^^DAT^T|M3+^M-\r\n"
            "P|2||||Muster^Anna\r\nO|1|2020093004||^^^IAT^T\r\nR|1|^^^IAT^T|NEG\r\n"
            "P|3|Muster Anna|||Beck^Berta\r\nO|1|2020093005||^^^DAT^T\r\nR|1|^^^DAT^T|M3+^M-\r\n"
            "P|4|Muster Anna|||Muster^Anna\r\nO|1|2020093006||^^^DAT^T\r\nR|1|^^^DAT^T|NEG^NEG\r\nL|1|N\r\n");
    f.close();
    EXPECT_EQ(server.collectResults(db()), 2);
    for (const char* day : {"2020093003", "2020093005"})
        EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND KISNR = ?", {QString::fromLatin1(day)}), 1) << day;
    for (const char* day : {"2020093004", "2020093006"})
        EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND KISNR = ?", {QString::fromLatin1(day)}), 1) << day;
    EXPECT_EQ(lookup("P3", "DCT", "2020093003"), "");
    EXPECT_TRUE(errLog().contains(QStringLiteral("der Auftrag von Patient P5 (Muster Anna / 2020093005) und das Ergebnis (Beck Berta) nennen "
                                                 "verschiedene Patienten.\r\nDatei: RUN.UPL")))
        << errLog().toStdString();
}

TEST_P(AstmRoad, AnErrorMidwayKeepsTheResultsStoredBeforeItCounted)
{
    settings::setInteger(QStringLiteral("ASTM"), 3);
    // A position the site defined beyond the analyser's number range.
    db().execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail, OTestGr, OTest, OPos) VALUES "
                                "('DCT', 40000, 'TERG3', 'DAT', 'IgG', 3)"));
    order("P1", "DCT", "DAT", "K77");
    order("P2", "DCT", "DAT", "K78");
    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    QFile f(path(QStringLiteral("RUN.UPL")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("H|\\^&|||AN1\r\nP|1|K77\r\nO|1|K77||^^^DAT^T\r\nR|1|^^^DAT^IgG|POS\r\n"
            "P|2|K78\r\nO|1|K78||^^^DAT^T\r\nR|1|^^^DAT^IgG|POS\r\nM|3||||30\r\nL|1|N\r\n");
    f.close();
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_TRUE(server.lastError().startsWith(QStringLiteral("RUN.UPL: "))) << server.lastError().toStdString();
    EXPECT_TRUE(errLog().contains(server.lastError() + QStringLiteral("\r\nSender: S\r\n"))) << errLog().toStdString();
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND KISNR = 'K77'"), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND KISNR = 'K78'"), 1);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("taking/RUN.UPL"))));
    // Taken up again: the stored result counts as taken, the other still fails; an answer of the same
    // name waits beside it, and the server says so.
    write("RUN.UPL", "H|\\^&|||AN1\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_TRUE(errLog().contains(QStringLiteral("cannot rename ") + path(QStringLiteral("RUN.UPL")) + QStringLiteral("\r\nSender: S"))) << errLog().toStdString();
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'"), 1);
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'RESULT'"), 1);
}

TEST_P(AstmRoad, AMalformedResultFileStoresNothing)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const QByteArray good = "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|M3+\r\nL|1|N\r\n";
    struct Case {
        const char* name;
        QByteArray content;
        const char* type;  // the record type the log names, "" for a file without its end
    } cases[] = {{"unknown.UPL", QByteArray(good).replace("L|1|N", "X|1"), "X"},
                 {"early.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nR|1|^^^DAT^T|M3+\r\nO|1|2020093001||^^^DAT^T\r\nL|1|N\r\n", "R"},
                 {"mfirst.UPL", "H|\\^&|||AN1\r\nM|1||||30\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|M3+\r\n", "M"},
                 // an M line of the second order before its R line
                 {"mlater.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|M3+\r\n"
                                "O|2|2020093001||^^^DAT^T\r\nM|1||||30\r\nR|1|^^^DAT^T|M3+\r\n", "M"},
                 // a record of the message before, or after its end: a message of its own names its order
                 {"nextmessage.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\nL|1|N\r\n"
                                     "H|\\^&|||AN2\r\nR|1|^^^DAT^T|M3+\r\nL|1|N\r\n", "R"},
                 {"afterend.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\nL|1|N\r\nR|1|^^^DAT^T|M3+\r\nL|1|N\r\n", "R"},
                 {"mafterend.UPL", QByteArray(good).replace("L|1|N\r\n", "L|1|N\r\nM|1||||30\r\nL|1|N\r\n"), "M"},
                 {"framed.UPL", "1H|\\^&|||AN1\r\n2P|1|X\r\n3O|1|2020093001||^^^DAT^T\r\n4R|1|^^^DAT^T|M3+\r\n", "1"},
                 {"empty.UPL", "", ""},
                 {"blank.UPL", "\r\n\r\n", ""}};
    // Older than a minute: a file without its end is no longer being written.
    for (const Case& c : cases) {
        QFile f(path(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-61), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'") + count("ASTMSampleDetail", "DETAILSTATUS = 'RESULT'"), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 1);
    const QString log = errLog();
    for (const Case& c : cases) {
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("read/") + QString::fromLatin1(c.name)))) << c.name;
        const QString line = QStringLiteral("Ergebnisdatei %1 nicht übernommen: Satzart ").arg(QString::fromLatin1(c.name));
        if (*c.type) EXPECT_TRUE(log.contains(line + QString::fromLatin1(c.type) + QStringLiteral("\r\n"))) << c.name << log.toStdString();
        else EXPECT_TRUE(log.contains(QStringLiteral("Ergebnisdatei %1 ohne Abschlusssatz nicht übernommen").arg(QString::fromLatin1(c.name))))
            << c.name;
    }
    // The same message well formed, with comment records, is stored.
    QFile f(path(QStringLiteral("good.upl")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(good).replace("R|1|", "C|1|I|Lauf 7|G\r\nR|1|").replace("L|1|N", "C|2|I|geprüft|G\r\nL|1|N"));
    f.close();
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("read/good.upl"))));
}

// A file counts as read only once each of its results is stored or logged: cut off midway it stays
// in "taking/" and is taken up again, its stored results counting as taken.
TEST_P(AstmRoad, AResultFileIsReadOnlyOnceItsResultsAreStored)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    order("P2", "AKST", "IAT", "2020093002");
    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const QByteArray first = "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|M3+^M-\r\nL|1|N\r\n";
    const QByteArray second = "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093002||^^^IAT^T\r\nR|1|^^^IAT^T|NEG\r\nL|1|N\r\n";
    now = now.addSecs(60);

    // A run that stored the first result and was cut off before the second.
    ASSERT_EQ(server.intakeMessage(fromAnsi(first), db()), 1);
    {
        QDir(dir.path()).mkdir(QStringLiteral("taking"));
        QFile f(path(QStringLiteral("taking/R1.UPL")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(first + second);
    }
    now = now.addSecs(60);
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_TRUE(server.errors().isEmpty()) << server.errors().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("read/R1.UPL"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("taking/R1.UPL"))));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND PNR = 'P1'"), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND PNR = 'P2'"), 1);
    EXPECT_FALSE(errLog().contains(QStringLiteral("Kein eindeutiger Auftrag")));

    // A result whose store fails leaves its file in "taking/"; the next run stores it.
    order("P3", "DCT", "DAT", "2020093003");
    ASSERT_TRUE(server.sendOpenOrders(db()));
    QByteArray third = first;
    third.replace("2020093001", "2020093003");
    {
        QFile f(path(QStringLiteral("R2.UPL")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(third);
    }
    now = now.addSecs(60);
    refuseInserts("ASTMSampleDetail");
    platform::script::clearShown();
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Fehler beim Schreiben nach ASTMSampleDetail")});
    allowInserts("ASTMSampleDetail");
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("taking/R2.UPL"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("read/R2.UPL"))));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND PNR = 'P3'"), 1);
    now = now.addSecs(60);
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("read/R2.UPL"))));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND PNR = 'P3'"), 1);
}

// An answer under a fixed name never deletes or replaces one the server has not read: it waits
// beside it and goes in once the server renamed the last one.
TEST_P(AstmRoad, AnAnswerUnderAFixedNameWaitsForTheServer)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setText(QStringLiteral("ASTM_OUTFILE"), QStringLiteral("RESULT.UPL"));
    order("P1", "DCT", "DAT", "2020093001");
    order("P2", "AKST", "IAT", "2020093002");
    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    sim::AnalyserSimulator a(QStringLiteral("AN1"), dir.path(), QStringLiteral("RESULT.UPL"));
    a.answer(QStringLiteral("DAT"), {{QStringLiteral("M3+"), QStringLiteral("M-")}, {}, {}});
    a.answer(QStringLiteral("IAT"), {{QStringLiteral("NEG")}, {}, {}});
    EXPECT_EQ(a.work(server.workFile()), QStringList{QStringLiteral("RESULT.UPL")});
    EXPECT_EQ(a.waiting(), 1);
    EXPECT_TRUE(fromAnsi(bytes(path(QStringLiteral("RESULT.UPL")))).contains(QLatin1String("2020093001")));
    EXPECT_EQ(a.work(server.workFile()), QStringList());  // the server has not taken it yet
    EXPECT_EQ(a.waiting(), 1);
    now = now.addSecs(60);
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_EQ(a.work(server.workFile()), QStringList{QStringLiteral("RESULT.UPL")});
    EXPECT_EQ(a.waiting(), 0);
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND PNR IN ('P1', 'P2')"), 2);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 0);

    // The gel-card reader writes its files the same way.
    const auto card = [](const char* test) {
        sim_diamed::Card c;
        c.test = QString::fromLatin1(test);
        return QList<sim_diamed::Card>{c};
    };
    const QString target = path(QStringLiteral("karten.txt"));
    EXPECT_EQ(sim_diamed::writeResultFile(dir.path(), QStringLiteral("karten.txt"), card("A")), target);
    EXPECT_NE(sim_diamed::writeResultFile(dir.path(), QStringLiteral("karten.txt"), card("B")), target);
    EXPECT_TRUE(bytes(target).startsWith("A|"));
    ASSERT_TRUE(QFile::rename(target, path(QStringLiteral("karten.GEL"))));  // the takeover took it
    EXPECT_NE(sim_diamed::writeResultFile(dir.path(), QStringLiteral("karten.txt"), card("C")), target);
    EXPECT_TRUE(bytes(target).startsWith("B|"));
    const QStringList waiting = sim::answerfile::waiting(dir.path(), QStringLiteral("karten.txt"));
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_TRUE(bytes(waiting.first()).startsWith("C|"));
}

// Under the Ortho "R" rule the sample is O field 4, yet the unit is still component 2 of O field 3
// (pilot characters removed): each answer is filed under its own unit's order, one naming a unit
// nobody ordered is logged and never reaches another unit's order.
TEST_P(AstmRoad, AnRRuleRunFilesEachUnitUnderItsOwnOrder)
{
    settings::setInteger(QStringLiteral("ASTM"), 3);
    settings::setText(QStringLiteral("ASTMORTHORESULTTYP"), QStringLiteral("R"));
    order("P2", "KP", "XM", "K80", "K1");
    order("P2", "KP", "XM", "K80", "K2");
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    QByteArray text = "H|\\^&|||AN1\r\nP|1||K80\r\n";
    for (const char* unit : {"K1", "K9", "K2"})
        text += QByteArray("O|1|K80^") + unit + "06|K80||^^^XM^T\r\nR|1|^^^XM^IgG|NEG\r\nM|1||||00\r\n";
    write("RUN.UPL", text + "L|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 2);
    EXPECT_TRUE(server.errors().isEmpty()) << server.errors().join(QLatin1Char(' ')).toStdString();
    for (const char* unit : {"K1", "K2"}) {
        const QByteArray key = QByteArray("PNR = 'P2' AND HEMORATEST = 'KP' AND KNR = '") + unit + "'";
        EXPECT_EQ(count("ASTMSamples", ("ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND " + key).constData()), 1) << unit;
        EXPECT_EQ(count("ASTMSampleDetail", ("DETAILSTATUS = 'RESULT' AND AKTIV = -1 AND ASTMO LIKE '%^" + QByteArray(unit) +
                                             "06|%' AND " + key).constData()),
                  1)
            << unit;
    }
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'"), 2);
    EXPECT_TRUE(errLog().contains(QStringLiteral("Kein eindeutiger Auftrag für AZ: K80 Test: KP Konserve: K9\r\n"))) << errLog().toStdString();

    // One unit alone under the day number: an answer for another unit still does not answer it.
    order("P3", "KP", "XM", "K81", "K3");
    ASSERT_TRUE(server.sendOpenOrders(db()));
    write("ONE.UPL", "H|\\^&|||AN1\r\nP|1||K81\r\nO|1|K81^K906|K81||^^^XM^T\r\nR|1|^^^XM^IgG|NEG\r\nM|1||||00\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND KNR = 'K3'"), 1);
    EXPECT_EQ(lookup("P3", "KP", "K81", "K3"), "");
}

// The test is the one the R record names; an O record naming another test files nothing. With the
// R of one test under the O of the other (record order), that answer is refused, the other filed.
TEST_P(AstmRoad, AResultIsFiledOnlyUnderTheTestItsRecordNames)
{
    twoTestsOfOneDay();
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const QByteArray head = "H|\\^&|||AN1\r\nP|1|Muster Anna\r\n";
    write("A.UPL", head + "O|1|2020093001||^^^DAT^T\r\nR|1|^^^IAT^T|NEG\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'"), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 2);
    EXPECT_TRUE(errLog().contains(QStringLiteral("das Ergebnis nennt den Test ^^^IAT^T, sein Auftrag den Test ^^^DAT^T"))) << errLog().toStdString();

    write("B.UPL", head + "O|1|2020093001||^^^DAT^T\r\nO|2|2020093001||^^^IAT^T\r\nR|1|^^^DAT^T|M3+\r\nR|2|^^^IAT^T|NEG\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_EQ(lookup("P1", "AKST", "2020093001"), "AKS1=NEG");
    EXPECT_EQ(lookup("P1", "DCT", "2020093001"), "");
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND HEMORATEST = 'DCT'"), 1);
    EXPECT_FALSE(errLog().contains(QStringLiteral("Kein eindeutiger Auftrag"))) << errLog().toStdString();
    EXPECT_TRUE(errLog().contains(QStringLiteral("das Ergebnis nennt den Test ^^^DAT^T, sein Auftrag den Test ^^^IAT^T"))) << errLog().toStdString();
}

// Only a final result answers an order: "X" (not done) and any status but "F", "C" or none leave it
// waiting, logged with the status; a correction of an answered order is logged with the stored
// value, which stands; a "C" for a waiting order is filed.
TEST_P(AstmRoad, OnlyAFinalResultAnswersAnOrder)
{
    twoTestsOfOneDay();
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const auto answer = [&](const char* name, const char* test, const char* value, const char* status) {
        answerFile(QString::fromLatin1(name), test, value, status);
        return server.collectResults(db());
    };
    struct Case {
        const char* test;
        const char* value;
        const char* status;
        int stored;
        const char* logged;
    } cases[] = {
        {"DAT", "", "X", 0, "Ergebnis mit Status X nicht übernommen"},
        {"DAT", "M3+", "P", 0, "Ergebnis mit Status P nicht übernommen"},
        {"DAT", "M3+^M-", "F", 1, ""},
        {"DAT", "NEG^NEG", "C", 0,
         "Korrektur gespeichert: Ergebnis vom 30.09.2020 14:05:13 nicht übernommen für AZ: 2020093001 Test: DCT "
         "Konserve: , gespeichert: M3+^M-, Korrektur: NEG^NEG"},
        {"IAT", "NEG", "C", 1, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        QFile::remove(path(QStringLiteral("log/ASTMErr20200930.txt")));
        EXPECT_EQ(answer(qPrintable(QStringLiteral("S%1.UPL").arg(++n)), c.test, c.value, c.status), c.stored) << c.status;
        if (*c.logged) EXPECT_TRUE(errLog().contains(QString::fromUtf8(c.logged) + QStringLiteral("\r\nDatei: S%1.UPL Sender: AN1").arg(n))) << errLog().toStdString();
        else EXPECT_EQ(errLog(), QString()) << c.status;
        now = now.addSecs(1);
    }
    // The corrected run is offered by its correction alone.
    EXPECT_EQ(lookup("P1", "DCT", "2020093001"), "");
    EXPECT_EQ(lookup("P1", "AKST", "2020093001"), "AKS1=NEG");
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'"), 2);
}

// An operator-approved result ("V", in any case and padding) is final: it answers its order.
TEST_P(AstmRoad, AnApprovedResultIsFinal)
{
    twoTestsOfOneDay();
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const struct {
        const char* test;
        const char* value;
        const char* status;
        const char* stored;
    } cases[] = {{"DAT", "M3+^M-", "V", "TERG1=M3+ TERG2=M-"}, {"IAT", "NEG", " v ", "AKS1=NEG"}};
    int n = 0;
    for (const auto& c : cases) {
        answerFile(QStringLiteral("V%1.UPL").arg(++n), c.test, c.value, c.status);
        EXPECT_EQ(server.collectResults(db()), 1) << c.status;
        now = now.addSecs(1);
    }
    EXPECT_EQ(errLog(), QString());
    EXPECT_EQ(lookup("P1", "DCT", "2020093001"), cases[0].stored);
    EXPECT_EQ(lookup("P1", "AKST", "2020093001"), cases[1].stored);
}

// Only a whole message is taken: without L after its last record (with or without an R) it waits
// while it changed within the minute, then is refused whole; a line cut after its type letter and a header declaring other
// delimiters are refused naming file, line and sender.
TEST_P(AstmRoad, OnlyAWholeMessageIsTaken)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const QByteArray body = "P|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|M3+^M";
    // Still being written, each stopped elsewhere: after an R, before it, inside a record.
    write("CUT.UPL", "H|\\^&|||AN1\r\n" + body);
    write("OPEN.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\n");
    write("HALF.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\nR");
    EXPECT_EQ(server.collectResults(db()), 0);
    for (const char* name : {"CUT.UPL", "OPEN.UPL", "HALF.UPL"}) EXPECT_TRUE(QFile::exists(path(QString::fromLatin1(name)))) << name;
    EXPECT_EQ(errLog(), QString());
    struct Case {
        const char* name;
        QByteArray text;
        const char* logged;
    } cases[] = {
        {"CUT.UPL", {}, "Ergebnisdatei CUT.UPL ohne Abschlusssatz nicht übernommen\r\nSender: S"},
        {"OPEN.UPL", {}, "Ergebnisdatei OPEN.UPL ohne Abschlusssatz nicht übernommen\r\nSender: S"},
        {"HALF.UPL", {}, "Ergebnisdatei HALF.UPL nicht übernommen: Satzart R ohne Feldtrenner\r\nZeile: 4 Sender: AN1"},
        {"CONT.UPL", "H|\\^&|||AN1\r\n" + body + "\r\nM-\r\nL|1|N\r\n",
         "Ergebnisdatei CONT.UPL nicht übernommen: Satzart M ohne Feldtrenner\r\nZeile: 5 Sender: AN1"},
        {"DELI.UPL", "H|\\!~|||AN1\r\n" + body + "\r\nL|1|N\r\n",
         "Ergebnisdatei DELI.UPL nicht übernommen: Kopfsatz erklärt andere Trennzeichen als \"|\" und \"^\"\r\nZeile: 1 Sender: AN1"},
    };
    for (const Case& c : cases) {
        if (!c.text.isEmpty()) write(c.name, c.text);
        QFile f(path(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-61), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(server.collectResults(db()), 0);
    for (const Case& c : cases) {
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("read/") + QString::fromLatin1(c.name)))) << c.name;
        EXPECT_TRUE(errLog().contains(QString::fromUtf8(c.logged))) << c.name << errLog().toStdString();
    }
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'") + count("ASTMSampleDetail", "DETAILSTATUS = 'RESULT'"), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 1);
}

// A result file is taken once whatever the pattern matches (never the work file or the server's
// marks), and an old answer never answers a new order of the same sample, test and unit: a copy
// sent again, a file taken up again after a kill, a run completed before the order was sent.
TEST_P(AstmRoad, AResultFileIsTakenOnceAndAnOldAnswerNeverAnswersANewOrder)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setText(QStringLiteral("ASTM_OUTFILE"), QStringLiteral("*"));
    order("P1", "DCT", "DAT", "2020093001");
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_TRUE(QFile::exists(server.workFile()));  // ours: the analyser gets it
    sim::AnalyserSimulator a(QStringLiteral("AN1"), dir.path(), QStringLiteral("*"));
    a.answer(QStringLiteral("DAT"), {{QStringLiteral("M3+")}, {}, {}});
    const QStringList files = a.work(server.workFile());
    ASSERT_EQ(files.size(), 1);
    now = now.addSecs(60);
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_TRUE(server.errors().isEmpty()) << server.errors().join(QLatin1Char(' ')).toStdString();

    // The same test ordered anew under the day number: it waits for its own run.
    order("P1", "DCT", "DAT", "2020093001");
    ASSERT_TRUE(server.sendOpenOrders(db()));
    now = now.addSecs(60);
    EXPECT_EQ(server.collectResults(db()), 0);
    const QString read = path(QStringLiteral("read/") + files.first());
    ASSERT_TRUE(QFile::copy(read, path(QStringLiteral("AGAIN"))));
    EXPECT_EQ(server.collectResults(db()), 0);
    ASSERT_TRUE(QFile::copy(read, path(QStringLiteral("taking/KILLED"))));
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("read/KILLED"))));
    // An older server's marks: a file it was taking is taken up, one it had read stays read.
    ASSERT_TRUE(QFile::copy(read, path(QStringLiteral("LEGACY.taking"))));
    ASSERT_TRUE(QFile::copy(read, path(QStringLiteral("DONE.read"))));
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("read/LEGACY"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("DONE.read"))));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND HEMORATEST = 'DCT'"), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'"), 1);
    // Each copy is said while the new order waits: nothing is filed, nothing passes unlogged.
    EXPECT_EQ(errLog().count(QStringLiteral("Ergebnis gleicht dem gespeicherten vom 30.09.2020 14:06:10, Auftrag vom 30.09.2020 14:06:11 wartet")), 3)
        << errLog().toStdString();
    EXPECT_TRUE(errLog().contains(QStringLiteral("wartet\r\nDatei: AGAIN Sender: AN1 AZ: 2020093001 Test: ^^^DAT^T Konserve: \r\n")))
        << errLog().toStdString();
    // The old answer stands, but the new order waits for its own run: neither the lookup offers it
    // nor the takeover takes it.
    {
        platform::ScriptedDialogs dialogs;
        EXPECT_EQ(lookup("P1", "DCT", "2020093001"), "");
        EXPECT_TRUE(platform::script::shownPrompts().join('\n').contains(
            QStringLiteral("Das Ergebnis von: 2020.09.3014:06:10 gehört zu einem älteren Auftrag und wird nicht angeboten: "
                           "der Auftrag vom 2020.09.3014:06:11 wartet auf sein eigenes Ergebnis")))
            << platform::script::shownPrompts().join('\n').toStdString();
        std::optional<QString> refused;
        db().transaction([&] {
            refused = CASTMWork::takeOver(db(), {QStringLiteral("P1"), QStringLiteral("0001"), CASTMWork::Reading::Coombs, QString(),
                                                 QString(), QStringLiteral("2020093001"), QStringLiteral("DCT"),
                                                 QStringLiteral("2020.09.3014:06:10"), QStringLiteral("13")});
        });
        EXPECT_EQ(refused.value_or(QStringLiteral("taken")),
                  QStringLiteral("Das Analysenergebnis vom 30.09.2020 14:06:10 gehört zu einem älteren Auftrag: der Auftrag vom "
                                 "30.09.2020 14:06:11 wartet auf sein eigenes Ergebnis, es wird nicht übernommen"));
    }

    const QByteArray head = "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|NEG^NEG|||||F||||";
    write("OLD", head + "20200930140000\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_TRUE(errLog().contains(QStringLiteral("Ergebnis vom 30.09.2020 14:00:00 älter als der Auftrag vom 30.09.2020 14:0")))
        << errLog().toStdString();

    // One collection per exchange folder: another server holding it leaves the file for later.
    write("NEW", head + "20200930150000\r\nL|1|N\r\n");
    {
        const auto other = holdFolder();
        EXPECT_EQ(server.collectResults(db()), 0);
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("NEW"))));
    }
    EXPECT_EQ(server.collectResults(db()), 1) << server.errors().join(QLatin1Char(' ')).toStdString() << errLog().toStdString();
    EXPECT_EQ(lookup("P1", "DCT", "2020093001"), "TERG1=NEG TERG2=NEG");
    EXPECT_FALSE(errLog().contains(QStringLiteral("Kein eindeutiger Auftrag"))) << errLog().toStdString();
}

// A correction corrects the stored answer, never a new order of its key; an answer equal to a stored
// one (an analyser that sends no completion time) is said while the new order waits: neither is filed.
TEST_P(AstmRoad, ACorrectionOrAnEqualAnswerNeverAnswersANewOrder)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    order("P2", "KP", "XM", "2020093002", "K1");
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    answerFile(QStringLiteral("DCT1.UPL"), "DAT", "NEG", "F");
    write("KP1.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093002^K1||^^^XM^T\r\nR|1|^^^XM^T|NEG\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 2) << errLog().toStdString();

    // Both ordered anew (the same day number), hours later.
    now = now.addSecs(5 * 3600);
    order("P1", "DCT", "DAT", "2020093001");
    order("P2", "KP", "XM", "2020093002", "K1");
    ASSERT_TRUE(server.sendOpenOrders(db()));
    answerFile(QStringLiteral("DCT2.UPL"), "DAT", "M3+^M-", "C");
    write("KP2.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093002^K1||^^^XM^T\r\nR|1|^^^XM^T|NEG\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 2);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'"), 2);
    EXPECT_TRUE(errLog().contains(QStringLiteral("Korrektur gespeichert: Ergebnis vom 30.09.2020 14:05:11 nicht übernommen für "
                                                 "AZ: 2020093001 Test: DCT Konserve: , gespeichert: NEG, Korrektur: M3+^M-\r\nDatei: DCT2.UPL")))
        << errLog().toStdString();
    EXPECT_TRUE(errLog().contains(QStringLiteral("Ergebnis gleicht dem gespeicherten vom 30.09.2020 14:05:11, Auftrag vom 30.09.2020 19:05:13 "
                                                 "wartet\r\nDatei: KP2.UPL Sender: AN1 AZ: 2020093002 Test: ^^^XM^T Konserve: K1")))
        << errLog().toStdString();
}

// An answer is known by what it says, not by its records' numbers: sent again in another batch,
// the IAT first and the DAT under "O|2|", it answers no new order; a second run with its own
// completion time does.
TEST_P(AstmRoad, AnAnswerSentAgainUnderOtherNumbersAnswersNoNewOrder)
{
    twoTestsOfOneDay();
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const QByteArray head = "H|\\^&|||AN1\r\nP|1|Muster Anna\r\n";
    const QByteArray dat = "||^^^DAT^T\r\nR|1|^^^DAT^T|NEG^NEG|||||F", iat = "||^^^IAT^T\r\nR|1|^^^IAT^T|NEG|||||F";
    write("FIRST.UPL", head + "O|1|2020093001" + dat + "\r\nO|2|2020093001" + iat + "\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 2) << errLog().toStdString();

    now = now.addSecs(3600);
    order("P1", "DCT", "DAT", "2020093001");
    ASSERT_TRUE(server.sendOpenOrders(db()));
    write("AGAIN.UPL", head + "O|1|2020093001" + iat + "\r\nO|2|2020093001" + dat + "  \r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND HEMORATEST = 'DCT'"), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'"), 2);
    EXPECT_TRUE(errLog().contains(QStringLiteral("Ergebnis gleicht dem gespeicherten vom 30.09.2020 14:05:11, Auftrag vom 30.09.2020 15:05:12 wartet")))
        << errLog().toStdString();

    write("RUN.UPL", head + "O|1|2020093001" + dat + "||||20200930160000\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 1) << errLog().toStdString();
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 0);
}

// A run its analyser corrected before anyone took it over is never taken over with its first value:
// the correction stands beside the run, the takeover refuses naming both values, the lookup offers
// the correction alone and the crossmatch reader hears it. A correction of a run taken over is
// logged for the finding's correction road; sent again it is filed once.
TEST_P(AstmRoad, ARunCorrectedBeforeItsTakeoverIsNeverTakenWithItsFirstValue)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    order("P1", "AKST", "IAT", "2020093001");
    order("P2", "KP", "XM", "2020093002", "K1");
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    answerFile(QStringLiteral("F1.UPL"), "DAT", "NEG", "F");
    answerFile(QStringLiteral("F2.UPL"), "IAT", "NEG", "F");
    write("F3.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093002^K1||^^^XM^T\r\nR|1|^^^XM^T|VERTR\xC4" "GLICH|||||F\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 3) << errLog().toStdString();
    // The crossmatch's verdict as its text says it.
    settings::setInteger(QStringLiteral("ASTM1_KP"), 1);
    db().execute(QStringLiteral("UPDATE ASTMResultDef SET HemoraDetail = 'KPERG1' WHERE HEMORATEST = 'KP'"));
    const QString dct = QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE HEMORATEST = 'DCT' AND ASTMSTATUS = 'RESULT'");
    const QString stamp = db().scalar(dct)->toString();
    const QString kpStamp = db().scalar(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE HEMORATEST = 'KP' AND ASTMSTATUS = 'RESULT'"))->toString();
    EXPECT_EQ(mod_astm::crossmatchAnswerOf(db(), QStringLiteral("P2"), QStringLiteral("K1"), QStringLiteral("EK")).verdict,
              unitgate::AnalyserVerdict::Unclear);

    now = now.addSecs(60);
    answerFile(QStringLiteral("C1.UPL"), "DAT", "M3+", "C");
    answerFile(QStringLiteral("C2.UPL"), "DAT", "M3+", "C");  // the same correction again
    write("C3.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093002^K1||^^^XM^T\r\nR|1|^^^XM^T|UNVERTR\xC4" "GLICH|||||C\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'KORR' AND HEMORATEST = 'DCT' AND KISNR = '2020093001' AND WANNEIN = ?", {stamp}), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1"), 3);
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'RESULT' AND AKTIV = -1"), 3);
    EXPECT_EQ(mod_astm::crossmatchAnswerOf(db(), QStringLiteral("P2"), QStringLiteral("K1"), QStringLiteral("EK")).verdict,
              unitgate::AnalyserVerdict::Refuses);

    const QString refusal = QStringLiteral("Das Analysenergebnis vom 30.09.2020 14:05:12 hat der Analysator korrigiert (gesendet: NEG, Korrektur: M3+) "
                                           "und wird nicht übernommen: bitte von Hand eingeben oder neu anfordern");
    platform::script::clearShown();
    EXPECT_EQ(lookup("P1", "DCT", "2020093001"), "");
    EXPECT_TRUE(platform::script::shownPrompts().contains(refusal)) << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
    const auto take = [&](const char* test, const QString& at, CASTMWork::Reading reading, const char* pnr = "P1", const char* knr = "") {
        std::optional<QString> refused;
        db().transaction([&] {
            refused = CASTMWork::takeOver(db(), {QString::fromLatin1(pnr), QStringLiteral("0001"), reading, QString::fromLatin1(knr),
                                                 QStringLiteral("EK"), QString::fromLatin1(pnr) == QLatin1String("P1") ? QStringLiteral("2020093001")
                                                                                                                      : QStringLiteral("2020093002"),
                                                 QString::fromLatin1(test), at, QStringLiteral("12")});
        });
        return refused.value_or(QStringLiteral("taken"));
    };
    EXPECT_EQ(take("DCT", stamp, CASTMWork::Reading::Coombs), refusal);
    EXPECT_TRUE(take("KP", kpStamp, CASTMWork::Reading::Crossmatch, "P2", "K1").contains(QStringLiteral("hat der Analysator korrigiert")));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESOK'"), 0);

    // Taken over first, the screening's correction is only logged.
    const QString screening = db().scalar(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE HEMORATEST = 'AKST' AND ASTMSTATUS = 'RESULT'"))->toString();
    EXPECT_EQ(take("AKST", screening, CASTMWork::Reading::Screening).toStdString(), "taken");
    answerFile(QStringLiteral("C4.UPL"), "IAT", "POS", "C");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_TRUE(errLog().contains(QStringLiteral("Korrektur nicht übernommen für AZ: 2020093001 Test: AKST Konserve: , gespeichert: NEG, "
                                                 "Korrektur: POS\r\nDatei: C4.UPL")))
        << errLog().toStdString();
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'KORR' AND HEMORATEST = 'AKST'"), 0);
}

// A sample's crossmatches of two units are two runs filed in the same second: the analyser's
// correction of one unit is that unit's alone. Its run is refused naming its own values, the other
// unit's run is taken; the same correction of both units is filed for each.
TEST_P(AstmRoad, ACorrectionOfOneUnitsCrossmatchCorrectsThatUnitAlone)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P2", "KP", "XM", "2020093002", "K1");
    order("P2", "KP", "XM", "2020093002", "K2");
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const auto answers = [&](const char* name, const QByteArray& k1, const QByteArray& k2) {
        QByteArray text = "H|\\^&|||AN1\r\nP|1|Muster Anna\r\n";
        if (!k1.isEmpty()) text += "O|1|2020093002^K1||^^^XM^T\r\nR|1|^^^XM^T|" + k1 + "\r\n";
        if (!k2.isEmpty()) text += "O|2|2020093002^K2||^^^XM^T\r\nR|1|^^^XM^T|" + k2 + "\r\n";
        write(name, text + "L|1|N\r\n");
    };
    answers("F.UPL", "POS|||||F", "POS|||||F");
    EXPECT_EQ(server.collectResults(db()), 2) << errLog().toStdString();
    const QString stamp = db().scalar(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE KNR = 'K1' AND ASTMSTATUS = 'RESULT'"))->toString();
    ASSERT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND WANNEIN = ?", {stamp}), 2);
    now = now.addSecs(60);
    answers("C1.UPL", "NEG|||||C", "");
    EXPECT_EQ(server.collectResults(db()), 0);
    // Before the takeover the lookup offers the other unit's run and names the corrected one's values.
    platform::script::clearShown();
    EXPECT_EQ(lookup("P2", "KP", "2020093002", "K1"), "");
    EXPECT_TRUE(platform::script::shownPrompts().join(QLatin1Char('|')).contains(QStringLiteral("korrigiert (gesendet: POS, Korrektur: NEG)")))
        << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
    platform::script::clearShown();
    EXPECT_NE(lookup("P2", "KP", "2020093002", "K2"), "") << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
    const auto take = [&](const char* knr) {
        std::optional<QString> refused;
        db().transaction([&] {
            refused = CASTMWork::takeOver(db(), {QStringLiteral("P2"), QStringLiteral("0001"), CASTMWork::Reading::Crossmatch, QString::fromLatin1(knr),
                                                 QStringLiteral("EK"), QStringLiteral("2020093002"), QStringLiteral("KP"), stamp, QStringLiteral("12")});
        });
        return refused.value_or(QStringLiteral("taken"));
    };
    EXPECT_TRUE(take("K1").contains(QStringLiteral("hat der Analysator korrigiert (gesendet: POS, Korrektur: NEG)")));
    EXPECT_EQ(take("K2"), QStringLiteral("taken"));

    // Both units corrected alike: a correction row for each, so neither run is taken.
    order("P3", "KP", "XM", "2020093003", "K1");
    order("P3", "KP", "XM", "2020093003", "K2");
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const auto third = [&](const char* name, const char* value) {
        write(name, QByteArray("H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093003^K1||^^^XM^T\r\nR|1|^^^XM^T|") + value +
                        "\r\nO|2|2020093003^K2||^^^XM^T\r\nR|1|^^^XM^T|" + value + "\r\nL|1|N\r\n");
    };
    third("F3.UPL", "POS|||||F");
    EXPECT_EQ(server.collectResults(db()), 2) << errLog().toStdString();
    now = now.addSecs(60);
    third("C3.UPL", "NEG|||||C");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(count("ASTMSampleDetail", "PNR = 'P3' AND DETAILSTATUS = 'KORR' AND KNR = 'K1'"), 1);
    EXPECT_EQ(count("ASTMSampleDetail", "PNR = 'P3' AND DETAILSTATUS = 'KORR' AND KNR = 'K2'"), 1);
}

// The lookup's question waits for the person: a correction the server filed meanwhile (on its own
// connection) keeps the run from being offered, as the gate's refusal at the commit would.
TEST_P(AstmRoad, ACorrectionFiledWhileTheLookupsQuestionWaitsIsShownByTheLookup)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    CASTMServer server(QStringLiteral("S"));
    ASSERT_NO_FATAL_FAILURE(fileDirectCoombsRun(server, "M3+^M-"));
    answerFile(QStringLiteral("C1.UPL"), "DAT", "M-^M-", "C");
    db::Database other = openAnother();
    // Filed once the samples were read, while the question stands.
    static std::function<void()> file;
    static const db::Database* ours = nullptr;
    ours = &db();
    file = [&] { EXPECT_EQ(server.collectResults(other), 0) << errLog().toStdString(); };
    db::setStatementWatcher([](const db::Database& d, const QString& sql) {
        if (&d != ours || !file || !sql.contains(QStringLiteral("AS NEWERORDER"))) return;
        const auto f = std::exchange(file, nullptr);
        f();
    });
    const auto unwatch = qScopeGuard([] {
        db::setStatementWatcher(nullptr);
        file = nullptr;
    });
    platform::script::clearShown();
    EXPECT_EQ(lookup("P1", "DCT", "2020093001", "", QStringLiteral("Es gibt zusätzliche DCT Daten wollen sie diese verwenden ?")), "");
    const QString prompts = platform::script::shownPrompts().join(QLatin1Char('|'));
    EXPECT_FALSE(file);
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'KORR'"), 1);
    EXPECT_TRUE(prompts.contains(QStringLiteral("hat der Analysator korrigiert"))) << prompts.toStdString();
    other.close();
    // The commit's gate refuses the first value as well.
    const QString stamp = db().scalar(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE HEMORATEST = 'DCT' AND ASTMSTATUS = 'RESULT'"))->toString();
    std::optional<QString> refused;
    db().transaction([&] {
        refused = CASTMWork::takeOver(db(), {QStringLiteral("P1"), QStringLiteral("0001"), CASTMWork::Reading::Coombs, {}, {}, QStringLiteral("2020093001"),
                                             QStringLiteral("DCT"), stamp, QStringLiteral("12")});
    });
    EXPECT_TRUE(refused.value_or(QString()).contains(QStringLiteral("hat der Analysator korrigiert"))) << refused.value_or(QStringLiteral("taken")).toStdString();
}

// The samples' read judges a correction as the correction's own read does (each value trimmed of
// blanks alone, no unit as ""): for rows the intake does not write alike, the lookup refuses exactly
// the runs CASTMWork::correctionOf names, on the sample row's values.
TEST_P(AstmRoad, TheLookupsJudgementOfACorrectionIsTheCorrectionsOwnRead)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    CASTMServer server(QStringLiteral("S"));
    ASSERT_NO_FATAL_FAILURE(fileDirectCoombsRun(server, "M3+^M-"));
    const struct {
        const char* sampleKnr;  // the sample row's and its answer's unit (nullptr: NULL)
        const char* korr;       // the correction's columns apart from its run's
    } cases[] = {
        {nullptr, "KNR = ''"},
        {"", "KNR = NULL"},
        {"   ", "KNR = NULL"},
        {"-", "KNR = '-'"},
        {"-", "KNR = ''"},
        {"", "KNR = '-'"},
        {" K1 ", "KNR = 'K1'"},
        {"K1", "KNR = 'K1\t'"},
        {"K1\t", "KNR = 'K1'"},
        {"K1", "KNR = 'k1'"},
        {"K2", "KNR = 'K1'"},
        {nullptr, "PNR = ' P1  '"},
        {nullptr, "PNR = 'p1'"},
        {nullptr, "HEMORATEST = 'DCT '"},
        {nullptr, "HEMORATEST = 'dct'"},
        {nullptr, "KISNR = '  2020093001'"},
        {nullptr, "KISNR = '2020093001\t'"},
        {nullptr, "WANNEIN = WANNEIN || ' '"},
        {nullptr, "WANNEIN = '2020.09.3014:00:00'"},
    };
    for (const auto& c : cases) {
        const QString korr = QString::fromLatin1(c.korr).replace(QStringLiteral("\\t"), QStringLiteral("\t"));
        SCOPED_TRACE(std::string(c.sampleKnr ? c.sampleKnr : "NULL") + " / " + c.korr);
        const QVariant knr = c.sampleKnr ? QVariant(QString::fromLatin1(c.sampleKnr).replace(QStringLiteral("\\t"), QStringLiteral("\t")))
                                         : QVariant(QMetaType(QMetaType::QString));
        db().executePassThrough(QStringLiteral("DELETE FROM ASTMSampleDetail WHERE DETAILSTATUS = 'KORR'"));
        db().executePassThrough(QStringLiteral("UPDATE ASTMSamples SET KNR = ? WHERE HEMORATEST = 'DCT' AND ASTMSTATUS = 'RESULT'"), {knr});
        db().executePassThrough(QStringLiteral("UPDATE ASTMSampleDetail SET KNR = ? WHERE HEMORATEST = 'DCT'"), {knr});
        db().executePassThrough(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KNR, KISNR, WANNEIN, DETAILSTATUS, ASTMR, AKTIV) "
                                               "SELECT PNR, AUFNAHME, HEMORATEST, KNR, KISNR, WANNEIN, 'KORR', 'R|1|^^^DAT^T|M-^M-|||||C', -1 "
                                               "FROM ASTMSamples WHERE HEMORATEST = 'DCT' AND ASTMSTATUS = 'RESULT'"));
        db().executePassThrough(QStringLiteral("UPDATE ASTMSampleDetail SET ") + korr + QStringLiteral(" WHERE DETAILSTATUS = 'KORR'"));
        const db::Recordset run =
            db().query(QStringLiteral("SELECT HEMORATEST, KISNR, WANNEIN, KNR FROM ASTMSamples WHERE HEMORATEST = 'DCT' AND ASTMSTATUS = 'RESULT'"));
        const QString named = CASTMWork::correctionOf(db(), QStringLiteral("P1"), run.text(QStringLiteral("HEMORATEST")), run.text(QStringLiteral("KISNR")),
                                                      run.text(QStringLiteral("WANNEIN")), run.text(QStringLiteral("KNR")));
        platform::script::clearShown();
        const QString found = lookup("P1", "DCT", "2020093001");
        const QString prompts = platform::script::shownPrompts().join(QLatin1Char('|'));
        if (named.isEmpty()) {
            EXPECT_EQ(found, "TERG1=M3+ TERG2=M-") << prompts.toStdString();
        } else {
            EXPECT_EQ(found, "");
            EXPECT_TRUE(prompts.contains(named)) << prompts.toStdString();
        }
    }
}

// A correction filed beside its run stays there as filed: a unit of work no gate granted neither
// deletes it, nor sets it to another status, value or run, nor re-dates the run away from it, so
// the takeover keeps refusing the first value.
TEST_P(AstmRoad, ACorrectionFiledStaysBesideItsRunWhateverAnUngrantedWriteTries)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    CASTMServer server(QStringLiteral("S"));
    ASSERT_NO_FATAL_FAILURE(fileDirectCoombsRun(server, "NEG"));
    answerFile(QStringLiteral("C1.UPL"), "DAT", "M3+", "C");
    ASSERT_EQ(server.collectResults(db()), 0);
    const QString stamp = db().scalar(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE HEMORATEST = 'DCT' AND ASTMSTATUS = 'RESULT'"))->toString();
    ASSERT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'KORR'"), 1);
    const CASTMWork::Take t{QStringLiteral("P1"), QStringLiteral("0001"), CASTMWork::Reading::Coombs, {}, {}, QStringLiteral("2020093001"),
                            QStringLiteral("DCT"), stamp, QStringLiteral("12")};
    const char* writes[] = {
        "DELETE FROM ASTMSampleDetail WHERE DETAILSTATUS = 'KORR'",
        "UPDATE ASTMSampleDetail SET DETAILSTATUS = 'ALT' WHERE DETAILSTATUS = 'KORR'",
        "UPDATE ASTMSampleDetail SET ASTMR = 'R|1|^^^DAT^T|NEG|||||C' WHERE DETAILSTATUS = 'KORR'",
        "UPDATE ASTMSampleDetail SET WANNEIN = '2020.09.3014:00:00' WHERE DETAILSTATUS = 'KORR'",
        "UPDATE ASTMSampleDetail SET PNR = 'P9' WHERE DETAILSTATUS = 'KORR'",
        "UPDATE ASTMSamples SET WANNEIN = '2020.09.3014:59:59' WHERE HEMORATEST = 'DCT' AND ASTMSTATUS = 'RESULT'",
        "UPDATE ASTMSampleDetail SET ASTMR = 'R|1|^^^DAT^T|M3+|||||F' WHERE DETAILSTATUS = 'RESULT' AND HEMORATEST = 'DCT'",
    };
    for (const char* w : writes) {
        SCOPED_TRACE(w);
        EXPECT_EQ(inUnit(db(), [&] { db().execute(QString::fromLatin1(w)); }), err::UngrantedWrite);
    }
    std::optional<QString> refused;
    db().transaction([&] { refused = CASTMWork::takeOver(db(), t); });
    EXPECT_TRUE(refused.value_or(QString()).contains(QStringLiteral("hat der Analysator korrigiert (gesendet: NEG, Korrektur: M3+)")))
        << refused.value_or(QStringLiteral("taken")).toStdString();
}

// The analyser's newest word on a run is its last correction: one taking an earlier correction
// back to the value first sent, or back to an earlier correction, is filed too, and the takeover's
// refusal names it, never a correction the analyser withdrew.
TEST_P(AstmRoad, ARunCorrectedTwiceIsNamedByItsLastCorrection)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    const struct {
        const char* day;
        const char* sent;
        std::vector<const char*> corrections;
        const char* named;  // the refusal's values
    } cases[] = {
        {"2020093001", "M3+", {"NEG", "M3+"}, "gesendet: M3+, Korrektur: M3+"},
        {"2020093002", "NEG", {"M3+", "M1+", "M3+"}, "gesendet: NEG, Korrektur: M3+"},
        {"2020093003", "NEG", {"M3+", "M3+"}, "gesendet: NEG, Korrektur: M3+"},
    };
    CASTMServer server(QStringLiteral("S"));
    const auto file = [&](const char* day, const char* value, const char* status) {
        const QString name = QString::fromLatin1(day) + QString::fromLatin1(status) + QString::number(now.toSecsSinceEpoch()) + QStringLiteral(".UPL");
        write(qPrintable(name), QByteArray("H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|") + day + "||^^^DAT^T\r\nR|1|^^^DAT^T|" + value +
                                    "|||||" + status + "\r\nL|1|N\r\n");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        order("P1", "DCT", "DAT", c.day);
        ASSERT_TRUE(server.sendOpenOrders(db()));
        file(c.day, c.sent, "F");
        ASSERT_EQ(server.collectResults(db()), 1) << errLog().toStdString();
        for (const char* v : c.corrections) {
            now = now.addSecs(60);
            file(c.day, v, "C");
            EXPECT_EQ(server.collectResults(db()), 0);
        }
        const QString stamp = db().scalar(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE KISNR = ? AND ASTMSTATUS = 'RESULT'"),
                                          {QString::fromLatin1(c.day)})->toString();
        std::optional<QString> refused;
        db().transaction([&] {
            refused = CASTMWork::takeOver(db(), {QStringLiteral("P1"), QStringLiteral("0001"), CASTMWork::Reading::Coombs, {}, {},
                                                 QString::fromLatin1(c.day), QStringLiteral("DCT"), stamp, QStringLiteral("12")});
        });
        EXPECT_TRUE(refused.value_or(QString()).contains(QStringLiteral("korrigiert (") + QString::fromLatin1(c.named) + QLatin1Char(')')))
            << refused.value_or(QStringLiteral("taken")).toStdString();
    }
    // A correction sent again is still filed once.
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'KORR' AND KISNR = '2020093003'"), 1);
}

// A completion time sent to the day or the minute says only that day or minute: a run of the
// order's own day or minute is no run before its order; one of a day or minute before it still is.
TEST_P(AstmRoad, ACompletionTimeToTheDayOrMinuteIsJudgedAtThatPrecision)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    CASTMServer server(QStringLiteral("S"));
    const struct {
        const char* day;
        const char* completed;  // R field 13; the order goes out at 14:05 on 30.09.2020
        int filed;
    } cases[] = {
        {"2020093021", "20200930", 1},
        {"2020093022", "202009301405", 1},
        {"2020093023", "20200929", 0},
        {"2020093024", "202009301404", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.completed);
        now = QDateTime(QDate(2020, 9, 30), QTime(14, 5, 10));
        order("P1", "DCT", "DAT", c.day);
        ASSERT_TRUE(server.sendOpenOrders(db()));
        const QString name = QString::fromLatin1(c.day) + QStringLiteral(".UPL");
        write(qPrintable(name), QByteArray("H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|") + c.day +
                                    "||^^^DAT^T\r\nR|1|^^^DAT^T|NEG^NEG|||||F||||" + c.completed + "\r\nL|1|N\r\n");
        EXPECT_EQ(server.collectResults(db()), c.filed) << errLog().toStdString();
    }
}

// Two units crossmatched from one sample in one message are filed in one second: each unit's
// correction is its own, so the second unit's "incompatible" is filed beside its run too, and
// neither unit's takeover is refused by the other's correction.
TEST_P(AstmRoad, EachUnitsCorrectionOfOneSampleIsItsOwn)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setInteger(QStringLiteral("ASTM1_KP"), 1);
    db().execute(QStringLiteral("UPDATE ASTMResultDef SET HemoraDetail = 'KPERG1' WHERE HEMORATEST = 'KP'"));
    order("P2", "KP", "XM", "2020093002", "K1");
    order("P2", "KP", "XM", "2020093002", "K2");
    order("P2", "KP", "XM", "2020093002", "K3");
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const auto message = [](const char* k1, const char* k2, const char* k3, const char* status) {
        QByteArray m = "H|\\^&|||AN1\r\nP|1|Muster Anna\r\n";
        int n = 0;
        for (const auto& [unit, value] : {std::pair{"K1", k1}, std::pair{"K2", k2}, std::pair{"K3", k3}}) {
            if (!value) continue;
            m += "O|" + QByteArray::number(++n) + "|2020093002^" + unit + "||^^^XM^T\r\nR|1|^^^XM^T|" + value + "|||||" + status + "\r\n";
        }
        return m + "L|1|N\r\n";
    };
    write("F.UPL", message("VERTR\xC4" "GLICH", "VERTR\xC4" "GLICH", "VERTR\xC4" "GLICH", "F"));
    ASSERT_EQ(server.collectResults(db()), 3) << errLog().toStdString();
    now = now.addSecs(60);
    write("C.UPL", message("UNVERTR\xC4" "GLICH", "UNVERTR\xC4" "GLICH", nullptr, "C"));
    EXPECT_EQ(server.collectResults(db()), 0);
    for (const char* knr : {"K1", "K2"}) {
        SCOPED_TRACE(knr);
        EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'KORR' AND KNR = ?", {QString::fromLatin1(knr)}), 1);
        EXPECT_EQ(mod_astm::crossmatchAnswerOf(db(), QStringLiteral("P2"), QString::fromLatin1(knr), QStringLiteral("EK")).verdict,
                  unitgate::AnalyserVerdict::Refuses);
    }
    // The unit the analyser did not correct is taken over.
    const QString stamp = db().scalar(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE KNR = 'K3' AND ASTMSTATUS = 'RESULT'"))->toString();
    std::optional<QString> refused;
    db().transaction([&] {
        refused = CASTMWork::takeOver(db(), {QStringLiteral("P2"), QStringLiteral("0001"), CASTMWork::Reading::Crossmatch, QStringLiteral("K3"),
                                             QStringLiteral("EK"), QStringLiteral("2020093002"), QStringLiteral("KP"), stamp, QStringLiteral("12")});
    });
    EXPECT_EQ(refused.value_or(QStringLiteral("taken")).toStdString(), "taken");
}

// A correction naming its run's completion time corrects that run: of a run never filed (refused
// as older than its order) it lands on no other run, whose own value stands and is taken over.
TEST_P(AstmRoad, ACorrectionOfARunNeverFiledLandsOnNoOtherRun)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    CASTMServer server(QStringLiteral("S"));
    now = QDateTime(QDate(2020, 9, 30), QTime(14, 5, 10));
    order("P1", "DCT", "DAT", "2020093001");
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const auto file = [&](const char* name, const char* value, const char* status, const char* completed) {
        write(name, QByteArray("H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|") + value + "|||||" + status +
                        "||||" + completed + "\r\nL|1|N\r\n");
    };
    file("OLD.UPL", "NEG", "F", "20200930140000");
    EXPECT_EQ(server.collectResults(db()), 0);
    file("RUN.UPL", "M3+", "F", "20200930141000");
    ASSERT_EQ(server.collectResults(db()), 1) << errLog().toStdString();
    file("CORR.UPL", "M1+", "C", "20200930140000");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'KORR'"), 0);
    EXPECT_TRUE(errLog().contains(QStringLiteral("Korrektur nicht übernommen für AZ: 2020093001"))) << errLog().toStdString();
    const QString stamp = db().scalar(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE ASTMSTATUS = 'RESULT'"))->toString();
    std::optional<QString> refused;
    db().transaction([&] {
        refused = CASTMWork::takeOver(db(), {QStringLiteral("P1"), QStringLiteral("0001"), CASTMWork::Reading::Coombs, {}, {},
                                             QStringLiteral("2020093001"), QStringLiteral("DCT"), stamp, QStringLiteral("12")});
    });
    EXPECT_EQ(refused.value_or(QStringLiteral("taken")).toStdString(), "taken");
}

// The analyser ran the order after its first send and before the repeat: its run is the order's.
TEST_P(AstmRoad, ARunCompletedAfterTheFirstSendIsFiledAfterARepeat)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));  // 14:05:10
    now = QDateTime(QDate(2020, 9, 30), QTime(14, 15, 10));
    ASSERT_TRUE(server.sendOpenOrders(db(), true));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND WANNEIN = '2020.09.3014:15:10'"), 1);
    const QByteArray head = "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093001||^^^DAT^T\r\nR|1|^^^DAT^T|NEG^NEG|||||F||||";
    write("EARLY.UPL", head + "20200930140500\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_TRUE(errLog().contains(QStringLiteral("Ergebnis vom 30.09.2020 14:05:00 älter als der Auftrag vom 30.09.2020 14:05:10 nicht übernommen")))
        << errLog().toStdString();
    write("RUN.UPL", head + "20200930141200\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_EQ(lookup("P1", "DCT", "2020093001"), "TERG1=NEG TERG2=NEG");
}

// A run's completion time is judged on the analyser's clock, its offset read from the message time
// against the file's: minutes slow, a run completed after the send is filed, one before it refused
// naming both clocks; an offset beyond half an hour is no clock's and is not made up.
TEST_P(AstmRoad, ASlowAnalyserClockRefusesOnlyARunOlderThanItsOrder)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    CASTMServer server(QStringLiteral("S"));
    const QDateTime ours(QDate(2020, 9, 30), QTime(14, 30, 0));
    const struct {
        const char* day;
        const char* header;     // H field 14, analyser clock
        const char* completed;  // R field 13, analyser clock
        int filed;
        const char* refusal;
        QTime written = QTime(14, 30, 0);  // the file's time, our clock
    } cases[] = {
        {"2020093011", "20200930142600", "20200930142500", 1, ""},  // 4 minutes slow, completed 14:29 ours
        {"2020093012", "20200930142600", "20200930142000",
         0, "Ergebnis vom 30.09.2020 14:20:00 (Uhr des Analysators; unsere Uhr: 30.09.2020 14:24:00) älter als der Auftrag vom 30.09.2020 14:2"},
        {"2020093013", "20200930120000", "20200930142500",
         0, "Ergebnis vom 30.09.2020 14:25:00 (Uhr des Analysators, sie weicht um 150 Minuten von der Dateizeit ab: nicht ausgeglichen) älter als"},
        // A file lying in the folder before the send, its clock set ahead or naming no message time.
        {"2020093014", "20991231120000", "20991231115900",
         0, "Ergebnis vom 31.12.2099 11:59:00 (Uhr des Analysators, sie weicht um -41682100 Minuten von der Dateizeit ab: nicht ausgeglichen) in "
            "einer Datei vom 30.09.2020 14:20:00 (Dateizeit), älter als der Auftrag vom 30.09.2020 14:28:0", QTime(14, 20, 0)},
        {"2020093015", "", "20991231115900", 0, "Ergebnis vom 31.12.2099 11:59:00 in einer Datei vom 30.09.2020 14:20:00 (Dateizeit), älter als",
         QTime(14, 20, 0)},
    };
    now = QDateTime(QDate(2020, 9, 30), QTime(14, 28, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        order("P1", "DCT", "DAT", c.day);
        ASSERT_TRUE(server.sendOpenOrders(db()));
        const QString name = QString::fromLatin1(c.day) + QStringLiteral(".UPL");
        write(qPrintable(name), QByteArray("H|\\^&|||AN1|||||||P|1|") + c.header + "\r\nP|1|Muster Anna\r\nO|1|" + c.day +
                                    "||^^^DAT^T\r\nR|1|^^^DAT^T|NEG^NEG|||||F||||" + c.completed + "\r\nL|1|N\r\n");
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(ours.date(), c.written), QFileDevice::FileModificationTime));
        f.close();
        EXPECT_EQ(server.collectResults(db()), c.filed) << errLog().toStdString();
        if (*c.refusal) {
            EXPECT_TRUE(errLog().contains(QString::fromUtf8(c.refusal))) << errLog().toStdString();
        }
    }
}

// A file may hold messages of more than one analyser: the file's time measures the clock of the
// analyser that wrote its last message only; another's run stands on its own stamp, never carried
// over its order's send by a clock measured against a later write.
TEST_P(AstmRoad, ARunIsJudgedOnItsOwnAnalysersClockInAFileOfTwo)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    CASTMServer server(QStringLiteral("S"));
    const struct {
        const char* day;
        const char* first;   // AN1's H time, then its run's completion
        const char* second;  // AN2's H time
        QTime written;
    } cases[] = {
        {"2020093016", "20200930142955|20200930142000", "20200930140500", QTime(14, 30, 0)},  // AN2 25 minutes slow
        {"2020093017", "20200930142600|20200930142500", "20200930145000", QTime(14, 50, 0)},  // AN2 wrote 24 minutes later
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        now = QDateTime(QDate(2020, 9, 30), QTime(14, 28, 0));
        order("P1", "DCT", "DAT", c.day);
        ASSERT_TRUE(server.sendOpenOrders(db()));
        const QList<QByteArray> first = QByteArray(c.first).split('|');
        const QString name = QString::fromLatin1(c.day) + QStringLiteral(".UPL");
        write(qPrintable(name), "H|\\^&|||AN1|||||||P|1|" + first[0] + "\r\nP|1|Muster Anna\r\nO|1|" + c.day + "||^^^DAT^T\r\n"
                                "R|1|^^^DAT^T|NEG^NEG|||||F||||" + first[1] + "\r\nL|1|N\r\nH|\\^&|||AN2|||||||P|1|" + c.second +
                                "\r\nL|1|N\r\n");
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 9, 30), c.written), QFileDevice::FileModificationTime));
        f.close();
        EXPECT_EQ(server.collectResults(db()), 0);
        const QDateTime done = QDateTime::fromString(QString::fromLatin1(first[1]), QStringLiteral("yyyyMMddHHmmss"));
        EXPECT_TRUE(errLog().contains(QStringLiteral("Ergebnis vom ") + done.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
                                      QStringLiteral(" älter als der Auftrag vom 30.09.2020 14:28:0")))
            << errLog().toStdString();
    }
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'"), 0);
}

// A file's time is no clock of the analyser's when it moved later than the message was written (a
// copy put back, a file touched): the offset it measures carries a run completed before a re-order
// over the new order's send. Where the sample had an earlier order sent before the new one, such a
// run may be the earlier order's and answers the new one only on the analyser's own stamp.
TEST_P(AstmRoad, AFileTimeMovedLaterCarriesNoEarlierOrdersRunOntoANewOrder)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    CASTMServer server(QStringLiteral("S"));
    const auto answer = [&](const char* name, const char* header, const char* completed, const char* value, const QDateTime& written) {
        write(name, QByteArray("H|\\^&|||AN1|||||||P|1|") + header + "\r\nP|1|Muster Anna\r\nO|1|2020093021||^^^DAT^T\r\nR|1|^^^DAT^T|" +
                        value + "|||||F||||" + completed + "\r\nL|1|N\r\n");
        QFile f(path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    };
    const QDate day(2020, 9, 30);
    now = QDateTime(day, QTime(14, 0, 0));
    order("P1", "DCT", "DAT", "2020093021");
    ASSERT_TRUE(server.sendOpenOrders(db()));
    answer("A.UPL", "20200930140600", "20200930140500", "NEG^NEG", QDateTime(day, QTime(14, 6, 0)));
    ASSERT_EQ(server.collectResults(db()), 1) << errLog().toStdString();
    // Ordered again; the analyser's second run of the first order, its file touched at 14:35.
    now = QDateTime(day, QTime(14, 20, 0));
    order("P1", "DCT", "DAT", "2020093021");
    ASSERT_TRUE(server.sendOpenOrders(db()));
    now = QDateTime(day, QTime(14, 36, 0));
    answer("B.UPL", "20200930141000", "20200930140900", "POS^POS", QDateTime(day, QTime(14, 35, 0)));
    EXPECT_EQ(server.collectResults(db()), 0);
    EXPECT_TRUE(errLog().contains(QStringLiteral("Ergebnis vom 30.09.2020 14:09:00 (Uhr des Analysators; unsere Uhr: 30.09.2020 14:34:00) "
                                                 "kann zum Auftrag vom 30.09.2020 14:00:0")))
        << errLog().toStdString();
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'"), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 1);
    // The new order's own run, on the analyser's stamp after its send: filed.
    answer("C.UPL", "20200930143000", "20200930142900", "POS^POS", QDateTime(day, QTime(14, 30, 0)));
    EXPECT_EQ(server.collectResults(db()), 1) << errLog().toStdString();
}

// A run without completion time is judged by its message's time (H field 14, else its file's): one
// sent before its order was, whatever answered or refused it then, answers no order sent after it.
TEST_P(AstmRoad, ARunWithoutCompletionTimeSentBeforeItsOrderAnswersNoNewerOrder)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    CASTMServer server(QStringLiteral("S"));
    const QDate day(2020, 9, 30);
    const struct {
        const char* sample;
        const char* header;  // H field 14
        QTime written;
        int filed;
        const char* refusal;
        const char* later = "";  // H field 14 of a later message in the file
    } cases[] = {
        {"2020093031", "20200930141000", QTime(14, 10, 0), 0, "Ergebnis ohne Abschlusszeit, gesendet am 30.09.2020 14:10:00 (Uhr des Analysators), älter als der Auftrag vom 30.09.2020 14:20:0"},
        {"2020093032", "20200930141000", QTime(14, 30, 0), 0, "Ergebnis ohne Abschlusszeit, gesendet am 30.09.2020 14:10:00"},
        {"2020093033", "", QTime(14, 10, 0), 0, "Ergebnis ohne Abschlusszeit, gesendet am 30.09.2020 14:10:00 (Dateizeit), älter als"},
        {"2020093034", "20200930142500", QTime(14, 25, 0), 1, ""},
        {"2020093035", "", QTime(14, 25, 0), 1, ""},
        // Its message first in a file the analyser wrote a later one into: its own message's time.
        {"2020093036", "20200930141000", QTime(14, 30, 0), 0, "Ergebnis ohne Abschlusszeit, gesendet am 30.09.2020 14:10:00 (Uhr", "20200930143000"},
        // A file lying in the folder before the send, under an analyser clock fast or set in the future.
        {"2020093037", "20200930142500", QTime(14, 10, 0), 0, "Ergebnis ohne Abschlusszeit, gesendet am 30.09.2020 14:10:00 (Dateizeit), älter als"},
        {"2020093038", "20991231120000", QTime(14, 10, 0), 0, "Ergebnis ohne Abschlusszeit, gesendet am 30.09.2020 14:10:00 (Dateizeit), älter als"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        now = QDateTime(day, QTime(14, 20, 0));
        order("P1", "DCT", "DAT", c.sample);
        ASSERT_TRUE(server.sendOpenOrders(db()));
        const QString name = QString::fromLatin1(c.sample) + QStringLiteral(".UPL");
        write(qPrintable(name), QByteArray("H|\\^&|||AN1|||||||P|1|") + c.header + "\r\nP|1|Muster Anna\r\nO|1|" + c.sample +
                                    "||^^^DAT^T\r\nR|1|^^^DAT^T|NEG^NEG|||||F\r\nL|1|N\r\n" +
                                    (*c.later ? QByteArray("H|\\^&|||AN1|||||||P|1|") + c.later + "\r\nL|1|N\r\n" : QByteArray()));
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(day, c.written), QFileDevice::FileModificationTime));
        f.close();
        now = QDateTime(day, QTime(14, 40, 0));
        EXPECT_EQ(server.collectResults(db()), c.filed) << errLog().toStdString();
        if (*c.refusal) {
            EXPECT_TRUE(errLog().contains(QString::fromUtf8(c.refusal))) << errLog().toStdString();
        }
    }
}

// The Ortho link's patient record names the sample: an answer whose P names another day number (field
// 3, or 4 under the "R" rule) above an O of this sample is no answer of this patient's, on either rule.
TEST_P(AstmRoad, AnOrthoAnswerWhosePatientRecordNamesAnotherSampleIsNotFiled)
{
    settings::setInteger(QStringLiteral("ASTM"), 3);
    CASTMServer server(QStringLiteral("S"));
    const struct {
        const char* rule;
        const char* waits;   // another patient's order of that day number
        const char* sample;  // the crossmatch's
        const char* otherP;
        const char* ownP;
        const char* o;
    } cases[] = {
        {"R", "K81", "K80", "P|1||K81", "P|1||K80", "O|1|K80^K106|K80||^^^XM^T"},
        {"", "K83", "K82", "P|1|K83", "P|1|K82", "O|1|K82^K106||^^^XM^T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        settings::setText(QStringLiteral("ASTMORTHORESULTTYP"), QString::fromLatin1(c.rule));
        order("P3", "DCT", "DAT", c.waits);
        order("P2", "KP", "XM", c.sample, "K1");
        ASSERT_TRUE(server.sendOpenOrders(db()));
        const QByteArray tail = QByteArray("\r\n") + c.o + "\r\nR|1|^^^XM^IgG|NEG\r\nM|1||||00\r\nL|1|N\r\n";
        write("OTHER.UPL", QByteArray("H|\\^&|||AN1\r\n") + c.otherP + tail);
        EXPECT_EQ(server.collectResults(db()), 0);
        EXPECT_TRUE(errLog().contains(QStringLiteral("der Auftrag von Patient P2 (Muster Anna / %1) und das Ergebnis (%2) nennen verschiedene "
                                                     "Patienten.")
                                          .arg(QString::fromLatin1(c.sample), QString::fromLatin1(c.waits))))
            << errLog().toStdString();
        EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND KISNR = ?", {QString::fromLatin1(c.sample)}), 1);
        write("OWN.UPL", QByteArray("H|\\^&|||AN1\r\n") + c.ownP + tail);
        EXPECT_EQ(server.collectResults(db()), 1);
        EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND PNR = 'P2' AND KNR = 'K1' AND KISNR = ?", {QString::fromLatin1(c.sample)}), 1);
    }
}

// A collection lock nobody holds stops nothing (an empty one over a minute old, its server died
// creating it); a live holder is said in the errors and the log, run after run, and nothing is taken.
TEST_P(AstmRoad, AFolderClaimDiesWithItsHolderAndALiveOneIsSaid)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    order("P2", "AKST", "IAT", "2020093002");
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    const QString lock = path(QStringLiteral("~hemora-server.lock"));
    write("~hemora-server.lock", "");
    {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-61), QFileDevice::FileModificationTime));
    }
    answerFile(QStringLiteral("A.UPL"), "DAT", "NEG", "F");
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_TRUE(server.errors().isEmpty()) << server.errors().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFile::exists(lock));

    write("B.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093002||^^^IAT^T\r\nR|1|^^^IAT^T|NEG|||||F\r\nL|1|N\r\n");
    {
        const auto other = holdFolder();
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(server.collectResults(db()), 0);
            ASSERT_EQ(server.errors().size(), 1);
            EXPECT_TRUE(server.errors().first().startsWith(QStringLiteral("Ergebnisordner gesperrt durch ") + QSysInfo::machineHostName() + QLatin1Char('/') +
                                                           QString::number(QCoreApplication::applicationPid()) + QStringLiteral(" seit ")))
                << server.errors().first().toStdString();
        }
        EXPECT_TRUE(errLog().contains(QStringLiteral("Ergebnisordner gesperrt durch "))) << errLog().toStdString();
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("B.UPL"))));
    }
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'"), 2);
}

// Two servers reaching one folder under two names (a link) are one folder's servers: while one
// holds its run, the other collects nothing, writes no work file and says the holder, and the
// holder's lock file stays; once it ends, the other takes the folder.
TEST_P(AstmRoad, TwoNamesOfOneFolderAreOneClaim)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    const QString link = dir.path() + QStringLiteral("-link");
    ASSERT_TRUE(QFile::link(dir.path(), link));
    const auto unlink = std::shared_ptr<void>(nullptr, [link](void*) { QFile::remove(link); });
    answerFile(QStringLiteral("A.UPL"), "DAT", "NEG", "F");
    CASTMServer server(QStringLiteral("S"));
    {
        const auto other = holdFolder(link + QLatin1Char('/'));
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("~hemora-folder.id"))));
        EXPECT_FALSE(server.beginRun(db()));
        EXPECT_FALSE(server.sendOpenOrders(db()));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("S.WRK"))));
        EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR'"), 0);
        EXPECT_EQ(server.collectResults(db()), 0);
        ASSERT_EQ(server.errors().size(), 1);
        EXPECT_TRUE(server.errors().first().startsWith(QStringLiteral("Ergebnisordner gesperrt durch ") + QSysInfo::machineHostName() +
                                                       QLatin1Char('/') + QString::number(QCoreApplication::applicationPid())))
            << server.errors().first().toStdString();
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("~hemora-server.lock"))));
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("A.UPL"))));
        // The folder's id removed meanwhile: the id a server makes anew passes no live holder.
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("~hemora-folder.id"))));
        EXPECT_FALSE(server.beginRun(db()));
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("~hemora-server.lock"))));
    }
    ASSERT_TRUE(server.beginRun(db()));
    EXPECT_TRUE(server.sendOpenOrders(db()));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("S.WRK"))));
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_TRUE(server.errors().isEmpty()) << server.errors().join(QLatin1Char(' ')).toStdString();
    server.endRun();
}

// The server program reaching the folder under another name while a server holds it: it says the
// holder, writes no work file and ends with a non-zero exit.
TEST_P(AstmRoad, TheServerProgramRefusedItsFolderEndsNonZero)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "DCT", "DAT", "2020093001");
    const QString link = dir.path() + QStringLiteral("-link");
    ASSERT_TRUE(QFile::link(dir.path(), link));
    const auto unlink = std::shared_ptr<void>(nullptr, [link](void*) { QFile::remove(link); });
    db().execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM_COMM_DIR', ?, -1), "
                                "('ASTM_OUTFILE', '*.UPL', -1), ('ASTMORTHOLOGDIR', ?, -1)"),
                 {link + QLatin1Char('/'), link + QStringLiteral("/log/")});
    const auto other = holdFolder();
    QProcess p;
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/astmsim/hemora-astmsim");
    p.start(bin, isServer() ? QStringList{QStringLiteral("--odbc"), QStringLiteral("-")} : QStringList{QStringLiteral("--sqlite"), dbName()});
    if (isServer()) p.write(dbConnect().mid(5).toUtf8() + '\n');
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("Ergebnisordner gesperrt durch ")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("S.WRK"))));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR'"), 0);
}

// An answer filed within the second its order was made: the order's rows leave the active ones, only
// the result's stand.
TEST_P(AstmRoad, AnAnswerInItsOrdersSecondLeavesOnlyTheResultActive)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P2", "KP", "XM", "2020093002", "K1");
    now = now.addSecs(-1);
    CASTMServer server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    write("XM.UPL", "H|\\^&|||AN1\r\nP|1|Muster Anna\r\nO|1|2020093002^K106||^^^XM^T\r\nR|1|^^^XM^T|NEG\r\nL|1|N\r\n");
    EXPECT_EQ(server.collectResults(db()), 1);
    EXPECT_EQ(count("ASTMSamples", "AKTIV = -1"), 1);
    EXPECT_EQ(count("ASTMSamples", "AKTIV = -1 AND ASTMSTATUS = 'RESULT'"), 1);
    EXPECT_EQ(count("ASTMSampleDetail", "AKTIV = -1"), 1);
    EXPECT_EQ(count("ASTMSampleDetail", "AKTIV = -1 AND DETAILSTATUS = 'RESULT'"), 1);
}

HEMORA_DB_TEST_SUITE(AstmRoad);

}  // namespace
}  // namespace hemora::test
