// The antibody-screening screen: loading against the settings, the analyser view, the list print,
// opening and walking the selection, the hand-over of the blood-group analysis, the result field,
// the result derived from the reaction cells, the sort setting and the site views.
#include "InstrumentSimulator.h"
#include "app/SiteSetup.h"
#include "instruments/InstrumentTables.h"
#include "platform/Platform.h"
#include "reports/Printers.h"
#include "serology/AkScreeFixture.h"

#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

namespace hemora::test {
namespace {

// An empty subclass of AkScreeTest: it adds no state and only gives these tests a suite name of
// their own, the one passed to HEMORA_DB_TEST_SUITE further down.
struct AkScreeScreen : AkScreeTest {};

TEST_P(AkScreeScreen, LoadingFollowsTheSettings)
{
    // Each flag hangs on one setting alone: pbASTM shows for any ASTM value here but 0, Frame3 for
    // a detail of 1 or 2, Command1 for BEFUND_LINDGAU 1. The third row, 3/0/1, therefore shows the
    // button and Command1 but not Frame3.
    struct Case {
        int astm, detail, lindgau;
        bool button, frame3, archive;
    } cases[] = {
        {0, 0, 0, false, false, false},
        {1, 1, 1, true, true, true},
        {3, 0, 1, true, false, true},
        {2, 2, 0, true, true, false},
    };
    request(QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("Adam"));
    for (const Case& c : cases) {
        // The settings are stored before open(), and the screen is closed at the end of each
        // round, so every case is judged on a freshly loaded screen.
        setSetting(QStringLiteral("ASTM"), c.astm);
        setSetting(QStringLiteral("DETAIL_BEI_AK_SCRE"), c.detail);
        setSetting(QStringLiteral("BEFUND_LINDGAU"), c.lindgau);
        frmAkScree* s = open();
        ASSERT_TRUE(s);
        // The item is disabled while the screen is open and comes back once it is closed, which
        // the last check of the round confirms.
        EXPECT_FALSE(item()->isEnabled());
        EXPECT_EQ(s->windowTitle(), "Antikörper-Screening");
        EXPECT_EQ(face(s), "list");
        EXPECT_EQ(listed(s), QStringList{"100/0002"});
        EXPECT_TRUE(s->Command2->isEnabled());
        // isHidden() reports the widget's own state. isVisible() would also be false for a button
        // whose parent is not on show, so it could not tell the two apart.
        EXPECT_EQ(!s->pbASTM->isHidden(), c.button) << c.astm;
        EXPECT_EQ(!s->Frame3->isHidden(), c.frame3) << c.detail;
        EXPECT_EQ(!s->Command1->isHidden(), c.archive) << c.lindgau;
        closeScreen(s);
        EXPECT_TRUE(item()->isEnabled());
    }
}

TEST_P(AkScreeScreen, EmptyListLeavesNothingToOpen)
{
    frmAkScree* s = open();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->Command2->isEnabled());
    // The handlers are called directly, so they run although there is no row to hit. Neither may
    // enable Command2 or leave the list face.
    s->SSDataGrid1_Click();
    EXPECT_FALSE(s->Command2->isEnabled());
    s->SSDataGrid1_DblClick();
    EXPECT_EQ(face(s), "list");
    // The prompts are not cleared in this test, so opening the empty screen has to stay silent
    // too. This differs from pressing Command2 on a filled list with nothing marked, which does
    // show a message.
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
}

TEST_P(AkScreeScreen, AnalyserView)
{
    request(QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("Adam"));
    request(QStringLiteral("200"), QStringLiteral("0003"), QStringLiteral("Berta"));
    // Only request 200 gets an analyser sample. That is why the analyser view lists 200/0003
    // alone, while the normal list holds both requests.
    row("ASTMSamples", {"PNR", "AUFNAHME", "HEMORATEST", "ASTMSTATUS", "KISNR", "AKTIV"},
        {QStringLiteral("200"), QStringLiteral("0003"), QStringLiteral("AKST"), QStringLiteral("RESULT"), QStringLiteral("K1"), -1});
    struct Case {
        int astm;
        bool allowed;
    } cases[] = {{1, true}, {2, false}, {3, true}};
    for (const Case& c : cases) {
        setSetting(QStringLiteral("ASTM"), c.astm);
        frmAkScree* s = open();
        ASSERT_TRUE(s);
        // Prompts are compared as a complete list, so whatever an earlier round or the opening
        // left must go before the click.
        platform::script::clearShown();
        // pbASTM works as a switch: the first click enters the analyser view and changes the
        // caption, the second one below returns to the full list. With ASTM 2 the click only
        // brings up a message and the list stays as it was.
        s->pbASTM_Click();
        if (c.allowed) {
            EXPECT_EQ(s->stHinweis->text(), "Achtung Ansicht offene AKS mit ASTM-Ergebnissen");
            EXPECT_EQ(s->pbASTM->text(), "prüfe offene AKS");
            EXPECT_EQ(listed(s), QStringList{"200/0003"});
            // Opening there takes the analyser's result over: with ASTM 1 the admission has no day number,
            // with ASTM 3 the sample is not under the admission's number.
            openRequests(s, {QStringLiteral("200")});
            EXPECT_EQ(platform::script::shownPrompts(), QStringList{c.astm == 3 ? "Kein Eintrag in ASTMSamples vorhanden"
                                                                                   : "Ohne KISNR bzw. TagesNummer kann keine Result-Zuordnung erfolgen !"});
            EXPECT_EQ(face(s), "entry");
            // Cancelling leads from the entry back to the list, still in the analyser view. Only
            // then does the second click on pbASTM switch that view off.
            s->CAbbrechen_Click();
            s->pbASTM_Click();
            EXPECT_EQ(s->pbASTM->text(), "prüfe Automaten Daten");
            EXPECT_TRUE(s->stHinweis->text().isEmpty());
        } else {
            EXPECT_EQ(platform::script::shownPrompts(), QStringList{"ASTM für AKS nicht möglich"});
            EXPECT_TRUE(s->stHinweis->text().isEmpty());
        }
        // Both branches must end here in the same state, the full list with bASTMAnsicht at 0,
        // whether the view was entered and left or refused.
        EXPECT_EQ(listed(s), (QStringList{"100/0002", "200/0003"})) << c.astm;
        EXPECT_EQ(s->bASTMAnsicht, 0);
        closeScreen(s);
    }
}

TEST_P(AkScreeScreen, HeaderClickOffersAPrintOfTheList)
{
    // The test keeps its own shared pointer to the recorder, so it can read and clear the jobs
    // after handing it to the printer system.
    auto printers = std::make_shared<reports::RecordingPrinters>(QList<reports::InstalledPrinter>{{QStringLiteral("PR1"), QStringLiteral("d"), QStringLiteral("L1")}});
    reports::setPrinterSystem(printers);
    // The requests are stored in the reverse of the expected order. The list showing 100 before
    // 200 thus comes from its own sorting and not from the order of insertion.
    request(QStringLiteral("200"), QStringLiteral("0003"), QStringLiteral("Berta"));
    request(QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("Adam"));
    frmAkScree* s = open();
    ASSERT_TRUE(s);
    for (int answer : {platform::vbNo, platform::vbYes}) {
        platform::script::clearShown();
        printers->clear();
        // The answer has to be set before the header is clicked, because the question is asked and
        // answered while the click is being handled.
        platform::script::answer(answer);
        userClickHeader(*s->SSDataGrid1, 2);
        EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Möchten Sie einen Ausdruck der angezeigten Liste?"});
        EXPECT_EQ(printers->jobs().isEmpty(), answer == platform::vbNo);
        EXPECT_EQ(listed(s), (QStringList{"100/0002", "200/0003"}));  // not sorted by the click
    }
    // The recorder was installed for the printer system as a whole and not for this screen, so it
    // would outlast the test if it were not taken out again.
    reports::setPrinterSystem(nullptr);
}

TEST_P(AkScreeScreen, OpeningWalksTheSelectionInItsOrder)
{
    request(QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("Adam"));
    // The null blood group leads to an empty Label7, so the text collected for this patient below
    // ends in a blank: "200/0003 Berta ".
    request(QStringLiteral("200"), QStringLiteral("0003"), QStringLiteral("Berta"), QVariant());
    request(QStringLiteral("300"), QStringLiteral("0004"), QStringLiteral("Carl"));
    frmAkScree* s = open();
    ASSERT_TRUE(s);
    s->Command2_Click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Es sind keine Patienten zur AK-Screening-Untersuchung markiert!"});
    EXPECT_EQ(face(s), "list");

    // The order 300, 100, 200 is neither the list's nor that of insertion, so the sequence of
    // entries can only come from the selection.
    openRequests(s, {QStringLiteral("300"), QStringLiteral("100"), QStringLiteral("200")});
    QStringList shown;
    setSetting(QStringLiteral("AK_SCREE_ERGEBNIS"), QStringLiteral("negativ"));  // a site's preset is not a reading
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(face(s), "entry");
        shown << s->Label1->text() + QLatin1Char('/') + s->Label4->text() + QLatin1Char(' ') + s->Label2->text() + QLatin1Char(' ') +
                     s->Label7->text();
        EXPECT_EQ(s->Text_AK_Screening->text(), QString()) << "opened with a result nobody read";
        s->Text_AK_Screening->setText(QStringLiteral("negativ"));
        // The remark and the sample number are planted as leftovers of this patient. CWeiter_Click
        // must drop both before the next entry shows, or they would be carried over to someone
        // else's request.
        s->Text2->setText(QStringLiteral("vom Vorgänger"));
        s->sASTMPNR = QStringLiteral("stale");
        s->CWeiter_Click();
        // After the third commit no request is left to open and the screen returns to its list, so
        // only the first two rounds have a following entry to look at.
        if (i < 2) {
            EXPECT_TRUE(s->Text2->text().isEmpty());
            EXPECT_TRUE(s->sASTMPNR.isEmpty());
        }
    }
    EXPECT_EQ(shown, (QStringList{"300/0004 Carl A +ccddee -", "100/0002 Adam A +ccddee -", "200/0003 Berta "}));
    EXPECT_EQ(face(s), "list");
    EXPECT_TRUE(listed(s).isEmpty());  // committed requests leave the reloaded list
}

