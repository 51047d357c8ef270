// The antigen-typing assignment: the request list, the patient page with its extra groups, the
// free units of the product and group, assigning and releasing units with the request's count,
// the Kell question, the daily-job check, a scanned number, "Weiter" and the withdrawal.
#include "serology/AntigenFixture.h"

#include <QCheckBox>
#include <QGroupBox>

namespace hemora::test {

namespace {

// One row of the rule table. The reference year is passed in rather than read from the clock, so
// the expected flags do not change as the years go by.
struct KellCase {
    const char* sex;
    const char* gdat;
    int year;
    bool flagged;
};

}  // namespace

// Only the years are subtracted; day and month play no part. Born 31.12.1975 and checked in 2025
// gives 50 and no warning, although the birthday falls on the last day of that year. The
// unreadable year gives 2024 - 0 = 2024, far over the limit, so a broken date raises no warning.
TEST(AntigenKellRule, WomenUnderFiftyByCalendarYear)
{
    const KellCase cases[] = {
        {"W", "01.01.1975", 2024, true},     // 49 years back
        {"W", "31.12.1975", 2025, false},    // 50 years back
        {"W", "01.01.1973", 2024, false},    // 51
        {"-", "01.12.1990", 2024, true},     // no recorded sex counts as a woman
        {"", "01.12.1990", 2024, true},
        {"  ", "01.12.1990", 2024, true},
        {"M", "01.12.2010", 2024, false},
        {"W", "01.12.19x5", 2024, false},    // a year that is no number counts as year 0
    };
    for (const KellCase& c : cases)
        EXPECT_EQ(ak4konsKellWarnung(QString::fromLatin1(c.sex), QString::fromLatin1(c.gdat), c.year), c.flagged)
            << c.sex << " " << c.gdat << " " << c.year;
}

// The patient's own group is never among the offered ones. The lists are compared in order. With a
// bgrLen of 2 the entries have two characters and keep their padding ("A "), with 3 they carry the
// rhesus sign. Text after the group, as in "B -  CcDee K-", has no influence, and an undetermined
// "NB" patient gets no offer even with patNeg set.
TEST(AntigenExtraGroups, OfferByProductKindAndGroup)
{
    struct Case {
        const char* patient;
        short bgrLen, thrombo;
        bool patNeg;
        QStringList offered;
    };
    const Case cases[] = {
        {"A +", 3, 1, false, {"0 -", "A -", "B -", "0 +", "B +", "AB+", "AB-"}},
        {"AB+", 2, 0, false, {}},
        {"0 +", 2, 0, false, {"A ", "B ", "AB"}},
        {"0 -", 3, 0, false, {}},
        {"0 -", 3, 0, true, {"0 +"}},
        {"AB-", 3, 0, false, {"0 -", "A -", "B -"}},
        {"AB-", 3, 0, true, {"0 -", "A -", "B -", "AB+", "0 +", "A +", "B +"}},
        {"B -  CcDee K-", 3, 0, false, {"0 -"}},
        {"NB", 3, 0, true, {}},
        {"A +", 3, 2, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ak4konsExtraGroups(QString::fromLatin1(c.patient), c.bgrLen, c.thrombo, c.patNeg), c.offered) << c.patient;
}

// The setting ends up as SQL text, so it is rebuilt from known items instead of being passed
// through. A leading "order by" is optional, outer blanks go and the direction comes out in
// capitals. Text that does not parse this way throws, so a caller has to expect HemoraError.
TEST(AntigenOrderSetting, OnlyStockColumnsAndSubstrItems)
{
    EXPECT_EQ(ak4konsOrderClause(QStringLiteral(" substr(bgr,1,3), abldat")), "ORDER BY substr(bgr,1,3), abldat");
    EXPECT_EQ(ak4konsOrderClause(QStringLiteral("order by knr desc")), "ORDER BY knr DESC");
    for (const char* bad : {"abldat; DELETE FROM blutban1", "(SELECT 1)", "nosuchcolumn", ""})
        EXPECT_THROW(ak4konsOrderClause(QString::fromLatin1(bad)), HemoraError) << bad;
}

class AntigenAssignmentTest : public AntigenTest {};

// Each patient stands for one reason to be listed or left out, so a wrong row in the result points
// straight at the condition that broke.
TEST_P(AntigenAssignmentTest, RequestListShowsOpenTypingRequestsOnly)
{
    // Sets up EB as the autologous product that P5 requests below. The other requests use EKA, so
    // the product is what keeps P5 off the list.
    blutart("EB", -1, 10, "", -1);
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    patient(QStringLiteral("P2"), QStringLiteral("A +"));
    patient(QStringLiteral("P3"), QStringLiteral("A +"));
    patient(QStringLiteral("P4"), QStringLiteral("A +"), QStringLiteral("14.07.1980"), QStringLiteral("M"), 0);
    patient(QStringLiteral("P5"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 2);           // new: -9999
    typingRequest(QStringLiteral("P2"), QStringLiteral("1"), "EKA", 2, 1);        // one unit waits
    typingRequest(QStringLiteral("P3"), QStringLiteral("1"), "EKA", 2, 0);        // all typed
    typingRequest(QStringLiteral("P4"), QStringLiteral("1"), "EKA", 2);           // no active master row
    typingRequest(QStringLiteral("P5"), QStringLiteral("1"), "EB", 2);            // autologous product
    auto& s = assignScreen();
    // The server's order: compared as a set of rows.
    QStringList shown;
    // The count is joined to the patient number so that one comparison checks both which requests
    // are shown and that K_REST arrives unchanged, including the -9999 of a new request.
    for (int r = 0; r < s.SSDBGrid1->rowCount(); ++r)
        shown << s.SSDBGrid1->cell(r, QStringLiteral("PNR")) + QLatin1Char('/') + s.SSDBGrid1->cell(r, QStringLiteral("K_REST"));
    shown.sort();
    EXPECT_EQ(shown, QStringList({"P1/-9999", "P2/1"}));
    EXPECT_FALSE(s.Frame1->isHidden());
}

// The birth date goes in year first and must be shown day first. The two screening rows differ in
// time and result, so the label shows which of them the page picks.
TEST_P(AntigenAssignmentTest, PatientPageShowsHeaderScreeningAndCaseNumber)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"), QStringLiteral("1980.07.14"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 2);
    row("Patdat", {"pnr", "Aufnahme", "kisnr", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("KIS77"), -1});
    row("ak_scree", {"pnr", "aufnahme", "erg", "wannein", "aktiv"},
        {QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("negativ"), QStringLiteral("2026.03.0108:00:00"), -1});
    // The later screening has no result yet and still wins over the older "negativ". The column
    // holds date and time without a separator: "2026.03.2009:30:15" is 20.03.2026 and 09:30:15.
    // The missing result leaves the two blanks before "vom" in the expected label.
    row("ak_scree", {"pnr", "aufnahme", "erg", "wannein", "aktiv"},
        {QStringLiteral("P1"), QStringLiteral("1"), QVariant(), QStringLiteral("2026.03.2009:30:15"), -1});
    auto& s = assignScreen();
    openTyping();
    EXPECT_FALSE(s.Frame2->isHidden());
    EXPECT_EQ(s.Label9->text(), "-9999");
    EXPECT_EQ(s.Label8->text(), "14.07.1980");
    EXPECT_EQ(s.Label15->text(), "KIS77");
    EXPECT_EQ(s.LAK->text(), "Letzter AK-ST:  vom 20.03.2026 09:30:15");
    EXPECT_EQ(s.Label13->text(), "2");
}

// Nearly every unit differs from R1 in one property, so each line tests one condition of the
// search. The expiry dates are deliberately out of step with the unit numbers, which lets the
// expected list check the sort order as well.
TEST_P(AntigenAssignmentTest, FreeUnitsOfProductGroupAndState)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 2);
    blutart("EKR", -1, 10);
    // The second admission is the one opened below. The first exists so that R9 can wait for the
    // same patient under another admission and still be offered.
    typingRequest(QStringLiteral("P1"), QStringLiteral("2"), "EKR", 2);
    // Red cells matched on three characters.
    unit(QStringLiteral("R1"), "EKR", QStringLiteral("A +"), QStringLiteral("2026.05.01"));
    unit(QStringLiteral("R2"), "EKR", QStringLiteral("A +"), QStringLiteral("2026.04.01"));
    unit(QStringLiteral("R3"), "EKR", QStringLiteral("A -"));
    unit(QStringLiteral("R4"), "EKR", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"));
    unit(QStringLiteral("R5"), "EKR", QStringLiteral("A +"), QStringLiteral("2026.04.10"), QStringLiteral("   "));
    // R6 and R7 differ in the patient recorded as incompatible. P1 is the patient on the page, so
    // R6 drops out; the entry for P9 does not concern this request, so R7 stays.
    unit(QStringLiteral("R6"), "EKR", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QVariant(), {}, {}, {}, {},
         QStringLiteral("P1"));
    unit(QStringLiteral("R7"), "EKR", QStringLiteral("A +"), QStringLiteral("2026.04.15"), QVariant(), {}, {}, {}, {},
         QStringLiteral("P9"));
    unit(QStringLiteral("R8"), "EKR", QStringLiteral("A +"));
    unit(QStringLiteral("R9"), "EKR", QStringLiteral("A +"), QStringLiteral("2026.04.25"));
    unit(QStringLiteral("RX"), "EKR", QStringLiteral("A +"), QStringLiteral("2026.03.30"));  // expired yesterday: left out
    unit(QStringLiteral("RT"), "EKR", QStringLiteral("A +"), QStringLiteral("2026.03.31"));  // expires today: offered
    assigned(QStringLiteral("P1"), QStringLiteral("2"), QStringLiteral("R8"), "EKR");  // this admission: left out
    assigned(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("R9"), "EKR");  // another admission: offered
    unit(QStringLiteral("X1"), "EKA", QStringLiteral("A +"));                          // another product
    auto& s = assignScreen();
    openTyping(QStringLiteral("P1"), QStringLiteral("2"));
    // Checked with ASSERT because the lists below mean nothing if the page was opened for another
    // product.
    ASSERT_EQ(s.sBart, "EKR");
    // Free or blank status, not this admission's waiting units, not found incompatible for this patient.
    EXPECT_EQ(freeUnits(), QStringList({"RT", "R2", "R5", "R7", "R9", "R1"}));
    // Ticking the offered "0 -" box adds nothing here; "A -" adds R3; clearing gives the list back.
    EXPECT_EQ(s.Check3->text(), "A -");
    // The copy is compared as a whole list, so clearing the box must bring back the same units in
    // the same order, not just remove R3.
    const QStringList before = freeUnits();
    s.Check3->setChecked(true);
    EXPECT_TRUE(freeUnits().contains("R3"));
    s.Check3->setChecked(false);
    EXPECT_EQ(freeUnits(), before);
    EXPECT_TRUE(s.Frm_NBN->isHidden());
}

// Plasma is matched on two characters, so "A +" becomes "A ". The unit's whole group is compared
// with that: F2 with "A +" begins the same way but is not offered.
TEST_P(AntigenAssignmentTest, PlasmaExactGroupAndUndeterminedPatient)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    patient(QStringLiteral("P2"), QStringLiteral("NB N"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "FFP", 2);
    typingRequest(QStringLiteral("P2"), QStringLiteral("1"), "FFP", 2);
    unit(QStringLiteral("F1"), "FFP", QStringLiteral("A "));
    unit(QStringLiteral("F2"), "FFP", QStringLiteral("A +"));
    unit(QStringLiteral("F3"), "FFP", QStringLiteral("AB"));
    auto& s = assignScreen();
    openTyping(QStringLiteral("P1"));
    EXPECT_EQ(freeUnits(), QStringList({"F1"}));
    EXPECT_EQ(s.Check2->text(), "AB");
    s.Check2->setChecked(true);
    EXPECT_EQ(freeUnits(), QStringList({"F1", "F3"}));
    // Not determinable: every free unit of the product, with the warning, whatever is ticked.
    s.Command3_Click();
    // Command3 leads from the patient page to the closing page and Command1 from there back to the
    // request list. Both are needed, in this order, before another patient can be opened.
    s.Command1_Click();
    openTyping(QStringLiteral("P2"));
    EXPECT_FALSE(s.Frm_NBN->isHidden());
    EXPECT_EQ(freeUnits().size(), 3);
}

TEST_P(AntigenAssignmentTest, RefusedSortSettingFailsTheSearchNamingTheKey)
{
    settings::setText(QStringLiteral("SORT_BEI_KONSZU"), QStringLiteral("abldat; DROP TABLE blutban1"));
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 2);
    unit(QStringLiteral("U1"), "EKA", QStringLiteral("A +"));
    // The answers are queued before the screen is built, so that an error raised while it loads or
    // searches finds a reply instead of waiting for a user. More are queued than the test relies
    // on; their number is not checked.
    ErrDesk::instance().scriptChoices({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    assignScreen();
    openTyping();
    EXPECT_TRUE(freeUnits().isEmpty());
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains("SORT_BEI_KONSZU"));
    // The table still exists and still holds U1, so the statement hidden in the setting never ran.
    EXPECT_EQ(count("blutban1"), 1);
}

// typingCount gives the requested number and the stored K_rest. The -9999 of a new request counts
// as zero when units are added: three units give 3, not -9996.
TEST_P(AntigenAssignmentTest, AssignAndReleaseKeepTheStoredCount)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 4);
    for (const char* k : {"U1", "U2", "U3", "U4", "U5"}) unit(QString::fromLatin1(k), "EKA", QStringLiteral("A +"));
    auto& s = assignScreen();
    openTyping();
    for (const char* k : {"U1", "U2", "U3"}) selectFree(QString::fromLatin1(k));
    s.Command4_Click();
    EXPECT_EQ(typingCount("P1"), "4|3");
    EXPECT_EQ(s.Label9->text(), "3");
    EXPECT_EQ(cells(s.SSDBGrid2, "KNR").size(), 3);
    EXPECT_EQ(freeUnits(), QStringList({"U4", "U5"}));
    EXPECT_EQ(rowOf(QStringLiteral("SELECT stat, new, aktiv, konsbgr, abldat, gebdat FROM ak4kons WHERE knr = 'U1'")),
              "ANA|-1|-1|A +|20.04.2026|14.07.1980");
    // The stock stays free.
    EXPECT_EQ(stock(QStringLiteral("U1")), "<NULL>|<NULL>|<NULL>|-1");
    selectFree(QStringLiteral("U4"));
    selectFree(QStringLiteral("U5"));
    s.Command4_Click();
    // Five units for a request of four are accepted; the stored count is not capped at the
    // requested number.
    EXPECT_EQ(typingCount("P1"), "4|5");

    // Release: one off the stored count each; 0 is stored as -9999.
    db().execute(QStringLiteral("UPDATE Patkr_a SET K_rest = 2 WHERE aktiv = -2"));
    // K_rest was just set to 2 directly in the database, while the last assignment had left 5. The
    // result 4|1 therefore proves that a release subtracts from the stored value and not from what
    // the screen last knew, which would give 4.
    selectAssigned(QStringLiteral("U1"));
    s.Command5_Click();
    EXPECT_EQ(typingCount("P1"), "4|1");
    selectAssigned(QStringLiteral("U2"));
    s.Command5_Click();
    EXPECT_EQ(typingCount("P1"), "4|-9999");
    EXPECT_EQ(s.Label9->text(), "-9999");
    EXPECT_EQ(count("ak4kons", QStringLiteral("knr IN ('U1', 'U2')")), 0);
    // This is why 0 is not stored after a release: a K_rest of 0 means fully typed and takes a
    // request off the list, as with P3 in the list test. With -9999 the request stays open.
    EXPECT_EQ(cells(s.SSDBGrid1, "PNR"), QStringList({"P1"}));

    // A unit typed on another workstation since the list was read keeps its row and its count.
    openTyping();
    db().execute(QStringLiteral("UPDATE Patkr_a SET K_rest = 2 WHERE aktiv = -2"));
    // The change has to come after openTyping, so that the grid still shows U3 as waiting. The
    // release must then look at the stored status: deleting U3 by the grid alone would lose a
    // typed result and lower the count to 1.
    db().execute(QStringLiteral("UPDATE ak4kons SET stat = 'ERG' WHERE knr = 'U3'"));
    selectAssigned(QStringLiteral("U3"));
    s.Command5_Click();
    EXPECT_EQ(typingCount("P1"), "4|2");
    EXPECT_EQ(count("ak4kons", QStringLiteral("knr = 'U3' AND stat = 'ERG'")), 1);
}

