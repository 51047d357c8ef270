// The crossmatch screen: opening under the lock, the buttons the settings show, the detail controls'
// preparation, the open-request list with its instrument view and print, closing, and the display
// of the chosen request.
#include "units/CrossmatchFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLayout>
#include <QMdiArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "data/Module6_summaries.h"
#include "reports/Printers.h"

namespace hemora::test {
namespace {

// Drives the crossmatch screen through its widgets and compares what it shows with rows and
// settings written beforehand. Each test stores reservations with reserved() before it opens the
// screen. open() returns a screen whose list is already filled, while open(false) stops before the
// first fill, which Timer2 performs once tick() runs it. From the list a test either clicks a row
// to read the summary labels, or marks rows and presses Command3 to reach the unit entry. The menu
// item stays disabled while a screen is open, so closeScreen() comes before any further opening
// within a test.
struct CrossmatchScreen : CrossmatchTest {};

// Each setting drives one button: ORTHO_AUTOVIEW shows Command4, a non-zero ASTM shows pbASTM, and
// MEHRFACHKREUZEN shows Command5 before a row is clicked. The ASTM value also picks the caption,
// so 1 and 2 give "prüfe ASTM Daten" and 3 gives "prüfe Automaten Daten". The last case, {1, 2,
// 1}, therefore expects all three buttons with the ASTM caption.
TEST_P(CrossmatchScreen, OpeningShowsTheButtonsTheSettingsAskFor)
{
    reserved("P1", "1", "K1");
    struct Case {
        int ortho, astm, mehrfach;
        bool command4, pbAstm, command5;
        // Compared only when pbAstm is true; in the other cases it has no effect.
        const char* astmCaption;
    };
    const Case cases[] = {
        {0, 0, 0, false, false, false, ""},
        {1, 0, 0, true, false, false, ""},
        {0, 1, 0, false, true, false, "prüfe ASTM Daten"},
        {0, 3, 1, false, true, true, "prüfe Automaten Daten"},
        {1, 2, 1, true, true, true, "prüfe ASTM Daten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ortho << c.astm << c.mehrfach);
        settings::setInteger(QStringLiteral("ORTHO_AUTOVIEW"), static_cast<short>(c.ortho));
        settings::setInteger(QStringLiteral("ASTM"), static_cast<short>(c.astm));
        settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), static_cast<short>(c.mehrfach));
        // The plain open() would already have filled the list, and the state before the first fill
        // could no longer be observed.
        frmKrtst* s = open(false);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->windowTitle(), "Kreuztest");
        EXPECT_FALSE(item()->isEnabled());
        // Before the first fill only the list panel shows, without the list.
        EXPECT_EQ(state(s), "list");
        EXPECT_FALSE(s->SSDBGrid1->visibleFlag());
        EXPECT_TRUE(s->Timer2()->isActive());
        // isHidden() reports the widget's own flag. isVisible() would also be false whenever a
        // parent is not on screen, which would say nothing about the setting.
        EXPECT_EQ(!s->Command4->isHidden(), c.command4);
        EXPECT_EQ(!s->pbASTM->isHidden(), c.pbAstm);
        EXPECT_EQ(!s->Command5->isHidden(), c.command5);
        if (c.pbAstm) {
            EXPECT_EQ(s->pbASTM->text(), QString::fromUtf8(c.astmCaption));
        }
        tick(s->Timer2());
        EXPECT_TRUE(s->SSDBGrid1->visibleFlag());
        EXPECT_FALSE(s->Timer2()->isActive());
        // A click shows the list buttons, the rejection whatever MEHRFACHKREUZEN says; the rejection
        // appearing moves no other button from under the pointer.
        QApplication::processEvents();
        // The positions are taken after pending events have run, so a late layout pass is not
        // mistaken for a move caused by the click. In the cases with MEHRFACHKREUZEN 0, Command5
        // goes from hidden to shown during the click, which is when its neighbours could shift.
        const QList<QPoint> before = {s->pbASTM->pos(), s->Command4->pos(), s->Command2->pos(), s->Command3->pos()};
        userClickRow(*s->SSDBGrid1, 0);
        QApplication::processEvents();
        EXPECT_EQ((QList<QPoint>{s->pbASTM->pos(), s->Command4->pos(), s->Command2->pos(), s->Command3->pos()}), before);
        EXPECT_FALSE(s->Command5->isHidden());
        EXPECT_FALSE(s->Command3->isHidden());
        // A finding line's caption ticks its box as the box's own caption would.
        auto* box = s->findChild<QCheckBox*>(QStringLiteral("Check2"));
        const bool ticked = box->isChecked();
        // The caption LBeftext_3 goes with the box Check2 although their numbers differ. Both are
        // found by object name, and findChild() returns null for a name that no longer exists, so
        // renaming either widget breaks this step.
        QTest::mouseClick(s->findChild<QLabel*>(QStringLiteral("LBeftext_3")), Qt::LeftButton);
        EXPECT_NE(box->isChecked(), ticked);
        box->setChecked(ticked);
        // Unlike the rejection button, Command4 does not appear through the click and keeps
        // following its setting.
        EXPECT_EQ(!s->Command4->isHidden(), c.command4);
        closeScreen(s);
        EXPECT_TRUE(item()->isEnabled());
    }
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
}