// Between the list and the entry the window stays as it stands: its place, size and limits (a
// limit that changes with the face has Qt lay the child window's frame out anew at each switch).
TEST_P(AkScreeScreen, TheWindowKeepsItsPlaceAndLimitsBetweenListAndEntry)
{
    request(QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("Adam"));
    request(QStringLiteral("200"), QStringLiteral("0003"), QStringLiteral("Berta"));
    frmAkScree* s = open();
    ASSERT_TRUE(s);
    auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
    ASSERT_TRUE(sub);
    // Pending layout work is done before measuring. Otherwise the reference values could be those
    // of a window that is still settling, and later comparisons would fail for no reason.
    QCoreApplication::processEvents();
    const QRect place = sub->geometry();
    const QSize limit = sub->minimumSizeHint(), screen = s->minimumSizeHint();
    // Takes the three reference values by reference and compares them after each change of face.
    // Events are processed first, since Qt posts layout requests and a changed limit would not
    // show up at once.
    const auto same = [&](const char* when) {
        QCoreApplication::processEvents();
        EXPECT_EQ(sub->geometry(), place) << when;
        EXPECT_EQ(sub->minimumSizeHint(), limit) << when;
        EXPECT_EQ(s->minimumSizeHint(), screen) << when;
    };
    openRequests(s, {QStringLiteral("100"), QStringLiteral("200")});
    ASSERT_EQ(face(s), "entry");
    same("the entry");
    s->Text_AK_Screening->setText(QStringLiteral("negativ"));
    s->CWeiter_Click();
    ASSERT_EQ(face(s), "entry");
    same("the next entry");
    s->CAbbrechen_Click();
    ASSERT_EQ(face(s), "list");
    same("back on the list");
}