// Both screens load the request while it still holds -9999, and only then does either of them
// assign. The second must add its one unit to the stored 2; working from its own loaded value it
// would write 1 and lose the first screen's units.
TEST_P(AntigenAssignmentTest, TwoWorkstationsAssigningToOneRequestAddUp)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 4);
    for (const char* k : {"U1", "U2", "U3"}) unit(QString::fromLatin1(k), "EKA", QStringLiteral("A +"));
    auto& first = assignScreen();
    openTyping();
    frmAK4KonsZuweis second;
    second.SSDBGrid1->setCurrentRow(0);
    second.ssdbgrid1_dblclick();
    selectFree(QStringLiteral("U1"));
    selectFree(QStringLiteral("U2"));
    // The fixture helpers drive the first screen, so the second is operated by hand. The selection
    // is set in code, and the click handler is called afterwards so that the screen takes notice
    // of it.
    second.SSDBGrid3->addToSelection(second.SSDBGrid3->bookmark(2));
    second.ssdbgrid3_Click();
    first.Command4_Click();
    second.Command4_Click();
    EXPECT_EQ(typingCount("P1"), "4|3");
    EXPECT_EQ(second.Label9->text(), "3");
}

// One question is asked for each Kell positive unit, and K3 without "K+" raises none. The answers
// are used in order: yes for K1, no for K2. A single no gives up the whole assignment, so the
// confirmed K1 is not stored either and the count stays at -9999.
TEST_P(AntigenAssignmentTest, KellQuestionForWomenUnderFifty)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"), QStringLiteral("14.07.1990"), QStringLiteral("W"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 4);
    unit(QStringLiteral("K1"), "EKA", QStringLiteral("A +  CcDee K+"));
    unit(QStringLiteral("K2"), "EKA", QStringLiteral("A +  ccDEe K+"));
    unit(QStringLiteral("K3"), "EKA", QStringLiteral("A +"));
    auto& s = assignScreen();
    openTyping();
    ASSERT_TRUE(s.bKellWarnung);
    for (const char* k : {"K1", "K2", "K3"}) selectFree(QString::fromLatin1(k));
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbNo);
    // Messages shown while the page was opened are dropped here, so the size check and the index 0
    // below refer to the questions of this click only.
    platform::script::clearShown();
    s.Command4_Click();
    ASSERT_EQ(platform::script::shown().size(), 2);
    EXPECT_EQ(platform::script::shown().at(0).prompt,
              "Sie wollen einer Frau unter 50 Jahren eine Kell positive Konserve zuweisen. \n(Blutgruppe Konserve: A +  CcDee K+, "
              "Konservennummer: K1) \nIst das Richtig?");
    EXPECT_EQ(platform::script::shown().at(0).title, "Kell bei FRAUEN!");
    EXPECT_EQ(count("ak4kons"), 0);
    EXPECT_EQ(typingCount("P1"), "4|-9999");
    EXPECT_TRUE(s.Command3->isEnabled());
    EXPECT_FALSE(s.Command4->isEnabled());
    // The three rows stay selected after the no, although the assign button is now disabled.
    EXPECT_EQ(s.SSDBGrid3->selectedCount(), 3);
}

