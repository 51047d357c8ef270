// The patient data window: its load by settings and opening context, the search-filter fields, the
// way back to the search page, closing and opening again through the menu, and the link to the
// patient-data program.
#include "PatListFixture.h"

#include "core/DdeLink.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionFrame>

#include <map>
#include <thread>

using namespace hemora;
using namespace hemora::test;

namespace {

// -1: not checked.
struct Expect {
    // Object name handed to w(). A name that finds no widget skips the remaining checks of that
    // row only.
    const char* control;
    // Compared with !isHidden(), the control's own flag, so a control inside a hidden frame still
    // counts as shown. 1 is shown, 0 is hidden.
    int shown;
    // Compared with isEnabled(), which also turns false when a parent is disabled.
    int enabled;
    // Null leaves the text unchecked, while "" demands an empty text, as for Label1 in the first
    // case. The check reads buttons and labels; another kind of widget would compare as empty.
    const char* text = nullptr;
};

// One opening of the window. Members left out at the end of a row take the defaults below, so a
// row names reprintAfter and combo1Entries just where they differ from 0 and 1.
struct LoadCase {
    const char* name;
    // Laid over the built-in values before opening. The variant's type decides how a value is
    // stored: a QString as text, anything else as a short.
    std::map<QString, QVariant> settings;
    // The context flags hold -1 for on and 0 for off. Both 0 is the opening from the menu.
    short antik = 0;
    short konsEin = 0;
    const char* arzt = "";
    // State of gReprintForMpa before the load; reprintAfter is what the load must leave in it.
    short reprintBefore = 0;
    std::vector<Expect> expect;
    short reprintAfter = 0;
    // Counts the blank first entry as well, so 1 means no hospital is offered and 2 means one is.
    int combo1Entries = 1;
};

}  // namespace

// Adds nothing to PatListTest. A type of its own gives these tests their own suite name, which the
// last line of the file needs.
struct PatientListWindow : PatListTest {};