// Back on the list, a patient shown before leaves no trace in the window: a wide name kept the
// hidden entry that wide, so a person's corner drag stopped at the name's width (and with a name
// wider than the area, widened the list beyond it, its right edge cut).
TEST_P(AkScreeScreen, BackOnTheListThePatientShownBeforeSetsNoLimit)
{
    const QString wide = QStringLiteral("Wolkenstein-Schwarzenberg-Mühlheim-Hohenwartmann");  // near the column's 50
    request(QStringLiteral("100"), QStringLiteral("0002"), wide);
    request(QStringLiteral("200"), QStringLiteral("0003"), wide);
    frmAkScree* s = open();
    ASSERT_TRUE(s);
    auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
    ASSERT_TRUE(sub);
    QCoreApplication::processEvents();
    // The reference is taken before any patient has been opened, so no name can have had a part in
    // it.
    const QSize opened = sub->minimumSizeHint();
    const int area = sub->mdiArea()->viewport()->width();
    // The bottom right corner dragged far up and left; the width the drag leaves.
    const auto shrunk = [&] {
        QTest::qWait(250);  // the frame's resize regions follow its size after a short pause
        // The mouse events go to the main window's native handle, so the corner has to be given in
        // the main window's coordinates. Two pixels inward keeps the pointer on the subwindow's
        // resize border.
        QWindow* w = main->windowHandle();
        const QPoint corner = sub->mapTo(main, QPoint(sub->width() - 2, sub->height() - 2));
        QTest::mouseMove(w, corner);
        // The delay is longer than the double-click interval, so that the press of one drag is not
        // joined with that of the previous drag into a double click.
        QTest::mousePress(w, Qt::LeftButton, {}, corner, QApplication::doubleClickInterval() + 20);
        // Four moves of (150, 60) add up to (600, 240), the point of release. The aim is to drag
        // past the smallest width, so that the window stops at its limit and not at the pointer.
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(w, corner - QPoint(150, 60) * step);
        QTest::mouseRelease(w, Qt::LeftButton, {}, corner - QPoint(600, 240));
        QCoreApplication::processEvents();
        return sub->width();
    };
    // Confirms the drag itself: before any entry was shown it has to end exactly at the window's
    // minimum width. Without this the later comparisons would say little.
    ASSERT_EQ(shrunk(), opened.width());
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "after a commit" : "after cancelling");
        // The previous drag left the window at its minimum, so it is widened to the whole area
        // again to give the next drag something to shrink.
        sub->resize(area, sub->height());
        // Cancelling comes first and uses 200, the commit then uses 100. Both carry the wide name,
        // so each way back to the list is tried after a wide entry.
        openRequests(s, {commit ? QStringLiteral("100") : QStringLiteral("200")});
        ASSERT_EQ(face(s), "entry");
        ASSERT_GT(s->Label2->minimumSizeHint().width(), opened.width());  // the name is what is wide
        if (commit) {
            s->Text_AK_Screening->setText(QStringLiteral("negativ"));
            s->CWeiter_Click();
        } else {
            s->CAbbrechen_Click();
        }
        ASSERT_EQ(face(s), "list");
        QCoreApplication::processEvents();
        EXPECT_EQ(sub->minimumSizeHint(), opened);
        const int width = shrunk();
        EXPECT_EQ(width, opened.width());
        EXPECT_LE(width, area) << "the list wider than the area";
    }
}