TEST_P(AntigenAssignmentTest, DailyJobCheckRefusesUntilTheJobRan)
{
    settings::setInteger(QStringLiteral("DAYLY_CHECK"), 1);
    // The row is dated 30.03.2026, one day before the day the tests take as today (a unit expiring
    // on 31.03.2026 is still offered above). With the setting switched on, that old date is what
    // blocks the assignment.
    row("heute", {"datum", "lfdnr", "IntHeute"}, {QStringLiteral("30.03.2026"), 1, 1});
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 4);
    unit(QStringLiteral("U1"), "EKA", QStringLiteral("A +"));
    auto& s = assignScreen();
    openTyping();
    selectFree(QStringLiteral("U1"));
    platform::script::clearShown();
    s.Command4_Click();
    ASSERT_EQ(platform::script::shownPrompts(), QStringList({"Für heute wurde das Programm DAYLY noch nicht gestartet\r\n"
                                                             "Konserven können deswegen nicht zugewiesen werden !!"}));
    EXPECT_EQ(platform::script::shown().at(0).title, "Konservenzuweisung zur Antigenbestimmung bei Blutprodukten");
    EXPECT_EQ(count("ak4kons"), 0);
    // The closing on the patient page leads to the closing page instead.
    EXPECT_FALSE(s.Picture12->isHidden());
    // The check stamped today: the next assignment passes.
    s.Command1_Click();
    openTyping();
    selectFree(QStringLiteral("U1"));
    s.Command4_Click();
    EXPECT_EQ(count("ak4kons"), 1);
}

