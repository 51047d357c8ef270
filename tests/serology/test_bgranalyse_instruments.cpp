// The instrument side of the blood-group screen: the ASTM view of the work list with its forced
// detail switches, the hidden buttons the result takeover presses, the analyser result sets, and
// the Ortho result file with the Ortho-file mode.
#include "core/ErrDesk.h"
#include "platform/FileDialog.h"
#include "serology/BgranalyseFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

// The order matters: loaded in SetUp and the lists compared against switches() are matched to
// these keys by position. In the analyser view the first four read 1 and RH_DETAIL_ERG reads 0, so
// the last key runs opposite to the others.
const char* const switchKeys[] = {"DONT_FILL_BGR_DETAIL", "DONT_FILL_SGP_DETAIL", "DONT_FILL_RHFORMEL_DETAIL",
                                  "DONT_FILL_KELL_DETAIL", "RH_DETAIL_ERG"};

// Extends the screen fixture with known switch values, a way to close the window between rounds,
// and the sample rows the analyser view depends on. The tests open the screen several times, so
// leftover state in the settings would carry from one round to the next.
struct BgrInstruments : BgrScreenTest {
    void SetUp() override
    {
        BgrScreenTest::SetUp();
        // A skip raised in the base SetUp ends that function but not this one, so it has to be
        // checked here before any setting is touched.
        if (IsSkipped()) return;
        // The loaded values, distinct from the forced ones.
        const short loaded[] = {0, 0, 0, 0, 1};
        // The bound 5 has to match both arrays. Saved and current value are set alike, so a test
        // can tell a return to the loaded state (0,0,0,0,1) from a mere reset to zero, which would
        // lose the final 1.
        for (int i = 0; i < 5; ++i) {
            settings::setSaved(QString::fromLatin1(switchKeys[i]), loaded[i]);
            settings::setInteger(QString::fromLatin1(switchKeys[i]), loaded[i]);
        }
    }
    void TearDown() override
    {
        // Puts the saved values back to 0 before the base class tears down. GoogleTest calls
        // TearDown after a skipped SetUp too, so this also runs when the loop above did not.
        for (const char* k : switchKeys) settings::setSaved(QString::fromLatin1(k), 0);
        BgrScreenTest::TearDown();
    }
    static void closeScreen(frmBgranalyse* s)
    {
        // The screen has to sit directly in an MDI subwindow; with another parent the cast yields
        // null and the call would crash.
        qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
        // Deletions posted by deleteLater wait for an event loop the test does not run, so they
        // are delivered by hand. The pointer passed in must not be used afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Reads the current values, not the saved ones, in the order of switchKeys, so a whole state
    // compares as one list such as {1, 1, 1, 1, 0}.
    static QList<short> switches()
    {
        QList<short> out;
        for (const char* k : switchKeys) out << settings::integer(QString::fromLatin1(k));
        return out;
    }
    // Inserts one waiting analyser result. KISNR and WANNEIN are the same for every row; the
    // defaults give an active row in status RESULT for admission 0001, so a test names just what
    // differs.
    void sample(const char* pnr, const char* test, const char* status = "RESULT", int aktiv = -1, const char* auf = "0001")
    {
        row("ASTMSamples", {"PNR", "AUFNAHME", "HEMORATEST", "ASTMSTATUS", "KISNR", "WANNEIN", "AKTIV"},
            {QString::fromLatin1(pnr), QString::fromLatin1(auf), QString::fromLatin1(test), QString::fromLatin1(status),
             QStringLiteral("75"), QStringLiteral("2024.03.1509:10:11"), aktiv});
    }
    // Patients 100 (two waiting samples, two open admissions), 200 (none), 300 (own first reading),
    // 400 (sample already taken over), 500 (second reading stored), 600 (findings printed).
    void blooodGroupSite()
    {
        for (const char* p : {"100", "200", "300", "400", "500", "600"}) patient(QString::fromLatin1(p), QStringLiteral("N") + p);
        analysis("100", "0001", 0, 0, 0, "A1");
        analysis("100", "0002", 0, 0, 0, "A2");
        analysis("200", "0001", 0, 0, 0, "B");
        // The three numbers after the admission carry the case: 12 in the first place makes the
        // reading this person's own, 7 and 8 on patient 500 are two stored readings, and -1 on
        // patient 600 marks the findings as printed.
        analysis("300", "0001", 12, 0, 0, "C");
        analysis("400", "0001", 0, 0, 0, "D");
        analysis("500", "0001", 7, 8, 0, "E");
        analysis("600", "0001", 7, 0, -1, "F");
        sample("100", "BGR");
        // Both samples belong to admission 0001, yet the patient has two open analyses. This shows
        // that the view matches by patient and that two samples do not double a line.
        sample("100", "BGR2");
        sample("300", "BGR");
        // RESOK in place of RESULT keeps patient 400 out of the analyser view while the analysis
        // stays in the normal list.
        sample("400", "BGR", "RESOK");
        sample("500", "BGRNB");
        sample("600", "BGRO50");
        // An ABD sample does not bring a patient into the blood-group view: 200 stays in the
        // normal list but is absent after the button is pressed.
        sample("200", "ABD");
    }
};

// Appended to the view's note because patient 300 has a waiting result but is not listed. Two
// tests compare against the same text.
const QString kOwnReading = QStringLiteral(
    "Analysator-Ergebnis für N300, Eva (300): die Ersteingabe ist Ihre eigene, die Zweiteingabe macht eine andere Person.");

// Runs the round trip for ASTM 1 and 3, which differ here in the button's captions alone; lists,
// switches and note have to be the same for both.
TEST_P(BgrInstruments, TwoPressesOfTheAstmViewBringEverythingBack)
{
    blooodGroupSite();
    struct Case {
        int astm;
        const char* on;
        const char* off;
    } cases[] = {{1, "Lade alle offenen BGR", "Prüfe ASTM-Daten"}, {3, "Lade alle offenen BG", "Prüfe Automaten Daten"}};
    for (const Case& c : cases) {
        setSetting(QStringLiteral("ASTM"), c.astm);
        frmBgranalyse* s = open();
        ASSERT_FALSE(s->pbCheckASTM->isHidden());
        const QStringList normal = listed(s);
        // Patients 300, 500 and 600 are missing already: own first reading, second reading stored,
        // findings printed. That leaves four lines, and the analyser view narrows them to the two
        // of patient 100.
        ASSERT_EQ(normal, (QStringList{"100/0001", "100/0002", "200/0001", "400/0001"}));

        QTest::mouseClick(s->pbCheckASTM, Qt::LeftButton);
        EXPECT_TRUE(s->bASTMListe);
        EXPECT_EQ(switches(), (QList<short>{1, 1, 1, 1, 0}));
        EXPECT_FALSE(s->stHinweis->isHidden());
        // 300's result is named beside it: the first reading is this person's own.
        EXPECT_EQ(s->stHinweis->text(), QStringLiteral("Achtung Ansicht offene BGR-Analysen mit ASTM-Ergebnissen \u2013 " ) + kOwnReading);
        EXPECT_EQ(s->pbCheckASTM->text(), QString::fromUtf8(c.on));
        EXPECT_TRUE(s->pbCheckASTM->isEnabled());
        // Each open analysis of a patient with a waiting sample once, whatever admission it belongs to.
        EXPECT_EQ(listed(s), (QStringList{"100/0001", "100/0002"}));
        EXPECT_TRUE(fire(s, 1));

        QTest::mouseClick(s->pbCheckASTM, Qt::LeftButton);
        EXPECT_FALSE(s->bASTMListe);
        // Leaving the view has to bring back the loaded values. The 1 at the end would expose code
        // that simply clears all five switches.
        EXPECT_EQ(switches(), (QList<short>{0, 0, 0, 0, 1}));
        EXPECT_TRUE(s->stHinweis->isHidden());
        EXPECT_EQ(s->pbCheckASTM->text(), QString::fromUtf8(c.off));
        // The full list is compared after this event has been fired, not straight after the click.
        ASSERT_TRUE(fire(s, 4));
        EXPECT_EQ(listed(s), normal);
        closeScreen(s);
    }
}

// Here the view is left by an activation instead of a second press. Flag, switches, note and
// caption have to go back together; a switch left at 1 would outlast the view it was forced for.
TEST_P(BgrInstruments, AnActivationLeavesTheAstmViewWhole)
{
    blooodGroupSite();
    setSetting(QStringLiteral("ASTM"), 1);
    frmBgranalyse* s = open();
    s->pbCheckASTM->click();
    ASSERT_TRUE(s->bASTMListe);
    ASSERT_EQ(settings::integer(QStringLiteral("DONT_FILL_BGR_DETAIL")), 1);
    s->Form_Activate();
    EXPECT_FALSE(s->bASTMListe);
    EXPECT_EQ(switches(), (QList<short>{0, 0, 0, 0, 1}));
    EXPECT_TRUE(s->stHinweis->isHidden());
    EXPECT_EQ(s->pbCheckASTM->text(), QStringLiteral("Prüfe ASTM-Daten"));
    ASSERT_TRUE(fire(s, 4));
    // Four lines are the full work list of the site, as against two in the analyser view.
    EXPECT_EQ(listed(s).size(), 4);
}

TEST_P(BgrInstruments, AstmViewOfTheRhFormulaList)
{
    patient("600", "Falk", QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("A+"));
    patient("700", "Gast");
    analysis("600", "0002", -9999, -9999, 0, "F", QStringLiteral("A +"), QStringLiteral("RH"));
    analysis("700", "0002", -9999, -9999, 0, "G", QStringLiteral("B -"), QStringLiteral("RH"));
    // The sample's test decides which list it counts for: RHFO on patient 600 keeps that line in
    // the rhesus view, while the BGR sample on 700 does not, although both analyses are open in
    // the same list.
    sample("600", "RHFO", "RESULT", -1, "0002");
    sample("700", "BGR", "RESULT", -1, "0002");
    setSetting(QStringLiteral("RHFORMEL"), 1);  // the rhesus item comes back after closing
    for (int astm : {1, 3}) {
        setSetting(QStringLiteral("ASTM"), astm);
        frmBgranalyse* s = open("rhesus");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(listed(s), (QStringList{"600/0002", "700/0002"}));
        s->pbCheckASTM->click();
        EXPECT_EQ(listed(s), QStringList{"600/0002"});
        EXPECT_EQ(s->stHinweis->text(), QStringLiteral("Achtung Ansicht offene Rhesusformel-Analysen mit ASTM-Ergebnissen"));
        // With ASTM 1 the caption speaks of BGR even in the rhesus list; with 3 it names the
        // Rhesusformeln.
        EXPECT_EQ(s->pbCheckASTM->text(), astm == 3 ? QStringLiteral("Lade alle offenen Rhesusformeln") : QStringLiteral("Lade alle offenen BGR"));
        s->pbCheckASTM->click();
        // The rhesus list comes back through event 5, where the blood-group tests fire 4.
        ASSERT_TRUE(fire(s, 5));
        EXPECT_EQ(listed(s).size(), 2);
        closeScreen(s);
    }
}

// A stand-in of the result takeover that reaches the screen only through its interface, as the
// analyser module will: the sets filled, the controls written, the three buttons pressed in order.
TEST_P(BgrInstruments, TakeoverThroughTheInterfaceLeavesLabelEntriesAndSets)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("AK_SCR_DETAIL_BGRANALYSE"), 1);
    setSetting(QStringLiteral("AK_SCR_ANZ"), 3);
    blooodGroupSite();
    // Gives admission 0002 an antibody screening without a result, for the same admission that is
    // opened below, so that the screening reading written later has something to belong to.
    row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "erg", "codevi", "aktiv"},
        {QStringLiteral("100S"), QStringLiteral("100"), QStringLiteral("0002"), QVariant(), 0, -1});
    for (int astm : {1, 3}) {
        setSetting(QStringLiteral("ASTM"), astm);
        frmBgranalyse* s = open();
        s->pbCheckASTM->click();
        // The analyser view lists 100/0001 and 100/0002, so index 1 picks admission 0002. In the
        // normal list the same index would give the same line, but the switches would not be
        // forced.
        mark(s, {1});
        platform::script::clearShown();
        s->pbErgeberf_Click();
        ASSERT_EQ(s->stPatNr->text(), QStringLiteral("100"));
        ASSERT_EQ(s->stAufNr->text(), QStringLiteral("0002"));

        IBgrAnalysisScreen* screen = bgrAnalysisScreen();
        // The cast turns the form pointer into the interface pointer before comparing, as the two
        // addresses can differ when a class has several bases.
        ASSERT_EQ(screen, static_cast<IBgrAnalysisScreen*>(s));
        using Set = IBgrAnalysisScreen::AstmSet;
        using Row = IBgrAnalysisScreen::DetailRow;
        using B = IBgrAnalysisScreen::HiddenButton;
        // Both clearing calls come before any set is filled. The Rhfo set is not written
        // afterwards, so it has to be still empty at the end.
        screen->ClearASTMVAR();
        screen->ClearASTMVARRHFO();
        // Carries the values of the BGR2 row stored for patient 100, with the admission left
        // empty. The checks below read them back unchanged after the buttons have been pressed.
        const IBgrAnalysisScreen::AstmSample taken{QStringLiteral("100"), QString(), QStringLiteral("BGR2"), QStringLiteral("75"),
                                                   QStringLiteral("2024.03.1509:10:11")};
        screen->setAstmSample(Set::Bgr, taken);
        screen->setAboGroup(QStringLiteral("A"));
        screen->setRhSign(QStringLiteral("+"));
        screen->setKell(QStringLiteral("negativ"));
        // The page shown stays as it is (a change of page would clear the rows).
        const int page = screen->detailPage();
        const QStringList abo = {"++++", "-", "++++"};
        for (int c = 0; c < abo.size(); ++c) screen->setDetailReading(Row::Abo, page, c, abo.at(c));
        const QStringList sgp = {"-", "-", "++++", "-"};
        for (int c = 0; c < sgp.size(); ++c) screen->setDetailReading(Row::Sgp, page, c, sgp.at(c));
        const QStringList rh = {"++++", "++++", "++++", "-", "-"};
        for (int c = 0; c < rh.size(); ++c) screen->setDetailReading(Row::Rh, page, c, rh.at(c));
        // The one source of the "positiv" expected for the screening: no result is set directly,
        // so it has to be derived from this single "+" when the buttons are pressed.
        screen->setScreeningReading(vlxKT_Detail::cellIndex(2, 1), QStringLiteral("+"));
        for (B b : {B::Click, B::SetASTMLERG, B::ASTMBGRClick}) screen->press(b);
        // Clearing the text after the presses has to empty the label and nothing else: with ASTM 3
        // the group, sign, Kell and screening results are still expected, while with 1 the label
        // reads "A + Kell negativ".
        if (astm == 3) screen->setResultText(QString());

        EXPECT_EQ(s->sKellErg, QStringLiteral("negativ")) << astm;
        EXPECT_EQ(s->sAksErg, QStringLiteral("positiv")) << astm;
        EXPECT_EQ(s->vlxPosNegNT2->text(), QStringLiteral("positiv")) << astm;
        EXPECT_EQ(s->sRhErg, QStringLiteral("+")) << astm;
        EXPECT_EQ(s->vlxRhplus1->value(), QStringLiteral("+")) << astm;
        // The stored group keeps a trailing blank, "A ", whereas the entry field is compared after
        // trimming.
        EXPECT_EQ(s->sAB0Erg, QStringLiteral("A ")) << astm;
        EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), QStringLiteral("A")) << astm;
        EXPECT_EQ(s->L_erg->text(), astm == 3 ? QString() : QStringLiteral("A + Kell negativ"));
        // The forced switches keep the analyser's readings: no prefill, no Rh detail entry.
        EXPECT_EQ(screen->detailReading(Row::Abo, page, 1), QStringLiteral("-"));
        EXPECT_EQ(screen->detailReading(Row::Rh, page, 3), QStringLiteral("-"));
        // There are two pages, 0 and 1, so 1 - page is the one not shown. Readings written to the
        // shown page must not appear there.
        EXPECT_TRUE(screen->detailReading(Row::Abo, 1 - page, 0).isEmpty());
        EXPECT_TRUE(screen->rhFormulaReading(0).isEmpty());
        EXPECT_EQ(screen->astmSample(Set::Bgr).hemoratest, QStringLiteral("BGR2"));
        EXPECT_EQ(screen->astmSample(Set::Bgr).wannein, QStringLiteral("2024.03.1509:10:11"));
        EXPECT_TRUE(screen->astmSample(Set::Rhfo).pnr.isEmpty());

        // The next patient's panel reset empties every set.
        screen->setAstmSample(Set::Ab0, taken);
        s->reset_picPatient();
        for (Set set : {Set::Bgr, Set::Rhfo, Set::Abd, Set::Ab0, Set::Sgp}) EXPECT_TRUE(screen->astmSample(set).pnr.isEmpty());
        closeScreen(s);
    }
}

