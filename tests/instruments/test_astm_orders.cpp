// The order half of the analyser link: the P and O lines of an order, the inserts that keep one
// active row per key, the sender id, the test-code mapping and the day number of an admission.
#include "core/CommonTables.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Schema.h"
#include "core/StartupTables.h"
#include "data/Module5.h"
#include "data/WriterTables.h"
#include "instruments/InstrumentTables.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CDBHemoraASTMTest.h"
#include "instruments/takeover/mod_astm.h"
#include "instruments/takeover/mod_bgrtagesnum.h"
#include "support/DbFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

// Compares record lines and folder checks as plain values, and runs the database cases on the
// AstmTables fixture, whose clock stands still until a test moves it. Rows enter by raw SQL where
// a state is only a starting point, and through the gateways where writing itself is examined; SQL
// or the lookup functions then read them back. Steps inside one database test build on the rows
// left by earlier steps, so their order matters. Output arguments are often preloaded with "stale"
// to prove that a lookup overwrites them even when it finds nothing.
QString bars(int n) { return QString(n, QLatin1Char('|')); }

TEST(AstmLines, PatientAndTestOrderLines)
{
    // Only the expected text is given here; each line starts empty and is filled through the
    // output argument of the calls below. A patient line has 35 fields: three written ones, then
    // 32 bars for the empty rest. An order line has 31: five and 26 bars.
    struct Case {
        const char* what;
        QString line, expected;
    } cases[] = {
        {"patient", {}, QStringLiteral("P|1|Muster Anna") + bars(32)},
        {"patient, trailing blank gone", {}, QStringLiteral("P|1|Muster Anna") + bars(32)},
        {"patient, leading blanks kept", {}, QStringLiteral("P|1|  Muster") + bars(32)},
        {"order", {}, QStringLiteral("O|1|1234||^^^ABO^T1") + bars(26)},
        {"order, no template", {}, QStringLiteral("O|1|1234||^^^ABO^") + bars(26)},
    };
    cDiamed::CreatePatient(QStringLiteral("1"), QStringLiteral("Muster Anna"), cases[0].line);
    cDiamed::CreatePatient(QStringLiteral("1"), QStringLiteral("Muster Anna "), cases[1].line);
    cDiamed::CreatePatient(QStringLiteral("1"), QStringLiteral("  Muster"), cases[2].line);
    cDiamed::CreateTestOrder(QStringLiteral("1"), QStringLiteral("1234"), QStringLiteral("ABO"), QStringLiteral("T1"), cases[3].line);
    // The blank after ABO goes, and the missing template still leaves its separator, so the test
    // field ends in "ABO^" rather than "ABO".
    cDiamed::CreateTestOrder(QStringLiteral("1"), QStringLiteral("1234"), QStringLiteral("ABO "), QString(), cases[4].line);
    for (const Case& c : cases) EXPECT_EQ(c.line, c.expected) << c.what;

    // Fields 33 to 35 stand in their places, whatever order they were set in.
    CASTMPatientID p;
    p.setF(35, QStringLiteral("C"));
    p.setF(33, QStringLiteral("A"));
    p.setF(34, QStringLiteral("B"));
    // Field 33 follows 32 separators and no bar closes the last field. Field 1 was not set, so the
    // line starts with a bar: WriteLine adds no record letter of its own.
    EXPECT_EQ(CASTMWork::WriteLine(p), bars(32) + QStringLiteral("A|B|C"));
}

