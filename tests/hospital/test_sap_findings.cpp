// Blood-group findings to SAP: the message a validated finding leaves in the findings outbox, read
// as the sender reads it.
#include "support/Released.h"
#include "SapFixture.h"

#include "hospital/sap/RfcOutbox.h"
#include "hospital/sap/mod_rfcbef.h"

#include "core/Proc.h"

namespace hemora::test {
namespace {

struct SapFindings : SapTest {
    void SetUp() override
    {
        SapTest::SetUp();
        if (IsSkipped()) return;
        user(11, QStringLiteral("mk1  "));
        user(12, QVariant());
        user(13, QStringLiteral("x"));
        determination(QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("2020.09.3014:05:33"), QStringLiteral("2020.10.0108:30:00"));
        row("patdat", {"intPd", "pnr", "Aufnahme", "wannein", "aktiv"},
            {QStringLiteral("pd1"), QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("2020.09.2909:15:00"), -1});
    }
    void determination(const QVariant& code1, const QVariant& code2, const QString& w1, const QString& w2,
                       const QString& aufnahme = QStringLiteral("A1"))
    {
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "Wanncode1", "Wanncode2", "aktiv"},
            {QStringLiteral("b") + aufnahme, QStringLiteral("P1"), aufnahme, code1, code2, QVariant(), w1, w2, -1});
    }
    void result(const char* area, const QVariant& wert, const QVariant& wannein, int lfdnr = 1, const char* druck = "J",
                const char* was = "Ergebnis")
    {
        row("LINDGAUBefundDetail", {"BEFUNDID", "LFDNR", "PNR", "AUFNAHME", "BEREICH2", "WAS", "WERT", "DRUCK_J_N", "WANNEIN"},
            {QStringLiteral("BID1"), lfdnr, QStringLiteral("P1"), QStringLiteral("A1"), QString::fromLatin1(area),
             QString::fromLatin1(was), wert, QString::fromLatin1(druck), wannein});
    }
    void write()
    {
        hemora::test::released([&](const hemora::Released& rel) { mod_rfcbef::befundschreiben_RFC2(rel, QStringLiteral("BID1"), QStringLiteral("KIS9"), QStringLiteral("A"), QStringLiteral("pos"),
                                         QStringLiteral("CcD.ee"), QStringLiteral("neg"), QStringLiteral("ST1"),
                                         QStringLiteral("4711"), QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("J1"),
                                         db()); });
    }
    SapMessage only()
    {
        auto all = findings();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? SapMessage{} : all.front();
    }
};

TEST_P(SapFindings, CompleteFindingWithoutResultsIsEighteenRowsReadyToSend)
{
    row("LINDGAUBefundDetail", {"BEFUNDID", "LFDNR", "BEREICH2", "WAS", "WERT", "DRUCK_J_N", "WANNEIN"},
        {QStringLiteral("BID1"), 1, QStringLiteral("Anmerkung"), QStringLiteral("Wert"), QStringLiteral("früher"),
         QStringLiteral("J"), QStringLiteral("2020.09.3010:00:00")});
    row("LINDGAUBefundDetail", {"BEFUNDID", "LFDNR", "BEREICH2", "WAS", "WERT", "DRUCK_J_N", "WANNEIN"},
        {QStringLiteral("BID1"), 2, QStringLiteral("Anmerkung"), QStringLiteral("Wert"), QStringLiteral("Kälteagglutinine; 'x'"),
         QStringLiteral("J"), QStringLiteral("2020.09.3011:00:00")});
    row("LINDGAUBefundDetail", {"BEFUNDID", "LFDNR", "BEREICH2", "WAS", "WERT", "DRUCK_J_N", "WANNEIN"},
        {QStringLiteral("BID1"), 3, QStringLiteral("Anmerkung"), QStringLiteral("Wert"), QVariant(), QStringLiteral("J"),
         QStringLiteral("2020.09.3012:00:00")});
    write();
    const SapMessage m = only();
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.compname, "WS1");
    EXPECT_EQ(m.wannein, "2026.03.3110:15:00");
    EXPECT_EQ(m.mac, "KIS9");
    EXPECT_EQ(m.werein, 7);
    QList<int> expected;
    for (int i = 1; i <= 18; ++i) expected << i;
    EXPECT_EQ(m.numbers(), expected);
    const std::pair<const char*, const char*> values[] = {
        {"TDLSSTATUS", "35"},         {"TDLSANFORD", "4711"},       {"TDLSBLUTGR", "A"},
        {"TDLSRHESUS", "pos"},        {"TDLSRHESFORM", "CcD.ee"},   {"TDLSKELL", "neg"},
        {"TDLSANMBGR", "Kälteagglutinine; 'x'"},
        {"TDLSDATBEST", "20200930"},  {"TDLSZEITBEST", "1405"},     {"TDLSBEFARZT", "2AMK1"},
        {"TDLSPERS_LEI", "MK1"},      {"TDLSDATANF", "20200929"},   {"TDLSZEITANF", "0915"},
        {"TDLSDATBEF", "20201001"},   {"TDLSZEITBEF", "0830"},      {"TDLSVIDARZT", "2Amk1"},
        {"TDLSPERS_VID", "mk1"},      {"TDLSPROTNR", "P1A1"}};
    for (const auto& [name, value] : values) EXPECT_EQ(m.value(QString::fromLatin1(name)), QString::fromUtf8(value)) << name;
    for (const auto& f : m.fields) EXPECT_EQ(f.group, "AAAAA");
    EXPECT_TRUE(shown().isEmpty());
}

