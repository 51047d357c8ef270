// The admission screen's opening sequence, its two modes from the menu, and its closing.
#include "core/MDIForm1.h"
#include "core/ErrDesk.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/mod_extratests.h"
#include "controls/DataGrid.h"
#include "patients/AdmissionFixture.h"

#include <QApplication>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace hemora::test {
namespace {

// Adds nothing to the shared fixture, but the name matters: GoogleTest registers TEST_P bodies
// under the fixture's name, so these tests form a suite of their own. AdmissionMenu derives from
// it without running its tests a second time.
struct AdmissionScreen : AdmissionTest {};

// Products, account and user code are stored before open(), since the expected lists and the user
// caption come from what the opening finds at that moment. Most other checks pin the state without
// any site setting, which the settings test then varies case by case.
TEST_P(AdmissionScreen, OpeningFillsListsCaptionsAndDesignedStates)
{
    product(QStringLiteral("EK"), 2);
    product(QStringLiteral("TK "), 1);
    // FFP is stored with 0 as its third argument and must stay out of ComboBart. The other two
    // come back by their number, TK (1) before EK (2), although EK was stored first, and "TK "
    // loses its trailing blank. The leading entry of blanks is the empty choice.
    product(QStringLiteral("FFP"), 3, 0);
    account(QStringLiteral("K1"), QStringLiteral("CHIR "));
    gUserCode = QStringLiteral("12");
    frmPateinneux1& s = open();

    EXPECT_EQ(admissionScreen(), &s);
    EXPECT_EQ(s.windowTitle(), "Patientenaufnahme ");
    EXPECT_EQ(s.listEntries(S::List::ComboBart), (QStringList{"      ", "TK", "EK"}));
    EXPECT_EQ(s.listEntries(S::List::ComboStat), (QStringList{"    ", "CHIR"}));
    EXPECT_EQ(child<QPushButton>("CArbeitsliste")->text(), "Arbeitsliste 10er Paket Drucken");
    // A known antibody is read once on the panel; the store still gets its text.
    s.setAntibodyText(QStringLiteral("Anti E Titer = 1:16"));
    EXPECT_EQ(child<QLabel>("LAK")->text(), "Anti E Titer = 1:16");
    EXPECT_TRUE(child<QLabel>("AK_TXT")->isHidden());
    EXPECT_EQ(s.caption(S::Caption::AK_TXT), "Anti E Titer = 1:16");
    s.setAntibodyText(QString());
    EXPECT_EQ(child<QPushButton>("CWeiter")->text(), "&Weiter");
    EXPECT_EQ(s.boxCaption(S::Box::C_AK_scr), "AK - Screening");
    EXPECT_EQ(s.boxCaption(S::Box::ChAKUnter), "AK-Suche, AK-Titer, Kteagglutinine");
    EXPECT_EQ(child<QLabel>("LKisNr")->text(), "MAC");
    EXPECT_EQ(child<QLabel>("LKLIC")->text(), "LIC");
    EXPECT_EQ(s.caption(S::Caption::l_anwendercode), "12");
    EXPECT_FALSE(s.isCaptionVisible(S::Caption::l_anwendercode));
    EXPECT_EQ(s.fieldMaxLength(S::Field::TAnm), 1024);
    EXPECT_EQ(s.fieldMaxLength(S::Field::TInt), 1024);
    EXPECT_EQ(s.fieldMaxLength(S::Field::Arzt_0), 19);
    EXPECT_EQ(s.fieldMaxLength(S::Field::TPnr), 8);
    // Date and time are compared with constants, so the screen's clock has to be pinned for the
    // test. The purge test below counts its days back from this same date.
    EXPECT_EQ(s.fieldText(S::Field::txtAbDat), "15.03.2024");
    EXPECT_EQ(s.fieldText(S::Field::txtAbZeit), "14:22");
    EXPECT_EQ(s.fieldText(S::Field::TStartSerie), "7");
    EXPECT_EQ(s.caption(S::Caption::Serie), "7");
    EXPECT_EQ(s.caption(S::Caption::lfd), "1");
    EXPECT_EQ(s.sKreuzblutBis(), "0");
    EXPECT_EQ(s.bNamePruefen(), -1);
    EXPECT_EQ(s.currentTab(), 0);
    EXPECT_TRUE(s.isTabEnabled(0));
    EXPECT_TRUE(s.isTabEnabled(1));
    EXPECT_FALSE(s.isTabEnabled(2));
    EXPECT_FALSE(s.isTabEnabled(3));
    EXPECT_TRUE(s.isBlinking());
    EXPECT_EQ(s.timer1()->interval(), 2000);
    EXPECT_FALSE(s.timer5()->isActive());
    EXPECT_FALSE(s.isGridVisible(S::Grid::SSDBGrid_RB));
    EXPECT_FALSE(s.isButtonVisible(S::Button::CBGRBest));
    EXPECT_FALSE(s.isButtonVisible(S::Button::pbAnforderungen));
    EXPECT_FALSE(s.isButtonVisible(S::Button::CAufnehmen));
    // Visible and enabled are separate states here: CBefDru stands on the screen from the start
    // but cannot be pressed yet, whereas the buttons checked above it are not shown.
    EXPECT_FALSE(s.isButtonEnabled(S::Button::CBefDru));
    EXPECT_FALSE(s.isButtonVisible(S::Button::pbshowKorvadoc));
    EXPECT_TRUE(s.isButtonVisible(S::Button::CBefDru));
    // The autologous box is shown by default, but enabled only by a taken-over patient.
    EXPECT_TRUE(s.isBoxVisible(S::Box::C_E_BLUT_SPENDE));
    EXPECT_FALSE(s.isBoxEnabled(S::Box::C_E_BLUT_SPENDE));
    // These boxes appear only on request: the settings test brings out three of them and the extra
    // test globals bring out chk_ExtraTest_0. Streaming the enum value tells which box of the loop
    // failed.
    for (S::Box b : {S::Box::ChK_Thrombo_funktion, S::Box::Chk_HEPA, S::Box::cICTSGP, S::Box::chk_ExtraTest_0,
                     S::Box::chkAuftrtag4Automaten, S::Box::chBGRLang4Automat})
        EXPECT_FALSE(s.isBoxVisible(b)) << int(b);
    EXPECT_FALSE(s.isPanelVisible(S::Panel::Frame1));
    EXPECT_EQ(s.gridCaption(S::Grid::PatDat), "Gefundene Patienten");
    EXPECT_EQ(s.gridCaption(S::Grid::PatEinGrid), "Aufgenommene Patienten zur Blutgruppenbestimmung");
    auto* queue = child<DataGrid>("PatEinGrid");
    QStringList headers;
    // Only visible columns are collected, in grid order, so the comparison catches a column that
    // shows up, disappears or changes place.
    for (int c = 0; c < queue->columnCount(); ++c)
        if (queue->columnAt(c).visible) headers << queue->columnAt(c).caption;
    // Every queued row is active: no column shows its "-1".
    EXPECT_EQ(headers, (QStringList{"LFDNR", "SVNR", "AZ", "PNR", "AUFNAHME", "NAME", "VORNAME", "GDAT", "WANNEIN", "M/W",
                                    "WEREIN", "TITEL", "PRENAME"}));
    auto* rb = child<DataGrid>("SSDBGrid_RB");
    EXPECT_EQ(rb->columnAt(2).caption, "Datun");
    EXPECT_EQ(child<QTabWidget>("SSIndexTab1")->tabText(1), "Aufnahmen zur BGR-Bestg.");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    // A search result showing "Markierten Patienten aufnehmen" moves no button from under the pointer.
    s.show();
    // The layout must have settled before the reference positions are read; straight after show()
    // the buttons may not yet be where the user sees them.
    QApplication::processEvents();
    const QPoint neu = child<QWidget>("CNeuaufnahme")->pos(), search = child<QWidget>("CSuchen")->pos();
    for (bool visible : {true, false}) {
        s.setButtonVisible(S::Button::CAufnehmen, visible);
        // A change of visibility reaches the layout through a posted event. Without this call the
        // positions would be read before any move could happen, and the check would pass whatever
        // the layout does.
        QApplication::processEvents();
        EXPECT_EQ(child<QWidget>("CNeuaufnahme")->pos(), neu) << visible;
        EXPECT_EQ(child<QWidget>("CSuchen")->pos(), search) << visible;
    }
}

// Each case: settings, then what the opening makes of them.
struct SettingCase {
    const char* name;
    // Keys are plain Latin-1 names, converted when the case is applied. QVariant lets one case mix
    // numbers and text, such as BGR_ARBPL_ANZAHL 12 beside BEZ_MAC "AZ".
    std::vector<std::pair<const char*, QVariant>> settings;
    // The check receives nothing but the screen. Its lambdas capture nothing, so they look up
    // widgets with findChild on the screen instead of the fixture's child helper.
    std::function<void(frmPateinneux1&)> check;
};

TEST_P(AdmissionScreen, OpeningFollowsTheSiteSettings)
{
    using B = S::Box;
    const std::vector<SettingCase> cases = {
        {"thrombo without heparin", {{"THROMBO_FUNKTION", 1}, {"HEPARIN", 0}, {"ICTSGP_BEI_AUFNAHME", 1}},
         [](frmPateinneux1& s) {
             EXPECT_TRUE(s.isBoxVisible(B::ChK_Thrombo_funktion) && s.isBoxEnabled(B::ChK_Thrombo_funktion));
             EXPECT_FALSE(s.isBoxVisible(B::Chk_HEPA));
             EXPECT_TRUE(s.isBoxVisible(B::cICTSGP));
         }},
        {"captions and visibilities",
         {{"AKSCR_CAPTION", "AKS"}, {"AK_SCR_VALUE", 1}, {"AKSUCHE_VISIBLE", 0}, {"KAELTEAGGLUTININE_VISIBLE", 5},
          {"DIRCOOMBS_VISIBLE", 0}, {"E_BLUT_SPENDE", 0}, {"BGR_ARBPL_ANZAHL", 12}, {"BEZ_MAC", "AZ"}},
         [](frmPateinneux1& s) {
             EXPECT_EQ(s.boxCaption(B::C_AK_scr), "AKS");
             EXPECT_EQ(s.boxState(B::C_AK_scr), 1);
             EXPECT_FALSE(s.isBoxVisible(B::ChAKUnter));
             // The setting is 5 here, not 1 or -1, and the box still shows, so the opening does
             // not insist on one particular true value.
             EXPECT_TRUE(s.isBoxVisible(B::Chk_kaelte));
             EXPECT_FALSE(s.isBoxVisible(B::CdirCoombs));
             // DIRCOOMBS_VISIBLE 0 takes away CdirCoombs alone; the neighbouring CMonoCoombs must
             // survive it.
             EXPECT_TRUE(s.isBoxVisible(B::CMonoCoombs));
             EXPECT_FALSE(s.isBoxVisible(B::C_E_BLUT_SPENDE));
             EXPECT_EQ(s.findChild<QPushButton*>("CArbeitsliste")->text(), "Arbeitsliste 12er Paket Drucken");
             EXPECT_EQ(s.findChild<QLabel*>("Label5")->text(), "AZ");
         }},
        {"other autologous mode", {{"LINDGAU_EIGENBLUT", -1}},
         [](frmPateinneux1& s) {
             EXPECT_TRUE(s.isBoxVisible(B::C_E_BLUT_SPENDE));
             EXPECT_FALSE(s.isBoxEnabled(B::C_E_BLUT_SPENDE));
             EXPECT_TRUE(s.isBoxVisible(B::chk_infektioes) && s.isBoxEnabled(B::chk_infektioes));
         }},
        {"findings of the customer", {{"BEFUND_LINDGAU", 1}, {"PAT_LFDNR", 1}},
         [](frmPateinneux1& s) {
             // The customer's findings swap the buttons: both print buttons go and pbshowKorvadoc
             // comes, the reverse of the default opening, where CBefDru shows and pbshowKorvadoc
             // does not.
             EXPECT_FALSE(s.isButtonVisible(S::Button::CBefDru));
             EXPECT_FALSE(s.isButtonVisible(S::Button::CBefDru2));
             EXPECT_TRUE(s.isButtonVisible(S::Button::pbshowKorvadoc));
             EXPECT_TRUE(s.isPanelVisible(S::Panel::Frame1));
         }},
        {"analyser order box", {{"ASTM", 3}, {"AUTOVUE_PATNRTYP", 3}},
         [](frmPateinneux1& s) {
             EXPECT_TRUE(s.isBoxVisible(B::chkAuftrtag4Automaten) && s.isBoxEnabled(B::chkAuftrtag4Automaten));
         }},
        {"sample date off, time proposed", {{"PATAUF_ABDATUM_ENABLED", 0}, {"PATAUF_ABDATUM_VORSCHLAGEN", 1}},
         [](frmPateinneux1& s) {
             // Switching the date field off wins over the proposal: the field is hidden and left
             // empty although proposing is on. The time does not depend on it and is still filled.
             EXPECT_FALSE(s.isFieldVisible(S::Field::txtAbDat));
             EXPECT_EQ(s.fieldText(S::Field::txtAbDat), "");
             EXPECT_EQ(s.fieldText(S::Field::txtAbZeit), "14:22");
         }},
        {"no proposals", {{"PATAUF_ABDATUM_VORSCHLAGEN", 0}, {"PATAUF_ABZEIT_VORSCHLAGEN", 0}},
         [](frmPateinneux1& s) {
             EXPECT_EQ(s.fieldText(S::Field::txtAbDat), "");
             EXPECT_EQ(s.fieldText(S::Field::txtAbZeit), "");
         }},
        {"requests of the hospital system", {{"PCS_ANFORDERUNG", 1}},
         [](frmPateinneux1& s) {
             EXPECT_TRUE(s.isButtonVisible(S::Button::pbAnforderungen) && s.isButtonEnabled(S::Button::pbAnforderungen));
         }},
        {"SAP requests, none open", {{"PCS_ANFORDERUNG", 1}, {"SAP_ANFORDERUNG", 1}},
         [](frmPateinneux1& s) {
             // With SAP requests on, PCS_ANFORDERUNG alone no longer shows the button, because
             // SAPANF holds no row. The next test adds one and gets the button.
             EXPECT_FALSE(s.isButtonVisible(S::Button::pbAnforderungen));
             EXPECT_FALSE(s.isButtonEnabled(S::Button::pbAnforderungen));
         }},
        {"name first", {{"NAME_FIRST", 1}}, [](frmPateinneux1& s) { EXPECT_TRUE(s.timer5()->isActive()); }},
        {"physicians", {{"ANFARZT_MAXLENGTH", 5}, {"ABNARZT_MAXLENGTH", 7}, {"ANM1_MAX_LEN", 300}},
         [](frmPateinneux1& s) {
             EXPECT_EQ(s.fieldMaxLength(S::Field::Arzt_0), 5);
             EXPECT_EQ(s.fieldMaxLength(S::Field::Arzt_1), 7);
             EXPECT_EQ(s.fieldMaxLength(S::Field::TAnm), 300);
         }},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Going back to the built-in settings first keeps the cases independent. Otherwise
        // THROMBO_FUNKTION from the first case would still be set in all later ones.
        settings::applyBuiltIns();
        for (const auto& [key, value] : c.settings) setSetting(QString::fromLatin1(key), value);
        frmPateinneux1& s = open();
        c.check(s);
        // The settings are taken up by the opening, so each case needs a screen of its own; one
        // left open would show the state of the case before.
        closeScreen();
    }
}

TEST_P(AdmissionScreen, RequestButtonWithAnOpenSapRequest)
{
    // PCS_ANFORDERUNG is not set here: the SAP setting together with one matching row is enough to
    // show and enable the button.
    setSetting(QStringLiteral("SAP_ANFORDERUNG"), 1);
    row("SAPANF", {"orderid", "fallnummer", "hmrstatus"}, {QStringLiteral("O1"), QStringLiteral("F1"), QStringLiteral("STO")});
    frmPateinneux1& s = open();
    EXPECT_TRUE(s.isButtonVisible(S::Button::pbAnforderungen));
    EXPECT_TRUE(s.isButtonEnabled(S::Button::pbAnforderungen));

    // The start registers the workbench: without it the button is an error of the program and ready again.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    // The choice for the error dialog is scripted before the click, so the click can return by
    // itself. The failure must then be found in the protocol and not among the prompts.
    s.pbAnforderungen_Click();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("frmAnforderungen_SAP ist nicht verfügbar")));
    EXPECT_TRUE(s.isButtonEnabled(S::Button::pbAnforderungen));

    // A registered workbench opens and keeps the button off until it closes.
    screens::ScreenHooks h;
    h.create = [] { return new QWidget; };
    // The name has to equal the one in the error text above, as the click looks the workbench up
    // by it. Any widget will do, since only its existence and the button's state are checked.
    screens::registerScreen(QStringLiteral("frmAnforderungen_SAP"), h);
    s.pbAnforderungen_Click();
    EXPECT_NE(screens::instance(QStringLiteral("frmAnforderungen_SAP")), nullptr);
    EXPECT_FALSE(s.isButtonEnabled(S::Button::pbAnforderungen));
}