// ERG_DETAIL_KT switches the detail frame on and ERG_DETAIL_KT_ANZ says how many methods it
// offers, limited to four. Both controls share the method captions from ERG_DETAIL_n, but each has
// presets of its own.
TEST_P(CrossmatchScreen, DetailControlsTakeCaptionsAndPresetsForAtMostFourLines)
{
    reserved("P1", "1", "K1");
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 1);
    for (int i = 1; i <= 4; ++i) {
        settings::setText(QStringLiteral("ERG_DETAIL_%1").arg(i), QStringLiteral("M%1").arg(i));
        // The two sets of presets differ on purpose: "-" belongs to vlxKT_Detail1 and "+" to
        // vlxKT_Detail2, so controls that read each other's setting would fail the hint checks
        // below.
        settings::setText(QStringLiteral("KT_ERG_%1").arg(i), QStringLiteral("-"));
        settings::setText(QStringLiteral("KT_ERG_EK_%1").arg(i), QStringLiteral("+"));
    }
    for (int anz : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(anz);
        settings::setInteger(QStringLiteral("ERG_DETAIL_KT_ANZ"), static_cast<short>(anz));
        frmKrtst* s = open();
        // With a setting of 3 the controls have three methods; with 5 they stop at min(5, 4) = 4,
        // the number of captions stored above.
        const int lines = std::min(anz, 4);
        EXPECT_FALSE(s->Frame2->isHidden());
        for (vlxKT_Detail* d : {s->vlxKT_Detail1, s->vlxKT_Detail2}) {
            EXPECT_EQ(d->methodCount(), lines);
            EXPECT_EQ(d->lineCount(), 2);
            EXPECT_EQ(d->lineCaption(0), "ID");
            EXPECT_EQ(d->lineCaption(1), "ROE");
            for (int t = 0; t < lines; ++t) {
                EXPECT_EQ(d->methodCaption(t), QStringLiteral("M%1").arg(t + 1));
                // cellIndex() takes the line first (0 is ID, 1 is ROE) and the method second. The
                // cell text must stay empty here because the preset is shown as a hint, not as a
                // value.
                EXPECT_EQ(d->cellText(vlxKT_Detail::cellIndex(0, t)), "");
                EXPECT_EQ(d->cellText(vlxKT_Detail::cellIndex(1, t)), "");
            }
        }
        // The presets are hints only: nobody read them for this request.
        for (int t = 0; t < lines; ++t) {
            EXPECT_EQ(s->vlxKT_Detail1->cellHint(vlxKT_Detail::cellIndex(0, t)), "-");
            EXPECT_EQ(s->vlxKT_Detail2->cellHint(vlxKT_Detail::cellIndex(0, t)), "+");
        }
        closeScreen(s);
    }
    // The count setting is still 5 from the last round, so this shows that the count alone does
    // not bring the frame up.
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 0);
    frmKrtst* s = open();
    EXPECT_TRUE(s->Frame2->isHidden());
}