TEST_P(AkScreeScreen, HandedOverRequestOpensOncePerHandOver)
{
    request(QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("Adam"));
    request(QStringLiteral("200"), QStringLiteral("0003"), QStringLiteral("Berta"));
    // Both globals together name the request and have to be set before open(), which then starts
    // on the entry without any row being selected.
    gAkPnr = QStringLiteral("200");
    gAkAufnahme = QStringLiteral("0003");
    frmAkScree* s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(face(s), "entry");
    EXPECT_EQ(s->Label1->text(), "200");
    s->CAbbrechen_Click();
    EXPECT_EQ(face(s), "list");  // the reload does not open it again
    EXPECT_EQ(gAkPnr, "200");    // nor does the screen empty the hand-over
}

TEST_P(AkScreeScreen, ResultFieldByClicksAndKeys)
{
    request(QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("Adam"));
    setSetting(QStringLiteral("AK_SCREE_ERGEBNIS"), QString());
    frmAkScree* s = open();
    ASSERT_TRUE(s);
    openRequests(s, {QStringLiteral("100")});
    QStringList clicks;
    // Four clicks are one more than the three states, so the last one shows the cycle starting
    // over. The third state is a run of blanks and not an empty string.
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(s->Text_AK_Screening, Qt::LeftButton);
        clicks << s->Text_AK_Screening->text();
    }
    EXPECT_EQ(clicks, (QStringList{"negativ", "positiv", "       ", "negativ"}));
    EXPECT_EQ(s->sAKSErgebnis, "negativ");

    struct Case {
        const char* start;
        Qt::Key key;
        QString text;
        const char* after;
    } cases[] = {
        {"negativ", Qt::Key_X, QStringLiteral("x"), "positiv"},         // a letter is one click
        {"positiv", Qt::Key_Space, QStringLiteral(" "), "       "},      // code 32
        {"", Qt::Key_1, QStringLiteral("1"), "negativ"},
        {"negativ", Qt::Key_Backspace, QString(), "negati"},            // reaches the field
        {"negativ", Qt::Key_Adiaeresis, QStringLiteral("ä"), "negativä"},  // above 127: typed
    };
    for (const Case& c : cases) {
        s->setScreeningResult(QString::fromUtf8(c.start));
        s->Text_AK_Screening->setFocus();
        s->Text_AK_Screening->end(false);
        // The event is built by hand and sent straight to the field, so its text does not depend
        // on a keyboard layout. The cursor was put at the end, so Backspace turns "negativ" into
        // "negati", while "x" switches to "positiv" without being inserted.
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QCoreApplication::sendEvent(s->Text_AK_Screening, &press);
        EXPECT_EQ(s->Text_AK_Screening->text(), QString::fromUtf8(c.after)) << c.start << " + " << c.text.toStdString();
    }
}

