// The reprints of the patient data window: the blood-group card (its split of the stored blood
// group, the antibody text and the association's journal number), and the autologous, day-number
// and DiaMed labels, read from the recording label printers and the card viewer.
#include "PatEditFixture.h"
#include "core/ErrDesk.h"

#include "archive/Lindgau.h"
#include "data/Module5.h"
#include "patients/PrintListWindows.h"
#include "reports/FieldRecorder.h"
#include "reports/FrmReport.h"

#include <QDir>
#include <QTemporaryDir>

using namespace hemora;
using namespace hemora::test;

namespace {

// Compared as a whole text and carries the patient number, so it fits tests that work with
// A2401001.
const QString kCardHeld = QStringLiteral("Der Blutgruppenausweis für A2401001 wurde nicht ausgegeben: nicht alle Daten des Patienten konnten "
                                         "gelesen werden.");

// Puts a recorder in the printers' place, fills the lookup services and stores one patient, so
// each test can read what would have been printed or shown.
struct PatientReprints : PatEditTest {
    void SetUp() override
    {
        PatEditTest::SetUp();
        // A skip inside the base SetUp returns from that function alone. Without this line the
        // code below would go on to use a database that may not be there.
        if (IsSkipped()) return;
        // The card viewer of an earlier test is out of sight.
        if (reports::FrmReport::exists()) reports::FrmReport::instance().hide();
        // Shared ownership: the report side holds the recorder as its printer system while the
        // tests keep reading from it.
        recorder = std::make_shared<FieldRecorder>(labelPrinters());
        reports::setPrinterSystem(recorder);
        lookupServices().AKStatus4Patient = [this](const QString& pnr, QString& akText, QString& aksText, const QString& az, short ask,
                                                   db::Database&) {
            // Logged as number, case number and ask flag: a call with an empty case number reads
            // A2401001||-1.
            akCalls << QStringLiteral("%1|%2|%3").arg(pnr, az).arg(ask);
            akText = QStringLiteral("Anti-K (Archiv)");
            aksText = QStringLiteral("nicht gedruckt");
        };
        lookupServices().LastTagesnummer4Patient = &Lindgau::LastTagesnummer4Patient;
        master(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("A +CcDee   +"));
    }
    void TearDown() override
    {
        // The services and the file path are global and outlive a test. The functions capture the
        // fixture or locals of a test, so leaving one in place would let a later call reach freed
        // memory.
        lookupServices().AKStatus4Patient = nullptr;
        lookupServices().LastTagesnummer4Patient = nullptr;
        lookupServices().GetStandKst4Aufnahme = nullptr;
        // An empty path puts the local work-list file out of use for the next test.
        Module5::diamedDatabaseFile().clear();
        PatEditTest::TearDown();
    }
    // A master row with its stored birth date and an admission 0000 without numbers.
    void master(const QString& pnr, const QString& name, const QString& vorname, const QString& bgr)
    {
        // The birth date is stored in two forms, 07.03.1950 and 1950.03.07, which have to agree.
        // The key is the number with an M appended.
        insert(db(), "patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "Geschlecht", "svnr", "aktiv"},
               {pnr + QStringLiteral("M"), pnr, name, vorname, QStringLiteral("07.03.1950"), QStringLiteral("1950.03.07"), bgr,
                QStringLiteral("W"), QStringLiteral("1234070350"), -1});
        // The search lists patients with an admission.
        insert(db(), "Patdat", {"intPd", "pnr", "Aufnahme", "aktiv"}, {pnr + QStringLiteral("0000"), pnr, QStringLiteral("0000"), -1});
    }
    // Adds an admission for A2401001. The key is number plus admission, so each admission is
    // entered once per test; tagesnumm and kisnr may be NULL.
    void admission(const QString& auf, const QVariant& tagesnumm, const QVariant& kisnr = QVariant(), const QVariant& werein = 12)
    {
        insert(db(), "Patdat", {"intPd", "pnr", "Aufnahme", "TAGESNUMM", "kisnr", "werein", "aktiv"},
               {QStringLiteral("A2401001") + auf, QStringLiteral("A2401001"), auf, tagesnumm, kisnr, werein, -1});
    }
    // The patient found and its row chosen.
    void choose(const QString& name = QStringLiteral("MUSTER"), const QString& pnr = QStringLiteral("A2401001"))
    {
        // An open window is reused, so a test can choose several times. The search runs again each
        // time and picks up rows changed since.
        if (!window()) open();
        type("Text3", name);
        press("CSuchen");
        userClickItem(*window()->ListView1(), rowOf(pnr));
        // Messages and print jobs from the search are dropped, so what a test counts afterwards
        // comes from its own action.
        platform::script::clearShown();
        recorder->clear();
        recorder->filled.clear();
    }
    // The card's formula values in the viewer, "" when no card was shown.
    QString card(const char* formula) const
    {
        // exists() is asked first, so that a mere check does not call instance() when there is no
        // viewer. Without a visible, loaded report the marker comes back, which keeps a missing
        // card apart from a formula that is blank.
        if (!reports::FrmReport::exists() || !reports::FrmReport::instance().isVisible() ||
            !reports::FrmReport::instance().Report1()->reportSource())
            return QStringLiteral("<kein Ausweis>");
        return reports::FrmReport::instance().Report1()->reportSource()->formula(QString::fromLatin1(formula));
    }
    QString field(int job, const char* formula) const
    {
        // A job that was not printed and a formula that was not set both give "<fehlt>", so a test
        // for "" proves that the formula was set to blank.
        return recorder->filled.value(job).formulas.value(QString::fromLatin1(formula), QStringLiteral("<fehlt>"));
    }
    // Takes the database as an argument because the same row can go into the site's work list or
    // the workstation's own file. A null station is allowed.
    void workListRow(db::Database& d, const QString& lfdnr, const QString& tagesnumme, const QString& auf, const QVariant& station)
    {
        insert(d, "bgr_arbeitsplatzliste", {"pnr", "Aufnahme", "name", "gebdat", "lfdnr", "tagesnumme", "station", "aktiv"},
               {QStringLiteral("A2401001"), auf, QStringLiteral("MUSTER"), QStringLiteral("07.03.1950"), lfdnr, tagesnumme, station, -1});
    }