// The file krtest.txt in gDaylyPath is the lock: it exists while the screen is open and is gone
// after closing. The first half checks this for the own workstation, the second half meets a lock
// written under another identity.
TEST_P(CrossmatchScreen, ASecondWorkstationIsRefusedAndClosingReleasesTheLock)
{
    reserved("P1", "1", "K1");
    const QString lock = QDir(gDaylyPath).filePath(QStringLiteral("krtest.txt"));
    // Closing right after opening, before the first fill, releases lock and menu item.
    frmKrtst* s = open(false);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(QFile::exists(lock));
    closeScreen(s);
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_TRUE(item()->isEnabled());
    // With no screen left over here, the null result after the refused command below can only mean
    // that nothing was opened.
    EXPECT_EQ(screen(), nullptr);

    // Another workstation holds the module: the command is refused with the lock's message.
    gWorkstation = QStringLiteral("WS2");
    // write_krtest_login() takes no arguments, so the lock's owner comes from these globals. They
    // are switched to WS2 only for the write and set back before the command runs; otherwise the
    // screen would meet a lock carrying its own identity.
    gUserCode = QStringLiteral("25");
    ASSERT_TRUE(Module10::write_krtest_login());
    gWorkstation = QStringLiteral("WS1");
    gUserCode = QStringLiteral("12");
    item()->trigger();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_TRUE(item()->isEnabled());
    ASSERT_FALSE(prompts().isEmpty());
    EXPECT_TRUE(prompts().last().contains(QStringLiteral("BERG auf dem Rechner WS2"))) << prompts().last().toStdString();
    QFile::remove(Module10::LockAttemptFile());
}

