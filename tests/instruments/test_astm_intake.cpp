// The result intake of the instrument server: which results find their test code and patient, the
// rows they write and retire, the analyser error log for what cannot be filed, and the two rows
// of a result standing or falling together.
#include "AstmFilesFixture.h"
#include "core/Guard.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/astm/mod_ASTMGlob.h"
#include "instruments/takeover/mod_astm_grades.h"

namespace hemora::test {
namespace {

const QString kO = QStringLiteral("O|1|4711||^^^ABO^T1");
const QString kP = QStringLiteral("P|1|Muster Anna");
const QString kR = QStringLiteral("R|1|^^^ABO^T1|A^POS");

struct AstmIntake : AstmFilesTest {
    void SetUp() override
    {
        AstmFilesTest::SetUp();
        if (IsSkipped()) return;
        db().execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES "
                                    "('BGR', 'ABO', 'T1', -1), ('AKST', 'IAT', '', -1), ('KP', 'XM', 'KT', -1), "
                                    "('D1', 'DUP', 'X', -1), ('D2', 'DUP', 'X', -1), ('OLD', 'GONE', 'X', 0)"));
    }
    // An order the request file moved to "WAITR".
    void waiting(const char* pnr, const char* test, const char* kisnr, const char* knr = "", const char* bart = "")
    {
        db().execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, BART, SENDERID, WEREIN, "
                                    "WANNEIN, KISNR, AKTIV) VALUES (?, '0001', ?, 'WAITR', ?, ?, 'S', 12, '2020.09.3014:00:00', ?, -1)"),
                     {QString::fromLatin1(pnr), QString::fromLatin1(test), QString::fromLatin1(knr), QString::fromLatin1(bart),
                      QString::fromLatin1(kisnr)});
    }
    bool intake(QString& pnr, const char* testId, const char* kisnr = "4711", const char* knr = "", QString* bart = nullptr,
                const char* admission = "")
    {
        QString aufnahme = QString::fromLatin1(admission), b = bart ? *bart : QString();
        // The writer alone, its rows let in as the filing gate's grant would.
        const guard::SetUp granted(db());
        const bool stored = CASTMWork::WriteFinalResult2Hemora(pnr, aufnahme, QString::fromLatin1(testId), QStringLiteral("AN1"),
                                                               QString::fromLatin1(kisnr), QString::fromLatin1(knr), b, kO, kP, kR,
                                                               QStringLiteral("T"), db());
        if (bart) *bart = b;
        return stored;
    }
    QString entry(const QString& pnr, const QString& text) const
    {
        return now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("\r\n") + pnr + QStringLiteral("\r\n") + text + QStringLiteral("\r\n-----\r\n");
    }
};

