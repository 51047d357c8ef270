// The heparin/PF4 screen: opening and closing from the menu, the work list, opening a request, the
// options and their displays, the commit with its print (open rows only), the withdrawal, the
// old-findings search with its duplicate print, the standard texts, and one request's journey
// from the admission's request row to the duplicate.
#include "serology/HaemostasisFixture.h"
#include "core/MainMenu.h"

namespace hemora::test {
namespace {

// ---- the window ------------------------------------------------------------------------------

TEST_P(HepaTest, OpensFromTheMenuOnItsOwnConnectionAndClosesEnablingTheItem)
{
    // Opening the screen disables its menu item and closing enables it again, so the item's state
    // tells whether the screen is open. Both ends are checked here.
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    EXPECT_FALSE(item()->isEnabled());
    auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    EXPECT_EQ(s->size(), QSize(775, 492));
    // Equal minimum and maximum sizes fix the window's size, and the two missing title-bar buttons
    // below keep the user from minimizing or maximizing it.
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(sub->windowTitle(), "Heparin Funktionsuntersuchung");
    EXPECT_EQ(face(s), "list");
    // The old findings are reached by their button, as on the platelet-function screen.
    EXPECT_TRUE(s->Command1->isVisible());
    EXPECT_EQ(s->SSDBGrid1->caption(), "Untersuchungsanforderungen");
    // The configured database, opened from the registry's name and connect string only.
    EXPECT_EQ(s->db.describe(), db().describe());
    // Loading again brings the one instance.
    EXPECT_EQ(screens::load(QStringLiteral("frmHepaFunktion")), s);
    screens::closeWindow(s);
    // The pending events run before the checks, so whatever the closing leaves to the event loop
    // is done by the time the instance and the menu item are asked for.
    QCoreApplication::processEvents();
    EXPECT_FALSE(screens::instance(QStringLiteral("frmHepaFunktion")));
    EXPECT_TRUE(item()->isEnabled());
}

// The rows are entered out of order, so the expected list proves the sorting: surname, first name,
// patient number, then admission. MAYER ADAM (P4) comes before the two MAYER ANNA, of whom P1
// precedes P3 although P3 was entered first.
TEST_P(HepaTest, WorkListHoldsTheOpenRequestsOfCurrentPatientsInNameOrder)
{
    patient(QStringLiteral("P3"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"), QVariant(), QVariant(), QVariant());
    patient(QStringLiteral("P2"), QStringLiteral("HUBER"), QStringLiteral("ZOE"));
    patient(QStringLiteral("P4"), QStringLiteral("MAYER"), QStringLiteral("ADAM"));
    patient(QStringLiteral("P5"), QStringLiteral("ALT"), QStringLiteral("EVA"), QStringLiteral("1950.03.07"), QStringLiteral("0 -"),
            QStringLiteral("W"), 0);  // no current master row
    // P3's admission 0002 is entered before 0001, yet 0001 must be listed first. A list in order
    // of entry would fail here.
    request(QStringLiteral("P3"), QStringLiteral("0002"));
    request(QStringLiteral("P3"), QStringLiteral("0001"));
    request(QStringLiteral("P1"), QStringLiteral("0007"));
    request(QStringLiteral("P1"), QStringLiteral("0007"), QVariant(), -1, QStringLiteral("b"));  // two open rows of one admission
    request(QStringLiteral("P2"), QStringLiteral("0001"), 12);                                 // finished
    request(QStringLiteral("P4"), QStringLiteral("0001"), QVariant(), 0);                      // withdrawn
    request(QStringLiteral("P4"), QStringLiteral("0003"));
    request(QStringLiteral("P5"), QStringLiteral("0001"));
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    // The birth date stored as 1950.03.07 is shown as 07.03.1950, and P1's null birth date, group
    // and sex become empty fields. P1/0007 appears twice because the list holds one line per open
    // row, not per admission.
    EXPECT_EQ(listed(s), (QStringList{"P4|0003|MAYER|ADAM|07.03.1950|A +|W", "P1|0007|MAYER|ANNA|||", "P1|0007|MAYER|ANNA|||",
                                      "P3|0001|MAYER|ANNA|07.03.1950|A +|W", "P3|0002|MAYER|ANNA|07.03.1950|A +|W"}));
}

// ---- opening a request --------------------------------------------------------------------------

TEST_P(HepaTest, OpeningShowsTheRequestWithEmptyDisplaysAndNoChoice)
{
    // P2 differs from the fixture's usual birth date, group and sex, so a header that showed
    // default or swapped values would not match.
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    patient(QStringLiteral("P2"), QStringLiteral("HUBER"), QStringLiteral("ZOE"), QStringLiteral("1961.12.24"), QStringLiteral("B -"),
            QStringLiteral("M"));
    request(QStringLiteral("P1"), QStringLiteral("0001"));
    request(QStringLiteral("P2"), QStringLiteral("0004"));
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);

    // The first opening by double click: header, empty remarks, empty displays, no option marked;
    // a click on an option fills its display.
    userDoubleClickRow(*s->SSDBGrid1, rowOf(s, QStringLiteral("P2")));
    EXPECT_EQ(face(s), "result");
    // The label numbers do not follow the order of the header: after the patient number in Label1
    // comes the admission in Label4, then surname, first name, birth date, sex and blood group.
    EXPECT_EQ((QStringList{s->Label1->text(), s->Label4->text(), s->Label2->text(), s->Label3->text(), s->Label5->text(),
                           s->Label6->text(), s->Label7->text()}),
              (QStringList{"P2", "0004", "HUBER", "ZOE", "24.12.1961", "M", "B -"}));
    // The two displays are joined by a bar, result first, so a bar alone means that both are
    // empty. The marks show the four result options, a slash, then the four interpretation
    // options, with a dash for an option not chosen.
    EXPECT_EQ(displays(s), "|");
    EXPECT_EQ(marks(s), "----/----");
    click(s->Option1[0]);
    EXPECT_EQ(displays(s), kNeg + QLatin1Char('|'));

    // Choices made, then cancelled: nothing stored, and nothing of them reaches the next patient.
    click(s->Option1[2]);
    // The last interpretation option is the free one, whose wording comes from Text3. With the two
    // remark boxes filled as well, the cancel below has something to clear in every entry field of
    // the panel.
    click(s->Option2[3]);
    type(s->Text3, QStringLiteral("frei"));
    s->Text1->setPlainText(QStringLiteral("weg"));
    s->Text2->setText(QStringLiteral("weg"));
    click(s->CAbbrechen);
    EXPECT_EQ(face(s), "list");
    // A request counts as open while werein and s_ERGEBNIS are both null. Two such rows are left,
    // so the cancelled entry reached neither patient's row.
    EXPECT_EQ(count(QStringLiteral("HEPA_BEFUN"), QStringLiteral("werein IS NULL AND s_ERGEBNIS IS NULL")), 2);
    // The other patient is opened on purpose: the panel is one set of widgets reused for each
    // request, so anything the cancel or the opening left standing would be stored under the wrong
    // patient.
    userDoubleClickRow(*s->SSDBGrid1, rowOf(s, QStringLiteral("P1")));
    EXPECT_EQ(s->Label1->text(), "P1");
    EXPECT_EQ(displays(s), "|");
    EXPECT_EQ(marks(s), "----/----");
    EXPECT_TRUE(s->Text3->text().isEmpty());
    EXPECT_TRUE(s->Text1->toPlainText().isEmpty());
    EXPECT_TRUE(s->Text2->text().isEmpty());
    click(s->CAbbrechen);

    // "&Untersuchungsergebnis erfassen" presets nothing: "&Weiter" without a chosen result is
    // refused and stores nothing.
    select(s, {QStringLiteral("P2/0004")});
    // Command2 is the second way into the panel and works on the selected row, where the double
    // click works on the row it hits. Both must start from the same empty state.
    click(s->Command2);
    EXPECT_EQ(face(s), "result");
    EXPECT_EQ(s->Label1->text(), "P2");
    EXPECT_EQ(displays(s), "|");
    EXPECT_TRUE(s->Text3->text().isEmpty());
    EXPECT_EQ(marks(s), "----/----");
    // Prompts shown so far are forgotten first, so the count of one below belongs to this press of
    // CWeiter alone.
    platform::script::clearShown();
    click(s->CWeiter);
    EXPECT_EQ(face(s), "result");
    EXPECT_EQ(platform::script::shownPrompts().size(), 1);
    EXPECT_EQ(count(QStringLiteral("HEPA_BEFUN"), QStringLiteral("werein IS NULL AND s_ERGEBNIS IS NULL")), 2);

    // Nothing selected: the list stays, the displays empty.
    click(s->Option1[1]);
    click(s->Option2[2]);
    click(s->CAbbrechen);
    // The selection made for P2 would otherwise still stand after the cancel, and Command2 would
    // open that request instead of staying on the list.
    s->SSDBGrid1->clearSelection();
    click(s->Command2);
    EXPECT_EQ(face(s), "list");
    EXPECT_EQ(displays(s), "|");
    // The refusal without a result is a prompt to the user and not an error: it must not be
    // counted by the error desk.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The list opens without the result panel; reached later (by code before any request, as an
// analyser or a test would), it stands as the opening set it up, with the setting the opening read,
// and its handlers answer.
TEST_P(HepaTest, TheResultPanelIsBuiltWhenFirstReachedAsTheOpeningSetItUp)
{
    // The setting is 7 when the screen opens and 30 when the panel is built. Text2 must end up
    // with 7, which shows that the opening keeps the value it read and hands it to the later
    // build.
    setSetting(QStringLiteral("ANM1_MAX_LEN"), 7);
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    request(QStringLiteral("P1"), QStringLiteral("0001"));
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    // The panel is looked up by object name among the children, because reaching for one of its
    // members, as Text2 does below, is what builds it. Asking for the member here would destroy
    // the state being checked.
    EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("Frame1")), nullptr);
    EXPECT_TRUE(s->findChildren<QRadioButton*>().isEmpty());
    setSetting(QStringLiteral("ANM1_MAX_LEN"), 30);  // read by the opening, not by the panel's build
    EXPECT_EQ(s->Text2->maxLength(), 7);
    EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("Frame1")), s->Frame1);
    // Eight radio buttons are the four results and the four interpretations. Before the build
    // there were none.
    EXPECT_EQ(s->findChildren<QRadioButton*>().size(), 8);
    EXPECT_EQ(face(s), "list");
    // QPlainTextEdit has no maximum length of its own, so the screen has to cut the text itself.
    // With a limit of 7 the text keeps "zu lang": two letters, a blank and four letters.
    s->Text1->setPlainText(QStringLiteral("zu langer Text"));
    EXPECT_EQ(s->Text1->toPlainText(), "zu lang");
    // A click that fills the display shows that the handlers are connected in the late build too,
    // even though no request has been opened yet.
    click(s->Option1[1]);
    EXPECT_EQ(displays(s), kPos + QLatin1Char('|'));
    // Opening the request empties what code put there and shows the panel with its header.
    userDoubleClickRow(*s->SSDBGrid1, rowOf(s, QStringLiteral("P1")));
    EXPECT_EQ(face(s), "result");
    EXPECT_EQ(s->Label1->text(), "P1");
    EXPECT_EQ(displays(s), "|");
    EXPECT_EQ(marks(s), "----/----");
    click(s->CAbbrechen);
    EXPECT_EQ(face(s), "list");
}

