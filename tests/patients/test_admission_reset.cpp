// "Abb&rechen" and the queue, the blinking notices, the name focus, the found-patients grid, and
// callers that drive the screen only through its interface.
#include "../controls/UserActions.h"
#include "core/Clock.h"
#include "data/Module6_summaries.h"
#include "patients/AdmissionFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
namespace hemora::test {
namespace {

// Adds nothing to the base fixture and just gives the suite its own name. Each test stores its own
// rows and settings.
struct AdmissionReset : AdmissionTest {};

TEST_P(AdmissionReset, CancelClearsThePatientPartAndRefreshesTheQueue)
{
    setSetting(QStringLiteral("TEXT_ANFORDERNDER_ARZT"), QStringLiteral("Anf. Arzt:"));
    // A value other than 0 stands for a configured hospital-system source, which is what hides the
    // irradiation box after the reset.
    setSetting(QStringLiteral("GET_FROM_PCS"), 2);
    product(QStringLiteral("EK"), 1);
    account(QStringLiteral("K"), QStringLiteral("CHIR"));
    frmPateinneux1& s = open();
    // Queued after the screen was opened, so these rows can reach the grid only if the reset reads
    // the table. The last argument is a NULL insurance number.
    queue(QStringLiteral("P1"), QStringLiteral("0001"), 3, QStringLiteral("MUSTER"), QVariant());
    queue(QStringLiteral("P2"), QStringLiteral("0002"), 4);

    // Fill every field the reset clears.
    using F = S::Field;
    for (F f : {F::TPnr, F::TKisNr, F::Text1, F::TSVNR, F::Tname, F::TVname, F::TKonsanzahl, F::Arzt_0, F::Arzt_1, F::TInt,
                F::TDiagnose, F::TAnm, F::txtHb, F::txtThrombo, F::txtAbDat, F::txtAbZeit, F::t_Ortho_ExtAufnr})
        s.setFieldText(f, QStringLiteral("x"));
    using C = S::Caption;
    for (C c : {C::LKisNr1, C::LKisNr2, C::tkisnr3, C::LbL_Blutarttext, C::L_Geburtsname, C::L_Titel, C::LAK, C::AK_TXT,
                C::L_AKST, C::L_Transfusionszwischenfall, C::lTagesnummer, C::l_DCT, C::L_GebName_Mehrfach, C::L_titel_mehrfach})
        s.setCaption(c, QStringLiteral("x"));
    using B = S::Box;
    for (B b : {B::Chkind, B::ChAKUnter, B::CdirCoombs, B::CMonoCoombs, B::Rhesus, B::Antigen_Konserven, B::ChBestrahlt,
                B::ChKlasse, B::Chk_Notfall, B::Ch_Kreuzblut, B::C_E_BLUT_SPENDE})
        s.setBoxState(b, 1);
    // A disabled box is part of what has to be undone; the reset must enable it as well as untick
    // it.
    s.setBoxEnabled(B::CdirCoombs, false);
    s.setListIndex(S::List::ComboStat, 1);
    s.setListIndex(S::List::ComboBart, 1);
    s.setGridVisible(S::Grid::SSDBGrid_RB, true);
    s.setTabEnabled(2, true);
    s.setTabEnabled(3, true);
    s.setCurrentTab(2);
    s.setButtonVisible(S::Button::CAufnehmen, true);
    s.setButtonEnabled(S::Button::CBefDru, true);
    // These two are set to be kept: acute issue is off in this test, and the reset touches the
    // emergency entry only when it is on.
    s.setEmergencyValue(S::Emergency::vlxBlutgruppePlus1, QStringLiteral("AB"));
    s.setEmergencyValue(S::Emergency::vlxPosNegNT2, vlxPosNegNT::Positive);
    gPatIsChild = -1;
    // Ticking the emergency box must really have set the global, or the 0 found after the reset
    // would prove nothing.
    ASSERT_EQ(gAdmEmergency, -1);

    s.cancel();

    for (F f : {F::TPnr, F::TKisNr, F::Text1, F::TSVNR, F::Tname, F::TVname, F::TKonsanzahl, F::Arzt_0, F::Arzt_1, F::TInt,
                F::TDiagnose, F::TAnm, F::txtHb, F::txtThrombo, F::t_Ortho_ExtAufnr})
        EXPECT_EQ(s.fieldText(f), "") << int(f);
    // The two sample time fields are filled like the others but not emptied: the reset proposes
    // the current moment, which the test clock fixes at 15.03.2024 14:22.
    EXPECT_EQ(s.fieldText(F::txtAbDat), "15.03.2024");
    EXPECT_EQ(s.fieldText(F::txtAbZeit), "14:22");
    EXPECT_EQ(s.fieldText(F::TKlasse), "-");
    for (C c : {C::LKisNr1, C::LKisNr2, C::tkisnr3, C::LbL_Blutarttext, C::L_Geburtsname, C::L_Titel, C::LAK, C::AK_TXT,
                C::L_AKST, C::L_Transfusionszwischenfall, C::lTagesnummer, C::l_DCT, C::L_GebName_Mehrfach, C::L_titel_mehrfach})
        EXPECT_EQ(s.caption(c), "") << int(c);
    EXPECT_FALSE(s.isCaptionVisible(C::L_GebName_Mehrfach));
    for (B b : {B::Chkind, B::ChAKUnter, B::CdirCoombs, B::CMonoCoombs, B::Rhesus, B::Antigen_Konserven, B::ChBestrahlt,
                B::ChKlasse, B::Chk_Notfall, B::Ch_Kreuzblut, B::C_E_BLUT_SPENDE})
        EXPECT_EQ(s.boxState(b), 0) << int(b);
    EXPECT_TRUE(s.isBoxEnabled(B::CdirCoombs));
    EXPECT_FALSE(s.isBoxVisible(B::ChBestrahlt));  // a hospital-system source is configured
    EXPECT_EQ(s.sKreuzblutBis(), "0");
    EXPECT_EQ(gAdmEmergency, 0);
    EXPECT_EQ(gPatIsChild, 0);
    // Index 0 is the blank entry in front of the stored ward and product, so both lists end with
    // nothing chosen.
    EXPECT_EQ(s.listIndex(S::List::ComboStat), 0);
    EXPECT_EQ(s.listIndex(S::List::ComboBart), 0);
    EXPECT_FALSE(s.isGridVisible(S::Grid::SSDBGrid_RB));
    EXPECT_TRUE(s.isCaptionVisible(C::Anfo_Arzt_Inf_0));
    EXPECT_EQ(s.caption(C::Anfo_Arzt_Inf_0), "Anf. Arzt:");
    EXPECT_TRUE(s.isFieldVisible(F::Arzt_0));
    EXPECT_FALSE(s.isFieldVisible(F::Arzt_1));
    EXPECT_FALSE(s.isFieldVisible(F::t_Ortho_ExtAufnr));
    EXPECT_FALSE(s.isTabEnabled(2));
    EXPECT_FALSE(s.isTabEnabled(3));
    EXPECT_EQ(s.currentTab(), 0);
    EXPECT_FALSE(s.isButtonVisible(S::Button::CAufnehmen));
    EXPECT_FALSE(s.isButtonEnabled(S::Button::CBefDru));
    EXPECT_FALSE(s.isBlinking());
    // Outside acute issue the emergency entry keeps its values.
    EXPECT_EQ(s.emergencyValue(S::Emergency::vlxBlutgruppePlus1), "AB");
    EXPECT_EQ(s.emergencyValue(S::Emergency::vlxPosNegNT2), vlxPosNegNT::Positive);
    // The queue: a NULL SVNR as an empty cell, M/W, WEREIN and AKTIV filled, lfd the count plus one.
    ASSERT_EQ(s.gridRowCount(S::Grid::PatEinGrid), 2);
    const AdmissionGridRow first = s.gridRow(S::Grid::PatEinGrid, 0);
    EXPECT_EQ(first.cells.mid(0, 12), (QStringList{"3", "", "", "P1", "0001", "MUSTER", "EVA", "07.03.1961", "15.03.2024 14:22:01",
                                                   "W", "12", "-1"}));
    EXPECT_EQ(first.cell(QStringLiteral("PNR")), "P1");
    EXPECT_EQ(first.cell(QStringLiteral("GESCHLECHT")), "W");
    EXPECT_EQ(first.cell(QStringLiteral("WEREIN")), "12");
    EXPECT_EQ(first.cell(QStringLiteral("AKTIV")), "-1");
    // Two rows give 3. It is the count plus one and not the highest number plus one, which would
    // be 5 for the stored 3 and 4.
    EXPECT_EQ(s.caption(C::lfd), "3");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
}

// Each reset reads the queue anew: in its numbers' order whatever the order stored, no row twice,
// a stamp of another form as stored, and an emptied queue leaves no row and lfd 1.
TEST_P(AdmissionReset, TheQueueIsReadAnewAtEachReset)
{
    frmPateinneux1& s = open();
    // Stored as 9, 2, 5 and expected as 2, 5, 9, so the order of storing can't pass for the right
    // one.
    queue(QStringLiteral("P3"), QStringLiteral("0001"), 9, QStringLiteral("DRITT"));
    queue(QStringLiteral("P1"), QStringLiteral("0002"), 2, QStringLiteral("ERST"));
    // The stamp names a day that does not exist and has another form than the rest. It is shown as
    // stored apart from the blanks around it, while the regular ones are rewritten as day, month,
    // year and time.
    row("patein", {"intPE", "pnr", "Aufnahme", "Name", "Vorname", "lfdnr", "Werein", "Wannein", "aktiv"},
        {QStringLiteral("P2x"), QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("ZWEIT"), QStringLiteral("ADA"), 5, 12,
         QStringLiteral(" 2024.02.30 "), -1});
    // Inactive, so it must be missing from the grid and from the count: three rows are left and
    // the next number is 4.
    row("patein", {"intPE", "pnr", "Aufnahme", "Name", "lfdnr", "aktiv"},
        {QStringLiteral("P4x"), QStringLiteral("P4"), QStringLiteral("0001"), QStringLiteral("WEG"), 3, 0});
    const auto shown = [&] {
        QStringList r;
        for (int i = 0; i < s.gridRowCount(S::Grid::PatEinGrid); ++i) {
            const AdmissionGridRow g = s.gridRow(S::Grid::PatEinGrid, i);
            r << g.cell(QStringLiteral("LFDNR")) + u'|' + g.cell(QStringLiteral("NAME")) + u'|' + g.cell(QStringLiteral("WANNEIN"));
        }
        return r;
    };
    const QStringList expected{"2|ERST|15.03.2024 14:22:01", "5|ZWEIT|2024.02.30", "9|DRITT|15.03.2024 14:22:01"};
    // The second round finds the grid already filled. Rows that were added without emptying it
    // first would appear twice here.
    for (int reset = 0; reset < 2; ++reset) {
        s.cancel();
        EXPECT_EQ(shown(), expected) << reset;
        EXPECT_EQ(s.caption(S::Caption::lfd), "4") << reset;
    }
    db().execute(QStringLiteral("DELETE FROM patein"));
    s.cancel();
    EXPECT_EQ(shown(), QStringList());
    EXPECT_EQ(s.caption(S::Caption::lfd), "1");
}

TEST_P(AdmissionReset, AcuteIssueResetPresetsTheEmergencyEntry)
{
    gAcuteIssueMode = -1;
    frmPateinneux1& s = open();
    // The counterpart of the ordinary reset: the same kind of entry is kept there and has to be
    // emptied here, because acute issue is on.
    s.setEmergencyValue(S::Emergency::vlxBlutgruppePlus1, QStringLiteral("AB"));
    s.setEmergencyValue(S::Emergency::vlxRhplus1, QStringLiteral("+"));
    s.setEmergencyValue(S::Emergency::vlxRhC1, QStringLiteral("Cc"));
    s.setEmergencyValue(S::Emergency::vlxPosNegNT2, vlxPosNegNT::Positive);
    s.setEmergencyVisible(S::Emergency::vlxPosNegNT1, false);
    s.cancel();
    for (S::Emergency e : {S::Emergency::vlxBlutgruppePlus1, S::Emergency::vlxRhplus1, S::Emergency::vlxRhC1,
                           S::Emergency::vlxPosNegNT1})
        EXPECT_EQ(s.emergencyValue(e), "") << int(e);
    // The site's default Kell preset (seven blanks) leaves the choice open: "n.t." is not pressed.
    EXPECT_EQ(s.emergencyValue(S::Emergency::vlxPosNegNT2), "");
    // An empty value alone could not show whether the button for not tested was pressed, so the
    // button itself is looked at.
    EXPECT_FALSE(s.findChild<QToolButton*>(QStringLiteral("vlxPosNegNT2_nt"))->isChecked());
    EXPECT_EQ(s.emergencyKind(S::Emergency::vlxPosNegNT2), "KELL");
    EXPECT_EQ(s.emergencyKind(S::Emergency::vlxPosNegNT1), "AK-Suchtest");
    EXPECT_TRUE(s.isEmergencyVisible(S::Emergency::vlxPosNegNT1));
    EXPECT_FALSE(s.isTabEnabled(1));
}

// After the acute admission's reset the search tab stands as it opened: the child frame there,
// the buttons in their place.
TEST_P(AdmissionReset, TheSearchTabStandsAsOpenedAfterTheAcuteReset)
{
    gAcuteIssueMode = -1;
    frmPateinneux1& s = open();
    // Positions mean something only after the layout has run, so the screen gets a fixed size, is
    // shown, and the pending events are handled before the first measurement.
    s.resize(1280, 900);
    s.show();
    QApplication::processEvents();
    QWidget* search = s.findChild<QWidget*>(QStringLiteral("CSuchen"));
    QWidget* kind = s.findChild<QWidget*>(QStringLiteral("FrameKind"));
    ASSERT_TRUE(search && kind);
    // Measured relative to the screen and not to the button's own parent, so a shift of any
    // container in between is noticed as well.
    const QPoint at = search->mapTo(&s, QPoint(0, 0));
    const bool kindShown = kind->isVisible();
    s.cancel();
    QApplication::processEvents();
    EXPECT_EQ(kind->isVisible(), kindShown);
    EXPECT_EQ(search->mapTo(&s, QPoint(0, 0)), at);
    // A person entering the number field hides the child frame; the buttons stay.
    s.findChild<QLineEdit*>(QStringLiteral("TKisNr"))->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(search->mapTo(&s, QPoint(0, 0)), at);
}

// The reset's update point paints nothing of the screen (half emptied, on the page it leaves: two
// paints the person never needed); the event loop paints it when the reset has ended.
TEST_P(AdmissionReset, TheResetPaintsTheScreenOnceAsReset)
{
    // Counts paint events of the widget it is installed on and passes them on by returning false;
    // returning true would swallow the event and the screen would not be drawn.
    struct Paints : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } paints;
    frmPateinneux1& s = open();
    s.resize(1280, 900);
    s.show();
    s.setFieldText(S::Field::TAnm, QStringLiteral("Kreuzblut bis morgen"));
    // Starts away from the first page, so that the reset has a page change to make, which is where
    // a premature paint would show.
    s.setCurrentTab(2);
    QApplication::processEvents();
    auto* tabs = s.findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    s.installEventFilter(&paints);
    s.cancel();
    // Qt puts ordinary repaints off until the event loop runs. A count above 0 at this point means
    // that something inside the reset painted at once or handled events.
    EXPECT_EQ(paints.n, 0) << "painted inside the reset";
    QApplication::processEvents();
    EXPECT_GE(paints.n, 1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(s.fieldText(S::Field::TAnm), "");
    s.removeEventFilter(&paints);
}

// Kept outside the test because the watcher is a plain function and can't capture a local. Each
// case sets it back to 0 before it counts.
int productReads = 0;
void watchProductReads(const db::Database&, const QString& sql)
{
    // Recognises the read by its exact wording. If that statement is rewritten, the count stays 0
    // and the case that expects one read fails, so both must be changed together.
    if (sql.contains(QLatin1String("FROM blutart WHERE blutart = ?"))) ++productReads;
}

// The reset puts the product list on its first entry; it reads the product only where its handling
// sets the request boxes (a site sending findings to MFD), and leaves the screen as before.
TEST_P(AdmissionReset, TheResetReadsTheProductOnlyWhereItSetsTheRequestBoxes)
{
    product(QStringLiteral("EK"), 1);
    frmPateinneux1& s = open();
    const struct {
        int mfd, reads, boxes;
    } cases[] = {{0, 0, 0}, {1, 1, 0}};
    // With BEFUND_TO_MFD at 0 no read is expected, with 1 exactly one. The boxes end empty both
    // times, since the first entry is the blank one and asks for no crossmatch.
    for (const auto& c : cases) {
        setSetting(QStringLiteral("BEFUND_TO_MFD"), c.mfd);
        s.setBoxState(S::Box::ChBgrBest, 0);
        s.setBoxState(S::Box::C_AK_scr, 0);
        productReads = 0;
        // The watcher is in place for the reset alone, so reads by the setup or by the checks are
        // not counted.
        db::setStatementWatcher(&watchProductReads);
        s.cancel();
        db::setStatementWatcher(nullptr);
        EXPECT_EQ(productReads, c.reads) << c.mfd;
        EXPECT_EQ(s.boxState(S::Box::ChBgrBest), c.boxes) << c.mfd;
        EXPECT_EQ(s.boxState(S::Box::C_AK_scr), c.boxes) << c.mfd;
        EXPECT_EQ(s.listIndex(S::List::ComboBart), 0);
        EXPECT_EQ(s.caption(S::Caption::LbL_Blutarttext), "");
    }
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
}

TEST_P(AdmissionReset, NameFocusAfterTheReset)
{
    frmPateinneux1& s = open();
    s.cancel();
    EXPECT_FALSE(s.timer5()->isActive());
    EXPECT_EQ(s.bNamePruefen(), -1);

    setSetting(QStringLiteral("NAME_FIRST"), 1);
    s.cancel();
    // With NAME_FIRST the name check is switched off, seen as 0, until the timer has fired once.
    // Without it the timer does not start and the check stays on at -1.
    EXPECT_TRUE(s.timer5()->isActive());
    EXPECT_EQ(s.bNamePruefen(), 0);
    // Called directly, so the test need not wait for the interval. The handler has to stop its own
    // timer, or it would keep pulling the focus back.
    s.Timer5_Timer();
    EXPECT_FALSE(s.timer5()->isActive());
    EXPECT_EQ(s.bNamePruefen(), -1);
}

TEST_P(AdmissionReset, NoticesBlink)
{
    struct Case {
        int akst, kons;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.akst);
        setSetting(QStringLiteral("AKSUCHTEST_BLINKEN"), c.akst);
        setSetting(QStringLiteral("KONS_AUSGABE_ANZEIGE"), c.kons);
        setSetting(QStringLiteral("BLINKEN"), 1500);
        frmPateinneux1& s = open();
        // Otherwise a tick from the event loop could change the phase between two checks. From
        // here on each direct call moves on by exactly one phase.
        s.timer1()->stop();  // ticked by the test alone
        using C = S::Caption;
        // Shown by hand so that the dark phase has something to hide. It comes back afterwards
        // only if KONS_AUSGABE_ANZEIGE is 1.
        s.setCaptionVisible(C::LblKonserveAusgegeben, true);
        s.Timer1_Timer();  // end of the visible phase
        for (C c2 : {C::LabelInfo, C::Label24, C::LIntAnm, C::lblEigenblut, C::LblKonserveAusgegeben})
            EXPECT_FALSE(s.isCaptionVisible(c2)) << int(c2);
        // The antibody notice blinks only with its own setting at 1; with 0 it stays lit through
        // the dark phase.
        EXPECT_EQ(s.isCaptionVisible(C::L_AKST), c.akst != 1);
        // The phases differ in length: the dark one is fixed at 100, the lit one takes the 1500
        // from the BLINKEN setting.
        EXPECT_EQ(s.timer1()->interval(), 100);
        s.Timer1_Timer();  // end of the dark phase
        for (C c2 : {C::LabelInfo, C::Label24, C::LIntAnm, C::lblEigenblut}) EXPECT_TRUE(s.isCaptionVisible(c2)) << int(c2);
        EXPECT_EQ(s.isCaptionVisible(C::LblKonserveAusgegeben), c.kons == 1);
        EXPECT_TRUE(s.isCaptionVisible(C::L_AKST));
        EXPECT_EQ(s.timer1()->interval(), 1500);
        closeScreen();
    }
}

TEST_P(AdmissionReset, BlinkingNotesMoveNothingBelowThem)
{
    setSetting(QStringLiteral("AKSUCHTEST_BLINKEN"), 1);
    setSetting(QStringLiteral("KONS_AUSGABE_ANZEIGE"), 1);
    frmPateinneux1& s = open();
    s.timer1()->stop();
    using C = S::Caption;
    // Every note gets a text and is made visible, so that hiding it would free its space if the
    // layout did not hold the place open.
    s.setRemarksNote(QStringLiteral("Anmerkungen für Patienten gefunden!"));
    s.setCaption(C::Label24, QStringLiteral("Transfusionsanmerkungen vorhanden!"));
    s.setCaption(C::LIntAnm, QStringLiteral("Interne Anmerkungen vorhanden!"));
    s.setCaption(C::L_AKST, QStringLiteral("AK-ST positiv"));
    s.setCaption(C::LAK, QStringLiteral("Anti-K"));
    s.setCaption(C::AK_TXT, QStringLiteral("Antikörper bekannt"));
    for (C c : {C::LabelInfo, C::Label24, C::LIntAnm, C::lblEigenblut, C::LblKonserveAusgegeben, C::L_AKST})
        s.setCaptionVisible(c, true);
    // A further admission: the known patient's panel with its notes.
    s.setPanelVisible(S::Panel::PicPatN2, true);
    s.setPanelVisible(S::Panel::PicNeuaufnahme, false);
    s.setCurrentTab(2);
    s.window()->show();
    s.window()->adjustSize();
    QApplication::processEvents();
    // Writes position and size of the widgets around the notes as text, after the pending layout
    // work is done, so that a failed comparison shows which one moved and how far.
    auto where = [&] {
        QApplication::processEvents();
        QStringList at;
        for (const char* name : {"C_AK_scr", "ChAKUnter", "FrameAnalysen", "LAK", "AK_TXT", "L_Transfusionszwischenfall"})
            if (auto* w = child<QWidget>(name)) at << QStringLiteral("%1 %2,%3 %4x%5").arg(QString::fromLatin1(name)).arg(w->mapTo(&s, QPoint()).x()).arg(w->mapTo(&s, QPoint()).y()).arg(w->width()).arg(w->height());
        return at;
    };
    const QStringList before = where();
    // A name that is not found is left out of the list. Without this check both lists could be
    // short in the same way and still be equal.
    ASSERT_EQ(before.size(), 6);
    s.Timer1_Timer();  // dark phase
    ASSERT_FALSE(s.isCaptionVisible(C::LabelInfo));
    EXPECT_EQ(where(), before);
    s.Timer1_Timer();  // lit again
    ASSERT_TRUE(s.isCaptionVisible(C::LabelInfo));
    EXPECT_EQ(where(), before);
    closeScreen();
}

TEST_P(AdmissionReset, AdmissionNumberOffersTheLongBloodGroup)
{
    setSetting(QStringLiteral("BGR_LANG4AUTOMAT"), 1);
    frmPateinneux1& s = open();
    // The further admission comes first, so that the change to 0001 has to take the box away again
    // and not merely leave it hidden.
    for (const auto& [number, offered] : {std::pair{"0002", true}, std::pair{"0001", false}, std::pair{"", false}}) {
        s.setCaption(S::Caption::LAufnahme, QString::fromLatin1(number));
        EXPECT_EQ(s.isBoxVisible(S::Box::chBGRLang4Automat), offered) << number;
        EXPECT_EQ(s.isBoxEnabled(S::Box::chBGRLang4Automat), offered) << number;
    }
}

TEST_P(AdmissionReset, FoundPatientsGrid)
{
    patient(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("ERIKA"));
    frmPateinneux1& s = open();
    s.show();
    auto* grid = child<DataGrid>("PatDat");

    // Empty grid: neither click nor double click does anything.
    s.patdat_Click();
    s.patdat_DblClick();
    EXPECT_FALSE(s.isButtonEnabled(S::Button::CBefDru));
    EXPECT_TRUE(prompts().isEmpty());

    // The beginning of the name is enough to find MUSTER.
    s.setFieldText(S::Field::Tname, QStringLiteral("MU"));
    s.search();
    ASSERT_EQ(grid->rowCount(), 1);
    userClickRow(*grid, 0);
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CBefDru));
    EXPECT_EQ(s.patientListCell(QStringLiteral("PNR")), "M2403001");
    // A single click only marks the patient and enables the duplicate; the double click takes the
    // patient over as the known one.
    userDoubleClickRow(*grid, 0);
    EXPECT_EQ(s.knownPatient(S::Known::PatientNumber), "M2403001");
    EXPECT_TRUE(prompts().isEmpty());

    // Changed while the screen is open, so the click has to read the setting itself. It then
    // disables and hides the button that the earlier click had enabled.
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    s.patdat_Click();
    EXPECT_FALSE(s.isButtonEnabled(S::Button::CBefDru));
    EXPECT_FALSE(s.isButtonVisible(S::Button::CBefDru));
}

