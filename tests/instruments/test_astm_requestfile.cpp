// The work file of the instrument server: which orders of which sender go out, their renumbered
// P lines and unchanged O lines framed by H and L, and the "WAITR" rows that retire them; the
// name of the exchange file.
#include "AstmFilesFixture.h"
#include "support/Released.h"
#include "core/Guard.h"
#include "data/BloodGroupCheck.h"
#include "instruments/astm/AnalyserOrder.h"
#include "instruments/astm/CASTMRequestFile.h"
#include "instruments/astm/CASTMResultIntake.h"

#include <QCoreApplication>

namespace hemora::test {
namespace {

const QString kP = QString(32, QLatin1Char('|'));  // the empty fields of an order's P line
const QString kO = QString(26, QLatin1Char('|'));  // ... of its O line

struct AstmRequestFile : AstmFilesTest {
    // An order as the admission or the unit assignment writes it, one second after the last.
    void order(const char* pnr, const char* test, const char* day, const char* patient, const char* knr = "")
    {
        astm::AnalyserOrder o;
        o.pnr = QString::fromLatin1(pnr);
        o.aufnahme = QStringLiteral("0001");
        o.hemoraTest = QString::fromLatin1(test);
        o.astmTest1 = QString::fromLatin1(test) + QStringLiteral("A");
        o.dayNumber = QString::fromLatin1(day);
        o.patientId = QString::fromUtf8(patient);
        o.knr = QString::fromLatin1(knr);
        o.userCode = QStringLiteral("12");
        ASSERT_EQ(astm::writeAnalyserOrder(o, db()), astm::OrderResult::Written);
        now = now.addSecs(1);
    }
    short write(short repeat = 0, const char* sender = "S")
    {
        short sent = 7;
        test::withRelease([&](const Released& released) {
            CASTMWork::WriteNewRequestfile(released, QString::fromLatin1(sender), path(QStringLiteral("S.WRK")), sent, repeat, db());
        });
        return sent;
    }
    QString file() const { return fromAnsi(bytes(path(QStringLiteral("S.WRK")))); }
};

// A determination done or withdrawn is not asked of the analyser again: its order stays out of the
// work file, and closing it retires its waiting orders, an open one's stay.
TEST_P(AstmRequestFile, AClosedDeterminationIsNotSentAndItsOrdersRetire)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "BGR", "D1", "Offen Olga");
    order("P2", "BGR", "D2", "Fertig Frida");
    order("P3", "BGR", "D3", "Weg Wilma");
    const auto determination = [&](const char* key, const char* pnr, int code2, int aktiv) {
        db().execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, aktiv) VALUES (?, ?, '0001', 12, ?, ?)"),
                     {QString::fromLatin1(key), QString::fromLatin1(pnr), code2, aktiv});
    };
    determination("b1", "P1", 0, -1);   // waits for its second reading
    determination("b2", "P2", 13, -1);  // read twice by hand
    determination("b3", "P3", 0, 0);    // withdrawn
    now = now.addSecs(60);
    EXPECT_EQ(write(), -1);
    EXPECT_TRUE(file().contains(QStringLiteral("Offen Olga")));
    EXPECT_FALSE(file().contains(QStringLiteral("Fertig Frida")));
    EXPECT_FALSE(file().contains(QStringLiteral("Weg Wilma")));

    db().transaction([&] {
        for (const char* pnr : {"P1", "P2", "P3"}) bloodgroup::retireWaitingOrders(db(), QString::fromLatin1(pnr), QStringLiteral("0001"));
    });
    EXPECT_EQ(count("ASTMSamples", "AKTIV = -1 AND PNR = 'P1' AND ASTMSTATUS = 'WAITR'"), 1);
    EXPECT_EQ(count("ASTMSamples", "AKTIV = -1 AND PNR IN ('P2', 'P3')"), 0);
    EXPECT_EQ(count("ASTMSampleDetail", "AKTIV = -1 AND PNR IN ('P2', 'P3')"), 0);
    // Its second reading closes P1's determination: its orders go with it.
    db().execute(QStringLiteral("UPDATE patbgr_a SET code2 = 14 WHERE pnr = 'P1'"));
    db().transaction([&] { bloodgroup::retireWaitingOrders(db(), QStringLiteral("P1"), QStringLiteral("0001")); });
    EXPECT_EQ(count("ASTMSamples", "AKTIV = -1"), 0);
}