TEST(AstmFiles, FolderExistsOnlyForAnExistingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("order.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString windowsForm = dir.path();
    windowsForm.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_TRUE(mod_GenLibs::FolderExists(dir.path()));  // empty of folders, still a folder
    EXPECT_TRUE(mod_GenLibs::FolderExists(dir.path() + QLatin1Char('/')));
    EXPECT_TRUE(mod_GenLibs::FolderExists(windowsForm + QLatin1Char('\\')));
    // The path exists but is a file, so a mere existence check would fail here.
    EXPECT_FALSE(mod_GenLibs::FolderExists(file.fileName()));
    EXPECT_FALSE(mod_GenLibs::FolderExists(dir.filePath(QStringLiteral("missing"))));
    // QDir takes an empty path as the working directory, so this case needs an answer of its own.
    EXPECT_FALSE(mod_GenLibs::FolderExists(QString()));
}

// Fixture for the database cases. The clock callback reads the member now at each call, so a test
// moves time by assigning to it.
struct AstmTables : DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::addCoreTables(c);
        schema::addWriterTables(c);
        schema::addInstrumentTables(c);
    }
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before going on.
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        now = QDateTime(QDate(2020, 9, 30), QTime(14, 5, 9));
        clock::setForTest([this] { return now; });
    }
    void TearDown() override
    {
        // The callback holds a pointer to this fixture and must be gone before the object is
        // destroyed.
        clock::setForTest(nullptr);
        DbTest::TearDown();
    }
    // Puts in an active row directly, bypassing the gateway and its retiring of older rows.
    // Without a status argument the row is an answer, not an order. The unit is a QVariant so that
    // NULL and empty text can both be stored.
    void sample(const char* test, const QVariant& knr, const char* stamp, const char* status = "RESULT")
    {
        db().execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, WEREIN, WANNEIN, "
                                    "KISNR, AKTIV) VALUES ('P1', '0001', ?, ?, ?, 12, ?, '2020093001', -1)"),
                     {QString::fromLatin1(test), QString::fromLatin1(status), knr, QString::fromLatin1(stamp)});
    }
    // Gives the active rows of a test as "stamp/unit", with a missing unit spelled NULL and an
    // empty one left blank. The stamps are zero-padded from year to second, so sorting them as
    // text is sorting by time.
    QStringList active(const char* test)
    {
        QStringList out;
        const db::Recordset rs =
            db().query(QStringLiteral("SELECT WANNEIN, KNR FROM ASTMSamples WHERE HEMORATEST = ? AND AKTIV = -1 ORDER BY WANNEIN"),
                       {QString::fromLatin1(test)});
        for (const QVariantList& r : rs.rows())
            out << r.at(0).toString() + QLatin1Char('/') + (r.at(1).isNull() ? QStringLiteral("NULL") : r.at(1).toString());
        return out;
    }
    QDateTime now;
};