TEST_P(HepaTest, OptionsAndTypingFillTheDisplays)
{
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    request(QStringLiteral("P1"), QStringLiteral("0001"));
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    select(s, {QStringLiteral("P1/0001")});
    click(s->Command2);
    const QStringList& texts = frmHepaFunktion::interpretationCaptions();
    EXPECT_EQ(displays(s), "|");  // nothing preset
    // The interpretation is chosen before the table runs because the first rows only click
    // results, yet expect the first caption to be standing in the interpretation display.
    click(s->Option2[0]);
    using Step = std::function<void()>;
    // The outer lambdas return steps that run long after the call, so the inner ones copy the
    // index. Captured by reference, it would be gone by the time the step runs.
    const auto option1 = [&](int i) -> Step { return [=] { click(s->Option1[i]); }; };
    const auto option2 = [&](int i) -> Step { return [=] { click(s->Option2[i]); }; };
    const auto caption2 = [&](int i) -> Step {
        // The text of an interpretation option is a separate label beside the button, found by its
        // object name, so its click has to be passed on to the option by the screen.
        return [=] { click(s->findChild<QLabel*>(QStringLiteral("Option2_%1_caption").arg(i))); };
    };
    const auto type3 = [&](const QString& t) -> Step { return [=] { typeInto(s->Text3, t); }; };
    // The free text is taken over when Text3 loses the focus. A click into another box is used to
    // cause this, as typing alone does not count as leaving.
    const Step leave = [=] { click(s->Text2); };
    // The rows build on one another: each starts from the choices the previous one left, so their
    // order matters and a new row in the middle changes what later rows must expect. An empty name
    // continues the group above it.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QString result, interpretation, text3;
    };
    // Choosing another interpretation empties Text3. After "HAT, unklar" the clicks on options 1
    // and 3 therefore end with an empty display and an empty box, and "frei" goes the same way
    // once option 0 has been clicked in between.
    const std::vector<Case> cases = {
        {"each result", {option1(1)}, kPos, texts.at(0), ""},
        {"", {option1(2)}, "Kontrolle erforderlich", texts.at(0), ""},
        {"", {option1(3)}, QStringLiteral("Befund ergeht in Kürze"), texts.at(0), ""},
        {"", {option1(0)}, kNeg, texts.at(0), ""},
        {"each interpretation", {option2(1)}, kNeg, texts.at(1), ""},
        {"", {option2(2)}, kNeg, texts.at(2), ""},
        {"a click on the text is a click on its option", {caption2(0)}, kNeg, texts.at(0), ""},
        {"the free text, taken when leaving it", {option2(3), type3(QStringLiteral("HAT, unklar")), leave}, kNeg,
         QStringLiteral("HAT, unklar"), QStringLiteral("HAT, unklar")},
        {"the free option shows the text already there", {option2(1), option2(3)}, kNeg, "", ""},
        {"", {option2(3), type3(QStringLiteral("frei")), leave, option2(0), option2(3)}, kNeg, "", ""},
        {"text typed under another option is dropped on leaving", {option2(2), type3(QStringLiteral("xyz")), leave}, kNeg, texts.at(2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks come after the last step of a row, so the states in between are not tested. A
        // row that needs one checked has to be split in two.
        for (const Step& step : c.steps) step();
        EXPECT_EQ(s->Label11->text(), c.result);
        EXPECT_EQ(s->Label12->text(), c.interpretation);
        EXPECT_EQ(s->Text3->text(), c.text3);
    }
}

// ---- the commit -----------------------------------------------------------------------------

TEST_P(HepaTest, CommitStoresTheDisplaysTheRemarkAsTypedFilesTheInternalRemarkAndPrints)
{
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    // P2 and P3 get no admission row, so the ward field of their printed finding must stay empty,
    // while P1's print names a ward.
    patient(QStringLiteral("P2"), QStringLiteral("HUBER"), QStringLiteral("ZOE"));
    patient(QStringLiteral("P3"), QStringLiteral("KERN"), QStringLiteral("UDO"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("CHI"));
    admission(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("INT"));  // the latest admission's ward is printed
    request(QStringLiteral("P1"), QStringLiteral("0001"));
    request(QStringLiteral("P2"), QStringLiteral("0001"));
    request(QStringLiteral("P3"), QStringLiteral("0001"));
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    // One row is one patient's entry with its result in four places: the finding's row, the
    // internal remark's table, the work list and the printout. The function fills the panel, and
    // the remaining fields are what must be found afterwards.
    struct Case {
        const char* pnr;
        std::function<void()> enter;
        const char* remark;     // s_ANMERKUNG afterwards
        const char* ergebnis;
        QString befund;
        const char* internal;   // the IntAnm row, "" for none
        const char* print;
    };
    const QStringList& texts = frmHepaFunktion::interpretationCaptions();
    const std::vector<Case> cases = {
        {"P1",
         [&] {
             // The remark is stored with its comma, semicolon, quotes and line break, and only the
             // blank at its end is cut. The internal remark keeps even its leading blank, so the
             // two texts are not treated alike.
             click(s->Option1[1]);
             click(s->Option2[1]);
             typeInto(s->Text1, QStringLiteral("a,b;c"));
             QTest::keyClick(s->Text1, Qt::Key_Return);
             type(s->Text1, QStringLiteral("\"d\" 'e' "));
             typeInto(s->Text2, QStringLiteral(" intern, mit; Satz"));
         },
         "a,b;c\n\"d\" 'e'", "positiv", texts.at(1), " intern, mit; Satz", "P1|0001|MAYER|ANNA|07.03.1950|A +|W|INT||Unterschrift des Arztes"},
        // "&Weiter" pressed straight from the free text: leaving it runs before the click.
        {"P2",
         [&] {
             // Remarks made of blanks count as empty: the finding gets an empty remark, and no row
             // at all is filed for the internal one.
             typeInto(s->Text1, QStringLiteral("   "));
             typeInto(s->Text2, QStringLiteral("   "));
             click(s->Option1[1]);
             click(s->Option2[3]);
             type(s->Text3, QStringLiteral("frei, mit \"Komma\""));
         },
         "", "positiv", QStringLiteral("frei, mit \"Komma\""), "", "P2|0001|HUBER|ZOE|07.03.1950|A +|W|||Unterschrift des Arztes"},
        // Only the result chosen for this patient: the interpretation left unchosen is stored empty.
        {"P3", [&] { click(s->Option1[0]); }, "", "negativ", QString(""), "", "P3|0001|KERN|UDO|07.03.1950|A +|W|||Unterschrift des Arztes"},
    };
    for (const Case& c : cases) {
        const QString pnr = QString::fromLatin1(c.pnr);
        SCOPED_TRACE(c.pnr);
        userDoubleClickRow(*s->SSDBGrid1, rowOf(s, pnr));
        ASSERT_EQ(s->Label1->text(), pnr);
        c.enter();
        // The jobs of the previous patient are dropped before the commit, so that exactly one job
        // is expected and index 0 is the print of this patient.
        printers->clear();
        printers->filled.clear();
        click(s->CWeiter);
        // The stored row is read as result, interpretation, remark, user, time and active flag.
        // Date and time stand joined without a blank, as in 2024.03.1514:22:01, and the flag stays
        // -1, so a finished finding is still active.
        EXPECT_EQ(stored(pnr + QStringLiteral("0001o")),
                  QStringLiteral("%1|%2|%3|12|2024.03.1514:22:01|-1").arg(QString::fromLatin1(c.ergebnis), c.befund, QString::fromLatin1(c.remark)));
        EXPECT_EQ(value(QStringLiteral("SELECT Anm FROM IntAnm WHERE Pnr = ? AND Aufnahme = '0001'"), {pnr}),
                  QString::fromLatin1(c.internal).isEmpty() ? QStringLiteral("<none>") : QString::fromLatin1(c.internal));
        // A row number of -1 means the patient is no longer listed: the commit has to read the
        // work list again, not just write the result.
        EXPECT_EQ(rowOf(s, pnr), -1);
        // The status line names what was stored, the print's own note after it.
        EXPECT_TRUE(menus::said().startsWith(QStringLiteral("Heparin Funktionsuntersuchung: Ergebnis ") + QString::fromLatin1(c.ergebnis) +
                                             QStringLiteral(" gespeichert für Patient ") + pnr + QStringLiteral(", Aufnahme 0001")))
            << menus::said().toStdString();
        EXPECT_EQ(face(s), "list");
        // The panel is emptied after the commit as after a cancel, so the remarks cannot reach the
        // next patient opened in it.
        EXPECT_TRUE(s->Text1->toPlainText().isEmpty());
        EXPECT_TRUE(s->Text2->text().isEmpty());
        ASSERT_EQ(printers->jobs().size(), 1);
        EXPECT_EQ(printers->jobs().first().document, "Hepabef.rpt");
        // The header as shown, the ward of the latest admission, no duplicate mark.
        EXPECT_EQ(printed(0), QString::fromUtf8(c.print));
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The cleaned remark stands in its box until the panel is left.
TEST_P(HepaTest, CommitShowsTheRemarkAsTypedWhilePrinting)
{
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    request(QStringLiteral("P1"), QStringLiteral("0001"));
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    QString shown;
    // The text is caught from inside the print, because the box is emptied when the panel is left
    // and could not be checked after the click returns.
    printers->duringPrint = [&] { shown = s->Text1->toPlainText(); };
    userDoubleClickRow(*s->SSDBGrid1, 0);
    click(s->Option1[0]);
    s->Text1->setPlainText(QStringLiteral("x,y\nz;"));
    click(s->CWeiter);
    EXPECT_EQ(shown, "x,y\nz;");
    EXPECT_EQ(value(QStringLiteral("SELECT s_ANMERKUNG FROM HEPA_BEFUN")), "x,y\nz;");
    EXPECT_EQ(printed(0), "P1|0001|MAYER|ANNA|07.03.1950|A +|W|CHI||Unterschrift des Arztes");
}

// Only the admission's open rows take the result; a request finished or withdrawn elsewhere after
// opening is refused with error 3021 whatever the choice: nothing written, no remark, no print.
TEST_P(HepaTest, CommitTakesOnlyOpenRowsAndRefusesARequestGoneElsewhere)
{
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    // The same admission has a finished and an open row. An update that matched patient and
    // admission alone would overwrite the signed finding of user 7.
    request(QStringLiteral("P1"), QStringLiteral("0001"), 7);  // finished and signed before
    request(QStringLiteral("P1"), QStringLiteral("0001"));
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    userDoubleClickRow(*s->SSDBGrid1, 0);
    click(s->Option1[1]);
    click(s->CWeiter);
    // The finished row keeps its old texts, its null remark, its user and its time, while the open
    // row beside it takes "positiv". The key's last letter tells the two apart: f for the finished
    // row, o for the open one.
    EXPECT_EQ(stored(QStringLiteral("P10001f")), "alt|alt|<NULL>|7|2020.01.0110:00:00|-1");
    EXPECT_TRUE(stored(QStringLiteral("P10001o")).startsWith(QLatin1String("positiv|")));
    EXPECT_EQ(printers->jobs().size(), 1);

    // Each way of losing the request is tried with both answers to the error window, 1 to go on
    // and 2 to leave. The outcome must be the same, so the answer may not decide whether something
    // is written.
    struct Case {
        const char* name;
        const char* elsewhere;
        int choice;
    };
    // The counter is raised before use, so the four rows get the patients Q2 to Q5 and none finds
    // anything left by the one before.
    int n = 1;
    for (const Case& c : {Case{"withdrawn elsewhere, go on", "UPDATE HEPA_BEFUN SET aktiv = 0 WHERE pnr = ?", 1},
                          Case{"withdrawn elsewhere, leave", "UPDATE HEPA_BEFUN SET aktiv = 0 WHERE pnr = ?", 2},
                          Case{"stored elsewhere first, go on", "UPDATE HEPA_BEFUN SET werein = 99, s_ERGEBNIS = 'dort' WHERE pnr = ?", 1},
                          Case{"stored elsewhere first, leave", "UPDATE HEPA_BEFUN SET werein = 99, s_ERGEBNIS = 'dort' WHERE pnr = ?", 2}}) {
        SCOPED_TRACE(c.name);
        const QString pnr = QStringLiteral("Q%1").arg(++n);
        patient(pnr, QStringLiteral("QUER"), QStringLiteral("ANNA"));
        admission(pnr, QStringLiteral("0001"));
        request(pnr, QStringLiteral("0001"));
        // The patient was added after the screen opened, so the list has to be filled again before
        // the row can be found and opened.
        s->ssdbgrid_fill(s->db);
        userDoubleClickRow(*s->SSDBGrid1, rowOf(s, pnr));
        ASSERT_EQ(s->Label1->text(), pnr);
        click(s->Option1[1]);
        typeInto(s->Text2, QStringLiteral("interne Notiz"));
        // A second connection plays the other workstation. It writes after the panel is open, so
        // the commit meets a request that the list still showed as open a moment ago.
        db::Database other = openAnother();
        other.execute(QString::fromLatin1(c.elsewhere), {pnr});
        // The comparison row is read after the other workstation's change. It thus holds that
        // change, and a commit that wrote over the result "dort" would be noticed.
        const QString before = stored(pnr + QStringLiteral("0001o"));
        printers->clear();
        ErrDesk::instance().resetForTest();
        ErrDesk::instance().scriptChoices({c.choice});
        click(s->CWeiter);
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
        EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("3021"))) << ErrDesk::instance().protocolText().toStdString();
        EXPECT_EQ(stored(pnr + QStringLiteral("0001o")), before);
        // The internal remark typed above must not be filed either: the refusal has to come before
        // that write or undo it.
        EXPECT_EQ(count(QStringLiteral("IntAnm"), QStringLiteral("Pnr = ?"), {pnr}), 0);
        EXPECT_TRUE(printers->jobs().isEmpty());
        // The user is not held in the panel of a request that is gone: the list returns, freshly
        // read without the patient, and the boxes are empty.
        EXPECT_EQ(face(s), "list");
        EXPECT_EQ(rowOf(s, pnr), -1);
        EXPECT_TRUE(s->Text2->text().isEmpty());
    }
}

// ---- withdrawal ------------------------------------------------------------------------------

TEST_P(HepaTest, WithdrawalTakesEverySelectedAdmissionInSelectionOrder)
{
    // The surnames are built from the patient numbers, so the list runs from P1 to P4. The
    // selection made later starts with P3 and so differs from the list's order.
    for (const char* p : {"P1", "P2", "P3", "P4"}) {
        patient(QString::fromLatin1(p), QStringLiteral("N") + QString::fromLatin1(p), QStringLiteral("X"));
        request(QString::fromLatin1(p), QStringLiteral("0001"));
    }
    request(QStringLiteral("P2"), QStringLiteral("0001"), 5);  // a finished finding of the admission goes too
    request(QStringLiteral("P2"), QStringLiteral("0002"));     // another admission stays
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    // The first in selection order fails (the user goes on): it is the one left open.
    select(s, {QStringLiteral("P3/0001"), QStringLiteral("P1/0001"), QStringLiteral("P2/0001")});
    // The first run of the withdrawal step is made to fail. As P3 was selected first it must be
    // the one left open. Worked in list order, P1 would be left instead.
    Proc::failStepForTest(QStringLiteral("edit_reset_ANF"), 1);
    ErrDesk::instance().scriptChoices({1});
    click(s->Command4);
    // Three rows are withdrawn for two admissions, since P2/0001 has both an open and a finished
    // row. P1 and P2 follow the failed P3, so one failure does not stop the rest.
    EXPECT_EQ(column(QStringLiteral("SELECT INTHEPA FROM HEPA_BEFUN WHERE aktiv = 0 ORDER BY INTHEPA")),
              (QStringList{"P10001o", "P20001f", "P20001o"}));
    // Left in the list are P3/0001, whose withdrawal failed, P2/0002, which was not selected, and
    // P4/0001.
    EXPECT_EQ(listed(s).size(), 3);
    EXPECT_GE(rowOf(s, QStringLiteral("P3")), 0);
    EXPECT_GE(rowOf(s, QStringLiteral("P2"), QStringLiteral("0002")), 0);

    // None selected: only the list is read again.
    s->SSDBGrid1->clearSelection();
    // The new patient is entered behind the screen's back, so its appearance in the list proves
    // that the button reads the list again even with nothing selected.
    patient(QStringLiteral("P5"), QStringLiteral("NEU"), QStringLiteral("X"));
    request(QStringLiteral("P5"), QStringLiteral("0001"));
    click(s->Command4);
    EXPECT_EQ(count(QStringLiteral("HEPA_BEFUN"), QStringLiteral("aktiv = 0")), 3);
    EXPECT_GE(rowOf(s, QStringLiteral("P5")), 0);
    EXPECT_EQ(face(s), "list");
}

TEST_P(HepaTest, AClickOnTheEmptyGridDisablesTheWithdrawalForGood)
{
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Command4->isEnabled());
    ASSERT_TRUE(userClickEmpty(*s->SSDBGrid1));
    EXPECT_FALSE(s->Command4->isEnabled());
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    request(QStringLiteral("P1"), QStringLiteral("0001"));
    // Neither filling the list again nor clicking a real row enables the button: once the empty
    // grid has been clicked, it stays disabled while this screen is open.
    s->ssdbgrid_fill(s->db);
    userClickRow(*s->SSDBGrid1, 0);
    EXPECT_FALSE(s->Command4->isEnabled());
}

// ---- old findings and duplicates ------------------------------------------------------------------

// The list opens without the old-findings list; reached by the face's button, or by code before it
// (as a test would), it stands in its place as the opening set it up, in the room kept for it.
TEST_P(HepaTest, TheOldFindingsListIsBuiltWhenFirstReachedInItsPlace)
{
    for (const char* road : {"button", "code"}) {
        SCOPED_TRACE(road);
        frmHepaFunktion* s = open();
        ASSERT_TRUE(s);
        expectOldFindingsAtOpening(*s, s);
        // Nothing on the face moves for the list (a search from the name box reaches it unseen).
        const auto places = [&] {
            // The rectangles are taken afresh at each call, so the places before and after the
            // list is built can be compared. A layout that kept no room for the list would shift
            // them.
            return QList<QRect>{s->Text16->geometry(), s->TVname->geometry(), s->CSuchen->geometry(), s->CBefDrucken->geometry(),
                                s->Command3->geometry()};
        };
        const QList<QRect> atOpening = places();
        // One side is made a std::string so that the characters are compared. Two plain literals
        // would compare by address.
        if (road == std::string("code")) {
            // Merely asking the list for its row count builds it, which is the road through code.
            // The button below then has to show the list already built.
            EXPECT_EQ(s->ListView1->rowCount(), 0);
        }
        click(s->Command1);
        expectOldFindingsListStands(*s, s);
        EXPECT_EQ(places(), atOpening);
        // The screen is closed after each road so that the next one starts from a screen whose
        // list has not been built.
        screens::closeWindow(s);
        QCoreApplication::processEvents();
    }
}

// Each search adds its hits to the list and the whole is sorted by admission number, not by
// patient. Withdrawn findings and patients without a current admission row stay out, while open
// requests are found like finished ones.
TEST_P(HepaTest, SearchOfOldFindingsAccumulatesSortedByAdmission)
{
    patient(QStringLiteral("P1"), QStringLiteral("MÜLLER"), QStringLiteral("ANNA"));
    patient(QStringLiteral("P2"), QStringLiteral("MÜLLNER"), QStringLiteral("BERT"));
    patient(QStringLiteral("P3"), QStringLiteral("STRAßER"), QStringLiteral("EVA"));
    patient(QStringLiteral("P4"), QStringLiteral("MÜLLER"), QStringLiteral("OHNE"));  // no current admission row
    patient(QStringLiteral("P5"), QStringLiteral("ABEL"), QStringLiteral("X"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    admission(QStringLiteral("P1"), QStringLiteral("0002"));  // any current admission row will do; found once
    admission(QStringLiteral("P2"), QStringLiteral("0001"));
    admission(QStringLiteral("P3"), QStringLiteral("0001"));
    admission(QStringLiteral("P4"), QStringLiteral("0001"), QStringLiteral("CHI"), 0);
    admission(QStringLiteral("P5"), QStringLiteral("0001"));
    request(QStringLiteral("P1"), QStringLiteral("0009"), 12);
    request(QStringLiteral("P1"), QStringLiteral("0003"));
    request(QStringLiteral("P1"), QStringLiteral("0005"), 12, 0);  // withdrawn
    request(QStringLiteral("P2"), QStringLiteral("0004"), 12);
    request(QStringLiteral("P3"), QStringLiteral("0002"), 12);
    request(QStringLiteral("P4"), QStringLiteral("0001"), 12);
    request(QStringLiteral("P5"), QStringLiteral("0001"), 12);
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    s->Command1_Click();
    ASSERT_TRUE(s->Frame3->isVisible());
    // An entry is shortened to patient number and admission, the first two columns, which is
    // enough to check both the hits and their order.
    const auto entries = [&] {
        QStringList out;
        for (int r = 0; r < s->ListView1->rowCount(); ++r) out << s->ListView1->itemText(r) + QLatin1Char('/') + s->ListView1->subItem(r, 1);
        return out;
    };
    struct Case {
        const char* name;
        QString surname, firstName;
        QString shownSurname;  // the box afterwards
        const char* message;
        QStringList list;      // PNR/AUFNAHME, the list after the search
    };
    // The rows share one growing list. "mül" finds 0003, 0004 and 0009, "straß" puts 0002 in front
    // of them, and "müll" with the first name "b" adds 0004 again, because hits already listed are
    // not filtered out.
    const std::vector<Case> cases = {
        {"two characters: no search", QStringLiteral("ab"), "", "AB", "", {}},
        {"trimmed, upper case, a prefix", QStringLiteral("  mül "), "", QStringLiteral("MÜL"), "", {"P1/0003", "P2/0004", "P1/0009"}},
        {"no hit keeps the list", QStringLiteral("zzz"), "", "ZZZ", "Kein Patient entspricht Ihrer Anfrage!", {"P1/0003", "P2/0004", "P1/0009"}},
        {"with ß", QStringLiteral("straß"), "", QStringLiteral("STRAß"), "", {"P3/0002", "P1/0003", "P2/0004", "P1/0009"}},
        {"with a first name; found again, listed twice", QStringLiteral("müll"), QStringLiteral("b"), QStringLiteral("MÜLL"), "",
         {"P3/0002", "P1/0003", "P2/0004", "P2/0004", "P1/0009"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::script::clearShown();
        s->Text16->clear();
        s->TVname->clear();
        typeInto(s->Text16, c.surname);
        typeInto(s->TVname, c.firstName);
        click(s->CSuchen);
        // The surname is shown trimmed and in upper case, but ß stays as it is. Qt's own toUpper
        // would turn it into SS, which would not match the stored STRAßER.
        EXPECT_EQ(s->Text16->text(), c.shownSurname);
        // The searched name stays marked and focused, so the next name typed replaces it. This
        // holds after a refused or fruitless search too.
        EXPECT_EQ(s->Text16->selectedText(), c.shownSurname);
        EXPECT_TRUE(s->Text16->hasFocus());
        // An empty expectation means that no prompt appeared. A name of two characters is
        // therefore passed over silently, while a search without a hit tells the user.
        EXPECT_EQ(platform::script::shownPrompts().join(QLatin1Char(';')), QString::fromUtf8(c.message));
        EXPECT_EQ(entries(), c.list);
    }
    // The entry carries the master row's values as stored.
    EXPECT_EQ((QStringList{s->ListView1->subItem(0, 2), s->ListView1->subItem(0, 3), s->ListView1->subItem(0, 4), s->ListView1->subItem(0, 5),
                           s->ListView1->subItem(0, 6)}),
              (QStringList{QStringLiteral("STRAßER"), "EVA", "07.03.1950", "A +", "W"}));
    // Return in the name box searches as the default button does.
    s->Text16->clear();
    s->TVname->clear();
    typeInto(s->Text16, QStringLiteral("abel"));
    QTest::keyClick(s->Text16, Qt::Key_Return);
    // P5 comes first because its admission 0001 is the lowest number in the list, not because it
    // was found last.
    EXPECT_EQ(entries().first(), "P5/0001");
    click(s->Command3);
    EXPECT_FALSE(s->Frame3->isVisible());
}

TEST_P(HepaTest, DuplicatePrintOfTheSelectedEntry)
{
    // Blood group and sex are null, so their two fields in the printed line must be empty and not
    // hold a null marker.
    patient(QStringLiteral("P1"), QStringLiteral("MÜLLER"), QStringLiteral("ANNA"), QStringLiteral("1950.03.07"), QVariant(), QVariant());
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("CHI"));
    admission(QStringLiteral("P1"), QStringLiteral("0004"), QStringLiteral("INT"));
    request(QStringLiteral("P1"), QStringLiteral("0001"), 12);
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    s->Command1_Click();

    // No entry selected: the error window (scripted), and nothing printed whatever the choice.
    for (int choice : {1, 2}) {
        // The error desk is reset for each answer, so one error is expected each time and the
        // scripted choice is the one that this error takes.
        ErrDesk::instance().resetForTest();
        ErrDesk::instance().scriptChoices({choice});
        click(s->CBefDrucken);
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
        EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("91")));
        EXPECT_TRUE(printers->jobs().isEmpty());
    }

    typeInto(s->Text16, QStringLiteral("Müller"));
    click(s->CSuchen);
    ASSERT_EQ(s->ListView1->rowCount(), 1);
    // The click lands on a cell in the middle of the row: any column has to select the entry for
    // the print, not just the first.
    userClickItem(*s->ListView1, 0, 3);
    click(s->CBefDrucken);
    ASSERT_EQ(printers->jobs().size(), 1);
    // The ward is INT from the latest admission 0004, although the finding belongs to 0001. A
    // duplicate carries its mark where the first print has an empty field, and leaves the
    // signature line empty.
    EXPECT_EQ(printed(0), QStringLiteral("P1|0001|MÜLLER|ANNA|07.03.1950|||INT|DUPLIKAT|"));
}

// ---- standard texts ---------------------------------------------------------------------------

TEST_P(HepaTest, StandardTextsLandInThisScreensRemark)
{
    // The differentiation screen open, its token left in the picker.
    screens::ScreenHooks h;
    // The other screen is reduced to a widget with that screen's name and a Text1 field, which is
    // the target the picker's token names. A text sent to the old token would land there and be
    // seen.
    h.create = [] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("frmAntikUnt"));
        auto* t = new QLineEdit(w);
        t->setObjectName(QStringLiteral("Text1"));
        return w;
    };
    screens::registerScreen(QStringLiteral("frmAntikUnt"), h);
    QWidget* antik = screens::load(QStringLiteral("frmAntikUnt"));
    ASSERT_TRUE(antik);
    FormZuatzTexte::openFor(FormZuatzTexte::Member::Antibody, QStringLiteral("frmantikunt.Text1.text"));

    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    request(QStringLiteral("P1"), QStringLiteral("0001"));
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    userDoubleClickRow(*s->SSDBGrid1, 0);
    s->Text1->setPlainText(QStringLiteral("Probe"));
    QTest::mouseClick(s->Text1->viewport(), Qt::LeftButton);  // other buttons do nothing
    // The click goes to the viewport because that is the widget in which a QPlainTextEdit receives
    // its mouse events.
    QTest::mouseClick(s->Text1->viewport(), Qt::RightButton);
    FormZuatzTexte* picker = FormZuatzTexte::instance(FormZuatzTexte::Member::Antibody);
    ASSERT_TRUE(picker);
    // The picker was already open for the other screen, so the right click must change its token
    // and not just bring it forward. Otherwise the pick would go to the wrong screen's field.
    EXPECT_EQ(picker->token(), "frmhepafunktion.Text1.text");
    const QString pick = FormZuatzTexte::builtInTexts(FormZuatzTexte::Member::Antibody).at(2);
    picker->Combo1_Click(2);
    // The picked text is added behind what is already in the box, with one blank between, and does
    // not replace it.
    EXPECT_EQ(s->Text1->toPlainText(), QStringLiteral("Probe ") + pick);
    EXPECT_TRUE(antik->findChild<QLineEdit*>(QStringLiteral("Text1"))->text().isEmpty());
    screens::closeWindow(antik);
    // The registration is taken back after its window is closed, so that it does not outlast this
    // test.
    screens::unregisterScreen(QStringLiteral("frmAntikUnt"));
}