    std::shared_ptr<FieldRecorder> recorder;
    QStringList akCalls;
};

// Each stored form of the blood group lands in the card's four fields.
TEST_P(PatientReprints, CardSplitsEveryStoredLayoutOfTheBloodGroup)
{
    struct Case {
        const char* stored;
        const char *abo, *rh, *formel, *kell;
    };
    // The group takes the first two places, the Rh sign the third, and the formula starts at the
    // fourth. In "A +CcDee   +" that gives A, +, CcDee and a Kell sign at 12. The Kell sign may
    // stand at 10, 11 or 12, so it is recognised behind the formula and not at one fixed place.
    const Case cases[] = {
        {"A +CcDee   +", "A", "+", "CcDee", "+"},  // reading layout padded to 12
        {"AB-", "AB", "-", "", ""},
        {"0 -       -", "0", "-", "", "-"},
        {"A", "A", "", "", ""},
        {"A +CcD.ee +", "A", "+", "CcD.ee", "+"},    // Kell at 11 (the panel's composition)
        {"A +CcD.ee+", "A", "+", "CcD.ee", "+"},     // Kell right after the formula
        {"A +CcD.ee  +", "A", "+", "CcD.ee", "+"},   // master form, Kell at 12
        {"B -ccddee", "B", "-", "ccddee", ""},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The list still holds the previous value after this update; choose() searches again so
        // that the card sees the new one.
        db().execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = 'A2401001'"), {QString::fromLatin1(c.stored)});
        choose();
        press("pbBGRAusweis");
        // A failed split or read could leave a message, and any message fails the case before the
        // fields are compared.
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(card("BGR"), QString::fromLatin1(c.abo));
        EXPECT_EQ(card("RHFAKTOR"), QString::fromLatin1(c.rh));
        EXPECT_EQ(card("RHFORMEL"), QString::fromLatin1(c.formel));
        EXPECT_EQ(card("KELL"), QString::fromLatin1(c.kell));
        EXPECT_EQ(card("NAME"), "MUSTER");
        EXPECT_EQ(card("GEBDAT"), "07.03.1950");
        EXPECT_EQ(card("SVNR"), "1234070350");
        EXPECT_EQ(card("JOURNALNR"), "");
        // The button must be usable after each print, as the next case presses it again.
        EXPECT_TRUE(w<QPushButton>("pbBGRAusweis")->isEnabled());
    }
    // Checked once after all layouts: without BEFUND_LINDGAU the archive is not consulted for any
    // of them.
    EXPECT_TRUE(akCalls.isEmpty());
}

// On association sites the archive's antibody status goes onto the card, and with the
// association's day numbers the last day number is its journal number.
TEST_P(PatientReprints, AssociationCardTakesTheArchiveStatusAndTheLastDayNumber)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    // Three admissions that tell the choices apart: a number with a trailing blank to be trimmed,
    // a number entered by user 9999, and the newest with none.
    admission(QStringLiteral("0001"), QStringLiteral("T-0005 "));
    admission(QStringLiteral("0002"), QStringLiteral("T-0009"), QVariant(), 9999);
    admission(QStringLiteral("0003"), QVariant());
    open();
    struct Case {
        const char* name;
        short qrm;
        const char* khKuerzel;
        const char* journal;
    };
    // With the setting on, 0003 has no number and 0002 gives T-0009. With 9563 set, the admission
    // entered by 9999 is passed over as well, and 0001 gives T-0005.
    for (const Case& c : {Case{"without the association's day numbers", 0, "", ""},
                          Case{"the newest admission has none: the one before", 1, "", "T-0009"},
                          Case{"the migration user's admission left out", 1, "9563", "T-0005"}}) {
        SCOPED_TRACE(c.name);
        // Emptied per case, so the comparison below demands exactly one archive call for each
        // card.
        akCalls.clear();
        settings::setInteger(QStringLiteral("TAGESNUMMER_QRM"), c.qrm);
        settings::setText(QStringLiteral("LINDGAU_KHKUERZEL"), QString::fromLatin1(c.khKuerzel));
        choose();
        press("pbBGRAusweis");
        EXPECT_EQ(akCalls, QStringList{QStringLiteral("A2401001||-1")});
        EXPECT_EQ(card("AK"), "Anti-K (Archiv)");
        // Without the day-number setting the journal number stays blank, although the admissions
        // do hold numbers.
        EXPECT_EQ(card("JOURNALNR"), QString::fromLatin1(c.journal));
    }
}