TEST_P(AstmTables, NewOrderReplacesTheOlderRowsOfItsKey)
{
    sample("BGR", QVariant(), "2020.09.3010:00:00", "NEW");
    sample("BGR", QStringLiteral("K9"), "2020.09.3011:00:00", "WAITR");
    // An empty but non-null QString, so the unit is stored as empty text; the next row has a real
    // NULL. The KP expectation depends on this difference.
    sample("KP", QString(QLatin1String("")), "2020.09.3010:00:00", "NEW");
    sample("KP", QVariant(), "2020.09.3010:30:00", "NEW");
    sample("KP", QStringLiteral("K9"), "2020.09.3011:00:00", "NEW");
    // The analyser's answers: a new order retires none of them.
    sample("BGR", QVariant(), "2020.09.3009:00:00");
    sample("KP", QString(QLatin1String("")), "2020.09.3009:00:00", "RESOK");

    CASTMDBWork gw;
    for (const char* test : {"BGR", "KP"}) {
        cASTMSamples r;
        // The blanks must go before older rows are looked for as well as before writing, since the
        // rows above are stored under "P1".
        r.Pnr = QStringLiteral(" P1 ");
        r.AUFNAHME = QStringLiteral("0001");
        r.HemoraTest = QString::fromLatin1(test);
        r.ASTMStatus = QStringLiteral("NEW");
        r.SenderID = QStringLiteral("DM1");
        r.WEREIN = QStringLiteral("12");
        r.kisnr = QStringLiteral("2020093001");
        gw.InsertASTMSamples(r, db());
        ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
        // The caller's record holds what was written.
        EXPECT_EQ(r.WANNEIN, "2020.09.3014:05:09");
        EXPECT_EQ(r.AKTIV, "-1");
    }
    // A patient test replaces every older order of its key; a unit test without a unit only the
    // orders whose unit is the empty text; answers stay.
    EXPECT_EQ(active("BGR"), (QStringList{"2020.09.3009:00:00/NULL", "2020.09.3014:05:09/NULL"}));
    // Only the 10:00:00 order with the empty unit is retired. The 10:30:00 row (NULL) and the
    // 11:00:00 row (K9) stay, as does the 09:00:00 answer.
    EXPECT_EQ(active("KP"), (QStringList{"2020.09.3009:00:00/", "2020.09.3010:30:00/NULL", "2020.09.3011:00:00/K9", "2020.09.3014:05:09/NULL"}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT PNR FROM ASTMSamples WHERE WANNEIN = '2020.09.3014:05:09' AND HEMORATEST = 'BGR'"))
                  ->toString(),
              "P1");

    // Two rows of one key within the same second both stay active (this one, without a status, is no
    // order: the older answer goes with it).
    cASTMSamples again;
    again.Pnr = QStringLiteral("P1");
    again.AUFNAHME = QStringLiteral("0001");
    again.HemoraTest = QStringLiteral("BGR");
    again.WEREIN = QStringLiteral("12");
    gw.InsertASTMSamples(again, db());
    // The two are the 14:05:09 order and the row just written. Three would mean the 09:00:00
    // answer survived, one that the equal stamp was treated as older.
    EXPECT_EQ(active("BGR").size(), 2);

    // A user code that is no number: the failure is kept with the statement, nothing raised.
    again.WEREIN = QStringLiteral("xy");
    gw.InsertASTMSamples(again, db());
    EXPECT_TRUE(gw.IsError());
    EXPECT_TRUE(gw.ErrorText().contains(QLatin1String("INSERT INTO ASTMSamples")));
}

// The sample number is set in the record, yet the column stays NULL. The test also shows how a
// second detail row takes over from the first.
TEST_P(AstmTables, DetailRowsNeverCarryTheSampleNumber)
{
    cASTMSampleDetail d;
    d.Pnr = QStringLiteral("P1");
    d.AUFNAHME = QStringLiteral("0001");
    d.HemoraTest = QStringLiteral("BGR");
    d.WEREIN = QStringLiteral("12");
    d.AKTIV = QStringLiteral("-1");
    d.DetailStatus = QStringLiteral("NEW");
    d.SendeTyp = QStringLiteral("B_A");
    d.ASTMP = QStringLiteral("P|1|Muster Anna ");
    d.kisnr = QStringLiteral("2020093001");
    CASTMDBWork gw;
    gw.InsertASTMSampleDetail(d, db());
    // One second later the second row gets a stamp of its own, so 14:05:10 below identifies which
    // of the two stayed active.
    now = now.addSecs(1);
    gw.InsertASTMSampleDetail(d, db());
    ASSERT_FALSE(gw.IsError());
    const db::Recordset rs = db().query(QStringLiteral("SELECT * FROM ASTMSampleDetail WHERE AKTIV = -1"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("WANNEIN")), "2020.09.3014:05:10");
    EXPECT_TRUE(rs.isNull(QStringLiteral("KISNR")));
    // The stored line keeps its trailing blank, unlike a name passed through CreatePatient.
    EXPECT_EQ(rs.text(QStringLiteral("ASTMP")), "P|1|Muster Anna ");
    // The replaced row is still in the table, inactive: retiring does not delete.
    EXPECT_EQ(count(QStringLiteral("ASTMSampleDetail")), 2);
}

TEST_P(AstmTables, SenderIdTestCodesAndDayNumber)
{
    // The argument completes the parameter name, so "1" reads ASTM_SENDERID1. With no active row
    // the answer is the text NOID, not an empty one.
    EXPECT_EQ(CASTMAllg::GetSenderID(QStringLiteral("1"), db()), "NOID");
    db().execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM_SENDERID1', 'OLD', 0)"));
    EXPECT_EQ(CASTMAllg::GetSenderID(QStringLiteral("1 "), db()), "NOID");
    db().execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM_SENDERID1', 'DM1', -1)"));
    EXPECT_EQ(CASTMAllg::GetSenderID(QStringLiteral("1"), db()), "DM1");

    db().execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES "
                                "('BGR', 'OLD', 'X', 0), ('AKST', 'IAT', NULL, -1)"));
    // The gateway's insert keeps the values as they stand; a failed one is forgotten by the next.
    CDBHemoraASTMTest tests;
    // The members are initialised in the order AKTIV, second test code, first test code,
    // HEMORATEST, which is why "T1 " comes back below as t2 and "ABO" as t1.
    CHemoraASTMTest t{QStringLiteral("no number"), QStringLiteral("T1 "), QStringLiteral("ABO"), QStringLiteral("BGR")};
    tests.Insert(t, db());
    EXPECT_TRUE(tests.IsError());
    t.AKTIV = QStringLiteral("-1");
    tests.Insert(t, db());
    EXPECT_FALSE(tests.IsError());
    // Two active rows and a code holding a quote: compared as values.
    db().execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES "
                                "('K''P', 'XM', 'KT', -1), ('K''P', 'XM', 'KT', -1)"));
    // BGR must skip its inactive OLD row and keep the blank in "T1 ". AKST turns a NULL second
    // code into empty text, an unknown code empties both outputs, and K must not match K'P.
    struct Case {
        const char* code;
        const char* t1;
        const char* t2;
    } codes[] = {{"BGR", "ABO", "T1 "}, {"AKST", "IAT", ""}, {"BGRNB", "", ""}, {"K'P", "XM", "KT"}, {"K", "", ""}};
    for (const Case& c : codes) {
        QString t1 = QStringLiteral("stale"), t2 = QStringLiteral("stale");
        mod_astm::ReadASTMTest(QString::fromLatin1(c.code), t1, t2, db());
        EXPECT_EQ(t1, c.t1) << c.code;
        EXPECT_EQ(t2, c.t2) << c.code;
    }

    const auto work = [&](const char* pnr, const char* auf, const QVariant& lfdnr, int aktiv) {
        db().execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES (?, ?, ?, ?)"),
                     {QString::fromLatin1(pnr), QString::fromLatin1(auf), lfdnr, aktiv});
    };
    work("P1", "0001", QStringLiteral("2020093001"), -1);
    // A second active row of the same admission without a number; the lookup must still return
    // 2020093001.
    work("P1", "0001", QVariant(), -1);
    work("P1", "0002", QStringLiteral("2020093002"), 0);
    work("P2", "0001", QVariant(), -1);
    // An empty number counts as found and comes back empty, whereas the NULL of P2 gives NOFOUND.
    work("P3", "0001", QString(QLatin1String("")), -1);
    work("O'1", "0001", QStringLiteral("2020093009"), -1);
    struct Day {
        const char* pnr;
        const char* auf;
        const char* expected;
    } days[] = {{"P1", "0001", "2020093001"}, {"P1", "0002", "NOFOUND"}, {"P2", "0001", "NOFOUND"},
                {"P3", "0001", ""},           {"O'1", "0001", "2020093009"}, {"P9", "0001", "NOFOUND"}};
    for (const Day& d : days) {
        QString n = QStringLiteral("stale");
        mod_bgrtagesnum::GetBGRTagesNum(QString::fromLatin1(d.pnr), QString::fromLatin1(d.auf), n, db());
        EXPECT_EQ(n, d.expected) << d.pnr << " " << d.auf;
    }
}