TEST_P(SapFindings, ResultGroupsFromTwentyInTheirOrders)
{
    result("AKALL", QStringLiteral("Anti-D"), QStringLiteral("30.09.2020 10:00"), 1);
    result("AKALL", QStringLiteral("Anti-K"), QStringLiteral("2020.09.3011:00:00"), 2);
    result("AK-Suchtest", QStringLiteral("negativ"), QStringLiteral("2020.09.2812:00:00"));
    result("AK-Suchtest", QStringLiteral("positiv"), QStringLiteral("2020.09.2913:00:00"));
    result("AK-Suchtest", QStringLiteral("   "), QStringLiteral("2020.09.3013:00:00"));
    result("AK-Suchtest", QVariant(), QStringLiteral("2020.09.3014:00:00"));
    result("AK-Suchtest", QStringLiteral("nicht gedruckt"), QStringLiteral("2020.09.3015:00:00"), 1, "N");
    result("DirekterCoombs", QStringLiteral("neg"), QVariant());
    result("MonospezifischerCoombs", QStringLiteral("IgG +"), QStringLiteral("2020.09.30"));
    write();
    const SapMessage m = only();
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.field(QStringLiteral("TDLSPROTNR"))->lfdnr, 18);
    std::vector<std::tuple<int, QString, QString, QString>> tail;
    for (const auto& f : m.fields)
        if (f.lfdnr > 18) tail.emplace_back(f.lfdnr, f.group, f.name, f.value);
    const std::vector<std::tuple<int, QString, QString, QString>> expected = {
        {20, "AKB", "TDLSAKB", "Anti-K"},        {21, "AKB", "TDLSANMAKB", ""},   {22, "AKB", "TDLSDATAKB", "20200930"},
        {23, "AKB", "TDLSZEITAKB", "0000"},      {24, "AKB", "TDLSAKB", "Anti-D"}, {25, "AKB", "TDLSANMAKB", ""},
        {26, "AKB", "TDLSDATAKB", "20200930"},   {27, "AKB", "TDLSZEITAKB", "0000"},
        {28, "AKS", "TDLSAKS", "positiv"},       {29, "AKS", "TDLSANMAKS", ""},   {30, "AKS", "TDLSDATAKS", "20200929"},
        {31, "AKS", "TDLSZEITAKS", "0000"},      {32, "AKS", "TDLSAKS", "negativ"}, {33, "AKS", "TDLSANMAKS", ""},
        {34, "AKS", "TDLSDATAKS", "20200928"},   {35, "AKS", "TDLSZEITAKS", "0000"},
        {36, "DCO", "TDLSDCO", "neg"},           {37, "DCO", "TDLSANMDCO", ""},   {38, "DCO", "TDLSDATDCO", ""},
        {39, "DCO", "TDLSZEITDCO", ""},
        {40, "MCO", "TDLSMCO", "IgG +"},         {41, "MCO", "TDLSANMMCO", ""},   {42, "MCO", "TDLSDATMCO", "20200930"},
        {43, "MCO", "TDLSZEITMCO", "0000"}};
    EXPECT_EQ(tail, expected);
}