TEST_P(AdmissionReset, HospitalMessageDecidesTheNewAdmissionButton)
{
    frmPateinneux1& s = open();
    s.setGridVisible(S::Grid::SSDataGrid1, false);
    s.setButtonEnabled(S::Button::CBefDru2, true);
    // With no local matches shown, a message enables the new admission and disables the duplicate
    // for a local match.
    s.setCaption(S::Caption::LkisMeldung, QStringLiteral("Keine Verbindung"));
    EXPECT_TRUE(s.isButtonEnabled(S::Button::Command3));
    EXPECT_FALSE(s.isButtonEnabled(S::Button::CBefDru2));
    // The one text that disables the new admission again. It is recognised in spite of the blanks
    // around it.
    s.setCaption(S::Caption::LkisMeldung, QStringLiteral(" keine Daten vom KIS-System! "));
    EXPECT_FALSE(s.isButtonEnabled(S::Button::Command3));
    // With local matches listed, other messages change nothing.
    s.setGridVisible(S::Grid::SSDataGrid1, true);
    // The same text as at the start, but the list of local matches is visible now, so the button
    // stays disabled as the message before left it.
    s.setCaption(S::Caption::LkisMeldung, QStringLiteral("Keine Verbindung"));
    EXPECT_FALSE(s.isButtonEnabled(S::Button::Command3));
}

