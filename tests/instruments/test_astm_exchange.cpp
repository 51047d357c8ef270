// An analyser order from its creation to its result: the order procedure with its messages, the
// day numbers it takes.
#include "core/CommonTables.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Settings.h"
#include "data/WriterTables.h"
#include "instruments/InstrumentTables.h"
#include "instruments/astm/AnalyserOrder.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/takeover/mod_astm.h"
#include "instruments/takeover/mod_bgrtagesnum.h"
#include "platform/Platform.h"
#include "AstmDbFixture.h"

namespace hemora::test {
namespace {

using astm::OrderResult;

// Runs analyser orders through createAnalyserOrder and checks the returned OrderResult, the
// messages shown and the rows left in ASTMSamples and ASTMSampleDetail. SetUp inserts the
// test-code mapping but no sender id, so a test that expects Written has to call sender first. The
// order object is both input and output: the tests read the settled day number and the chosen
// analyser code back from it. Shown messages pile up in one shared list, which is cleared before a
// step that counts them. The last test covers the lookup of today's day number in
// bgr_arbeitsplatzliste.
struct AstmExchange : AstmDbTest {
    void SetUp() override
    {
        AstmDbTest::SetUp();
        // A skip in the base SetUp ends only that function, so without this check the insert below
        // would still run for a skipped test.
        if (IsSkipped()) return;
        // The rows differ on purpose: BGR has both codes, AKST has a NULL second code, KP has two
        // active rows, and BGRNB has a blank first code that must count as no code.
        db().execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES "
                                    "('BGR', 'ABO', 'T1', -1), ('AKST', 'IAT', NULL, -1), ('KP', 'XM', 'KT', -1), "
                                    "('KP', 'XMOLD', 'KT', -1), ('BGRNB', ' ', 'X', -1)"));
    }
    void sender(const char* id)
    {
        db().execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM_SENDERID1', ?, -1)"),
                     {QString::fromLatin1(id)});
    }
    // Leaves knr and bart unset, as for a blood group or screening; a crossmatch test fills them
    // in afterwards.
    astm::AnalyserOrder order(const char* pnr, const char* test, const char* day)
    {
        astm::AnalyserOrder o;
        o.pnr = QString::fromLatin1(pnr);
        o.aufnahme = QStringLiteral("0001");
        o.hemoraTest = QString::fromLatin1(test);
        o.dayNumber = QString::fromLatin1(day);
        o.patientId = QStringLiteral("Muster Anna");
        o.userCode = QStringLiteral("12");
        return o;
    }
};

