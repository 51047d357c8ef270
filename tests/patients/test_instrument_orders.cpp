// The analyser orders of a stored admission: the program test code each channel chooses for a
// patient, the order rows with their P and O lines, the messages that end an order, and the flags
// handed to the Ortho export.
#include "patients/FollowUpsFixture.h"
#include "instruments/astm/CASTMRecords.h"

namespace hemora::test {
namespace {

// Prepares what an analyser order draws on: the sender id in syspara and the ASTMTESTS table that
// translates a HEMORATEST into its two ASTM codes. The tests take a patient over, commit the
// admission and read the order back from ASTMSamples and ASTMSampleDetail, or from the recorded
// export calls.
struct InstrumentOrders : FollowUpsTest {
    void SetUp() override
    {
        FollowUpsTest::SetUp();
        // A skip raised in the base SetUp() returns from that function only. Without this check
        // the rows below would be written although the test is already skipped.
        if (IsSkipped()) return;
        row("syspara", {"BEZEICHNUN", "WERT", "AKTIV"}, {QStringLiteral("ASTM_SENDERID1"), QStringLiteral("DM1"), -1});
        row("ASTMTESTS", {"HEMORATEST", "ASTMTest1", "ASTMTest2", "AKTIV"}, {QStringLiteral("BGR"), QStringLiteral("ABO"), QStringLiteral("T1"), -1});
        row("ASTMTESTS", {"HEMORATEST", "ASTMTest1", "ASTMTest2", "AKTIV"}, {QStringLiteral("BGRO50"), QStringLiteral("ABO50"), QStringLiteral("T2"), -1});
        // The second code is empty, so the order line reads ^^^IAT^ with nothing after the last
        // caret. BGRNB has no row at all, and its orders carry a bare ^ instead of codes.
        row("ASTMTESTS", {"HEMORATEST", "ASTMTest1", "ASTMTest2", "AKTIV"}, {QStringLiteral("AKST"), QStringLiteral("IAT"), QString(), -1});
    }
    // A patient admitted once before, taken over for the further admission "0002", with the day
    // number of that admission on the work list (unless dayNumber is empty).
    frmPateinneux1& takeOver(const QString& pnr, const QString& name, const QString& gdat, const QString& sex,
                             const QString& dayNumber = QStringLiteral("2024031501"))
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Bgr", "Geschlecht", "aktiv"},
            {pnr + name, pnr, name, QStringLiteral("ANNA"), gdat, QStringLiteral("A +"), sex, -1});
        // The old admission 0001 makes the screen propose 0002. The work-list row below is filed
        // under 0002 for that reason; with another number here the day number would not belong to
        // the new admission.
        row("patdat", {"intPd", "pnr", "Aufnahme", "aktiv"}, {pnr + QStringLiteral("OLD"), pnr, QStringLiteral("0001"), -1});
        if (!dayNumber.isEmpty())
            row("bgr_arbeitsplatzliste", {"pnr", "aufnahme", "lfdnr", "aktiv"}, {pnr, QStringLiteral("0002"), dayNumber, -1});
        // Opens the screen on the first call and reuses it later, so state from one case can reach
        // the next. Callers set the boxes and globals they depend on after this call.
        frmPateinneux1& s = screen() ? *screen() : open();
        s.setFieldText(S::Field::Tname, name);
        s.search();
        // Row 0 is marked without checking the hits, so the caller's name must find its patient
        // alone.
        s.selectGridRow(S::Grid::PatDat, 0);
        s.CAufnehmen_Click();
        s.chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"));
        return s;
    }
    // Returns the test code and the O line as one text, for example "BGR
    // O|1|2024031501||^^^ABO^T1" and the closing bars. The join needs both the order row and its
    // detail row under the same HEMORATEST.
    QString orderOf(const QString& pnr)
    {
        return value(QStringLiteral("SELECT s.HEMORATEST || ' ' || d.ASTMO FROM ASTMSamples s JOIN ASTMSampleDetail d ON "
                                    "d.PNR = s.PNR AND d.AUFNAHME = s.AUFNAHME AND d.HEMORATEST = s.HEMORATEST WHERE s.PNR = ?"),
                     {pnr});
    }
    // The day number is fixed, so this fits only patients taken over with the default dayNumber.
    // The codes are followed by 26 bars, the empty fields of the record.
    static QString orderLine(const char* codes) { return QStringLiteral("O|1|2024031501||^^^") + QLatin1String(codes) + QString(26, QLatin1Char('|')); }
};