TEST_P(AstmRequestFile, WritesTheOpenOrdersOfTheSenderAndMovesThemToWaiting)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "BGR", "D1", "Müller Jörg");
    order("P2", "AKST", "D2", "Muster Anna");
    order("P3", "KP", "D3", "Muster Anna", "K1");
    // A second unit of the same crossmatch, new detail row and all, but its order went to another
    // analyser: only the unit of the order is written.
    order("P3", "KP", "D3", "Muster Anna", "K2");
    db().executePassThrough(QStringLiteral("UPDATE ASTMSamples SET SENDERID = 'OTHER' WHERE KNR = 'K2'"));
    // An order without a new detail row is skipped and stays new.
    db().execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, SENDERID, WEREIN, WANNEIN, KISNR, AKTIV) "
                                "VALUES ('P4', '0001', 'BGR', 'NEW', 'S', 12, '2020.09.3014:00:00', 'D4', -1)"));
    QFile(path(QStringLiteral("S.WRK"))).open(QIODevice::WriteOnly);
    appendAnsi(path(QStringLiteral("S.WRK")), QStringLiteral("earlier\r\n"));

    now = now.addSecs(60);
    EXPECT_EQ(write(), -1);
    const QString expected = QStringLiteral("earlier\r\nH|\\^&|||S|||||||P|1|20200930140613\r\n") +
                             QStringLiteral("P|1|Müller Jörg") + kP + QStringLiteral("\r\nO|1|D1||^^^BGRA^") + kO +
                             QStringLiteral("\r\nP|2|Muster Anna") + kP + QStringLiteral("\r\nO|1|D2||^^^AKSTA^") + kO +
                             QStringLiteral("\r\nP|3|Muster Anna") + kP + QStringLiteral("\r\nO|1|D3^K106||^^^KPA^") + kO +
                             QStringLiteral("\r\nL|1|N\r\n");
    EXPECT_EQ(bytes(path(QStringLiteral("S.WRK"))), toAnsi(expected));  // Windows-1252: one byte per umlaut
    EXPECT_TRUE(bytes(path(QStringLiteral("S.WRK"))).contains("M\xfcller J\xf6rg"));
    // Each written order is retired by its new "WAITR" row; the detail rows stay "NEW".
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND SENDERID = 'S' AND WANNEIN = '2020.09.3014:06:13'"), 3);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'NEW' AND AKTIV = -1"), 2);  // P4 and the other sender's unit
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'NEW' AND AKTIV = -1 AND PNR = 'P4'"), 1);
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'NEW' AND AKTIV = -1"), 4);
    EXPECT_TRUE(platform::script::shown().isEmpty());

    // Nothing open any more: H and L only, appended, and nothing sent.
    QFile::remove(path(QStringLiteral("S.WRK")));
    now = now.addSecs(1);
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(file(), "H|\\^&|||S|||||||P|1|20200930140614\r\nL|1|N\r\n");

    // The repeat flag: every sender's waiting orders again, each with a new "WAITR" row.
    db().executePassThrough(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'WAITR' WHERE KNR = 'K2'"));
    QFile::remove(path(QStringLiteral("S.WRK")));
    now = now.addSecs(1);
    EXPECT_EQ(write(-1, "NOBODY"), -1);
    EXPECT_EQ(file().count(QStringLiteral("\r\nP|")), 4);
    EXPECT_TRUE(file().contains(QStringLiteral("O|1|D3^K206||")));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND WANNEIN = '2020.09.3014:06:15'"), 4);
    EXPECT_EQ(count("ASTMSamples", "AKTIV = -1"), 5);

    // Another link: no H and L around the lines.
    settings::setInteger(QStringLiteral("ASTM"), 3);
    QFile::remove(path(QStringLiteral("S.WRK")));
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(file(), QString());
}