// Runs the table through one open and close per case and compares controls, reprint flag and
// hospital choice after each load.
TEST_P(PatientListWindow, LoadFollowsTheSettingsAndTheOpeningContext)
{
    // Each row reads: name, settings, antik, konsEin, doctor code, flag before, expected controls,
    // flag after, entries in Combo1. In the second case the closing 0, 2 means the flag stays 0
    // and Combo1 holds the blank and one hospital.
    const std::vector<LoadCase> cases = {
        {"defaults from the menu",
         {},
         0, 0, "", 0,
         {{"Label3", 1, -1, "MAC"},
          {"Combo1", 1, -1},
          {"Check1", 0, -1},
          {"frbgrausweis", 0, -1},
          {"pbNachdruckTagetik", 1, 1},
          {"Command2", 0, 0},
          {"pbHonorarnote", 0, 0},
          {"CPatBearbeiten", 1, 0},
          {"CAKUntersuchung", 0, 0},
          {"CheckBox1", 1, -1},
          {"Frame6", 0, 0},
          {"CBefDrucken", -1, -1, "BGR Befund Nachdruck"},
          {"Chck_Vorbefund", 1, 1},
          {"chkRHPosNeg", 0, 0},
          {"frrhposneg", 0, 0},
          {"Frame1", 1, -1},
          {"Picture11", 0, -1},
          {"Picture1", 0, -1},
          {"Label1", 0, -1, ""},
          {"CSuchen", -1, 0}}},
        {"antibody picker with the hospital choice",
         {{"GET_FROM_DUKO", 1}},
         -1, 0, "", 0,
         {{"CAKUntersuchung", 1, 1, "AK-Untersuchung"}, {"CPatBearbeiten", 0, 0}, {"CheckBox1", 0, -1}, {"Combo1", 0, -1}},
         0, 2},
        {"antibody picker without the hospital choice",
         {{"GET_FROM_DUKO", 0}},
         -1, 0, "", 0,
         {{"CAKUntersuchung", 1, 1, "AK-Untersuchung"}, {"Combo1", 1, -1}}},
        {"menu with the hospital choice",
         {{"GET_FROM_DUKO", 1}},
         0, 0, "", 0,
         {{"Combo1", 1, -1}},
         0, 2},
        {"receipt picker wins over the antibody caption",
         {},
         -1, -1, "", 0,
         {{"CAKUntersuchung", 1, 1, "Patient-Eigenblut"}, {"CheckBox1", 0, -1}}},
        {"reprint for the archive keeps the flag",
         {{"DUKO_BEFUND_DUPLIKAT", 1}},
         0, 0, "", -1,
         {{"Check1", 1, -1, "Befund für MPA nachdrucken"}},
         -1},
        {"reprint to the hospital system, flag set",
         {{"DUKO_BEFUND_DUPLIKAT", 2}},
         0, 0, "", 0,
         {{"Check1", 1, -1, "Befund ans KIS senden"}},
         -1},
        {"reprint to the hospital system, flag cleared",
         {{"DUKO_BEFUND_DUPLIKAT", 3}},
         0, 0, "", -1,
         {{"Check1", 1, -1, "Befund ans KIS senden"}},
         0},
        {"association site, user without doctor code",
         {{"DUKO_BEFUND_DUPLIKAT", 2}, {"BEFUND_LINDGAU", 1}},
         0, 0, "   ", 0,
         {{"Check1", 0, 0},
          {"Frame6", 1, 1},
          {"pbshowKorvadoc", 1, 1},
          {"CBefDrucken", -1, -1, "Kumulativen Befund drucken"},
          {"Chck_Vorbefund", 0, 0}},
         -1},
        {"association site, doctor",
         {{"DUKO_BEFUND_DUPLIKAT", 2}, {"BEFUND_LINDGAU", 1}},
         0, 0, "D7", 0,
         {{"Check1", 1, 1}},
         -1},
        {"DiaMed labels win over day labels",
         {{"ANZAHL_DIAMED_ETIKETTEN", 2}, {"ANZAHL_TAGESETIKETTEN", 1}},
         0, 0, "", 0,
         {{"Command2", 1, 1}, {"pbNachdruckTagetik", 0, 0}}},
        {"no label reprint",
         {{"ANZAHL_DIAMED_ETIKETTEN", 0}, {"ANZAHL_TAGESETIKETTEN", 0}},
         0, 0, "", 0,
         {{"Command2", 0, 0}, {"pbNachdruckTagetik", 0, 0}}},
        {"fee note, card, Rh mark, site word for the case number",
         {{"HONORARNOTE", 1}, {"PRINT_BGRAUSWEIS", 1}, {"RHPOSNEG", 1}, {"BEZ_MAC", QStringLiteral("AZ")}},
         0, 0, "", 0,
         {{"pbHonorarnote", 1, 1}, {"frbgrausweis", 1, -1}, {"chkRHPosNeg", 1, 1}, {"frrhposneg", 1, 1}, {"Label3", -1, -1, "AZ"}}},
    };
    // Both hospitals exist for every case, so the choice depends on GET_FROM_DUKO alone. The
    // second is entered with a final 0 and must stay out: the expected count is 2, not 3.
    hospital(QStringLiteral("Klinikum Nord"), QStringLiteral("42"), 1);
    hospital(QStringLiteral("Altes Haus"), QStringLiteral("43"), 2, 0);
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the built-in values first, so that a case does not inherit what the one before
        // it set, such as DUKO_BEFUND_DUPLIKAT 2.
        settings::applyBuiltIns();
        for (const auto& [key, value] : c.settings) {
            if (value.typeId() == QMetaType::QString) settings::setText(key, value.toString());
            else settings::setInteger(key, static_cast<short>(value.toInt()));
        }
        // The globals are set before open(), because the load itself reads them. They are set anew
        // in each case, zeros included.
        gPatListFromAntikUnt = c.antik;
        gPatListFromKonsEin = c.konsEin;
        gUserArztCode = QString::fromLatin1(c.arzt);
        gReprintForMpa = c.reprintBefore;
        open();
        for (const Expect& e : c.expect) {
            SCOPED_TRACE(e.control);
            QWidget* x = w(e.control);
            // Keeps a missing control from being dereferenced, while the other expectations of the
            // case still run.
            if (!x) continue;
            if (e.shown >= 0) {
                EXPECT_EQ(!x->isHidden(), e.shown == 1);
            }
            if (e.enabled >= 0) {
                EXPECT_EQ(x->isEnabled(), e.enabled == 1);
            }
            if (e.text) {
                QString t;
                // Buttons and labels share no text() in a common base class, so each kind is cast
                // on its own. The cast to QAbstractButton covers check boxes too.
                if (auto* b = qobject_cast<QAbstractButton*>(x)) t = b->text();
                else if (auto* l = qobject_cast<QLabel*>(x)) t = l->text();
                EXPECT_EQ(t, QString::fromUtf8(e.text));
            }
        }
        // The three reprint settings differ here: 1 leaves -1 as it was, 2 turns 0 into -1, and 3
        // turns -1 into 0.
        EXPECT_EQ(gReprintForMpa, c.reprintAfter);
        EXPECT_EQ(w<QComboBox>("Combo1")->count(), c.combo1Entries);
        // The first entry is blank in each case, with or without hospitals behind it.
        EXPECT_EQ(w<QComboBox>("Combo1")->itemText(0), QString());
        if (c.combo1Entries == 2) {
            EXPECT_EQ(w<QComboBox>("Combo1")->itemText(1), QStringLiteral("Klinikum Nord"));
        }
        closeWindow();
        // Stops the whole test if the window survived, since the next open() has to load afresh
        // for its case to mean anything.
        ASSERT_EQ(window(), nullptr);
    }
}