// The rows are stored out of order, as K9, K1, K5, K3, and must come back sorted by patient, then
// admission, then unit. K4 drops out because it is inactive and K6 because its status is no longer
// RES.
TEST_P(CrossmatchScreen, TheListHoldsActiveReservationsInPatientAdmissionUnitOrder)
{
    reserved("P2", "1", "K9");
    reserved("P1", "2", "K1");
    reserved("P1", "1", "K5", QStringLiteral("RES"), -1, QStringLiteral("0 -ccddee"), QStringLiteral("01.02.1960"));
    reserved("P1", "1", "K3");
    reserved("P1", "1", "K4", QStringLiteral("RES"), 0);    // inactive
    reserved("P1", "1", "K6", QStringLiteral("BER"));       // already crossmatched
    frmKrtst* s = open();
    EXPECT_EQ(listed(s), (QStringList{"P1/1/K3", "P1/1/K5", "P1/2/K1", "P2/1/K9"}));
    // The groups are heads over the columns, not patients: the print test further down clicks
    // heads 0 and 1 with a single reservation stored.
    EXPECT_EQ(s->SSDBGrid1->groupCount(), 2);
    EXPECT_EQ(s->SSDBGrid1->columnCount(), 11);
    // Dates are shown day first whichever form they were stored in; blanks around values go.
    EXPECT_EQ(s->SSDBGrid1->cell(0, QStringLiteral("GEBDAT")), "01.02.1960");
    EXPECT_EQ(s->SSDBGrid1->cell(1, QStringLiteral("GEBDAT")), "01.02.1960");
    EXPECT_EQ(s->SSDBGrid1->cell(0, QStringLiteral("ABLDAT")), "20.04.2026");
    EXPECT_EQ(s->SSDBGrid1->cell(1, QStringLiteral("BGR")), "0 -ccddee");
    EXPECT_EQ(s->SSDBGrid1->cell(0, QStringLiteral("M/W")), "W");
    short n = 0;
    // A list of patient numbers narrows the fill to those patients, and the count comes back
    // through the second argument.
    s->frmKrtst_ssdbgrid1_fill({QStringLiteral("P2")}, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(listed(s), QStringList{"P2/1/K9"});
}

// If a row were passed on as text joined by tabs, "Mus\tter" would become two fields and push the
// columns after it one place along. The wrong unit number would then be read from the row, so KNR
// and ABLDAT are checked as well as the name.
TEST_P(CrossmatchScreen, AValueHoldingATabCannotShiftTheUnitNumberOfARow)
{
    reserved("P1", "1", "K1", QStringLiteral("RES"), -1, QStringLiteral("A +"), QStringLiteral("1960.02.01"),
             QStringLiteral("Mus\tter"));
    frmKrtst* s = open();
    ASSERT_EQ(s->SSDBGrid1->rowCount(), 1);
    EXPECT_EQ(s->SSDBGrid1->cell(0, QStringLiteral("NAME")), "Mus\tter");
    EXPECT_EQ(s->SSDBGrid1->cell(0, QStringLiteral("KNR")), "K1");
    EXPECT_EQ(s->SSDBGrid1->cell(0, QStringLiteral("ABLDAT")), "20.04.2026");
}

// A unit with status BER is no open request, so the grid has nothing to show. The panel itself
// stays in the "list" state, and Command3 is hidden because there is no row an entry could start
// from.
TEST_P(CrossmatchScreen, NoOpenRequestLeavesTheListPanelWithoutTheEntryButton)
{
    reserved("P1", "1", "K6", QStringLiteral("BER"));
    frmKrtst* s = open();
    EXPECT_EQ(state(s), "list");
    EXPECT_FALSE(s->SSDBGrid1->visibleFlag());
    EXPECT_TRUE(s->Command3->isHidden());
}

// Of four open requests only K2 may remain in the instrument view. K3's sample is already RESOK,
// K4's is inactive, and K1's belongs to the test BGR instead of KP, so each of these fails exactly
// one condition.
TEST_P(CrossmatchScreen, InstrumentViewListsOnlyRequestsWithAWaitingResultAndCountsAll)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    reserved("P1", "1", "K1");
    reserved("P1", "1", "K2");
    reserved("P2", "1", "K3");
    reserved("P3", "1", "K4");
    const auto sample = [&](const char* pnr, const char* knr, const char* status, int aktiv, const char* test = "KP") {
        row("ASTMSamples", {"PNR", "AUFNAHME", "HEMORATEST", "ASTMSTATUS", "KNR", "AKTIV"},
            {QString::fromLatin1(pnr), QStringLiteral("1"), QString::fromLatin1(test), QString::fromLatin1(status),
             QString::fromLatin1(knr), aktiv});
    };
    sample("P1", "K2", "RESULT", -1);
    sample("P2", "K3", "RESOK", -1);
    sample("P3", "K4", "RESULT", 0);
    sample("P1", "K1", "RESULT", -1, "BGR");
    frmKrtst* s = open();
    EXPECT_EQ(listed(s).size(), 4);
    // The click changes caption and hint at once, the caption naming the view the next click leads
    // to. The list is refilled when Timer2 fires, so each switch needs a tick() before the rows
    // are compared.
    s->pbASTM->click();
    EXPECT_EQ(s->pbASTM->text(), "prüfe offene KP");
    EXPECT_EQ(s->stHinweis->text(), "Achtung Ansicht offene Kreuztest mit ASTM-Ergebnissen");
    ASSERT_TRUE(s->Timer2()->isActive());
    tick(s->Timer2());
    EXPECT_EQ(listed(s), QStringList{"P1/1/K2"});
    short n = 0;
    // The count is not the number of rows shown: the instrument view lists one request, yet n
    // reports all four open ones.
    s->frmKrtst_ssdbgrid1_fill({}, n);
    EXPECT_EQ(n, 4);
    s->pbASTM->click();
    tick(s->Timer2());
    EXPECT_EQ(s->pbASTM->text(), "prüfe ASTM Daten");
    EXPECT_EQ(s->stHinweis->text(), "");
    EXPECT_EQ(listed(s).size(), 4);
}