// An order sent within the second it was made leaves the new ones: one active row, "WAITR", and
// the next work file does not send it again.
TEST_P(AstmRequestFile, AnOrderSentInItsOwnSecondIsSentOnce)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "KP", "D1", "Muster Anna", "K1");
    now = now.addSecs(-1);
    EXPECT_EQ(write(), -1);
    EXPECT_EQ(count("ASTMSamples", "AKTIV = -1"), 1);
    EXPECT_EQ(count("ASTMSamples", "AKTIV = -1 AND ASTMSTATUS = 'WAITR'"), 1);
    now = now.addSecs(5);
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(file().count(QStringLiteral("O|1|D1^K106")), 1);
}

TEST_P(AstmRequestFile, DatabaseFailuresAreShownAndTheFileStillEnds)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "BGR", "D1", "Muster Anna");
    // The "WAITR" row cannot be written: its lines stay out, the order stays new for the next call
    // (which sends it once).
    refuseInserts("ASTMSamples");
    EXPECT_EQ(write(), 0);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().at(0).prompt, "Kann nicht nach ASTMSAmples schreiben");
    EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbOKOnly);
    EXPECT_EQ(platform::script::shown().at(0).title, QCoreApplication::applicationName());  // the program's own
    EXPECT_FALSE(file().contains(QStringLiteral("P|1|Muster Anna")));
    EXPECT_TRUE(file().endsWith(QStringLiteral("L|1|N\r\n")));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'NEW' AND AKTIV = -1"), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR'"), 0);

    // The orders cannot be read: the message, and the terminator after the header.
    platform::script::clearShown();
    QFile::remove(path(QStringLiteral("S.WRK")));
    hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE ASTMSamples"));
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Fehler beim Lesen aus Tabelle ASTMSAmples"});
    EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbOKOnly);
    EXPECT_EQ(file(), "H|\\^&|||S|||||||P|1|20200930140510\r\nL|1|N\r\n");

    // A work file that cannot be written raises to the caller.
    short sent = 0;
    EXPECT_THROW(test::withRelease([&](const Released& released) {
                     CASTMWork::WriteNewRequestfile(released, QStringLiteral("S"), path(QStringLiteral("missing/S.WRK")), sent, 0, db());
                 }),
                 HemoraError);
}

// The server sends the waiting orders again while another server stores the result of one of
// them: the order read before the result is not re-sent over it, and the result stays current.
// An order waits "WAITR" only once its lines are in the work file, and it is sent with its newest
// active lines: a work file that cannot be put in place leaves every order new.
TEST_P(AstmRequestFile, AnOrderWaitsOnlyOnceItsLinesAreInTheWorkFile)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    order("P1", "BGR", "D1", "Muster Anna");
    // Lines of an earlier order of the key, retired: never sent again.
    db().execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, ASTMP, ASTMO, WANNEIN, AKTIV) "
                                "VALUES ('P1', '0001', 'BGR', 'NEW', 'P|1|Alt Anton', 'O|1|D0||^^^BGRA', '2020.09.3015:00:00', 0)"));
    short sent = 0;
    EXPECT_THROW(test::withRelease([&](const Released& released) {
                     CASTMWork::WriteNewRequestfile(released, QStringLiteral("S"), path(QStringLiteral("missing/S.WRK")), sent, 0, db());
                 }),
                 HemoraError);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'NEW' AND AKTIV = -1"), 1);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR'"), 0);
    EXPECT_EQ(write(), -1);
    EXPECT_TRUE(file().contains(QStringLiteral("P|1|Muster Anna"))) << file().toStdString();
    EXPECT_FALSE(file().contains(QStringLiteral("Alt Anton")));
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 1);
}