// Callers of other folders see only the interface.
TEST_P(AdmissionReset, HistoryFillThroughTheInterface)
{
    lookupServices().LastDCT4Patient = [](const QString& pnr, db::Database&) { return QStringLiteral("DCT ") + pnr; };
    frmPateinneux1& s = open();
    // A text left from another patient; the fill must empty it when there is nothing to report for
    // this one.
    s.setCaption(S::Caption::L_Transfusionszwischenfall, QStringLiteral("alt"));
    Module6::Info_daten(QStringLiteral("P9"), QString(), s.database());
    EXPECT_EQ(s.caption(S::Caption::l_DCT), "DCT P9");
    EXPECT_EQ(s.caption(S::Caption::L_Transfusionszwischenfall), "");
    EXPECT_EQ(s.caption(S::Caption::LblKonserveAusgegeben), "Ausgegebene Konserven");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
}

TEST_P(AdmissionReset, WorkbenchRoadThroughTheInterface)
{
    setSetting(QStringLiteral("BEFUND_TO_MFD"), 1);
    product(QStringLiteral("EK"), 1);
    patient(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("ERIKA"));
    open();
    // From here on the test uses the interface alone, so whatever it needs must be reachable
    // without the concrete screen class.
    IAdmissionScreen& screen = requireAdmissionScreen();
    screen.setFieldText(S::Field::Tname, QStringLiteral("MUSTER"));
    screen.search();
    ASSERT_EQ(screen.gridRowCount(S::Grid::PatDat), 1);
    screen.selectGridRow(S::Grid::PatDat, 0);
    // Choosing a row from code moves the selection and the focus together; the cell read that
    // follows is from that row.
    EXPECT_EQ(screen.selectedGridRow(S::Grid::PatDat), 0);
    EXPECT_EQ(screen.currentGridRow(S::Grid::PatDat), 0);
    EXPECT_EQ(screen.patientListCell(QStringLiteral("PNR")), "M2403001");
    screen.setBoxState(S::Box::ChBgrBest, 1);
    screen.setBoxState(S::Box::ChBgrBest, 0);
    screen.setBoxState(S::Box::C_AK_scr, 1);
    // The boxes were left as 0 and 1, and the choice must tick the blood-group request by itself,
    // as EK needs a crossmatch and findings go to MFD.
    ASSERT_TRUE(screen.chooseListEntry(S::List::ComboBart, QStringLiteral("EK")));
    EXPECT_EQ(screen.caption(S::Caption::LbL_Blutarttext), "EK lang");
    EXPECT_EQ(screen.boxState(S::Box::ChBgrBest), 1);
    // Entries are compared with regard to case, so ek does not find EK and the call reports that
    // by false.
    EXPECT_FALSE(screen.chooseListEntry(S::List::ComboBart, QStringLiteral("ek")));
    // No patient taken over: the input checks refuse the commit.
    EXPECT_EQ(screen.commit(), S::CommitOutcome::Refused);
    // The patient was marked but never taken over, so the first name is empty. One message is
    // expected: the checks stop at the first one that fails.
    EXPECT_EQ(prompts(), QStringList{"Sie müssen den Vornamen des Patienten eingeben!"});
}