TEST_P(AntigenAssignmentTest, ScannedNumberSelectsItsUnit)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 4);
    unit(QStringLiteral("1234567"), "EKA", QStringLiteral("A +"));
    unit(QStringLiteral("7654321"), "EKA", QStringLiteral("A +"));
    auto& s = assignScreen();
    openTyping();
    // The dot is ignored when the number is looked up: "765.4321" finds unit 7654321. The lookup
    // hangs on leaving the field, so the handler is called by hand after the text is set.
    s.txt_knr->setText(QStringLiteral("765.4321"));
    s.txt_knr_LostFocus();
    EXPECT_EQ(s.SSDBGrid3->selectedCount(), 1);
    EXPECT_TRUE(s.txt_knr->text().isEmpty());
    EXPECT_TRUE(s.Command4->isEnabled());
    // A number without a match stays in the field, where it can be seen and corrected, and the
    // unit selected before is kept. Only a hit empties the field.
    s.txt_knr->setText(QStringLiteral("999999"));
    s.txt_knr_LostFocus();
    EXPECT_EQ(s.txt_knr->text(), "999999");
    EXPECT_EQ(s.SSDBGrid3->selectedCount(), 1);
}

// Three clicks on "Weiter" give two lists. The first prints for the request as opened, the second
// finds nothing new and prints nothing, and the third prints again because U1 was assigned in
// between.
TEST_P(AntigenAssignmentTest, WeiterPrintsTheListOncePerAssignment)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 4);
    unit(QStringLiteral("U1"), "EKA", QStringLiteral("A +"));
    unit(QStringLiteral("U2"), "EKA", QStringLiteral("A +"));
    auto& s = assignScreen();
    openTyping();
    s.Command3_Click();
    EXPECT_FALSE(s.Picture12->isHidden());
    s.Command1_Click();
    openTyping();
    s.Command3_Click();
    s.Command1_Click();
    openTyping();
    selectFree(QStringLiteral("U1"));
    s.Command4_Click();
    s.Command3_Click();
    EXPECT_EQ(antigenLists(),
              QStringList({"antigen_konserven_druck|P1|1", "antigen_konserven_druck|P1|1"}));
    // Closing from the patient page leads to the closing page; from there the screen closes.
    s.Command1_Click();
    openTyping();
    // The first close is refused and only switches to the closing page; the second, made from
    // there, goes through. Code that closes this screen must not take a single call for granted.
    EXPECT_FALSE(s.close());
    EXPECT_FALSE(s.Picture12->isHidden());
    EXPECT_TRUE(s.close());
}