TEST_P(PatientListWindow, ReprintBoxDrivesTheFlagAsTheSiteSettingSays)
{
    // With 2 the box shows unticked while the flag is set: the first click keeps it, the second clears it.
    settings::setInteger(QStringLiteral("DUKO_BEFUND_DUPLIKAT"), 2);
    open();
    auto* box = w<QCheckBox>("Check1");
    // The box and the flag disagree right after the load: unticked, yet -1. The clicks below bring
    // them into step: ticking writes -1, unticking writes 0.
    ASSERT_FALSE(box->isChecked());
    ASSERT_EQ(gReprintForMpa, -1);
    box->click();
    EXPECT_EQ(gReprintForMpa, -1);
    box->click();
    EXPECT_EQ(gReprintForMpa, 0);
    closeWindow();

    // With 3 the load leaves box and flag both off, so here the first click already changes the
    // flag from 0 to -1.
    settings::setInteger(QStringLiteral("DUKO_BEFUND_DUPLIKAT"), 3);
    open();
    EXPECT_EQ(gReprintForMpa, 0);
    w<QCheckBox>("Check1")->click();
    EXPECT_EQ(gReprintForMpa, -1);
}

// The deleted-patients box reads whole in the frame's italic face, its last letter's overhang too.
TEST_P(PatientListWindow, TheDeletedPatientsBoxShowsItsCaptionWhole)
{
    open();
    auto* box = w<QCheckBox>("CheckBox1");
    // The box gets its final width from the layout once the window is shown and the pending events
    // have run; measured earlier, the width would mean nothing.
    box->window()->show();
    QApplication::processEvents();
    const QFontMetrics fm(box->font());
    const QString text = box->text();
    // The room the box gives its text: its width less what its hint adds beside the text.
    const int room = box->width() - (box->sizeHint().width() - fm.horizontalAdvance(text));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get a width. The
    // tight rectangle is used because an italic letter can reach beyond its horizontal advance,
    // which would hide a clipped edge.
    EXPECT_GE(room, fm.tightBoundingRect(text).right() + 1) << text.toStdString();
}