TEST_P(AstmExchange, OrderCreation)
{
    // No sender id: the message, nothing written.
    auto bgr = order("P1", "BGR", "2020093001");
    EXPECT_EQ(astm::createAnalyserOrder(bgr, db()), OrderResult::NoSender);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().at(0).prompt, "Kann SenderID für Analysenautomaten nicht aus SYSPARA lesen");
    EXPECT_EQ(platform::script::shown().at(0).title, "ASTM-Fehler");
    EXPECT_EQ(count("ASTMSamples"), 0);

    sender("S");
    // The NoSender message is still in the list and would make the check for no messages after the
    // loop fail.
    platform::script::clearShown();
    struct NoOrder {
        const char* test;
        const char* day;
        OrderResult result;
    } none[] = {{"BGR", "NOFOUND", OrderResult::NoDayNumber},
                {"BGR", "  ", OrderResult::NoDayNumber},
                {"BGR", "", OrderResult::NoDayNumber},
                {"BGRNB", "2020093001", OrderResult::NoTestCode},  // a blank analyser code
                {"UNMAPPED", "2020093001", OrderResult::NoTestCode}};
    // Each case builds a fresh order, because createAnalyserOrder writes into the one it is given.
    for (const NoOrder& c : none) {
        auto o = order("P1", c.test, c.day);
        EXPECT_EQ(astm::createAnalyserOrder(o, db()), c.result) << c.test << " " << c.day;
    }
    EXPECT_TRUE(platform::script::shown().isEmpty());  // the caller says what it means
    EXPECT_EQ(count("ASTMSamples") + count("ASTMSampleDetail"), 0);

    // The order refused above for its missing sender goes through unchanged now that the sender
    // row exists.
    ASSERT_EQ(astm::createAnalyserOrder(bgr, db()), OrderResult::Written);
    const db::Recordset s = db().query(QStringLiteral("SELECT * FROM ASTMSamples"));
    ASSERT_EQ(s.RecordCount(), 1);
    // WANNEIN joins date and time without a space: 2020.09.30 and 14:05:09 give
    // 2020.09.3014:05:09. All parts have a fixed width, so comparing the texts also compares the
    // times.
    EXPECT_EQ(s.text(QStringLiteral("ASTMSTATUS")) + "|" + s.text(QStringLiteral("SENDERID")) + "|" + s.text(QStringLiteral("KISNR")) +
                  "|" + s.text(QStringLiteral("WANNEIN")),
              "NEW|S|2020093001|2020.09.3014:05:09");
    // The order names no unit, and that is stored as NULL, not as an empty text.
    EXPECT_TRUE(s.isNull(QStringLiteral("KNR")));
    const db::Recordset d = db().query(QStringLiteral("SELECT * FROM ASTMSampleDetail"));
    ASSERT_EQ(d.RecordCount(), 1);
    // The trailing bars are part of the record: 2 in the text and 32 appended make 34 separators,
    // hence 35 fields, nearly all empty.
    EXPECT_EQ(d.text(QStringLiteral("ASTMP")), QStringLiteral("P|1|Muster Anna") + QString(32, QLatin1Char('|')));
    // Here 4 and 26 bars make 31 fields. The field after the specimen id stays empty, and ABO and
    // T1 are the two codes of the BGR mapping row.
    EXPECT_EQ(d.text(QStringLiteral("ASTMO")), QStringLiteral("O|1|2020093001||^^^ABO^T1") + QString(26, QLatin1Char('|')));
    EXPECT_EQ(d.text(QStringLiteral("DETAILSTATUS")) + d.text(QStringLiteral("SENDETYP")), "NEWB_A");

    // A crossmatch: the specimen id carries the unit between the site's start and pilot texts;
    // two rows read for "KP": the last one read gives the codes.
    struct Unit {
        const char* start;
        const char* pilot;
        const char* specimen;
    } units[] = {{"", "06", "2020093001^K123406"}, {"=", "", "2020093001^=K1234"}, {"X ", "06 ", "2020093001^XK123406"}};
    // In the third case "X ", "K1234 " and "06 " lose their trailing blanks and join to XK123406
    // behind the day number and a caret. The settings of this last pass stay in force, and the
    // order written after the loop depends on them.
    for (const Unit& u : units) {
        settings::setText(QStringLiteral("ASTM_STARTCHAR4KONS"), QString::fromLatin1(u.start));
        settings::setText(QStringLiteral("ASTM_PILOTID4KONS"), QString::fromLatin1(u.pilot));
        auto kp = order("P1", "KP", "2020093001");
        kp.knr = QStringLiteral("K1234 ");
        kp.bart = QStringLiteral("EK");
        EXPECT_EQ(astm::specimenId(kp), u.specimen);
    }
    auto kp = order("P1", "KP", "2020093001");
    kp.knr = QStringLiteral("K1234");
    kp.bart = QStringLiteral("EK");
    ASSERT_EQ(astm::createAnalyserOrder(kp, db()), OrderResult::Written);
    // Two mapping rows fit KP and which one is read last is not fixed, so either code is accepted;
    // the LIKE pattern below ends in XM% for the same reason.
    EXPECT_TRUE(kp.astmTest1 == "XM" || kp.astmTest1 == "XMOLD");
    EXPECT_EQ(count("ASTMSampleDetail", "KNR = 'K1234' AND BART = 'EK' AND ASTMO LIKE 'O|1|2020093001^XK123406||^^^XM%'"), 1);

    // The sample row cannot be written: both messages, no detail row.
    hemora::test::pastTheLayer(db(), isServer() ? QStringLiteral("CREATE FUNCTION refuse_samples() RETURNS trigger AS $$ BEGIN RAISE "
                                                        "EXCEPTION 'refused'; END $$ LANGUAGE plpgsql")
                                       : QStringLiteral("CREATE TRIGGER refuse_samples BEFORE INSERT ON ASTMSamples BEGIN SELECT "
                                                        "RAISE(ABORT, 'refused'); END"));
    // On the server the statement above created only the function, so the trigger that calls it
    // needs a statement of its own; the other engine keeps the body inside the trigger.
    if (isServer())
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_samples BEFORE INSERT ON ASTMSamples FOR EACH ROW "
                                               "EXECUTE FUNCTION refuse_samples()"));
    platform::script::clearShown();
    auto akst = order("P2", "AKST", "2020093002");
    EXPECT_EQ(astm::createAnalyserOrder(akst, db()), OrderResult::SampleFailed);
    ASSERT_EQ(platform::script::shown().size(), 2);
    EXPECT_EQ(platform::script::shown().at(0).prompt, "Kann nicht nach ASTMSamples schreiben");
    EXPECT_EQ(platform::script::shown().at(0).title, "ASTM-Fehler");
    EXPECT_TRUE(platform::script::shown().at(1).prompt.startsWith(QLatin1String("Fehler = ")));
    EXPECT_TRUE(platform::script::shown().at(1).prompt.contains(QLatin1String("INSERT INTO ASTMSamples")));
    // P2 has no earlier order in this test, so any detail row found here could only come from the
    // refused one.
    EXPECT_EQ(count("ASTMSampleDetail", "PNR = 'P2'"), 0);
}