TEST_P(AkScreeScreen, ResultFromTheReactionCells)
{
    request(QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("Adam"));
    setSetting(QStringLiteral("DETAIL_BEI_AK_SCRE"), 1);
    struct Case {
        int media;
        const char* autoControl;
        // Cells are numbered row by row with five to a row: 7 is row 1, column 2, and 13 is row 2,
        // column 3. With two media the cells that count are 0, 1, 5, 6, 10 and 11. All six must be
        // read for "negativ", and "(+)" does not count as positive; one positive cell is enough
        // for "positiv".
        std::vector<std::pair<int, const char*>> cells;
        const char* result;
        // Without "EK" the typed remark survives. With "EK" it is replaced in every case, by the
        // auto-control text or by nothing.
        const char* remark;
    } cases[] = {
        {3, "", {{7, "++"}}, "positiv", "typed"},                 // column 2, row 1
        {3, "", {{0, "-"}, {5, " -"}, {3, "+"}}, "", "typed"},  // cells not read give no result
        {2, "", {{0, "-"}, {1, "(+)"}, {5, "-"}, {6, "-"}, {10, "-"}, {11, " -"}, {3, "+"}}, "negativ", "typed"},  // column 3 lies beyond
        {1, "", {{10, "+"}}, "positiv", "typed"},
        {2, "", {{1, "(+)"}}, "", "typed"},
        {4, "", {{13, "+++"}}, "positiv", "typed"},
        {3, "EK", {{2, "+"}}, "positiv", "Eigenkontrolle positiv"},
        {3, "EK", {{7, "+"}, {12, "+"}}, "positiv", ""},          // only row 0 is the auto-control
        {3, "EK", {{0, "-"}}, "", ""},                            // the typed remark is lost
        {4, "EK", {{3, "+"}}, "positiv", "Eigenkontrolle positiv"},
        {4, "EK", {{2, "+"}}, "positiv", "Eigenkontrolle positiv"},
        {2, "EK", {{2, "+"}}, "", ""},                            // the auto-control column is not a medium
        {1, "EK", {{0, "-"}, {5, "-"}, {10, "-"}, {1, "+"}}, "negativ", ""},
    };
    for (const Case& c : cases) {
        setSetting(QStringLiteral("AK_SCR_ANZ"), c.media);
        setSetting(QStringLiteral("EK_ON_AKSUCHTEST"), QString::fromLatin1(c.autoControl));
        frmAkScree* s = open();
        ASSERT_TRUE(s);
        openRequests(s, {QStringLiteral("100")});
        s->setScreeningResult(QStringLiteral("positiv"));  // a clicked result is replaced
        s->Text2->setText(QStringLiteral("typed"));
        for (const auto& [cell, reading] : c.cells) s->setReactionCell(cell, QString::fromLatin1(reading));
        s->vlxKT_DetErg_Click();
        EXPECT_EQ(s->Text_AK_Screening->text(), QString::fromLatin1(c.result)) << c.media << c.autoControl;
        EXPECT_EQ(s->sAKSErgebnis, QString::fromLatin1(c.result));
        EXPECT_EQ(s->Text2->text(), QString::fromLatin1(c.remark)) << c.media << c.autoControl;
        closeScreen(s);
    }
}