// The choice is filled at the load, so the test opens the window twice: with an empty table, then
// with three rows.
TEST_P(PatientListWindow, WeakDTextsFillTheChoiceWithATrailingBlankEntry)
{
    settings::setInteger(QStringLiteral("DWLANG"), 1);
    open();
    auto* box = w<QComboBox>("cmbDWLang");
    // An empty table still gives one entry, a single blank and not an empty text, and it is the
    // current one.
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), QStringLiteral(" "));
    EXPECT_EQ(box->currentText(), QStringLiteral(" "));
    closeWindow();

    // Entered out of order on purpose: pos 2 comes before pos 1, and the expected list follows
    // pos. The row with aktiv 0 must not appear, although its pos 3 would put it last.
    row("DWLang", {"pos", "aktiv", "DWWert"}, {2, -1, QStringLiteral("Dw schwach")});
    row("DWLang", {"pos", "aktiv", "DWWert"}, {1, -1, QStringLiteral("Dw partiell")});
    row("DWLang", {"pos", "aktiv", "DWWert"}, {3, 0, QStringLiteral("alt")});
    open();
    box = w<QComboBox>("cmbDWLang");
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
    // The blank entry closes the list after the sorted texts, where it also stood alone before.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Dw partiell"), QStringLiteral("Dw schwach"), QStringLiteral(" ")}));
}

TEST_P(PatientListWindow, FilterFieldsEnableTheSearchAndNormaliseWhatWasTyped)
{
    open();
    auto* search = w<QPushButton>("CSuchen");
    // Upper case is applied while typing, before the field is left.
    type("MaskEdit1", QStringLiteral("a"));
    EXPECT_EQ(w<QLineEdit>("MaskEdit1")->text(), QStringLiteral("A"));
    EXPECT_TRUE(search->isEnabled());
    type("MaskEdit1", QString());
    EXPECT_FALSE(search->isEnabled());

    // A first name alone does not enable the search.
    type("TVname", QStringLiteral("eva"));
    // The first name stays in its field through the next steps, so the button's changes below come
    // from the other fields.
    EXPECT_FALSE(search->isEnabled());
    // A surname does, and emptying it disables it again.
    type("Text3", QStringLiteral("m"));
    EXPECT_TRUE(search->isEnabled());
    type("Text3", QString());
    EXPECT_FALSE(search->isEnabled());
    // A social-insurance number enables it and emptying it leaves it enabled.
    type("txtSVNR", QStringLiteral("1234"));
    type("txtSVNR", QString());
    // Surname and patient number are empty at this point, so the button is on because of the
    // insurance number field alone.
    EXPECT_TRUE(search->isEnabled());

    // Leaving the fields.
    type("Text3", QStringLiteral("  muster "));
    type("Text2", QStringLiteral(" ab 12"));
    type("TVname", QStringLiteral("o'nEil-2x"));
    // Moving the focus away is what triggers the clean-up of the first name, the last field typed
    // into.
    w<QLineEdit>("txtGDAT")->setFocus();
    // The surname loses its outer blanks, whereas the next field keeps its leading one: " ab 12"
    // becomes " AB 12".
    EXPECT_EQ(w<QLineEdit>("Text3")->text(), QStringLiteral("MUSTER"));
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), QStringLiteral(" AB 12"));
    // The first name drops the apostrophe and the digit and keeps the hyphen: o'nEil-2x becomes
    // ONEIL-X.
    EXPECT_EQ(w<QLineEdit>("TVname")->text(), QStringLiteral("ONEIL-X"));
    type("TVname", QStringLiteral("e"));
    type("txtGDAT", QStringLiteral("1.2.1970"));
    w<QLineEdit>("MaskEdit1")->setFocus();
    EXPECT_EQ(w<QLineEdit>("TVname")->text(), QStringLiteral("E"));
    // A valid date is padded to two digits for day and month: 1.2.1970 becomes 01.02.1970.
    EXPECT_EQ(w<QLineEdit>("txtGDAT")->text(), QStringLiteral("01.02.1970"));
    // No message up to here, so the one counted at the end belongs to the refused date.
    EXPECT_TRUE(prompts().isEmpty());
    // A date the check refuses keeps what was typed, after the check's own warning.
    type("txtGDAT", QStringLiteral("31.02.1970"));
    w<QLineEdit>("MaskEdit1")->setFocus();
    EXPECT_EQ(w<QLineEdit>("txtGDAT")->text(), QStringLiteral("31.02.1970"));
    EXPECT_EQ(prompts().size(), 1);
}