// The start fills the archive's antibody status: without it the association card is an error of the
// program, protocolled; leaving the procedure prints nothing.
TEST_P(PatientReprints, AssociationCardWithoutTheArchiveServiceIsAnInternalError)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    // Takes away what SetUp put in, leaving the empty function that the card's code must detect.
    lookupServices().AKStatus4Patient = nullptr;
    open();
    choose();
    // The answer is laid ready before the press, because the error asks for a choice while the
    // click is still being handled.
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    press("pbBGRAusweis");
    // The whole list is compared, so the user gets this one message and no second one.
    EXPECT_EQ(prompts(), QStringList{kCardHeld}) << prompts().join(u'|').toStdString();
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("AKStatus4Patient ist nicht verfügbar")));
    EXPECT_FALSE(reports::FrmReport::exists() && reports::FrmReport::instance().isVisible());
    // Leaving the procedure by the error path must still release the button.
    EXPECT_TRUE(w<QPushButton>("pbBGRAusweis")->isEnabled());
}

// The card vouches for the group and the antibodies: after a failed read of either, whatever the
// user answered, no card is shown or stored, and the user is told.
TEST_P(PatientReprints, NoCardAfterAFailedReadOfTheAntibodies)
{
    QTemporaryDir copies;
    // A card that was stored as a copy would leave a file in this folder, which the loop checks
    // for.
    settings::setText(QStringLiteral("REPORT_COPY"), copies.path());
    // Gives the last part of the test a real antibody: the card that is read whole must carry this
    // Anti-K.
    insert(db(), "ak_befun", {"intak", "pnr", "aufnahme", "befund", "aktiv"},
           {QStringLiteral("K1"), QStringLiteral("A2401001"), QStringLiteral("0000"), QStringLiteral("Anti-K"), -1});
    // procedure and step say where the read fails, choice is the user's answer to the error, and
    // lindgau selects the source of the antibodies.
    struct Case {
        const char* name;
        short lindgau;
        const char* procedure;
        int step;
        int choice;
    };
    const Case cases[] = {
        {"the findings' read, go on", 0, "AKText4Befund", 2, ErrDesk::ContinueNext},
        {"the screening's read inside the summary, go on", 0, "AKScreePositiv4Patient", 1, ErrDesk::ContinueNext},
        {"the summary's own step, leave", 0, "AKText4Befund", 5, ErrDesk::LeaveProcedure},
        {"the archive status, go on", 1, "AKStatus4Patient", 1, ErrDesk::ContinueNext},
        {"the patient's master row, go on", 0, "get_patstamm_info", 3, ErrDesk::ContinueNext},
    };
    lookupServices().AKStatus4Patient = [](const QString&, QString& akText, QString&, const QString&, short, db::Database&) {
        Proc p("[modLindgau4dll] Sub AKStatus4Patient(sPNR As String)");
        p(1, [&] { akText = QStringLiteral("Anti-K (Archiv)"); });
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), c.lindgau);
        choose();
        // A card left visible by an earlier run would be taken for this case's result.
        if (reports::FrmReport::exists()) reports::FrmReport::instance().hide();
        // Planted after choose(), so that the failure strikes during the card's own reads and not
        // during the search.
        Proc::failStepForTest(QString::fromLatin1(c.procedure), c.step);
        ErrDesk::instance().scriptChoices({c.choice});
        press("pbBGRAusweis");
        // Three ways out are checked one after the other: the viewer, the stored copy and the
        // printer.
        EXPECT_EQ(card("BGR"), QStringLiteral("<kein Ausweis>"));
        EXPECT_TRUE(QDir(copies.path()).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(recorder->jobs().isEmpty());
        // contains() and not equality, as other messages may accompany this one.
        EXPECT_TRUE(prompts().contains(kCardHeld)) << prompts().join(u'|').toStdString();
        EXPECT_TRUE(w<QPushButton>("pbBGRAusweis")->isEnabled());
    }
    // Read whole, the card carries the antibody.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
    choose();
    press("pbBGRAusweis");
    EXPECT_EQ(card("BGR"), QStringLiteral("A"));
    EXPECT_EQ(card("AK"), QStringLiteral("Anti-K"));
}