TEST_P(AstmTables, DayNumberFromTheWorkstationsDiaMedFile)
{
    QTemporaryDir dir;
    // The path is a setting shared by the whole process, reached by reference. It is cleared at
    // the end because the temporary folder disappears with this test.
    Module5::diamedDatabaseFile() = dir.filePath(QStringLiteral("diamed.db"));
    {
        schema::Catalog writers;
        schema::addWriterTables(writers);
        schema::Catalog only;
        // The file gets just the one table the lookup needs, taken from the writers' catalog so
        // that its columns match the shared database.
        only.add(*writers.table(QStringLiteral("bgr_arbeitsplatzliste")));
        db::Database local = db::Database::openSqlite(Module5::diamedDatabaseFile(), true);
        local.createSchema(only);
        local.execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES ('P1', '0001', '2020093007', -1)"));
        local.close();
    }
    // The shared database holds another number: the workstation's file decides.
    db().execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES ('P1', '0001', 'SHARED', -1)"));
    QString n;
    mod_bgrtagesnum::GetBGRTagesNumTestbetrieb(QStringLiteral("P1"), QStringLiteral("0001"), n, db());
    EXPECT_EQ(n, "2020093007");
    // n still holds the number found before, so NOFOUND proves that a miss overwrites it.
    mod_bgrtagesnum::GetBGRTagesNumTestbetrieb(QStringLiteral("P1"), QStringLiteral("0002"), n, db());
    EXPECT_EQ(n, "NOFOUND");

    // Without the file: the error dialog, and no number.
    Module5::diamedDatabaseFile() = dir.filePath(QStringLiteral("missing.db"));
    // The answer to the error dialog is laid down beforehand, as nobody is there to choose one
    // during the test.
    ErrDesk::instance().scriptChoices({2});
    n = QStringLiteral("stale");
    mod_bgrtagesnum::GetBGRTagesNumTestbetrieb(QStringLiteral("P1"), QStringLiteral("0001"), n, db());
    EXPECT_EQ(n, "NOFOUND");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    // SQLite by default creates a database file that it is asked to open, so this makes sure the
    // failed lookup left no empty one behind.
    EXPECT_FALSE(QFile::exists(Module5::diamedDatabaseFile()));
    Module5::diamedDatabaseFile().clear();
}

HEMORA_DB_TEST_SUITE(AstmTables);

}  // namespace
}  // namespace hemora::test