TEST_P(CrossmatchScreen, AGroupHeadClickAsksAndPrintsTheListOnYesOnly)
{
    auto printers = std::make_shared<reports::RecordingPrinters>(
        QList<reports::InstalledPrinter>{{QStringLiteral("P1"), QStringLiteral("drv"), QStringLiteral("LPT1")}});
    reports::setPrinterSystem(printers);
    reserved("P1", "1", "K1");
    frmKrtst* s = open();
    // The answer is queued before the click because the question is asked and answered while the
    // click is being handled.
    platform::script::answer(platform::vbNo);
    userClickGroupHeader(*s->SSDBGrid1, 0);
    EXPECT_EQ(printers->jobs().size(), 0);
    platform::script::answer(platform::vbYes);
    userClickGroupHeader(*s->SSDBGrid1, 1);
    EXPECT_EQ(printers->jobs().size(), 1);
    EXPECT_EQ(prompts(), (QStringList{"Möchten Sie einen Ausdruck der angezeigten Liste?", "Möchten Sie einen Ausdruck der angezeigten Liste?"}));
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbYesNo);
    // The printer system is global, so the recorder is taken out again and does not receive the
    // jobs of later tests.
    reports::setPrinterSystem(nullptr);
}

// ---- display of the chosen request ------------------------------------------------------------

TEST_P(CrossmatchScreen, ClickShowsTheSummaryAndTheLocalAntibodyTextEachTime)
{
    reserved("P1", "1", "K1");
    reserved("P1", "1", "K2");
    row("ak_befun", {"intak", "Pnr", "Aufnahme", "verdacht", "aktiv", "gefunden", "befund"},
        {QStringLiteral("x1"), QStringLiteral("P1"), QStringLiteral("1"), 0, -1, -1, QStringLiteral("Anti-K")});
    frmKrtst* s = open();
    // Row 1 is clicked first, so that "K2" in Label16 proves the clicked row was read and not
    // simply the first one.
    userClickRow(*s->SSDBGrid1, 1);
    EXPECT_EQ(s->Label14->text(), "P1");
    EXPECT_EQ(s->Label45->text(), "1");
    EXPECT_EQ(s->Label16->text(), "K2");
    EXPECT_EQ(s->Label17->text(), "A +");
    EXPECT_EQ(s->Label20->text(), "Muster");
    EXPECT_EQ(s->Label21->text(), "Eva");
    EXPECT_EQ(s->Label46->text(), "A +");
    const QString first = s->LAK->text();
    QString expected;
    short found = 0;
    Module6::get_ak_befund(expected, found, QStringLiteral("P1"), 1, db());
    EXPECT_EQ(first, expected);
    // Without the archive the summary is read again at every click.
    db().execute(QStringLiteral("UPDATE ak_befun SET aktiv = 0"));
    // This row belongs to the same patient P1, so a text remembered per patient would still show
    // the finding that has just been deactivated.
    userClickRow(*s->SSDBGrid1, 0);
    expected.clear();
    Module6::get_ak_befund(expected, found, QStringLiteral("P1"), 1, db());
    EXPECT_EQ(s->LAK->text(), expected);
}