TEST_P(AstmRequestFile, AResultStoredAfterTheReadIsNotRetiredByTheRepeatedOrder)
{
    settings::setInteger(QStringLiteral("ASTM"), 3);
    db().execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES ('DCT', 'DAT', 'T', -1)"));
    order("P1", "DCT", "D1", "Muster Anna");
    short sent = 0;
    write();  // the order now waits
    ASSERT_EQ(count("ASTMSamples", "ASTMSTATUS = 'WAITR' AND AKTIV = -1"), 1);
    db::Database other = openAnother();
    now = now.addSecs(1);
    bool stored = false;
    // The other server's result comes in as soon as this one looks at the time outside its unit
    // of work, that is between its read of the orders and its write.
    clock::setForTest([&] {
        if (!stored && !db().inTransaction()) {
            stored = true;
            QString pnr = QStringLiteral("P1"), aufnahme = QStringLiteral("0001"), bart;
            const guard::SetUp granted(other);  // the other server's filing, its gate not under test here
            EXPECT_TRUE(CASTMWork::WriteFinalResult2Hemora(pnr, aufnahme, QStringLiteral("^^^DAT^T"), QStringLiteral("AN2"),
                                                           QStringLiteral("D1"), QString(), bart, QStringLiteral("O"),
                                                           QStringLiteral("P"), QStringLiteral("R|1|^^^DAT^T|M3+"), QString(), other));
            now = now.addSecs(1);
        }
        return now;
    });
    test::withRelease([&](const Released& released) {
        CASTMWork::WriteNewRequestfile(released, QStringLiteral("S"), path(QStringLiteral("S.WRK")), sent, -1, db());
    });
    clock::setForTest([this] { return now; });
    // Whenever the result came, it is the current row of its key and waits for its takeover.
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1"), count("ASTMSamples", "ASTMSTATUS = 'RESULT'"));
    EXPECT_EQ(count("ASTMSamples", "AKTIV = -1"), 1);

    // The result is in before the next repeated send: the answered order is not sent again.
    if (!stored) {
        QString pnr = QStringLiteral("P1"), aufnahme = QStringLiteral("0001"), bart;
        now = now.addSecs(1);
        const guard::SetUp granted(other);
        ASSERT_TRUE(CASTMWork::WriteFinalResult2Hemora(pnr, aufnahme, QStringLiteral("^^^DAT^T"), QStringLiteral("AN2"),
                                                       QStringLiteral("D1"), QString(), bart, QStringLiteral("O"), QStringLiteral("P"),
                                                       QStringLiteral("R|1|^^^DAT^T|M3+"), QString(), other));
    }
    now = now.addSecs(1);
    QFile::remove(path(QStringLiteral("S.WRK")));
    test::withRelease([&](const Released& released) {
        CASTMWork::WriteNewRequestfile(released, QStringLiteral("S"), path(QStringLiteral("S.WRK")), sent, -1, db());
    });
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(file(), "");
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESULT' AND AKTIV = -1"), 1);
}

HEMORA_DB_TEST_SUITE(AstmRequestFile);

TEST(AstmExportFile, TheExchangeFolderGetsItsBackslashOnce)
{
    settings::applyBuiltIns();
    struct Case {
        const char* dir;
        const char* file;
        const char* held;
    } cases[] = {{"C:\\TEMP\\", "C:\\TEMP\\*.UPL", "C:\\TEMP\\"},
                 {"C:\\TEMP", "C:\\TEMP\\*.UPL", "C:\\TEMP\\"},
                 {"", "\\*.UPL", "\\"}};
    for (const Case& c : cases) {
        settings::setText(QStringLiteral("ASTM_COMM_DIR"), QString::fromLatin1(c.dir));
        CASTMFile f;
        f.setFileName(QStringLiteral("other.txt"));  // plays no part in the name
        EXPECT_EQ(f.CreateNextASTMExportFile(), c.file) << c.dir;
        EXPECT_EQ(settings::text(QStringLiteral("ASTM_COMM_DIR")), c.held) << c.dir;
        EXPECT_EQ(f.CreateNextASTMExportFile(), c.file) << c.dir;  // the next call sees the held value
        EXPECT_EQ(f.FileName(), "other.txt");
    }
    settings::applyBuiltIns();
}

}  // namespace
}  // namespace hemora::test