// The list counts as printed only when it printed: after a failed print the next "Weiter" prints it.
TEST_P(AntigenAssignmentTest, AFailedListPrintIsPrintedAgain)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 4);
    unit(QStringLiteral("U1"), "EKA", QStringLiteral("A +"));
    auto& s = assignScreen();
    openTyping();
    // The failure is armed before the click and the error answer queued with it. ContinueNext lets
    // the handler carry on after the failed print, so the test can go back to the list and open
    // the patient again.
    Proc::failStepForTest(QStringLiteral("antigen_konserven_druck"), 3);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    s.Command3_Click();
    EXPECT_TRUE(antigenLists().isEmpty());
    s.Command1_Click();
    openTyping();
    // Nothing was assigned since the failed attempt, so after a successful print this click would
    // print nothing. The one list expected here shows that the failure did not mark it as done.
    s.Command3_Click();
    EXPECT_EQ(antigenLists(), QStringList({"antigen_konserven_druck|P1|1"}));
}

TEST_P(AntigenAssignmentTest, AssigningTheLastUnitWithoutCrossmatchRunsWeiter)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "FFP", 2);
    unit(QStringLiteral("F1"), "FFP", QStringLiteral("A "));
    auto& s = assignScreen();
    openTyping();
    // Changed elsewhere meanwhile: the assignment counts from the stored value.
    db().execute(QStringLiteral("UPDATE Patkr_a SET K_rest = -1 WHERE aktiv = -2"));
    selectFree(QStringLiteral("F1"));
    s.Command4_Click();
    // The stored -1 plus one unit gives 0. Counting from the -9999 the page was opened with would
    // have given 1, and units would still seem to be waiting.
    EXPECT_EQ(typingCount("P1"), "2|0");
    EXPECT_FALSE(s.Picture12->isHidden());
    // No click on Command3 comes before this: the assignment itself printed the list and moved on
    // to the closing page, unlike the EKA assignments above, which stay on the patient page.
    EXPECT_EQ(antigenLists(), QStringList({"antigen_konserven_druck|P1|1"}));
}