TEST_P(CrossmatchScreen, TheArchiveStatusIsAskedOncePerPatient)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    reserved("P1", "1", "K1");
    reserved("P1", "1", "K2");
    reserved("P2", "1", "K3");
    QList<std::pair<QString, int>> asked;
    // Stands in for the archive query and records the patient and the ask flag of each call, so
    // the test can count the queries as well as read the text.
    lookupServices().AKStatus4Patient = [&](const QString& pnr, QString& text, QString&, const QString&, short ask, db::Database&) {
        asked << std::pair{pnr, int(ask)};
        text = QStringLiteral("Status ") + pnr;
    };
    frmKrtst* s = open();
    userClickRow(*s->SSDBGrid1, 0);
    userClickRow(*s->SSDBGrid1, 1);
    EXPECT_EQ(s->LAK->text(), "Status P1");
    // Two clicks on units of P1 leave one entry, so the second click reused the status already
    // fetched.
    EXPECT_EQ(asked, (QList<std::pair<QString, int>>{{"P1", -1}}));
    // Changed while the screen is open: the next query already passes 0 instead of -1, so the
    // setting takes effect without reopening.
    settings::setInteger(QStringLiteral("LDGA_READLDGAAKSTATUS"), 0);
    userClickRow(*s->SSDBGrid1, 2);
    EXPECT_EQ(s->LAK->text(), "Status P2");
    EXPECT_EQ(asked.last(), (std::pair<QString, int>{"P2", 0}));
}

// A status that could not be built shows nothing of the patient before: the label goes with the
// crossmatch into its record, and a red antibody line of another patient is a wrong finding.
TEST_P(CrossmatchScreen, AStatusThatFailsLeavesNoTextOfThePatientBefore)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    reserved("P1", "1", "K1");
    reserved("P2", "1", "K3");
    lookupServices().AKStatus4Patient = [&](const QString& pnr, QString& text, QString&, const QString&, short, db::Database&) {
        if (pnr == QLatin1String("P2")) throw HemoraError(err::InternalError, QStringLiteral("Schreibfehler"));
        text = QStringLiteral("Anti-D");
    };
    frmKrtst* s = open();
    // Whichever answer the person gives the error window.
    for (const int choice : {int(ErrDesk::ContinueNext), int(ErrDesk::LeaveProcedure)}) {
        // Each round first brings P1's text back into the label. Without it the empty label
        // expected after P2 would prove nothing, since there would be no earlier text to clear.
        userClickRow(*s->SSDBGrid1, 0);
        ASSERT_EQ(s->LAK->text(), "Anti-D");
        ErrDesk::instance().scriptChoices({choice});
        userClickRow(*s->SSDBGrid1, 1);
        EXPECT_EQ(s->Label14->text(), "P2");
        EXPECT_EQ(s->LAK->text(), "") << choice;
    }
}