TEST_P(AdmissionScreen, OpeningPurgesOldRequestListRows)
{
    // The limit is 30 days. Counted from 15.03.2024, 14.02. lies exactly 30 days back (2024 has a
    // 29 February) and P30 stays; 13.02. lies 31 days back and P31 goes. ANFDAT is text with the
    // year first, unlike the date on the screen.
    for (const auto& [pnr, date] : {std::pair{"P30", "2024.02.14"}, std::pair{"P31", "2024.02.13"}})
        row("bgr_az", {"pnr", "aufnahme", "ANFDAT", "aktiv"}, {QString::fromLatin1(pnr), QStringLiteral("0001"), QString::fromLatin1(date), -1});
    open();
    EXPECT_EQ(column(QStringLiteral("SELECT pnr FROM bgr_az")), QStringList{"P30"});
}

TEST_P(AdmissionScreen, ExtraTestsGetTheFirstThreeBoxes)
{
    // Boxes follow the array index and do not close up over inactive tests. Index 1 is off, so its
    // box keeps "ET" and stays hidden, while HPA goes to box 2 and not box 1. XYZ at index 3 is
    // past the last of the three boxes.
    gExtraTestCount = 4;
    gExtraTestAktiv = {-1, 0, -1, -1};
    gExtraTestBez[0] = QStringLiteral("HLA");
    gExtraTestBez[2] = QStringLiteral("HPA");
    gExtraTestBez[3] = QStringLiteral("XYZ");
    frmPateinneux1& s = open();
    // The globals outlive the test, so count and flags are cleared as soon as the screen has read
    // them, before a failing check could matter. The checks below therefore also show that the
    // screen keeps its own state.
    gExtraTestCount = 0;
    gExtraTestAktiv = {};
    EXPECT_EQ(s.boxCaption(S::Box::chk_ExtraTest_0), "HLA");
    EXPECT_TRUE(s.isBoxVisible(S::Box::chk_ExtraTest_0) && s.isBoxEnabled(S::Box::chk_ExtraTest_0));
    EXPECT_EQ(s.boxCaption(S::Box::chk_ExtraTest_1), "ET");
    EXPECT_FALSE(s.isBoxVisible(S::Box::chk_ExtraTest_1));
    EXPECT_EQ(s.boxCaption(S::Box::chk_ExtraTest_2), "HPA");
    EXPECT_TRUE(s.isBoxVisible(S::Box::chk_ExtraTest_2));
}