// The day number that the unit assignment settles with the user is asked for only once the test
// code and the sender are known, and the order carries it.
TEST_P(AstmExchange, TheDayNumberIsSettledAfterTheTestCodeAndTheSender)
{
    QStringList asked;
    // Records every call, so the test can prove when the user would be asked as well as what the
    // answer leads to.
    const auto settle = [&] {
        asked << QStringLiteral("asked");
        return QStringLiteral("2020093004");
    };
    auto none = order("P1", "UNMAPPED", "");
    EXPECT_EQ(astm::createAnalyserOrder(none, db(), settle), OrderResult::NoTestCode);
    auto kp = order("P1", "KP", "");
    kp.knr = QStringLiteral("K1");
    EXPECT_EQ(astm::createAnalyserOrder(kp, db(), settle), OrderResult::NoSender);
    EXPECT_TRUE(asked.isEmpty());
    sender("S");
    // This callback does not add to asked, so the single entry counted below belongs to the
    // successful call. NOFOUND is refused from a callback just as it is from the order itself.
    EXPECT_EQ(astm::createAnalyserOrder(kp, db(), [] { return QStringLiteral("NOFOUND"); }), OrderResult::NoDayNumber);
    EXPECT_EQ(astm::createAnalyserOrder(kp, db(), settle), OrderResult::Written);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(kp.dayNumber, "2020093004");
    EXPECT_EQ(count("ASTMSamples", "KISNR = '2020093004' AND KNR = 'K1'"), 1);
}