// The rule the cases pin down: blank text or "order by" with a comma-separated list of known
// columns, each with an optional asc or desc, in any letter case and spacing. A second statement,
// an expression, a trailing comma, another clause or an unknown column such as kisnr is refused.
TEST(AkScreeSort, OnlyAnOrderOfTheViewsColumnsFollowsTheStatement)
{
    struct Case {
        const char* sort;
        bool allowed;
    } cases[] = {
        {"order by name, vorname, pnr, aufnahme", true},
        {"", true},
        {"   ", true},
        {"ORDER BY gebdat DESC , BGR asc,geschlecht", true},
        {"order by name; delete from AK_SCREE", false},
        {"order by (select 1)", false},
        {"order by name,", false},
        {"where 1=1", false},
        {"order by kisnr", false},
    };
    for (const Case& c : cases) EXPECT_EQ(serology::screeningSortAllowed(QString::fromLatin1(c.sort)), c.allowed) << c.sort;
}

TEST_P(AkScreeScreen, RefusedSortFailsTheListWithoutRunningIt)
{
    request(QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("Adam"));
    setSetting(QStringLiteral("SORT_AK_SCREE"), QStringLiteral("order by name; delete from AK_SCREE"));
    // The choice for the error dialog is laid down in advance, because the error comes up inside
    // open() and the test has no chance to answer it there.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    // The error desk is a single shared instance with a running count, so only the difference to
    // the value before opening tells something about this screen.
    const int before = ErrDesk::instance().errorsShown();
    frmAkScree* s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1);
    QFile ept(ErrDesk::instance().eptPath());
    ASSERT_TRUE(ept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(ept.readAll()).contains(QStringLiteral("SORT_AK_SCREE")));
    EXPECT_TRUE(listed(s).isEmpty());
    // The row is still there, so the delete behind the semicolon was not executed. The empty list
    // above comes from the refusal and not from missing data.
    EXPECT_EQ(count(QStringLiteral("AK_SCREE")), 1);
}