TEST_P(AstmIntake, AResultFindsOneTestCodeAndOneWaitingOrderOrIsLogged)
{
    waiting("P1", "BGR", "4711");
    waiting("P2", "BGR", "4712");
    waiting("P2", "AKST", "4712");  // two tests ordered under one sample number
    // The intake files under the patient its caller names (the server's gate found the order); it
    // looks up no patient by sample number, not even where one order waits under it.
    struct Case {
        const char* testId;
        const char* kisnr;
        const char* pnr;
        bool stored;
        const char* logged;  // the error log entry's text, "" for none
    } cases[] = {
        {"^^^NOPE^T1", "4711", "P1", false, "Keine eindeutige Testzuordnung für: ^^^NOPE^T1"},  // no code
        {"^^^DUP^X", "4711", "P1", false, "Keine eindeutige Testzuordnung für: ^^^DUP^X"},     // two codes
        {"^^^GONE^X", "4711", "P1", false, "Keine eindeutige Testzuordnung für: ^^^GONE^X"},   // only an inactive one
        {"^^^IAT^X", "4711", "P1", false, "Keine eindeutige Testzuordnung für: ^^^IAT^X"},     // the second code counts
        {"^^^NOPE^", "4799", "", false, "Keine eindeutige Testzuordnung für: ^^^NOPE^"},
        {"^^^ABO^T1", "4799", "", false, "Keine Patienten für AZ: 4799"},  // no waiting order
        {"^^^ABO^T1", "4712", "", false, "Keine Patienten für AZ: 4712"},  // two waiting orders
        {"^^^ABO^T1", "4711", "", false, "Keine Patienten für AZ: 4711"},  // one waiting order: still no patient
        {"^^^IAT", "4711 ", "P1", true, ""},  // the empty second code matches
        // A blank first code names no test, even where one row alone has the second.
        {"^^^ ^T1", "4711", "P1", false, "Keine eindeutige Testzuordnung für: ^^^ ^T1"},
        {"^^^^T1", "4711", "P1", false, "Keine eindeutige Testzuordnung für: ^^^^T1"},
        {"^^^ABO^T1", "4711", "P1", true, ""},
    };
    for (const Case& c : cases) {
        QFile::remove(path(QStringLiteral("log/ASTMErr20200930.txt")));
        QString pnr = QString::fromLatin1(c.pnr);
        EXPECT_EQ(intake(pnr, c.testId, c.kisnr, "", nullptr, "0001"), c.stored) << c.testId << " " << c.kisnr;
        EXPECT_EQ(errLog(), *c.logged ? entry(QString(), QString::fromUtf8(c.logged)) : QString()) << c.testId;
        EXPECT_EQ(pnr, QString::fromLatin1(c.pnr)) << c.testId;
        EXPECT_TRUE(platform::script::shown().isEmpty());
        now = now.addSecs(1);
    }
    // The stored results: the raw lines, the server's marks, the sample number in the sample row only.
    const db::Recordset s = db().query(QStringLiteral("SELECT * FROM ASTMSamples WHERE ASTMSTATUS = 'RESULT' ORDER BY WANNEIN"));
    ASSERT_EQ(s.RecordCount(), 2);
    EXPECT_EQ(s.text(QStringLiteral("HEMORATEST")) + "|" + s.text(QStringLiteral("AUFNAHME")) + "|" + s.text(QStringLiteral("SENDERID")) +
                  "|" + s.text(QStringLiteral("KISNR")) + "|" + s.text(QStringLiteral("WEREIN")),
              "AKST|0001|AN1|4711|-9999");
    const db::Recordset d = db().query(QStringLiteral("SELECT * FROM ASTMSampleDetail WHERE HEMORATEST = 'BGR'"));
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(QStringList({d.text(QStringLiteral("ASTMO")), d.text(QStringLiteral("ASTMP")), d.text(QStringLiteral("ASTMR")),
                           d.text(QStringLiteral("ASTMT")), d.text(QStringLiteral("DETAILSTATUS")), d.text(QStringLiteral("SENDETYP")),
                           d.text(QStringLiteral("WEREIN")), d.text(QStringLiteral("AKTIV"))}),
              QStringList({kO, kP, kR, "T", "RESULT", "A_B", "-9999", "-1"}));
    EXPECT_TRUE(d.text(QStringLiteral("KISNR")).isEmpty());
    // The BGR result retired its order; the AKST result, of another test, left it (and P1's
    // orders of the same sample are gone from the waiting ones only by their own results).
    EXPECT_EQ(count("ASTMSamples", "PNR = 'P1' AND AKTIV = -1"), 2);
    EXPECT_EQ(count("ASTMSamples", "PNR = 'P1' AND ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 0);
    EXPECT_EQ(count("ASTMSamples", "PNR = 'P2' AND ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 2);
}

TEST_P(AstmIntake, AResultRetiresOnlyTheOrderOfItsTest)
{
    waiting("P1", "BGR", "4711");
    waiting("P1", "AKST", "4711");
    QString pnr = QStringLiteral("P1");  // the caller knows the patient: no order is looked up
    ASSERT_TRUE(intake(pnr, "^^^ABO^T1", "4711", "", nullptr, "0001"));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND HEMORATEST = 'AKST'"), 1);
    EXPECT_EQ(count("ASTMSamples", "AKTIV = -1 AND HEMORATEST = 'BGR'"), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND HEMORATEST = 'BGR'"), 1);

    // A crossmatch result under its unit's order: that order retired, the other unit's waits.
    waiting("P3", "KP", "4713", "K1", "EK");
    waiting("P3", "KP", "4713", "K2", "TK");
    QString bart = QStringLiteral("EK"), kp = QStringLiteral("P3");
    ASSERT_TRUE(intake(kp, "^^^XM^KT", "4713", "K1 ", &bart, "0001"));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1 AND KNR = 'K1' AND BART = 'EK'"), 1);
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'RESULT' AND AKTIV = -1 AND KNR = 'K1' AND BART = 'EK'"), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND KNR = 'K2'"), 1);
}

TEST_P(AstmIntake, AFailedInsertStoresNeitherRowAndTheOrderStillWaits)
{
    waiting("P1", "BGR", "4711");
    struct Case {
        const char* table;
        const char* text;
    } cases[] = {{"ASTMSamples", "Fehler beim Schreiben nach ASTMSample"},
                 {"ASTMSampleDetail", "Fehler beim Schreiben nach ASTMSampleDetail"}};
    for (const Case& c : cases) {
        refuseInserts(c.table);
        platform::script::clearShown();
        QString pnr = QStringLiteral("P1");
        EXPECT_FALSE(intake(pnr, "^^^ABO^T1", "4711", "", nullptr, "0001"));
        ASSERT_EQ(platform::script::shown().size(), 1) << c.table;
        EXPECT_EQ(platform::script::shown().at(0).prompt, c.text);
        EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbCritical);
        EXPECT_EQ(platform::script::shown().at(0).title, "Write Final Result");
        // No "RESULT" row that the takeover would find without its line: the order waits, and
        // the result can be sent again.
        EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT'") + count("ASTMSampleDetail"), 0) << c.table;
        EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 1) << c.table;
        allowInserts(c.table);
    }
    QString pnr = QStringLiteral("P1");
    EXPECT_TRUE(intake(pnr, "^^^ABO^T1", "4711", "", nullptr, "0001"));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1") + count("ASTMSampleDetail", "AKTIV = -1"), 2);
}

TEST_P(AstmIntake, OrthoResultsAreAddedWithOneStampOrLogged)
{
    const auto ortho = [&](QString& pnr, const char* check, const char* knr = "") {
        QString aufnahme = QStringLiteral("0001");
        const guard::SetUp granted(db());
        const bool stored = CASTMWork::WriteFinalResult2HemoraOrtho(pnr, aufnahme, QStringLiteral("DCT"), QStringLiteral("AN1"),
                                                                    QStringLiteral("4711"), kO, kP, kR, QString(),
                                                                    QString::fromLatin1(knr), QStringLiteral("EK"),
                                                                    QString::fromLatin1(check), db());
        EXPECT_EQ(aufnahme, "");
        return stored;
    };
    QString pnr = QStringLiteral("P1");
    ASSERT_TRUE(ortho(pnr, "P1 "));
    ASSERT_TRUE(ortho(pnr, "", "K1"));  // nothing replaced: two results side by side
    EXPECT_EQ(count("ASTMSamples", "PNR = 'P1' AND AKTIV = -1 AND AUFNAHME = '' AND ASTMSTATUS = 'RESULT' AND KISNR = '4711' "
                                   "AND WANNEIN = '2020.09.3014:05:09' AND WEREIN = -9999 AND BART = 'EK'"),
              2);
    EXPECT_EQ(count("ASTMSampleDetail", "PNR = 'P1' AND AKTIV = -1 AND AUFNAHME = '' AND KISNR = '4711' "
                                        "AND WANNEIN = '2020.09.3014:05:09' AND SENDETYP = 'A_B'"),
              2);
    EXPECT_EQ(count("ASTMSamples", "KNR = '-'") + count("ASTMSampleDetail", "KNR = '-'"), 2);
    EXPECT_EQ(count("ASTMSamples", "KNR = 'K1'") + count("ASTMSampleDetail", "KNR = 'K1'"), 2);

    // Another patient than the check number: nothing stored, nothing logged, the patient emptied.
    pnr = QStringLiteral("P1");
    EXPECT_FALSE(ortho(pnr, "P2"));
    EXPECT_EQ(pnr, "");
    EXPECT_EQ(errLog(), "");
    // No patient at all: logged with an empty patient number.
    EXPECT_FALSE(ortho(pnr, ""));
    EXPECT_EQ(errLog(), entry(QString(), QStringLiteral("Keine Patienten für AZ: 4711")));
    EXPECT_EQ(count("ASTMSamples"), 2);

    // Insert failures: logged with the gateway's text, first in a box with the switch on; neither
    // row stays.
    for (const char* table : {"ASTMSamples", "ASTMSampleDetail"}) {
        for (const short box : {short(0), short(-1)}) {
            QFile::remove(path(QStringLiteral("log/ASTMErr20200930.txt")));
            platform::script::clearShown();
            mod_ASTMGlob::gAstmShowErrorBox = box;
            refuseInserts(table);
            pnr = QStringLiteral("P9");
            EXPECT_FALSE(ortho(pnr, ""));
            allowInserts(table);
            mod_ASTMGlob::gAstmShowErrorBox = 0;
            const QString head = QStringLiteral("Fehler beim Schreiben nach ") + QString::fromLatin1(table) + QStringLiteral("\r\n");
            const QString log = errLog();
            EXPECT_TRUE(log.startsWith(QStringLiteral("14:05:09\r\nP9\r\n") + head)) << table << " " << log.toStdString();
            EXPECT_TRUE(log.contains(QLatin1String("refused"))) << table;
            EXPECT_TRUE(log.endsWith(QStringLiteral("\r\n-----\r\n"))) << table;
            if (box == -1) {
                ASSERT_EQ(platform::script::shown().size(), 1) << table;
                EXPECT_TRUE(platform::script::shown().at(0).prompt.startsWith(head));
                EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbCritical);
                EXPECT_EQ(platform::script::shown().at(0).title, "Write Final Result");
            } else {
                EXPECT_TRUE(platform::script::shown().isEmpty());
            }
            EXPECT_EQ(count("ASTMSamples", "PNR = 'P9'") + count("ASTMSampleDetail", "PNR = 'P9'"), 0) << table;
        }
    }
}