TEST_P(InstrumentOrders, ChannelsChooseTheBloodGroupTestByAgeSexAndChild)
{
    setSetting(QStringLiteral("SELECT_BGR_FOR_DIAMED"), 1);
    // The admission is stored on 15.03.2024, so JUBILARIN, born 15.03.1974, turns 50 that very
    // day. Channel 2 gives her BGRO50, channel 1 still BGR. MANN, aged 30, gets BGRO50 on channel
    // 1 and BGR on channel 2. A child gets BGRNB on both.
    struct Case {
        int channel;
        const char* name;
        const char* gdat;
        const char* sex;
        bool child;
        const char* order;
    } cases[] = {
        {1, "MANN", "10.05.1993", "M", false, "BGRO50 ABO50^T2"},
        {1, "FRAU", "10.05.1993", "W", false, "BGR ABO^T1"},
        {1, "JUBILARIN", "15.03.1974", "W", false, "BGR ABO^T1"},
        {1, "KIND", "01.06.2023", "W", true, "BGRNB ^"},
        {2, "MANN", "10.05.1993", "M", false, "BGR ABO^T1"},
        {2, "JUBILARIN", "15.03.1974", "W", false, "BGRO50 ABO50^T2"},
        {2, "KIND", "01.06.2023", "M", true, "BGRNB ^"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("M24%1").arg(++n, 5, 10, QLatin1Char('0'));
        SCOPED_TRACE(QStringLiteral("channel %1 %2").arg(c.channel).arg(QLatin1String(c.name)).toStdString());
        setSetting(QStringLiteral("ASTM"), c.channel);
        // Names that differ in their first letter, so that the search finds this patient alone.
        frmPateinneux1& s = takeOver(pnr, QChar(u'A' + n) + QString::fromLatin1(c.name), QString::fromLatin1(c.gdat),
                                     QString::fromLatin1(c.sex));
        s.setBoxState(S::Box::ChBgrBest, 1);
        // Ticked as well, to show that the blood group order suppresses the one for screening. In
        // the next test the same box alone yields AKST.
        s.setBoxState(S::Box::C_AK_scr, 1);
        // A global, so it is set in every pass, and only after the takeover; otherwise a value
        // left from there or from the case before could decide the test code.
        gPatIsChild = c.child ? -1 : 0;
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
        const QString order = QLatin1String(c.order);
        // The first word is the test code, the rest the ASTM codes: "BGRO50 ABO50^T2" gives BGRO50
        // and ABO50^T2. The latter goes through orderLine() before it is compared.
        const QString code = order.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(orderOf(pnr), code + QLatin1Char(' ') + orderLine(order.section(QLatin1Char(' '), 1).toLatin1().constData()));
        // The blood group alone: no antibody-screening order beside it.
        EXPECT_EQ(count(QStringLiteral("ASTMSamples"), QStringLiteral("PNR = ?"), {pnr}), 1);
        // No message in any case, not even for BGRNB, which has no ASTMTESTS row. A missing BGR
        // mapping, by contrast, ends the order with an error in MessagesThatEndAnOrder.
        EXPECT_EQ(prompts(), QStringList{});
    }
}

TEST_P(InstrumentOrders, OrderRowsFieldByField)
{
    setSetting(QStringLiteral("ASTM"), 1);
    frmPateinneux1& s = takeOver(QStringLiteral("M2400001"), QStringLiteral("FRAU"), QStringLiteral("10.05.1993"), QStringLiteral("W"));
    s.setBoxState(S::Box::C_AK_scr, 1);
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    const db::Recordset o = db().query(QStringLiteral("SELECT * FROM ASTMSamples"));
    ASSERT_EQ(o.RecordCount(), 1);
    // Date and time are joined without a blank, as in the other WANNEIN columns. The order and its
    // detail must carry the same stamp.
    const QString stamp = QStringLiteral("2024.03.1514:22:01");
    const std::pair<const char*, QString> orderCells[] = {
        {"PNR", "M2400001"}, {"AUFNAHME", "0002"}, {"HEMORATEST", "AKST"}, {"ASTMSTATUS", "NEW"}, {"SENDERID", "DM1"},
        {"WEREIN", "12"},    {"WANNEIN", stamp},   {"KISNR", "2024031501"}, {"AKTIV", "-1"},
    };
    for (const auto& [column, expected] : orderCells) EXPECT_EQ(o.text(QLatin1String(column)), expected) << column;
    EXPECT_TRUE(o.isNull(QStringLiteral("KNR")));
    EXPECT_TRUE(o.isNull(QStringLiteral("BART")));
    const db::Recordset d = db().query(QStringLiteral("SELECT * FROM ASTMSampleDetail"));
    ASSERT_EQ(d.RecordCount(), 1);
    QString p, t;
    // The expected lines come from the same builders the program offers, then the literals further
    // down pin them. Without those literals a change in the builders could alter both sides of the
    // comparison unnoticed.
    cDiamed::CreatePatient(QStringLiteral("1"), QStringLiteral("FRAU ANNA"), p);
    cDiamed::CreateTestOrder(QStringLiteral("1"), QStringLiteral("2024031501"), QStringLiteral("IAT"), QString(), t);
    const std::pair<const char*, QString> detailCells[] = {
        {"PNR", "M2400001"}, {"AUFNAHME", "0002"}, {"HEMORATEST", "AKST"}, {"DETAILSTATUS", "NEW"}, {"SENDETYP", "B_A"},
        {"WEREIN", "12"},    {"WANNEIN", stamp},   {"AKTIV", "-1"},        {"ASTMP", p},            {"ASTMO", t},
    };
    for (const auto& [column, expected] : detailCells) EXPECT_EQ(d.text(QLatin1String(column)), expected) << column;
    EXPECT_EQ(p, QStringLiteral("P|1|FRAU ANNA") + QString(32, QLatin1Char('|')));
    EXPECT_EQ(t, QStringLiteral("O|1|2024031501||^^^IAT^") + QString(26, QLatin1Char('|')));
    // Null and empty text both pass here. KISNR is among these columns: the day number stands in
    // the order row, while the detail has it only inside the O line.
    for (const char* empty : {"KISNR", "KNR", "BART", "ASTMR", "ASTMT"})
        EXPECT_TRUE(d.isNull(QLatin1String(empty)) || d.text(QLatin1String(empty)).isEmpty()) << empty;
}

TEST_P(InstrumentOrders, MessagesThatEndAnOrder)
{
    setSetting(QStringLiteral("ASTM"), 1);
    struct Case {
        const char* what;
        bool workList, sender, bgrMapped;
        QString prompt, title;
    } cases[] = {
        {"no day number", false, true, true, QStringLiteral("Ohne MAC keine Aufnahme für Analysenautomaten"), QStringLiteral("ASTM - Services")},
        {"no sender id", true, false, true, QStringLiteral("Kann SenderID für Analysenautomaten nicht aus SYSPARA lesen"), QStringLiteral("ASTM-Fehler")},
        {"blood group not mapped", true, true, false, QStringLiteral("Kann kein File für Analysenautomaten BGR-Bestimmung erstellen"), QStringLiteral("ASTM-Fehler")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pnr = QStringLiteral("M24%1").arg(++n, 5, 10, QLatin1Char('0'));
        // Both switches are set in every pass, so the sender id turned off for the second case is
        // active again for the third. Each case thereby lacks one thing only.
        db().execute(QStringLiteral("UPDATE syspara SET AKTIV = ? WHERE BEZEICHNUN = 'ASTM_SENDERID1'"), {c.sender ? -1 : 0});
        db().execute(QStringLiteral("UPDATE ASTMTESTS SET AKTIV = ? WHERE HEMORATEST = 'BGR'"), {c.bgrMapped ? -1 : 0});
        frmPateinneux1& s = takeOver(pnr, QChar(u'A' + n) + QStringLiteral("NAME"), QStringLiteral("10.05.1993"), QStringLiteral("W"),
                                     c.workList ? QStringLiteral("2024031501") : QString());
        s.setBoxState(S::Box::ChBgrBest, 1);
        // Drops whatever the takeover showed, so the count of one applies to commit() alone.
        platform::script::clearShown();
        // The admission is stored even though its order cannot be made; the message does not undo
        // it.
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
        ASSERT_EQ(platform::script::shown().size(), 1);
        EXPECT_EQ(platform::script::shown().first().prompt, c.prompt);
        EXPECT_EQ(platform::script::shown().first().title, c.title);
        EXPECT_EQ(platform::script::shown().first().buttons, platform::vbCritical);
        // The tables are never emptied between the cases, so the sum also shows that no earlier
        // case left an order or a detail behind.
        EXPECT_EQ(count(QStringLiteral("ASTMSamples")) + count(QStringLiteral("ASTMSampleDetail")), 0);
    }
}

TEST_P(InstrumentOrders, OrthoFlags)
{
    setSetting(QStringLiteral("ASTM"), 3);
    setSetting(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    setSetting(QStringLiteral("ASTM_BGRORDER_DIREKT_JA"), 1);
    // Flags 1 short check, 2 antibody screening, 4 blood group, 5 serum counter-check, 8 Rh formula.
    struct Case {
        const char* what;
        bool first;
        // Typed into the screen for first admissions only. For the known patient it merely states
        // the birth date.
        const char* gebdat;
        bool screening;
        int rhFormula;
        const char* flags;
    } cases[] = {
        {"known adult, no screening ticked", false, "01.02.1970", false, 0, "-1,0,0,0,0,0,0,0,0,0"},
        {"known adult, screening ticked", false, "01.02.1970", true, 0, "-1,-1,0,0,0,0,0,0,0,0"},
        {"first admission, adult, Rh formula", true, "07.03.1961", true, 1, "0,-1,0,-1,-1,0,0,-1,0,0"},
        {"first admission, adult, no screening", true, "07.03.1961", false, 0, "0,0,0,-1,-1,0,0,0,0,0"},
        {"first admission, child, KIND_ORTHO 0", true, "01.06.2023", true, 0, "0,0,0,0,0,0,0,0,0,0"},
    };
    // True for the first known case and false from then on, because the known patient is used
    // twice against the same database.
    bool knownRows = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSetting(QStringLiteral("ORTHO_BGRLANGWITHRHFO"), c.rhFormula);
        // The new patient draws the known patient's number again here: his first admission needs it free.
        if (c.first) db().execute(QStringLiteral("DELETE FROM patdat WHERE pnr = 'M2403001'"));
        frmPateinneux1& s = c.first ? newPatient() : knownPatient(knownRows);
        if (!c.first) knownRows = false;
        if (c.first) s.setFieldText(S::Field::TGebdat, QLatin1String(c.gebdat));
        s.setBoxState(S::Box::ChBgrBest, 1);
        s.setBoxState(S::Box::chkAuftrtag4Automaten, 1);
        s.setBoxState(S::Box::C_AK_scr, c.screening ? 1 : 0);
        // Cleared right before commit(), so that an export recorded in an earlier pass cannot
        // satisfy the check.
        calls.clear();
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
        const QStringList exports = calls.filter(QStringLiteral("Ortho_Export|"));
        // Must be an ASSERT: last() may not be called on an empty list. If there are several
        // exports, the last one is compared.
        ASSERT_FALSE(exports.isEmpty());
        EXPECT_EQ(exports.last(), QStringLiteral("Ortho_Export|%1||%2|%1|%3").arg(gAdmPnr, gAdmAufnahme, QLatin1String(c.flags)));
    }
}

HEMORA_DB_TEST_SUITE(InstrumentOrders);

}  // namespace
}  // namespace hemora::test