TEST_P(SapFindings, MissingDoctorOrRequestTimeStopsTheBlockAndMarksTheMessageNotToSend)
{
    struct Case {
        const char* name;
        QVariant code1, code2;
        bool stampless;
        QString row10;  // "" when the block ends before row 10
        int lastRow;
    };
    const Case cases[] = {
        {"second-entry user without a doctor code, first-entry user with one", 13, 12, false, "2AX", 18},
        {"one-letter doctor code", 12, 13, false, "2AX", 18},
        {"no user code leads to a doctor", 12, 12, false, "", 9},
        {"no determination row", QVariant(), QVariant(), false, "", 9},
        {"admission rows without stamp", 11, 12, true, "2AMK1", 11},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM RFCBefMain"));
        db().execute(QStringLiteral("DELETE FROM RFCBefDetail"));
        db().execute(QStringLiteral("DELETE FROM patbgr_a"));
        db().execute(QStringLiteral("UPDATE patdat SET wannein = ?"),
                     {c.stampless ? QVariant() : QVariant(QStringLiteral("2020.09.2909:15:00"))});
        if (!c.code1.isNull()) determination(c.code1, c.code2, QStringLiteral("2020.09.3014:05:33"), QStringLiteral("2020.10.0108:30:00"));
        platform::script::clearShown();
        write();
        const SapMessage m = only();
        EXPECT_EQ(m.numbers().size(), c.lastRow) << c.name;
        EXPECT_EQ(m.numbers().last(), c.lastRow) << c.name;
        const bool complete = c.lastRow == 18;
        EXPECT_EQ(m.status, complete ? 0 : 5) << c.name;
        if (!c.row10.isEmpty()) {
            EXPECT_EQ(m.value(QStringLiteral("TDLSBEFARZT")), c.row10) << c.name;
            EXPECT_EQ(m.value(QStringLiteral("TDLSPERS_LEI")), c.row10.right(3)) << c.name;
        }
        const QStringList messages = complete ? QStringList{}
                                              : QStringList{QStringLiteral("Fehler bei RFC-Befunderstellung - Befund wird NICHT "
                                                                           "gesendet\r\nPNR = P1 AUFNAHME = A1")};
        EXPECT_EQ(shown(), messages) << c.name;
    }
}

TEST_P(SapFindings, TheLastDeterminationRowOfAnyAdmissionCounts)
{
    determination(13, 13, QStringLiteral("2021.01.0207:08:09"), QStringLiteral("2021.01.0307:09:10"), QStringLiteral("A2"));
    write();
    const SapMessage m = only();
    EXPECT_EQ(m.value(QStringLiteral("TDLSDATBEST")), "20210102");
    EXPECT_EQ(m.value(QStringLiteral("TDLSBEFARZT")), "2AX");
}

TEST_P(SapFindings, FailedInsertsEndTheMessageAsTheReactionsSay)
{
    // The header refused: only its message, nothing written, no status set.
    refuseInserts(QStringLiteral("RFCBefMain"));
    write();
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Fehler beim RFC-Befund schreiben !! (DBRFCBefMain)")});
    EXPECT_EQ(count(QStringLiteral("RFCBefDetail")), 0);
    EXPECT_EQ(count(QStringLiteral("RFCBefMain")), 0);
    db().execute(isServer() ? QStringLiteral("DROP TRIGGER refuse_rfcbefmain ON rfcbefmain") : QStringLiteral("DROP TRIGGER refuse_RFCBefMain"));

    // A row of the fixed block refused: its message, the block ends, status 5.
    platform::script::clearShown();
    refuseInserts(QStringLiteral("RFCBefDetail"), QStringLiteral("NEW.lfdnr = 12"));
    result("AKALL", QStringLiteral("Anti-D"), QStringLiteral("2020.09.30"));
    write();
    SapMessage m = only();
    EXPECT_EQ(m.numbers().last(), 11);
    EXPECT_EQ(m.status, 5);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Fehler bei RFCBefDetail TDLSDATANF"),
                                    QStringLiteral("Fehler bei RFC-Befunderstellung - Befund wird NICHT gesendet\r\nPNR = P1 AUFNAHME = A1")}));
}

TEST_P(SapFindings, AFailedResultRowSkipsTheRestOfThatResultAndTheLaterAreas)
{
    refuseInserts(QStringLiteral("RFCBefDetail"), QStringLiteral("NEW.lfdnr = 21"));
    result("AKALL", QStringLiteral("Anti-D"), QStringLiteral("2020.09.30"));
    result("MonospezifischerCoombs", QStringLiteral("IgG"), QStringLiteral("2020.09.30"));
    write();
    const SapMessage m = only();
    EXPECT_EQ(m.numbers().last(), 20);
    EXPECT_EQ(m.status, 5);
    EXPECT_EQ(shown().size(), 1);
}