TEST_P(AntigenAssignmentTest, WithdrawalTurnsTheRequestIntoAnOrdinaryRow)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 3, 2);
    assigned(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("U1"));
    assigned(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("U2"), "EKA", QStringLiteral("ERG"), 0);
    auto& s = assignScreen();
    // The withdrawal works from the request list; the patient page is not opened first.
    s.Command8_Click();
    EXPECT_EQ(count("Patkr_a", QStringLiteral("aktiv = -2")), 0);
    // An aktiv of -2 marks a typing request and -1 an ordinary row. After the withdrawal the
    // remaining count of 2 stands in a row with -1, next to one with 3.
    EXPECT_EQ(column(QStringLiteral("SELECT K_rest FROM Patkr_a WHERE pnr = 'P1' AND aktiv = -1 ORDER BY K_rest")),
              QStringList({"2", "3"}));
    // The fields are stat, new and aktiv. Both units lose their status, U2 even its finished
    // "ERG", and become inactive, while new keeps the value each had before: -1 for U1 and 0 for
    // U2. The rows themselves are not deleted.
    EXPECT_EQ(typing(QStringLiteral("U1")), "|-1|0");
    EXPECT_EQ(typing(QStringLiteral("U2")), "|0|0");
    EXPECT_EQ(s.SSDBGrid1->rowCount(), 0);
    s.Command8_Click();  // an empty list changes nothing
    EXPECT_EQ(count("ak4kons", QStringLiteral("aktiv = 0")), 2);
}

// TEST_P cases run only once their suite has been instantiated with parameters, and nothing else
// here does that for AntigenAssignmentTest.
HEMORA_DB_TEST_SUITE(AntigenAssignmentTest);

}  // namespace hemora::test