// The reset after a store proposes its own time; the request page, opened later, takes the clock's,
// and keeps what the person typed.
TEST_P(AdmissionReset, TheRequestPageProposesTheSampleTimeOfItsOpening)
{
    frmPateinneux1& s = open();
    using F = S::Field;
    s.cancel();
    // Stops the test before the clock is changed, so a failure here leaves nothing to put back.
    ASSERT_EQ(s.fieldText(F::txtAbZeit), "14:22");
    const QDateTime before = clock::now();
    // More than a day later than the reset's proposal, so both date and time must change when the
    // page opens.
    clock::setForTest([] { return QDateTime(QDate(2024, 3, 16), QTime(21, 7, 0)); });
    s.setTabEnabled(2, true);
    s.setCurrentTab(2);
    EXPECT_EQ(s.fieldText(F::txtAbDat), "16.03.2024");
    EXPECT_EQ(s.fieldText(F::txtAbZeit), "21:07");
    // Typed by the person: another opening of the page keeps it.
    auto* time = child<QLineEdit>("txtAbZeit");
    time->setFocus();
    time->selectAll();
    // Entered through key events and not through setFieldText, because it is a person's typing
    // that has to survive the next opening.
    QTest::keyClicks(time, QStringLiteral("20:30"));
    s.setCurrentTab(0);
    // A third time, so the result is unambiguous: 20:30 was typed, 21:07 would be the first
    // proposal and 21:30 a new one.
    clock::setForTest([] { return QDateTime(QDate(2024, 3, 16), QTime(21, 30, 0)); });
    s.setCurrentTab(2);
    EXPECT_EQ(s.fieldText(F::txtAbZeit), "20:30");
    EXPECT_EQ(s.fieldText(F::txtAbDat), "16.03.2024");
    // Gives the clock back its earlier moment. The value is captured by copy, since the function
    // is still called after this test's locals are gone.
    clock::setForTest([before] { return before; });
}

HEMORA_DB_TEST_SUITE(AdmissionReset);

}  // namespace
}  // namespace hemora::test