// The menu's two commands on the main window.
struct AdmissionMenu : AdmissionScreen {
    void SetUp() override
    {
        AdmissionScreen::SetUp();
        // A skip in the base set-up only leaves that function, so it is tested again here before a
        // main window is built. TearDown still runs then, with main left null, and deleting a null
        // pointer does nothing.
        if (IsSkipped()) return;
        menus::resetMenuService();
        main = new MDIForm1;
        main->show();
        // The acute issue item is switched on by hand, so that later checks of its state show what
        // the commands did and not how the menu happened to start.
        menus::item(QStringLiteral("akutaus"), main)->setVisible(true);
        menus::item(QStringLiteral("akutaus"), main)->setEnabled(true);
    }
    void TearDown() override
    {
        // The screen sits in the main window's MDI area and has to go first; deleting the window
        // would take it along as a child. The menu service is reset last, when no window is left.
        closeScreen();
        delete main;
        menus::resetMenuService();
        AdmissionScreen::TearDown();
    }
    QAction* item(const char* n) { return menus::item(QString::fromLatin1(n), main); }
    void closeWindow()
    {
        // Closes the surrounding MDI window, as a user would, and needs an open screen, because
        // screen() is dereferenced.
        qobject_cast<QMdiSubWindow*>(screen()->parentWidget())->close();
        // A closed window is deleted later, by a posted event. No event loop runs here, so the
        // deletion is delivered by hand; otherwise the checks after closing would still meet the
        // old screen.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MDIForm1* main = nullptr;
};

TEST_P(AdmissionMenu, AdmissionModeSwitchesToAcuteIssueWithoutANewOpening)
{
    item("PAt_auf")->trigger();
    ASSERT_NE(screen(), nullptr);
    frmPateinneux1* s = screen();
    EXPECT_EQ(gAcuteIssueMode, 0);
    EXPECT_EQ(s->windowTitle(), "Patientenaufnahme ");
    // The item stays: chosen again it brings the open admission forward, its command not run again.
    ASSERT_TRUE(item("PAt_auf")->isEnabled());
    // 5 is a marker that neither mode uses (0 is admission, -1 acute issue). Had the command run
    // again, it would have written its own mode over it.
    gAcuteIssueMode = 5;
    item("PAt_auf")->trigger();
    EXPECT_EQ(gAcuteIssueMode, 5);
    EXPECT_EQ(screen(), s);
    EXPECT_EQ(main->mdiArea()->currentSubWindow(), s->parentWidget());
    gAcuteIssueMode = 0;
    EXPECT_TRUE(item("akutaus")->isEnabled());
    EXPECT_TRUE(s->isTabEnabled(1));
    queue(QStringLiteral("P1"), QStringLiteral("0001"), 1);

    item("akutaus")->trigger();
    EXPECT_EQ(screen(), s);
    EXPECT_EQ(gAcuteIssueMode, -1);
    // The title comes from the opening, and switching modes performs none, so the admission title
    // stays. A fresh opening in acute issue mode has its own title, as the next test shows.
    EXPECT_EQ(s->windowTitle(), "Patientenaufnahme ");
    EXPECT_FALSE(item("akutaus")->isEnabled());

    s->cancel();  // the queue now has a row: the reset shows it
    EXPECT_EQ(s->gridRowCount(S::Grid::PatEinGrid), 1);
    // The mode is still acute issue, so closing asks nothing although one row is waiting, and the
    // row stays in patein. In admission mode a waiting row brings up the work list question.
    closeWindow();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_EQ(admissionScreen(), nullptr);
    EXPECT_TRUE(item("PAt_auf")->isEnabled());
    EXPECT_TRUE(item("akutaus")->isEnabled());
    EXPECT_EQ(count(QStringLiteral("patein")), 1);
}

TEST_P(AdmissionMenu, AcuteIssueModeCaptionAndQueueTabOff)
{
    item("akutaus")->trigger();
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->windowTitle(), "Akuter Blutausgang");
    EXPECT_EQ(screen()->parentWidget()->windowTitle(), "Akuter Blutausgang");
    EXPECT_TRUE(item("PAt_auf")->isEnabled());  // brings the open window forward
    EXPECT_FALSE(item("akutaus")->isEnabled());
    EXPECT_FALSE(screen()->isTabEnabled(1));
    EXPECT_FALSE(screen()->isPanelVisible(S::Panel::FrameLfd));
    closeWindow();
    EXPECT_TRUE(item("PAt_auf")->isEnabled());
    EXPECT_TRUE(item("akutaus")->isEnabled());
}