// A site's own view stays through the set-up and an upgrade; a missing one of ours is created.
TEST(AkScreeSiteViews, SiteDefinitionsStay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.db"));
    {
        db::Database db = db::Database::openSqlite(path, true);
        ASSERT_TRUE(setup::createSite(db));
        EXPECT_TRUE(db.hasTableOrView(QStringLiteral("offene_ak_sc")));
        EXPECT_TRUE(db.hasTableOrView(QStringLiteral("offene_ak_sc_astm3")));
        db.close();
    }
    const QString own = dir.filePath(QStringLiteral("own.db"));
    db::Database db = db::Database::openSqlite(own, true);
    // A site of the current version with its own definition of one of the views.
    schema::Catalog site;
    // Only three tables and the current version number are put in place. That is enough for
    // createSite to take the database as already set up and return false.
    for (const char* t : {"AK_SCREE", "patstamm", "ASTMSamples"}) site.add(*schema::site().table(QString::fromLatin1(t)));
    site.setVersion(schema::site().version());
    db.createSchema(site);
    // The constant 'eigen' marks the view as the site's own. It must exist before createSite and
    // upgradeSite run, so that reading it back shows that neither replaced it.
    db.execute(QStringLiteral("CREATE VIEW offene_ak_sc AS SELECT 'eigen' AS pnr"));
    EXPECT_FALSE(setup::createSite(db));
    setup::upgradeSite(db);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT pnr FROM offene_ak_sc"))->toString(), "eigen");
    EXPECT_TRUE(db.hasTableOrView(QStringLiteral("offene_ak_sc_astm3")));
    db.close();
}

HEMORA_DB_TEST_SUITE(AkScreeScreen);

// The analyser's screening result taken over into the entry of the opened request.
struct AkScreeTakeover : AkScreeTest {
    // The takeover also needs the instrument tables, added on top of those the base fixture
    // already brings.
    void addTables(schema::Catalog& c) override
    {
        AkScreeTest::addTables(c);
        schema::addInstrumentTables(c);
    }
    void SetUp() override
    {
        AkScreeTest::SetUp();
        // A skip in the base SetUp only leaves that function, not this one. Without the check the
        // code below would go on to write settings and rows for a test that is not to run.
        if (IsSkipped()) return;
        gAstmFieldDelim = QStringLiteral("|");
        gAstmComponentDelim = QStringLiteral("^");
        setSetting(QStringLiteral("ASTM"), 3);
        int pos = 0;
        // TestPos 1 to 4 tie the parts of the result field to their targets in order. AKSD1_1,
        // AKSD3_2 and AKSD4_3 name column and row counted from 1, so they land in cells 0, 7 and
        // 13. The third part, aks1, is the overall verdict.
        for (const char* n : {"AKSD1_1", "AKSD3_2", "aks1", "AKSD4_3"})
            row("ASTMResultDef", {"HEMORATEST", "TestPos", "HemoraDetail"}, {QStringLiteral("AKST"), ++pos, QString::fromLatin1(n)});
    }
    void TearDown() override
    {
        // The delimiters are globals, so they are emptied again before the base fixture is taken
        // down and do not reach other tests.
        gAstmFieldDelim.clear();
        gAstmComponentDelim.clear();
        AkScreeTest::TearDown();
    }
};

TEST_P(AkScreeTakeover, TheResultFillsTheEntryAndNamesItsSample)
{
    // The request carries K7, the same number under which the result is stored below, so the
    // sample can be matched to it.
    request(QStringLiteral("200"), QStringLiteral("0003"), QStringLiteral("Berta"), QStringLiteral("A +ccddee -"), QStringLiteral("K7"));
    sim::InstrumentSimulator sim(QStringLiteral("S1"));
    ASSERT_TRUE(sim.storeOrthoResult(QStringLiteral("200"), QStringLiteral("AKST"), QStringLiteral("K7"),
                                     QStringLiteral("R|1|^^^AKS|M4+^#^Negativ^w+|||N||F"), db()));
    frmAkScree* s = open();
    ASSERT_TRUE(s);
    s->pbASTM_Click();
    ASSERT_EQ(listed(s), QStringList{"200/0003"});
    platform::script::clearShown();
    openRequests(s, {QStringLiteral("200")});
    // The first part, "M4+", arrives as four plus signs, the notation this screen uses for its
    // cells.
    EXPECT_EQ(s->reactionCell(0), "++++");
    EXPECT_EQ(s->reactionCell(7), "");   // "#": the empty grade of this screen
    EXPECT_EQ(s->reactionCell(13), "");  // a grade it does not know: left as it was
    // The analyser's "Negativ" over a "++++" cell never stands: positive, and the user is told.
    EXPECT_EQ(s->screeningResult(), "positiv");
    EXPECT_EQ(platform::script::shownPrompts().size(), 1);
    const auto v = s->astmSample();
    EXPECT_EQ(QStringList({v.pnr, v.kisnr, v.hemoratest}), (QStringList{"200", "K7", "AKST"}));
    EXPECT_FALSE(v.wannein.isEmpty());
}