TEST_P(BgrInstruments, CheckRhFoTakesWhatIsPendingInTheRhFormulaRow)
{
    setSetting(QStringLiteral("ASTM"), 3);
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);
    patient("600", "Falk", QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("A+"));
    analysis("600", "0002", -9999, -9999, 0, "F", QStringLiteral("A +"), QStringLiteral("RH"));
    frmBgranalyse* s = open("rhesus");
    mark(s, {0});
    s->pbErgeberf_Click();
    ASSERT_FALSE(s->pbCheckRhFo->isHidden());
    ASSERT_TRUE(s->pbCheckRhFo->isEnabled());
    QLineEdit* cell = cellEditor(*s->vlxBgrDetail1, 0);
    ASSERT_NE(cell, nullptr);
    cell->setFocus();
    QTest::keyClicks(cell, QStringLiteral("++"));
    // click() does not move the keyboard focus, so the cell editor still holds "++" when the
    // button's handler runs. The handler has to take over the pending text itself, or the cell
    // value would lack it.
    s->pbCheckRhFo->click();
    EXPECT_EQ(s->vlxBgrDetail1->cellValue(0), QStringLiteral("++"));
    s->reset_picPatient();
    // The button is tied to the open patient: the panel reset both hides and disables it.
    EXPECT_TRUE(s->pbCheckRhFo->isHidden());
    EXPECT_FALSE(s->pbCheckRhFo->isEnabled());
}