TEST_P(AdmissionMenu, ClosingAsksForTheWorkListOnlyWithAQueue)
{
    // Empty queue: no question.
    item("PAt_auf")->trigger();
    closeWindow();
    EXPECT_TRUE(prompts().isEmpty());

    // Answered No: the queue stays.
    queue(QStringLiteral("P1"), QStringLiteral("0001"), 1);
    item("PAt_auf")->trigger();
    // The answer must be scripted before closing, because the question comes up while the window
    // closes.
    platform::script::answer(platform::vbNo);
    closeWindow();
    EXPECT_EQ(prompts(), QStringList{"Wollen Sie jetzt einen Arbeitsplatzzettel?"});
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbQuestion | platform::vbYesNo);
    EXPECT_EQ(count(QStringLiteral("patein")), 1);
    EXPECT_TRUE(item("PAt_auf")->isEnabled());
    // The queue's wait for the work list is said.
    EXPECT_EQ(menus::said(), QStringLiteral("1 Aufnahme wartet in \"Aufnahmen zur BGR-Bestg.\": erst nach \"Arbeitsliste 10er Paket "
                                            "Drucken\" steht sie in der Blutgruppenliste und unter \"Prüfe ASTM-Daten\"."));

    // Answered Yes: the whole queue goes onto a work list of the current series.
    platform::script::clearShown();
    item("PAt_auf")->trigger();
    platform::script::answer(platform::vbYes);
    closeWindow();
    // Stops the test here when nothing was asked, since first() on an empty list is invalid. Only
    // the first prompt is compared, which leaves room for further messages from producing the work
    // list.
    ASSERT_FALSE(prompts().isEmpty());
    EXPECT_EQ(prompts().first(), "Wollen Sie jetzt einen Arbeitsplatzzettel?");
    // P1 was kept by the earlier No and is now moved: gone from patein and present in bgr_az.
    EXPECT_EQ(count(QStringLiteral("patein")), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT pnr FROM bgr_az")), QStringList{"P1"});
}

// TEST_P bodies run only for an instantiated suite, and instantiating the base fixture does not
// cover the derived one, so each has its own line.
HEMORA_DB_TEST_SUITE(AdmissionScreen);
HEMORA_DB_TEST_SUITE(AdmissionMenu);

}  // namespace
}  // namespace hemora::test