// ---- the request's journey ----------------------------------------------------------------------

TEST_P(HepaTest, JourneyFromTheAdmissionsRequestToTheDuplicate)
{
    patient(QStringLiteral("P77"), QStringLiteral("REISE"), QStringLiteral("ROSA"), QStringLiteral("1944.05.06"), QStringLiteral("AB+"),
            QStringLiteral("W"));
    admission(QStringLiteral("P77"), QStringLiteral("0001"), QStringLiteral("CHI"));
    admission(QStringLiteral("P77"), QStringLiteral("0002"), QStringLiteral("KAR"));
    // The rows the admission writes.
    Module5::write_to_HEPA_anf(QStringLiteral("P77"), QStringLiteral("0001"), db());
    Module5::write_to_HEPA_anf(QStringLiteral("P77"), QStringLiteral("0002"), db());
    // Both rows must come out of the admission's own writer active and without a user, since these
    // are the conditions under which the work list shows them.
    ASSERT_EQ(count(QStringLiteral("HEPA_BEFUN"), QStringLiteral("pnr = 'P77' AND werein IS NULL AND aktiv = -1")), 2);
    frmHepaFunktion* s = open();
    ASSERT_TRUE(s);
    ASSERT_EQ(listed(s), (QStringList{"P77|0001|REISE|ROSA|06.05.1944|AB+|W", "P77|0002|REISE|ROSA|06.05.1944|AB+|W"}));

    select(s, {QStringLiteral("P77/0001")});
    click(s->Command2);
    click(s->Option1[1]);
    click(s->Option2[1]);
    typeInto(s->Text1, QStringLiteral("HIPA positiv, bitte"));
    QTest::keyClick(s->Text1, Qt::Key_Return);
    type(s->Text1, QStringLiteral("Kontrolle"));
    typeInto(s->Text2, QStringLiteral("Arzt informiert"));
    click(s->CWeiter);
    const db::Recordset rs = db().query(QStringLiteral("SELECT s_ERGEBNIS, s_BEFUND, s_ANMERKUNG, werein, wannein FROM HEPA_BEFUN "
                                                       "WHERE pnr = 'P77' AND Aufnahme = '0001'"));
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.text(QStringLiteral("s_ERGEBNIS")), "positiv");
    EXPECT_EQ(rs.text(QStringLiteral("s_BEFUND")), frmHepaFunktion::interpretationCaptions().at(1));
    EXPECT_EQ(rs.text(QStringLiteral("s_ANMERKUNG")), "HIPA positiv, bitte\nKontrolle");
    EXPECT_EQ(rs.field(QStringLiteral("werein")).toInt(), 12);
    // Eighteen characters are a date of ten and a time of eight without a blank between. Only the
    // length is checked here, not the moment itself.
    EXPECT_EQ(rs.text(QStringLiteral("wannein")).size(), 18);
    EXPECT_EQ(value(QStringLiteral("SELECT Anm FROM IntAnm WHERE Pnr = 'P77' AND Aufnahme = '0001' AND aktiv = -1")), "Arzt informiert");
    EXPECT_EQ(listed(s), QStringList{"P77|0002|REISE|ROSA|06.05.1944|AB+|W"});
    ASSERT_EQ(printers->jobs().size(), 1);
    // The ward is KAR from admission 0002, though the finding is that of 0001: the ward is where
    // the patient is now, not where the request arose.
    EXPECT_EQ(printed(0), "P77|0001|REISE|ROSA|06.05.1944|AB+|W|KAR||Unterschrift des Arztes");

    // Found by the name and printed again as a duplicate.
    s->Command1_Click();
    typeInto(s->Text16, QStringLiteral("reise"));
    typeInto(s->TVname, QStringLiteral("ros"));
    click(s->CSuchen);
    ASSERT_EQ(s->ListView1->rowCount(), 2);  // the finding and the open request
    // The list is sorted by admission, so row 0 is the finished finding of 0001 and the open
    // request of 0002 stands below it.
    userClickItem(*s->ListView1, 0);
    click(s->CBefDrucken);
    ASSERT_EQ(printers->jobs().size(), 2);
    // The jobs are not cleared in this test, so the duplicate is the second one, at index 1. It
    // repeats the first print except for the mark and the signature line.
    EXPECT_EQ(printed(1), "P77|0001|REISE|ROSA|06.05.1944|AB+|W|KAR|DUPLIKAT|");
    click(s->Command3);

    // The second request withdrawn.
    select(s, {QStringLiteral("P77/0002")});
    click(s->Command4);
    // A withdrawal keeps the row and sets its active flag to 0, so the request leaves the work
    // list but can still be read in the table.
    EXPECT_EQ(value(QStringLiteral("SELECT aktiv FROM HEPA_BEFUN WHERE pnr = 'P77' AND Aufnahme = '0002'")), "0");
    EXPECT_TRUE(listed(s).isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

}  // namespace

HEMORA_DB_TEST_SUITE(HepaTest);

}  // namespace hemora::test