// Before a search, and with no row chosen, the reprints and the actions on a row only explain.
TEST_P(PatientReprints, CommonChecksBeforeAnyPrintOrWindow)
{
    // Turns the fee note on, so its answer comes from the common check and not from the feature
    // being off.
    settings::setInteger(QStringLiteral("HONORARNOTE"), 1);
    frmPatListnew& win = open();
    // The handlers are called directly, because a button that is hidden or disabled at this stage
    // would swallow a press.
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"card", [&] { win.pbBGRAusweis_Click(); }},
        {"day label", [&] { win.pbNachdruckTagetik_Click(); }},
        {"fee note", [&] { win.pbHonorarnote_Click(); }},
        {"ward transfer", [&] { win.pbPatedit1_Click(); }},
        {"archive cancellation", [&] { win.pbStornoKorvadoc_Click(); }},
    };
    // Expects one and the same message from each action. The shown messages are cleared before
    // each click, so a silent action is noticed as well.
    const auto check = [&](const QString& text) {
        for (const auto& [name, click] : actions) {
            SCOPED_TRACE(name);
            platform::script::clearShown();
            click();
            ASSERT_EQ(platform::script::shown().size(), 1);
            EXPECT_EQ(platform::script::shown().first().prompt, text);
            EXPECT_EQ(platform::script::shown().first().buttons, platform::vbOKOnly | platform::vbCritical);
        }
    };
    // First of three states: no search yet, a search without a hit, and a filled list without a
    // chosen row. The first two give the same text.
    check(QStringLiteral("sie müssen zuerst Patienten suchen !"));
    // A search that found nobody hides the list again.
    type("Text3", QStringLiteral("NIEMAND"));
    press("CSuchen");
    check(QStringLiteral("sie müssen zuerst Patienten suchen !"));
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    check(QStringLiteral("Sie müssen ganz links eine Zeile markieren!"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_FALSE(reports::FrmReport::exists() && reports::FrmReport::instance().isVisible());
    EXPECT_TRUE(w<QPushButton>("pbBGRAusweis")->isEnabled());
    // The fee note opens a window of its own, so besides the missing print jobs it must also be
    // shown that no such window was created.
    EXPECT_EQ(screens::instance(frmHonorarnote::Name), nullptr);
}

TEST_P(PatientReprints, AutologousLabelsAsManyAsTheSettingSays)
{
    settings::setInteger(QStringLiteral("EIGENBLUT_ETIKETTE"), 3);
    open();
    choose();
    ASSERT_FALSE(w("Frame3")->isHidden());
    press("CmdDruck");
    // Three labels are three separate jobs here, unlike the DiaMed label, which is one job with a
    // copy count.
    ASSERT_EQ(recorder->jobs().size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder->jobs().at(i).document, "EBETIK.RPT");
        // Each label must equal the first, so a value used up or changed by the first print would
        // be noticed.
        EXPECT_EQ(recorder->filled.at(i).formulas, recorder->filled.first().formulas);
    }
    const QString all = recorder->jobs().first().text.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("MUSTER"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("EVA"))) << all.toStdString();
    // The header labels take the row's values.
    EXPECT_EQ(w<QLabel>("name1")->text(), "MUSTER");
    EXPECT_EQ(w<QLabel>("vorname")->text(), "EVA");
    // The birth date is compared with the list's own column, as the header takes it over from the
    // row in the form shown there.
    EXPECT_EQ(w<QLabel>("gebdat")->text(), listed(3).first());
}