TEST_P(CrossmatchScreen, TheUnitPanelShowsTheUnitPatientStationAndProduct)
{
    // The two units carry the birth date in different stored forms, year first and day first, so
    // the panel's conversion is seen both changing a value and leaving one alone.
    reserved("P1", "1", "K1", QStringLiteral("RES"), -1, QStringLiteral("A +"), QStringLiteral("1960.02.01"));
    reserved("P1", "1", "K2", QStringLiteral("RES"), -1, QStringLiteral("A +"), QStringLiteral("03.04.1961"));
    row("blutart", {"blutart", "BEZEICHNUN", "aktiv"}, {QStringLiteral("EK"), QStringLiteral("Erythrozytenkonzentrat"), -1});
    row("pat_stat", {"pnr", "Aufnahme", "stat", "aktiv", "wannein"},
        {QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("CHIR"), -1, QStringLiteral("2026.03.3010:00:00")});
    row("Patdat", {"intPd", "pnr", "Aufnahme", "ABDATUM", "ABZEIT", "aktiv"},
        {QStringLiteral("d1"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("2026.03.30"), QStringLiteral("09:15"), -1});
    frmKrtst* s = open();
    // Both rows are marked, and the entry starts with the first of them, K1; the second is reached
    // further down.
    mark(s, {0, 1});
    s->Command3->click();
    ASSERT_EQ(state(s), "entry");
    // The tube is named by the admission's collection date and time.
    EXPECT_EQ(s->findChild<QLabel*>("Label11")->text(),
              "Die Kreuzprobe wurde aus dem Röhrchen mit dem Abnahmedatum vom 30.03.2026 09:15 durchgeführt.");
    EXPECT_EQ(s->Label7->text(), "K1");
    EXPECT_EQ(s->Label8->text(), "EK");
    EXPECT_EQ(s->Label26->text(), "Erythrozytenkonzentrat");
    EXPECT_EQ(s->Label4->text(), "A +");
    EXPECT_EQ(s->Labldat->text(), "20.04.2026");
    EXPECT_EQ(s->Label9->text(), "P1");
    EXPECT_EQ(s->Label23->text(), "1");
    EXPECT_EQ(s->Label1->text(), "Muster");
    EXPECT_EQ(s->Label2->text(), "Eva");
    EXPECT_EQ(s->Label3->text(), "01.02.1960");
    EXPECT_EQ(s->LGeschl->text(), "W");
    EXPECT_EQ(s->Label28->text(), "A +");
    EXPECT_EQ(s->LStation->text(), "CHIR");
    EXPECT_EQ(s->LKonto->text(), "-");
    // A birth date already day first shows unchanged; the second unit keeps the blood-group text.
    s->Label28->setText(QStringLiteral("A +ccddee"));
    // The index and the bookmark passed below must name the same marked row. Setting them by hand
    // moves the panel on to K2 without completing the entry for K1.
    s->iMarkIndex = 1;
    s->fill_label_picture1(s->SSDBGrid1->selectedBookmark(1));
    EXPECT_EQ(s->Label3->text(), "03.04.1961");
    EXPECT_EQ(s->Label7->text(), "K2");
    EXPECT_EQ(s->Label28->text(), "A +ccddee");
    EXPECT_EQ(krtst::birthDateShown(QStringLiteral("1960.02.01")), "01.02.1960");
}

// What the blood group text already contains is not asked for again. "A +" offers both entries, "0
// -ccddee" already has the formula and offers only Kell, and "A +CcDee  +" offers neither. "B -"
// lacks both as well, but its settings are off. The sign in the text also becomes the preset Rh
// factor, "+" in the first case.
TEST_P(CrossmatchScreen, KellRhFormulaAndScreeningEntriesAreOfferedByTheBloodGroupAndRequests)
{
    struct Case {
        const char* bgr;
        int kellSetting, rhSetting;
        bool kellShown;
        int kellEntry;
        bool rhShown;
        const char* rhFactor;
    };
    const Case cases[] = {
        {"A +", 1, 1, true, 1, true, "+"},
        {"0 -ccddee", 1, 1, true, 1, false, ""},
        {"A +CcDee  +", 1, 1, false, 0, false, ""},
        {"B -", 0, 0, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bgr);
        // Clears the request of the round before, so that the marked row 0 is the one carrying
        // this case's blood group.
        db().execute(QStringLiteral("DELETE FROM konszu"));
        reserved("P1", "1", "K1", QStringLiteral("RES"), -1, QString::fromLatin1(c.bgr));
        settings::setInteger(QStringLiteral("KELL_ANZEIGE_KREUZTEST"), static_cast<short>(c.kellSetting));
        settings::setInteger(QStringLiteral("RHFORM_ANZEIGE_KREUZTEST"), static_cast<short>(c.rhSetting));
        frmKrtst* s = open();
        mark(s, {0});
        s->Command3->click();
        EXPECT_EQ(s->vlxPosNegNT1->visibleFlag(), c.kellShown);
        EXPECT_EQ(s->bKellEntry(), c.kellEntry);
        EXPECT_EQ(!s->FRhFormel->isHidden(), c.rhShown);
        EXPECT_EQ(s->vlxRhD_1_m1->rhFactor(), QString::fromLatin1(c.rhFactor));
        closeScreen(s);
    }
}

// The entry shows while a screening is open, empty: a site's "negativ" is no reading.
TEST_P(CrossmatchScreen, TheScreeningEntryShowsEmptyWhileAScreeningIsOpen)
{
    settings::setText(QStringLiteral("AK_SCR_BEI_KREUZTEST"), QStringLiteral("negativ"));
    reserved("P1", "1", "K1");
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "aktiv"}, {QStringLiteral("s1"), QStringLiteral("P1"), QStringLiteral("1"), -1});
    frmKrtst* s = open();
    mark(s, {0});
    s->Command3->click();
    EXPECT_TRUE(s->vlxPosNegNT2->visibleFlag());
    EXPECT_EQ(s->screeningResult(), "");
    closeScreen(s);
    // The row was stored without a result, which is what made the screening open. Once erg is
    // filled the entry disappears, even though the row is still active.
    db().execute(QStringLiteral("UPDATE AK_SCREE SET erg = 'positiv'"));
    s = open();
    mark(s, {0});
    s->Command3->click();
    EXPECT_FALSE(s->vlxPosNegNT2->visibleFlag());
    EXPECT_EQ(s->screeningResult(), "");
}