// An order's sample row and its detail row stand or fall together: when the detail row cannot be
// written, no sample row stays that the instrument server could never send, the earlier order of
// the key stays active, and the message shows once, after the rollback. The same for a unit's
// crossmatch and an admission's blood-group order.
TEST_P(AstmExchange, AnOrderWithoutItsDetailRowIsNotKept)
{
    sender("S");
    auto earlier = order("P1", "BGR", "2020093001");
    ASSERT_EQ(astm::createAnalyserOrder(earlier, db()), OrderResult::Written);
    if (isServer()) {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION refuse_details() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                               "'refused'; END $$ LANGUAGE plpgsql"));
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_details BEFORE INSERT ON ASTMSampleDetail FOR EACH ROW "
                                               "EXECUTE FUNCTION refuse_details()"));
    } else {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_details BEFORE INSERT ON ASTMSampleDetail BEGIN SELECT "
                                               "RAISE(ABORT, 'refused'); END"));
    }
    // Retiring an older order compares WANNEIN with a strict less-than. With equal stamps the
    // earlier order would stay active even without a rollback, and the test would prove nothing.
    now = now.addSecs(5);
    auto kp = order("P2", "KP", "2020093002");
    kp.knr = QStringLiteral("K1");
    kp.bart = QStringLiteral("EK");
    // Shares patient, admission and test with the earlier order, so writing its sample row retires
    // that one before the detail row fails. Only the rollback makes the earlier order active
    // again.
    auto bgr = order("P1", "BGR", "2020093003");
    for (astm::AnalyserOrder* o : {&kp, &bgr}) {
        SCOPED_TRACE(o->hemoraTest.toStdString());
        platform::script::clearShown();
        EXPECT_EQ(astm::createAnalyserOrder(*o, db()), OrderResult::DetailFailed);
        ASSERT_EQ(platform::script::shown().size(), 1);
        EXPECT_EQ(platform::script::shown().at(0).prompt, "Kann nicht nach ASTMSampleDetail schreiben");
        EXPECT_EQ(platform::script::shown().at(0).title, "ASTM-Fehler");
        EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbCritical);
    }
    // One row in total means that neither the new P2 sample nor the new P1 sample survived.
    EXPECT_EQ(count("ASTMSamples"), 1);
    EXPECT_EQ(count("ASTMSamples", "PNR = 'P1' AND KISNR = '2020093001' AND AKTIV = -1"), 1);
    EXPECT_EQ(count("ASTMSampleDetail", "AKTIV = -1"), 1);
}

// The lookup takes the patient's active numbers that start with today's date and match the
// wildcard, and returns the largest as text. With % that is 202009309901; with __ exactly two
// characters may follow 20200930, which leaves 2020093003 and 2020093001, and the first wins.
TEST_P(AstmExchange, DayNumbersOfToday)
{
    const auto work = [&](const char* pnr, const char* auf, const char* lfdnr, int aktiv = -1) {
        db().execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES (?, ?, ?, ?)"),
                     {QString::fromLatin1(pnr), QString::fromLatin1(auf), QString::fromLatin1(lfdnr), aktiv});
    };
    work("P1", "0001", "2020093003");
    work("P1", "0002", "2020093001");
    work("P1", "0003", "2020092999");   // yesterday
    work("P1", "0004", "2020093009", 0);  // not active
    work("P1", "0005", "202009309901");  // longer than a day number
    // The apostrophe has to reach the lookup as part of the patient number; the last case shows
    // the reverse, a condition spelled into the number that matches no patient.
    work("O'1", "0001", "2020093004");
    struct Case {
        const char* pnr;
        const char* wildcard;
        const char* expected;
    } cases[] = {{"P1", "%", "202009309901"}, {"P1", "__", "2020093003"}, {"O'1", "%", "2020093004"},
                 {"P2", "%", "NOFOUND"},      {"P1' OR '1'='1", "%", "NOFOUND"}};
    for (const Case& c : cases) {
        settings::setText(QStringLiteral("SQL_DELI1"), QString::fromLatin1(c.wildcard));
        // The result comes back through this argument, so a starting value shows that it is
        // overwritten even when nothing is found.
        QString n = QStringLiteral("stale");
        mod_bgrtagesnum::GetBGRTagesNum4Heute(QString::fromLatin1(c.pnr), n, db());
        EXPECT_EQ(n, c.expected) << c.pnr << " " << c.wildcard;
    }
}

HEMORA_DB_TEST_SUITE(AstmExchange);

}  // namespace
}  // namespace hemora::test