// "Nachdruck" prints her as her master holds her now, corrected since the list was read, and
// with EB_ETIK 2 her last donation's unit labels as its row holds them; the day label likewise.
TEST_P(PatientReprints, ReprintedLabelsCarryHerMasterAndHerLastDonation)
{
    settings::setInteger(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    // With 2 the unit labels of the last donation follow the patient label.
    settings::setInteger(QStringLiteral("EB_ETIK"), 2);
    settings::setInteger(QStringLiteral("ANZAHL_TAGESETIKETTEN"), 1);
    admission(QStringLiteral("0001"), QStringLiteral("17"), QStringLiteral("KH-1"));
    // The newest donation, 333 of March, is inactive through its fifth value 0; the others lack
    // that value and get -1. The last valid donation is therefore 222 of February.
    for (const QVariantList& r : {QVariantList{"D1", "0001", "111", "2024.01.10"}, QVariantList{"D2", "0001", "222", "2024.02.20"},
                                  QVariantList{"D3", "0001", "333", "2024.03.01", 0}})
        insert(db(), "eigspend", {"intpd", "pnr", "aufnahme", "knr", "abnahmed", "aktiv"},
               {r.at(0), QStringLiteral("A2401001"), r.at(1), r.at(2), r.at(3), r.value(4, -1)});
    open();
    choose();
    // Changed after the row was chosen, so the list still says MUSTER. A label that took its name
    // from the list would show it.
    db().execute("UPDATE patstamm SET Name = 'BERGER', Geschlecht = 'M' WHERE pnr = 'A2401001'");
    press("CmdDruck");
    QStringList documents;
    for (const auto& j : recorder->jobs()) documents << j.document;
    // One patient label as EIGENBLUT_ETIKETTE says, then two unit labels for one donation,
    // numbered 222-E and 222-P.
    EXPECT_EQ(documents, (QStringList{"EBETIK.RPT", "EBETIK_1.RPT", "EBETIK_1.RPT"}));
    for (int i = 0; i < int(recorder->filled.size()); ++i) EXPECT_EQ(field(i, "Name"), "BERGER") << i;
    EXPECT_EQ(field(1, "KNR"), "222-E");
    EXPECT_EQ(field(2, "KNR"), "222-P");
    // Stored as 2024.02.20 and printed with the day first.
    EXPECT_EQ(field(1, "Abnahmedatum"), "20.02.2024");
    // Both records are emptied, so that job 0 below is the day label and not the first autologous
    // one.
    recorder->clear();
    recorder->filled.clear();
    press("pbNachdruckTagetik");
    ASSERT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(field(0, "PatName"), "BERGER");
    // The corrected sex must arrive too; the list was read while the master still said W.
    EXPECT_EQ(field(0, "PatGeschl"), "M");
}

// No autologous label goes out blank: a click without a row is an error and prints nothing, whatever the choice.
TEST_P(PatientReprints, AutologousLabelWithoutARowIsAnErrorAndPrintsNothing)
{
    settings::setInteger(QStringLiteral("EIGENBLUT_ETIKETTE"), 2);
    open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    // Going on is the answer most likely to let a blank label through, so it is the one tested; no
    // row is clicked after the search.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    press("CmdDruck");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    // The protocol has to name the handler in which the error arose.
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("CmdDruck_Click"))) << ErrDesk::instance().protocolText().toStdString();
    EXPECT_TRUE(recorder->jobs().isEmpty());
}