// Without a usable overall verdict, or beside a grade the table does not know, the result never
// reads "negativ": "positiv" over a positive cell, else empty for the user to enter, with a message.
TEST_P(AkScreeTakeover, AResultWithoutAUsableVerdictIsNeverNegative)
{
    // With "negativ" as the preset, a screen that fell back on it would show up at once in the
    // cases that expect an empty or positive result.
    setSetting(QStringLiteral("AK_SCREE_ERGEBNIS"), QStringLiteral("negativ"));  // a site's own preset
    struct Case {
        const char* record;  // cells AKSD1_1, AKSD3_2, verdict, AKSD4_3
        const char* result;
        bool told;
    } cases[] = {
        {"R|1|^^^AKS|4+^-^n.d.^-|||N||F", "positiv", true},
        {"R|1|^^^AKS|4+^-^^-|||N||F", "positiv", true},
        {"R|1|^^^AKS|-^-^n.d.^-|||N||F", "", true},
        {"R|1|^^^AKS|-^-^^-|||N||F", "", true},
        {"R|1|^^^AKS|-^-^Negativ^w+|||N||F", "", true},
        {"R|1|^^^AKS|-^-^Negativ^-|||N||F", "negativ", false},
        {"R|1|^^^AKS|-^-^Positiv^-|||N||F", "positiv", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Every case gets a patient of its own, 201 to 207, so no earlier request or sample can
        // affect it.
        const QString pnr = QStringLiteral("%1").arg(200 + ++n);
        request(pnr, QStringLiteral("0003"), QStringLiteral("Berta"), QStringLiteral("A +ccddee -"), QStringLiteral("K7"));
        sim::InstrumentSimulator sim(QStringLiteral("S1"));
        ASSERT_TRUE(sim.storeOrthoResult(pnr, QStringLiteral("AKST"), QStringLiteral("K7"), QString::fromLatin1(c.record), db()));
        // The first round opens the screen and switches to the analyser view. Later rounds find it
        // on the previous entry and only cancel, which returns to the list with the new request in
        // it; another click on pbASTM would leave the view.
        frmAkScree* s = qobject_cast<frmAkScree*>(screens::instance(QStringLiteral("frmAkScree")));
        if (!s) {
            s = open();
            ASSERT_TRUE(s);
            s->pbASTM_Click();
        } else {
            s->CAbbrechen_Click();
        }
        platform::script::clearShown();
        openRequests(s, {pnr});
        EXPECT_EQ(s->screeningResult(), c.result);
        EXPECT_EQ(s->Text_AK_Screening->text(), c.result);
        // A message is due exactly when the verdict could not simply be taken over.
        // "-^-^Negativ^w+" gives an empty result and one message because of the unknown "w+",
        // while the same record with "-" in its place gives "negativ" and none.
        EXPECT_EQ(platform::script::shownPrompts().size(), c.told ? 1 : 0) << platform::script::shownPrompts().join(" | ").toStdString();
    }
}

HEMORA_DB_TEST_SUITE(AkScreeTakeover);


}  // namespace
}  // namespace hemora::test