TEST_P(SapFindings, TwoMessagesOfOneAdmissionInOneSecondKeepTheirOwnKeyAndStatus)
{
    refuseInserts(QStringLiteral("RFCBefDetail"), QStringLiteral("NEW.lfdnr = 5 AND NEW.wannein = '2026.03.3110:15:01'"));
    write();
    write();
    const auto all = findings();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].wannein, "2026.03.3110:15:00");
    EXPECT_EQ(all[0].status, 0) << "the complete message is still sent";
    EXPECT_EQ(all[0].fields.size(), 18u);
    EXPECT_EQ(all[1].wannein, "2026.03.3110:15:01");
    EXPECT_EQ(all[1].status, 5);
    EXPECT_EQ(all[1].wannein.size(), 18);
}

TEST_P(SapFindings, AReadGoneOnFromAfterAnErrorIsNeverSentAsComplete)
{
    // The request time could not be read and the user went on: the message must not look complete.
    Proc::failStepForTest(QStringLiteral("befundschreiben_RFC2"), 3);
    ErrDesk::instance().scriptChoices({1});
    write();
    const SapMessage m = only();
    EXPECT_EQ(m.status, 5);
    EXPECT_TRUE(m.fields.empty());
    EXPECT_EQ(shown().size(), 1);
}

// A procedure the message called failed and the user went on: the date it should have made is
// missing, so the message ends at status 5 and is never sent as complete.
TEST_P(SapFindings, AFailedCalledProcedureEndsTheMessageNotToSend)
{
    result("AK-Suchtest", QStringLiteral("negativ"), QStringLiteral("2020.09.2812:00:00"));
    Proc::failStepForTest(QStringLiteral("ChangeDat2YYYYMMDD"), 1);
    ErrDesk::instance().scriptChoices({1});
    write();
    EXPECT_EQ(only().status, 5);
}

TEST_P(SapFindings, GatewaysKeepTheirErrorAndReadNumbersAsDigits)
{
    CDBRFCBEFMAIN gw;
    CRFCBEFMAIN h;
    h.compname = QStringLiteral("WS1"), h.WANNEIN = QStringLiteral("2026.03.3110:15:00"), h.Pnr = QStringLiteral("P1");
    h.AUFNAHME = QStringLiteral("A1"), h.SendeStatus = QStringLiteral("-1"), h.WEREIN = QStringLiteral("7");
    gw.Insert(h, db());  // GetRFCDLC empty: not stored
    EXPECT_TRUE(gw.IsError());
    h.GetRFCDLC = QStringLiteral("0");
    gw.Insert(h, db());
    EXPECT_TRUE(gw.IsError()) << "a later success leaves the error standing";
    EXPECT_EQ(count(QStringLiteral("RFCBefMain")), 1);

    db().execute(QStringLiteral("UPDATE RFCBefMain SET RfcKillNr = ' 9 '"));
    const auto rows = gw.Query(CSQLWheres(), CSQLOrderBys(), db());
    EXPECT_FALSE(gw.IsError()) << "a query read to the end clears it";
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Item(1)->SendeStatus, "-1");
    EXPECT_EQ(rows.Item(1)->MAC, "");
    EXPECT_EQ(rows.Item(1)->RfcKillNr, "") << "read only with RFC_KILL_OLD_BEFUND 1";
    settings::setInteger(QStringLiteral("RFC_KILL_OLD_BEFUND"), 1);
    EXPECT_EQ(gw.Query(CSQLWheres(), CSQLOrderBys(), db()).Item(1)->RfcKillNr, "9");

    CDBRFCBEFDETAIL dg;
    CSQLWheres bad;
    bad.Add(QStringLiteral("nosuchcolumn = ?"), QString(), {1});
    EXPECT_EQ(dg.Query(bad, CSQLOrderBys(), db()).Count(), 0);
    EXPECT_TRUE(dg.IsError());
    EXPECT_FALSE(dg.ErrorText().isEmpty());
    EXPECT_NE(dg.getCDBRFCKONBEFDETAIL(), nullptr);
}

HEMORA_DB_TEST_SUITE(SapFindings);

}  // namespace
}  // namespace hemora::test