// The list shows only after the first fill: then the window grows to its columns, so nothing
// scrolls sideways where the main window's area has the room; a narrower area bounds it.
TEST_P(CrossmatchScreen, TheListOpensAsWideAsItsColumnsWithinTheArea)
{
    reserved("P1", "1", "DE0000001234567", QStringLiteral("RES"), -1, QStringLiteral("AB -ccddee"), QStringLiteral("1960.02.01"),
             QStringLiteral("Hohenzollern-Sigmaringen"));
    // A maximised window would not keep the size set below.
    main_->setWindowState(Qt::WindowNoState);
    for (const int width : {1600, 640}) {
        SCOPED_TRACE(width);
        // The window grows by the difference between the wanted and the present viewport width,
        // because frame and margins take an amount the test does not know. Going from 1600 to 640
        // adds 640 - 1600 = -960. The layout and the event loop must run afterwards, or the
        // viewport would still report its old width.
        main_->resize(main_->size() + QSize(width - main_->mdiArea()->viewport()->width(), 0));
        main_->layout()->activate();
        QApplication::processEvents();
        const QRect area(QPoint(0, 0), main_->mdiArea()->viewport()->size());
        ASSERT_EQ(area.width(), width);
        frmKrtst* s = open();
        ASSERT_NE(s, nullptr);
        QApplication::processEvents();
        auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
        ASSERT_NE(sub, nullptr);
        // A subwindow's geometry is relative to the viewport, which is why the area starts at (0,
        // 0).
        EXPECT_TRUE(area.contains(sub->geometry())) << sub->width();
        const QTableView& view = *s->SSDBGrid1->tableView();
        if (width == 1600) {
            // A scroll bar maximum of 0 means that no column lies outside the view. This is asked
            // only at 1600, since at 640 the list may have to scroll.
            EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0) << sub->width();
            // Each value whole: the unit number and the name in their columns.
            EXPECT_GE(view.columnWidth(s->SSDBGrid1->column(QStringLiteral("KNR"))),
                      view.fontMetrics().horizontalAdvance(QStringLiteral("DE0000001234567")));
            EXPECT_GE(view.columnWidth(s->SSDBGrid1->column(QStringLiteral("NAME"))),
                      view.fontMetrics().horizontalAdvance(QStringLiteral("Hohenzollern-Sigmaringen")));
        }
        closeScreen(s);
    }
}

// TEST_P only defines the tests; without an instantiation of the suite none of them would run.
HEMORA_DB_TEST_SUITE(CrossmatchScreen);

}  // namespace
}  // namespace hemora::test