// The day label of the last admission, its empty day number included.
TEST_P(PatientReprints, DayLabelOfTheLastAdmission)
{
    settings::setInteger(QStringLiteral("ANZAHL_TAGESETIKETTEN"), 1);
    // The older admission has a day number and the newer one has none. The label must show a blank
    // and not fall back to 17.
    admission(QStringLiteral("0001"), QStringLiteral("17"), QStringLiteral("KH-1"));
    admission(QStringLiteral("0002"), QVariant(), QStringLiteral("KH-2 "));
    // The ward hangs on admission 0002, so CHI on the label shows that the ward too belongs to the
    // last admission.
    row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("S2"), QStringLiteral("A2401001"), QStringLiteral("0002"),
                                                                       QStringLiteral("CHI"), -1});
    open();
    choose();
    press("pbNachdruckTagetik");
    ASSERT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(recorder->jobs().first().document, "TAGETIK.rpt");
    EXPECT_EQ(field(0, "PATTAGNR"), "");
    // The trailing blank of "KH-2 " is trimmed for the label.
    EXPECT_EQ(field(0, "PatMAC"), "KH-2");
    EXPECT_EQ(field(0, "PatStat"), "CHI");
    EXPECT_EQ(field(0, "PatName"), "MUSTER");
    EXPECT_EQ(field(0, "PatGeschl"), "W");
}