TEST_P(BgrInstruments, OrthoFileModeListsOnlyTheBoundPatients)
{
    setSetting(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    // The third patient number contains an apostrophe, to show that numbers are matched as plain
    // text when the list is narrowed.
    for (const char* p : {"100", "200", "5'5"}) {
        patient(QString::fromLatin1(p), QStringLiteral("N") + p);
        analysis(QString::fromLatin1(p), QStringLiteral("0001"), 0, 0, 0, QString::fromLatin1(p));
    }
    frmBgranalyse* s = open();
    ASSERT_EQ(listed(s).size(), 3);
    IBgrAnalysisScreen* screen = bgrAnalysisScreen();
    // Three entries, one line: the repeated 100 must not list the patient twice, and the entry
    // with quotes has to match nothing instead of widening the list to everyone.
    screen->enterOrthoFileMode({QStringLiteral("100"), QStringLiteral("x' OR '1'='1"), QStringLiteral("100")});
    EXPECT_TRUE(s->bOrthoDatei);
    EXPECT_EQ(listed(s), QStringList{"100/0001"});
    EXPECT_FALSE(s->stHinweis->isHidden());
    EXPECT_EQ(s->stHinweis->text(), QStringLiteral("Achtung: Sie arbeiten zur Zeit mit einer Ortho-Datei!"));
    // A second call replaces the earlier patients; 100 is gone from the list.
    screen->enterOrthoFileMode({QStringLiteral("5'5")});
    EXPECT_EQ(listed(s), QStringList{"5'5/0001"});
    // An empty selection has to give an empty list. Treating it as no restriction would show all
    // three patients under a note that says a file is being worked on.
    screen->enterOrthoFileMode({});
    EXPECT_TRUE(listed(s).isEmpty());

    // Back from the entry the list is the file's list again.
    screen->enterOrthoFileMode({QStringLiteral("200")});
    mark(s, {0});
    s->pbErgeberf_Click();
    EXPECT_EQ(s->stPatNr->text(), QStringLiteral("200"));
    s->pbBGRAbbrechen->click();
    EXPECT_EQ(listed(s), QStringList{"200/0001"});

    // The next list reload ends the mode.
    s->Form_Activate();
    // The checks for the end of the mode come after this event, because the reload it triggers is
    // what ends it.
    ASSERT_TRUE(fire(s, 4));
    EXPECT_FALSE(s->bOrthoDatei);
    EXPECT_TRUE(s->stHinweis->isHidden());
    EXPECT_EQ(listed(s).size(), 3);
}

TEST_P(BgrInstruments, TheAstmViewAndTheOrthoFileModeEndEachOther)
{
    blooodGroupSite();
    setSetting(QStringLiteral("ASTM"), 1);
    setSetting(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    frmBgranalyse* s = open();
    bgrAnalysisScreen()->enterOrthoFileMode({QStringLiteral("200")});
    ASSERT_TRUE(s->bOrthoDatei);
    s->pbCheckASTM->click();
    EXPECT_TRUE(s->bASTMListe);
    // The new view has to drop the file's restriction as well as its flag: the list shows patient
    // 100, not the 200 that was bound.
    EXPECT_FALSE(s->bOrthoDatei);
    EXPECT_EQ(s->stHinweis->text(), QStringLiteral("Achtung Ansicht offene BGR-Analysen mit ASTM-Ergebnissen \u2013 ") + kOwnReading);
    EXPECT_EQ(listed(s), (QStringList{"100/0001", "100/0002"}));

    bgrAnalysisScreen()->enterOrthoFileMode({QStringLiteral("200")});
    EXPECT_FALSE(s->bASTMListe);
    // Entering the file mode is another way out of the analyser view, so it has to restore the
    // switches just as the button does.
    EXPECT_EQ(switches(), (QList<short>{0, 0, 0, 0, 1}));
    EXPECT_EQ(s->pbCheckASTM->text(), QStringLiteral("Prüfe ASTM-Daten"));
    // The note is used by both modes. Leaving the old one hides it, so the new mode has to show it
    // again with its own text.
    EXPECT_FALSE(s->stHinweis->isHidden());
    EXPECT_EQ(s->stHinweis->text(), QStringLiteral("Achtung: Sie arbeiten zur Zeit mit einer Ortho-Datei!"));
    EXPECT_EQ(listed(s), QStringList{"200/0001"});
}

TEST_P(BgrInstruments, OrthoFilePickAnsweredCancelledEmptyAndMissing)
{
    setSetting(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    QTemporaryDir dir;
    // The trailing slash is part of the setting; the dialog is expected to receive the path
    // exactly as stored.
    setSetting(QStringLiteral("ORTHO_PATH"), dir.path() + QStringLiteral("/"));
    patient("100", "Adam");
    analysis("100", "0001", 0, 0, 0, "A");
    const QString empty = dir.filePath(QStringLiteral("leer.upl"));
    const QString full = dir.filePath(QStringLiteral("lauf.upl"));
    // Opening for writing creates the file, and the temporary closes it at the end of the
    // statement, leaving zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    {
        QFile f(full);
        // The surrounding block closes the file, and so flushes it, before the screen reads it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("H|\\^&\r\n");
    }
    frmBgranalyse* s = open();
    ASSERT_FALSE(s->pbReadFile->isHidden());
    // Only the file with bytes is read: a header alone ends where a record type is expected, so
    // the reading fails past the end of the file and the list stays.
    struct Case {
        // No value means the dialog was cancelled; an empty string means it was answered with no
        // name. Both have to leave the list alone, but they take different paths through the
        // script.
        std::optional<QString> answer;
        int errors;
    } cases[] = {{std::nullopt, 0}, {empty, 0}, {QStringLiteral("*.upl"), 0}, {QString(), 0}, {full, 1}};
    for (const Case& c : cases) {
        platform::script::clearShown();
        if (c.answer) platform::script::answerFile(*c.answer);
        else platform::script::cancelFile();
        // The counter keeps running over the rounds, so the difference is compared, not the total.
        const int before = ErrDesk::instance().errorsShown();
        // The answer to the error prompt has to be queued before the click, since the click runs
        // the reading and its error handling to the end.
        if (c.errors) ErrDesk::instance().scriptChoices({2});
        QTest::mouseClick(s->pbReadFile, Qt::LeftButton);
        const auto& shown = platform::script::shown();
        // A failing read may show more than the file dialog, so at least one entry is asked for
        // and the first is examined.
        ASSERT_GE(shown.size(), 1);
        EXPECT_EQ(shown.at(0).kind, QStringLiteral("OpenFile"));
        EXPECT_EQ(shown.at(0).title, QStringLiteral("Orthodatei einlesen"));
        EXPECT_EQ(shown.at(0).prompt, dir.path() + QStringLiteral("/"));
        EXPECT_EQ(ErrDesk::instance().errorsShown(), before + c.errors) << c.answer.value_or(QStringLiteral("<cancel>")).toStdString();
        EXPECT_FALSE(s->bOrthoDatei);
        EXPECT_TRUE(s->stHinweis->isHidden());
        EXPECT_EQ(listed(s), QStringList{"100/0001"});
    }
    // A path whose length cannot be read goes to the error handler, and nothing is read.
    const int before = ErrDesk::instance().errorsShown();
    ErrDesk::instance().scriptChoices({1});
    platform::script::clearShown();
    // This file was not created in the directory. Unlike the pattern "*.upl" above, which is
    // passed over without an error, a plain name that does not exist has to be reported.
    platform::script::answerFile(dir.filePath(QStringLiteral("fehlt.upl")));
    s->pbReadFile->click();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1);
    EXPECT_FALSE(s->bOrthoDatei);
}

// Parameterised tests run just for the parameters a suite is instantiated with. A TEST_P further
// down still belongs to it, because GoogleTest expands the suites when the run starts.
HEMORA_DB_TEST_SUITE(BgrInstruments);

}  // namespace
// The list's row of buttons and its note fit the window whole, in both views: no button below its
// caption's size, none over another or past the window's edge, the note whole on its own line.
TEST_P(BgrInstruments, TheButtonsAndTheNoteFitTheWindowInBothViews)
{
    blooodGroupSite();
    for (int astm : {1, 3}) {
        setSetting(QStringLiteral("ASTM"), astm);
        frmBgranalyse* s = open();
        // A window that is not shown gets no final layout, so its widget sizes would say nothing
        // about the fit.
        s->window()->show();
        const auto check = [&](const char* view) {
            // Lets pending layout and paint events run, so that sizes are measured after the
            // latest change of caption or note.
            QApplication::processEvents();
            SCOPED_TRACE(std::string(view) + " ASTM " + std::to_string(astm));
            QList<QPushButton*> row{s->pbErgeberf, s->Cmd_Analyse_Retour, s->pbCheckASTM, s->pbReadFile};
            for (QPushButton* b : row) {
                // Which buttons appear depends on the settings; a hidden one keeps an old geometry
                // that must not be tested.
                if (b->isHidden()) continue;
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
                // Maps the button's right edge into the screen's coordinates, so the comparison
                // holds even if the button sits in a nested widget.
                EXPECT_LE(b->mapTo(s, QPoint(b->width(), 0)).x(), s->width()) << b->objectName().toStdString();
                for (QPushButton* o : row) {
                    if (o != b && !o->isHidden()) {
                        // geometry() is relative to the parent, so this comparison relies on the
                        // buttons sharing one.
                        EXPECT_FALSE(b->geometry().intersects(o->geometry())) << b->objectName().toStdString() << " " << o->objectName().toStdString();
                    }
                }
            }
            if (!s->stHinweis->isHidden()) {
                EXPECT_LE(s->stHinweis->mapTo(s, QPoint(s->stHinweis->width(), 0)).x(), s->width());
                // heightForWidth gives the height the wrapped text needs at the present width; a
                // smaller label would cut off its last line. The long note naming patient 300 is
                // the demanding case here.
                EXPECT_GE(s->stHinweis->height(), s->stHinweis->heightForWidth(s->stHinweis->width())) << s->stHinweis->text().toStdString();
            }
        };
        const QRect before = s->pbErgeberf->geometry();
        check("list");
        s->pbCheckASTM->click();
        check("analyser view");
        // The change of caption and the appearing note must not move or resize the first button.
        EXPECT_EQ(s->pbErgeberf->geometry(), before);
        // Leaves the analyser view before closing, so the next round opens with the switches back
        // at their loaded values.
        s->pbCheckASTM->click();
        closeScreen(s);
    }
}

}  // namespace hemora::test