HEMORA_DB_TEST_SUITE(AstmIntake);

struct AstmErrLog : AstmFilesTest {};

TEST_P(AstmErrLog, IsOneFilePerDayInTheLogFolder)
{
    mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Keine Patienten für AZ: 1"), QStringLiteral("P1"));
    now = now.addSecs(3600);
    mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("zwei\r\nZeilen"), QString());
    EXPECT_EQ(bytes(path(QStringLiteral("log/ASTMErr20200930.txt"))),
              QByteArray("14:05:09\r\nP1\r\nKeine Patienten f\xfcr AZ: 1\r\n-----\r\n"
                         "15:05:09\r\n\r\nzwei\r\nZeilen\r\n-----\r\n"));
    now = QDateTime(QDate(2020, 10, 1), QTime(0, 0, 1));
    mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("x"), QStringLiteral("P2"));
    EXPECT_EQ(bytes(path(QStringLiteral("log/ASTMErr20201001.txt"))), QByteArray("00:00:01\r\nP2\r\nx\r\n-----\r\n"));

    // The value is joined to the name as it stands, either separator.
    settings::setText(QStringLiteral("ASTMORTHOLOGDIR"), dir.path() + QStringLiteral("\\log\\pre_"));
    mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("y"), QString());
    EXPECT_FALSE(bytes(path(QStringLiteral("log/pre_ASTMErr20201001.txt"))).isEmpty());

    // A folder that does not exist raises to the caller.
    settings::setText(QStringLiteral("ASTMORTHOLOGDIR"), dir.path() + QStringLiteral("/missing/"));
    EXPECT_THROW(mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("z"), QString()), HemoraError);

    // Empty: both logs go to the workstation folder, not wherever the server was started.
    settings::setText(QStringLiteral("ASTMORTHOLOGDIR"), QString());
    const QByteArray savedHome = qgetenv("HEMORA_HOME");
    QTemporaryDir home;
    qputenv("HEMORA_HOME", QDir::toNativeSeparators(home.path()).toLocal8Bit());
    mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("e"), QString());
    mod_astm::WriteASTMGenLog(QStringLiteral("g"));
    qputenv("HEMORA_HOME", savedHome);
    EXPECT_TRUE(QFile::exists(QDir(home.path()).filePath(QStringLiteral("ASTMErr20201001.txt"))));
    EXPECT_EQ(bytes(QDir(home.path()).filePath(QStringLiteral("ASTMGenLog20201001.txt"))), "\"g -- 20201001000001\"\r\n");
}

HEMORA_DB_TEST_SUITE(AstmErrLog);

}  // namespace
}  // namespace hemora::test