TEST_P(PatientListWindow, EnterSearchesAndEscHandsOverOnlyInAPickerContext)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
    open();
    type("Text3", QStringLiteral("MUS"));
    // Return in a filter field starts the search without the search button being pressed.
    QTest::keyClick(w<QLineEdit>("Text3"), Qt::Key_Return);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A2401001")});
    // The hand-over button is hidden in the menu context: Esc does nothing.
    QTest::keyClick(w<QLineEdit>("Text3"), Qt::Key_Escape);
    EXPECT_TRUE(prompts().isEmpty());
    closeWindow();

    // Set after closeWindow(), because closing the window resets this flag to 0.
    gPatListFromAntikUnt = -1;
    open();
    // In the picker Esc presses the hand-over button, which closes the window.
    QTest::keyClick(w<QLineEdit>("Text3"), Qt::Key_Escape);
    EXPECT_TRUE(prompts().isEmpty());
    // The closed window is deleted through a posted event. No event loop runs here, so the
    // deletion is delivered by hand before window() is asked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window(), nullptr);
}

// Drives one menu item through open, open again, close and reopen, using a changed BEZ_MAC to tell
// whether a load took place.
TEST_P(PatientListWindow, MenuCommandOpensOnceAndClosingClearsTheFlagsAndGivesTheItemBack)
{
    // Reset before the main window is built and again after it is deleted, so that no menu state
    // crosses from one main window to another test.
    menus::resetMenuService();
    auto* main = new MDIForm1;
    main->show();
    QAction* item = menus::item(QStringLiteral("PATDAT"), main);
    ASSERT_NE(item, nullptr);

    item->trigger();
    frmPatListnew* first = window();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(w<QLabel>("Label3")->text(), QStringLiteral("MAC"));
    // Chosen again, the item brings the open window forward: no second window, no second load.
    ASSERT_TRUE(item->isEnabled());
    // A probe: had the second trigger loaded again, Label3 would read XY and not MAC.
    settings::setText(QStringLiteral("BEZ_MAC"), QStringLiteral("XY"));
    item->trigger();
    EXPECT_EQ(window(), first);
    EXPECT_EQ(w<QLabel>("Label3")->text(), QStringLiteral("MAC"));
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);

    // A picker caller sets its flag on the open window; closing clears every flag.
    gPatListFromKonsEin = -1;
    // Both flags are set after the load, so the zeros expected below can come from the closing
    // alone.
    gReprintForMpa = -1;
    // Closes the MDI frame around the form, which is the parent the main window's area gave it.
    qobject_cast<QMdiSubWindow*>(first->parentWidget())->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window(), nullptr);
    // The item must be usable again after the close, or the reopening below could not be
    // triggered.
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(gPatListFromKonsEin, 0);
    EXPECT_EQ(gPatListFromAntikUnt, 0);
    EXPECT_EQ(gReprintForMpa, 0);

    // Opening again loads again.
    settings::setText(QStringLiteral("BEZ_MAC"), QStringLiteral("AZ"));
    item->trigger();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(w<QLabel>("Label3")->text(), QStringLiteral("AZ"));
    // The receipt flag set earlier is gone, so this opening counts as one from the menu and the
    // hand-over button is off.
    EXPECT_FALSE(w("CAKUntersuchung")->isEnabled());
    closeWindow();
    delete main;
    menus::resetMenuService();
}