TEST_P(PatientReprints, DiaMedLabelFromTheWorkListRow)
{
    // Asks for two labels, which must arrive as one job with two copies.
    settings::setInteger(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 2);
    admission(QStringLiteral("0002"), QStringLiteral("Q-0002"));
    workListRow(db(), QStringLiteral("2603310002"), QStringLiteral("12"), QStringLiteral("0002"), QStringLiteral(" CHI "));
    // Day numbers sort as text: "7" comes after "12", so in descending order this row is first
    // although 12 is the larger number. Its ward is NULL and prints as blank.
    workListRow(db(), QStringLiteral("2603310001"), QStringLiteral("7"), QStringLiteral("0001"), QVariant());
    open();
    QStringList standCalls;
    // Logs its calls in a local of this test, so TearDown has to clear the service before another
    // test could call it.
    lookupServices().GetStandKst4Aufnahme = [&](const QString& pnr, const QString& auf, db::Database&) {
        standCalls << pnr + QLatin1Char('|') + auf;
        return QStringLiteral("KST-") + auf;
    };
    struct Case {
        const char* name;
        short qrm, astm;
        const char* number;
        const char* station;
        const char* mac;
    };
    // The first case takes the row of 7 and its number ending in 0001. The second takes the
    // highest lfdnr, ending in 0002, and prints Q-0002, the day number of that row's admission.
    // The third keeps the first row but fills PatMAC through the lookup for admission 0001.
    for (const Case& c : {Case{"by day number descending: the row of 7", 0, 0, "2603310001", "", ""},
                          Case{"association numbering: the last lfdnr, numbered by its admission", 1, 0, "Q-0002", "CHI", ""},
                          Case{"the admission's running number in the hospital number's place", 0, 1, "2603310001", "", "KST-0001"}}) {
        SCOPED_TRACE(c.name);
        standCalls.clear();
        settings::setInteger(QStringLiteral("TAGESNUMMER_QRM"), c.qrm);
        settings::setInteger(QStringLiteral("ASTM_ETIK_VERSION"), c.astm);
        choose();
        press("Command2");
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(recorder->jobs().size(), 1);
        EXPECT_EQ(recorder->jobs().first().document, "DIAMEDETIK.RPT");
        EXPECT_EQ(recorder->jobs().first().copies, 2);
        EXPECT_EQ(field(0, "DiaMedNr"), QString::fromLatin1(c.number));
        // The stored " CHI " has blanks on both sides and must come out trimmed.
        EXPECT_EQ(field(0, "PatStat"), QString::fromLatin1(c.station));
        EXPECT_EQ(field(0, "PatGebDat"), "07.03.1950");
        EXPECT_EQ(field(0, "PatMAC"), QString::fromLatin1(c.mac));
        // Doubles as the expected count: the lookup runs once when the setting is 1 and not at all
        // when it is 0.
        EXPECT_EQ(standCalls.size(), c.astm);
        EXPECT_TRUE(w<QPushButton>("Command2")->isEnabled());
    }
}