// Opened from the menu in a main window of a small screen, the patient-number and birth-date fields
// still show a whole value: the text fits the field's inner width as the line edit lays it out.
TEST_P(PatientListWindow, ThePatientNumberFieldShowsAWholeNumberInASmallMainWindow)
{
    // The demo site's switches: the blood-group card frame stands beside the filter.
    settings::setInteger(QStringLiteral("PRINT_BGRAUSWEIS"), 1);
    menus::resetMenuService();
    auto* main = new MDIForm1;
    // Narrow enough to squeeze the filter fields, which the card frame beside them narrows
    // further.
    main->resize(800, 800);
    main->show();
    QAction* item = menus::item(QStringLiteral("PATDAT"), main);
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_NE(window(), nullptr);
    // Lets the layout settle, since the measurements below depend on the fields' real widths.
    QApplication::processEvents();
    // A patient number and a birth date as the fields take them.
    for (auto [field, value] : {std::pair{"MaskEdit1", QStringLiteral("V2612001")}, std::pair{"txtGDAT", QStringLiteral("01.02.1970")}}) {
        type(field, value);
        QLineEdit* e = w<QLineEdit>(field);
        // The field must have taken the value unchanged, or the width measured below would be that
        // of another text.
        ASSERT_EQ(e->text(), value);
        // Rebuilds the style option a line edit uses for itself, so the style answers with the
        // same contents rectangle it uses when painting.
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
        const QRect inner = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e) - e->textMargins();
        // The line edit keeps two pixels free on either side of its text, hence the 2 * 2. A text
        // wider than the rest would scroll and lose its start or end.
        EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), inner.width() - 2 * 2)
            << field << " " << e->width() << " px wide";
    }
    closeWindow();
    delete main;
    menus::resetMenuService();
}

TEST_P(PatientListWindow, ClosingTheDetailPageReturnsToTheSameList)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
    // The second surname begins with the first, so one search for MUSTER lists both and the return
    // has a list of two rows to preserve.
    patient(QStringLiteral("A2401002"), QStringLiteral("MUSTERMANN"), QStringLiteral("MAX"));
    open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    openRow(QStringLiteral("A2401002"));
    EXPECT_TRUE(w("Frame1")->isHidden());
    EXPECT_FALSE(w("Picture11")->isHidden());
    // Shown by hand, so that the check after closing proves that leaving the page hides it,
    // whatever the load did with it.
    w<QComboBox>("cmbDWLang")->show();
    press("CSchliessen2");
    EXPECT_FALSE(w("Frame1")->isHidden());
    EXPECT_TRUE(w("Picture11")->isHidden());
    EXPECT_TRUE(w("cmbDWLang")->isHidden());
    EXPECT_TRUE(w("lDWLang")->isHidden());
    // No new search ran, so the rows and the filter text must have survived behind the detail
    // page.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("A2401001"), QStringLiteral("A2401002")}));
    EXPECT_EQ(w<QLineEdit>("Text3")->text(), QStringLiteral("MUSTER"));
}

TEST_P(PatientListWindow, LinkToThePatientDataProgramTellsWhetherAProgramAnswered)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
    frmPatListnew& win = open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    openRow(QStringLiteral("A2401001"));

    // No partner is listening yet: this is the one situation in the test that yields 282.
    EXPECT_EQ(win.MakeConnection(2), 282);

    {
        // A program that takes the number over.
        dde::Partner partner(QStringLiteral("pat_data"));
        ASSERT_TRUE(partner.listening());
        QStringList received;
        // The partner serves on its own thread because MakeConnection waits for it on this one.
        // The check between start and join is an EXPECT: leaving the function early would destroy
        // a running thread and end the program.
        std::thread program([&] { received = partner.serve(1, 5000); });
        EXPECT_EQ(win.MakeConnection(2), 0);
        // The join must come before received is read, as the other thread writes it.
        program.join();
        // Target window, field and the chosen patient's number, joined by bars.
        EXPECT_EQ(received, QStringList{QStringLiteral("frm_pat_data|Text1|A2401001")});
    }
    {
        // A program that never answers: another link error, reported as 0.
        dde::Partner silent(QStringLiteral("pat_data"));
        ASSERT_TRUE(silent.listening());
        // Returns 0 as the successful call does, so the result tells whether a program was there,
        // not whether it took the number.
        EXPECT_EQ(win.MakeConnection(2), 0);
    }
    // No partner is left, yet the result is 0 and not 282: with the argument 0 a missing program
    // is not reported.
    EXPECT_EQ(win.MakeConnection(0), 0);
}

// TEST_P bodies run once their suite is instantiated, so every test of this fixture depends on
// this line.
HEMORA_DB_TEST_SUITE(PatientListWindow);