// The workstation's own work-list file is read without an account; a patient it does not hold
// gets the not-found message and no label.
TEST_P(PatientReprints, DiaMedLabelFromTheLocalWorkListFile)
{
    settings::setInteger(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
    settings::setInteger(QStringLiteral("DIAMED_DATABASE_LOCAL"), 1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DiaMed.mdb"));
    {
        // The file gets the same schema as the site's database and is closed before the window
        // opens it, so the two do not hold it at the same time.
        db::Database local = db::Database::openSqlite(file, true);
        local.createSchema(catalog());
        workListRow(local, QStringLiteral("L-0001"), QStringLiteral("3"), QStringLiteral("0001"), QStringLiteral("GYN"));
        local.close();
    }
    // The function returns a reference to the stored path, so it can be assigned to; TearDown
    // empties it again.
    Module5::diamedDatabaseFile() = file;
    // The site's work list holds another row, which must not be used.
    workListRow(db(), QStringLiteral("S-0001"), QStringLiteral("4"), QStringLiteral("0001"), QStringLiteral("CHI"));
    // A second patient who is in neither work list, for the not-found path.
    master(QStringLiteral("A2401002"), QStringLiteral("ANDERE"), QStringLiteral("ANNA"), QStringLiteral("0 +"));
    open();
    choose();
    press("Command2");
    ASSERT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(field(0, "DiaMedNr"), "L-0001");
    EXPECT_EQ(field(0, "PatStat"), "GYN");

    choose(QStringLiteral("ANDERE"), QStringLiteral("A2401002"));
    press("Command2");
    // The message names the patient chosen now, not the one printed before.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Patient ANDERE A2401002 in der Tabelle BGR_Arbeitsplatzliste nicht gefunden!")});
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbOKOnly);
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_TRUE(w<QPushButton>("Command2")->isEnabled());
    // The header labels follow the chosen row even when no label can be printed.
    EXPECT_EQ(w<QLabel>("name1")->text(), "ANDERE");
}

// Patient numbers are per site: the same number in another hospital's database is another person.
// The day-number and DiaMed labels read the site's own admissions and work list, so they are not
// offered for a list read from another hospital and print nothing there.
TEST_P(PatientReprints, DayNumberAndDiaMedLabelsOnlyForTheSitesOwnPatients)
{
    // Offers the hospital choice in Combo1, which the test needs in order to switch between the
    // two sources.
    settings::setInteger(QStringLiteral("GET_FROM_DUKO"), 1);
    settings::setInteger(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
    hospital(QStringLiteral("Klinikum Nord"), QStringLiteral("42"), 1);
    db::Database& other = otherHospital();
    patientIn(other, QStringLiteral("N2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("W"));
    // The local ANDERS KARL holds the same number, with a day number, a case and a work-list row.
    master(QStringLiteral("N2401001"), QStringLiteral("ANDERS"), QStringLiteral("KARL"), QStringLiteral("0 +"));
    insert(db(), "Patdat", {"intPd", "pnr", "Aufnahme", "TAGESNUMM", "kisnr", "aktiv"},
           {QStringLiteral("N1"), QStringLiteral("N2401001"), QStringLiteral("0001"), QStringLiteral("20240301007"),
            QStringLiteral("KH-ANDERS"), -1});
    insert(db(), "bgr_arbeitsplatzliste", {"pnr", "Aufnahme", "name", "gebdat", "lfdnr", "tagesnumme", "station", "aktiv"},
           {QStringLiteral("N2401001"), QStringLiteral("0001"), QStringLiteral("ANDERS"), QStringLiteral("01.01.1960"),
            QStringLiteral("2603310009"), QStringLiteral("9"), QStringLiteral("CHI"), -1});
    frmPatListnew& win = open();
    // Entry 1 is the one hospital; entry 0 is the blank that stands for the site's own list.
    w<QComboBox>("Combo1")->setCurrentIndex(1);
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    // Makes sure that the foreign patient was really found, or the silence below would prove
    // nothing.
    ASSERT_EQ(listed(), QStringList{QStringLiteral("N2401001")});
    userClickItem(*window()->ListView1(), 0);
    EXPECT_FALSE(w<QPushButton>("pbNachdruckTagetik")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("Command2")->isEnabled());
    platform::script::clearShown();
    recorder->clear();
    // Disabled buttons ignore a press, so the handlers are called directly: they must refuse by
    // themselves, without a print and without a message.
    win.pbNachdruckTagetik_Click();
    win.Command2_Click();
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_TRUE(prompts().isEmpty());

    // The site's own list offers them again.
    w<QComboBox>("Combo1")->setCurrentIndex(0);
    type("Text3", QStringLiteral("ANDERS"));
    press("CSuchen");
    userClickItem(*window()->ListView1(), rowOf(QStringLiteral("N2401001")));
    EXPECT_TRUE(w<QPushButton>("pbNachdruckTagetik")->isEnabled());
    EXPECT_TRUE(w<QPushButton>("Command2")->isEnabled());
    press("Command2");
    ASSERT_EQ(recorder->jobs().size(), 1);
    // The same patient number now prints, since here it means the local patient to whom the
    // work-list row belongs.
    EXPECT_EQ(field(0, "DiaMedNr"), "2603310009");
}

// Instantiates the suite, without which the TEST_P bodies above would not run.
HEMORA_DB_TEST_SUITE(PatientReprints);

}  // namespace
