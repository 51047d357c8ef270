// The Rh-formula entry of the blood-group screen (C, D and E parts, the weak-D long text, the Rh
// pos-neg mark, the Rh-formula detail row with its Kell cell) and the clicks into the ABO, serum
// counter-check and Rh detail rows with their cross-check, P1/P2 remark and focus rule.
#include "serology/BgranalyseFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

namespace hemora::test {
namespace {

// Test fixture with the Rh formula switched on for each test. A test gets its screen from
// startWith, drives it with enter (picks and choices as a person makes them) or readings (cell
// values set without a click), and reads back the widgets and the result members such as sRhCErg.
// Settings that a test needs beyond RHFORMEL are set by the test itself.
struct BgrRhFormula : BgrScreenTest {
    void SetUp() override
    {
        BgrScreenTest::SetUp();
        setSetting(QStringLiteral("RHFORMEL"), 1);
    }
    // Closes through the parent, which must be the screen's QMdiSubWindow. A deferred delete would
    // otherwise wait for the event loop, which a test looping over its cases does not return to,
    // so it is delivered here by hand. The pointer must not be used afterwards.
    static void closeScreen(frmBgranalyse* s)
    {
        qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens the screen in a mode with one patient and puts the patient on the entry panel.
    frmBgranalyse* startWith(const char* mode = "BGR")
    {
        // In the "rhesus" mode the patient carries the stored blood group "A+", and the analysis
        // is written with "A +". That is why the cases for this mode enter neither ABO nor RH and
        // still expect a label that starts with "A +".
        const bool rh = QByteArray(mode) == "rhesus";
        patient(QStringLiteral("100"), QStringLiteral("Adam"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"),
                rh ? QVariant(QStringLiteral("A+")) : QVariant());
        if (rh) analysis("100", "0002", -9999, -9999, 0, "A", QStringLiteral("A +"), QStringLiteral("RH"));
        else analysis("100", "0002", 0, 0, 0, "A");
        frmBgranalyse* s = open(mode);
        // A null result means that no screen came up or its patient list stayed empty. Row 0 has
        // to be marked before the click, which moves the marked patient to the entry panel.
        if (!s || s->gridPatienten->rowCount() == 0) return nullptr;
        mark(s, {0});
        s->pbErgeberf_Click();
        return s;
    }
    // A person's entries: "ABO:A", "RH:+", "C:Cc", "D:Dw", "E:ee", "K:positiv".
    static void enter(frmBgranalyse* s, const QStringList& steps)
    {
        // Steps run in list order, and the order is part of what is tested: some cases choose Kell
        // or D before the C and E pairs and expect the label in its usual order all the same. A
        // step that cannot be carried out is reported with its text, and the remaining steps still
        // run.
        for (const QString& step : steps) {
            const QString what = step.section(QLatin1Char(':'), 0, 0), v = step.section(QLatin1Char(':'), 1);
            bool ok = true;
            if (what == QLatin1String("ABO")) ok = userPick(*s->vlxBlutgruppePlus1, v);
            else if (what == QLatin1String("RH")) ok = userPick(*s->vlxRhplus1, v);
            else if (what == QLatin1String("C")) ok = userPick(*s->vlxRhC1, v);
            else if (what == QLatin1String("D")) ok = userPick(*s->vlxRhD_1_m1, v);
            else if (what == QLatin1String("E")) ok = userPick(*s->vlxRhE1, v);
            else if (what == QLatin1String("K")) ok = userChoose(*s->vlxPosNegNT1, v);
            EXPECT_TRUE(ok) << step.toStdString();
        }
    }
    void activate(frmBgranalyse* s)
    {
        // QWidget::hasFocus is true only inside the active window, so tests that check focus call
        // this first. The failure is non-fatal, and the test goes on after it.
        s->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(s->window())) ADD_FAILURE() << "window not active";
    }
    // Puts readings into a detail row as code does (no click).
    static void readings(vlxBgrDetail* row, const QStringList& r)
    {
        // Clearing first means that a list shorter than the row leaves the remaining cells blank,
        // and an empty list gives an unread row.
        row->clearCells();
        for (int i = 0; i < r.size(); ++i) row->setCellValue(i, r.at(i));
    }
};

// ---- Rh-formula entry

TEST_P(BgrRhFormula, LabelAndDPartFromTheEntriesInBothModes)
{
    // The label puts the C, D and E parts directly behind the Rh sign and pads them with three
    // blanks: A, +, Cc and ee give "A +CcD.ee   ". Kell follows after one more blank, hence the
    // four blanks before "Kell positiv". Without a D pick, a positive Rh sign supplies "D."; a
    // picked form such as Dw or Du takes its place.
    struct Case {
        const char* mode;
        QStringList steps;
        const char* label;
        const char* d;
    } cases[] = {
        {"BGR", {"ABO:A", "RH:+", "C:Cc", "E:ee"}, "A +CcD.ee   ", "D."},
        {"BGR", {"ABO:0", "RH:-", "C:cc", "E:ee", "D:Dw"}, "0 -ccDwee   ", "Dw"},
        {"BGR", {"ABO:A", "RH:+", "C:Cc"}, "A +", "D."},  // no E: no formula in the label
        {"BGR", {"ABO:B", "RH:+", "E:Ee", "C:CC", "K:positiv"}, "B +CCD.Ee    Kell positiv", "D."},
        // The stored blood group stands for ABO and Rh in the Rh-formula mode.
        {"rhesus", {"C:Cc", "E:ee"}, "A +CcD.ee   ", "D."},
        {"rhesus", {"K:negativ", "C:Cc", "E:ee"}, "A +CcD.ee    Kell negativ", "D."},
        {"rhesus", {"D:Du", "C:cc", "E:EE"}, "A +ccDuEE   ", "Du"},
    };
    for (const Case& c : cases) {
        // startWith writes patient 100 with the same analysis on each pass, so the rows of the
        // pass before have to go first.
        db().execute(QStringLiteral("DELETE FROM patbgr_a"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        frmBgranalyse* s = startWith(c.mode);
        ASSERT_TRUE(s) << c.mode;
        enter(s, c.steps);
        EXPECT_EQ(s->L_erg->text(), QString::fromLatin1(c.label)) << c.mode << " " << c.steps.join(' ').toStdString();
        EXPECT_EQ(s->sRhDErg, QString::fromLatin1(c.d)) << c.steps.join(' ').toStdString();
        closeScreen(s);
        // The mode is not held by the screen, so closing the screen does not put it back; a value
        // left over would reach the next case or test.
        gRhFormulaMode = 0;
    }
}

TEST_P(BgrRhFormula, CPairResetRunsOnceAndAnEKeyKeepsTheLastEPair)
{
    frmBgranalyse* s = startWith();
    enter(s, {"ABO:A", "RH:+", "C:Cc", "E:ee"});
    EXPECT_EQ(s->vlxRhC1->value(), QStringLiteral("Cc"));  // back after the handler's own reset
    EXPECT_EQ(s->sRhCErg, QStringLiteral("Cc"));
    // Typing on the C pair runs the C handling with the typed pair.
    userType(*s->vlxRhC1, QStringLiteral("cc"));
    EXPECT_EQ(s->sRhCErg, QStringLiteral("cc"));
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("A +ccD.ee   "));
    // A key on the E pair puts back the pair last taken over.
    QTest::keyClick(s->vlxRhE1->comboBox(), Qt::Key_Down);
    // Left to itself, a combo box moves to another entry on the Down key. The value, the stored E
    // result and the label must all still show "ee".
    EXPECT_EQ(s->vlxRhE1->value(), QStringLiteral("ee"));
    EXPECT_EQ(s->sRhEErg, QStringLiteral("ee"));
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("A +ccD.ee   "));
}

TEST_P(BgrRhFormula, WeakDFormsAndTheLongTextBox)
{
    // With ONLY_DW_ALS_ERGEBNIS at 1 the weak forms Du, D6 and Dp are all turned into Dw, while
    // "D." and "dd" stay as picked. At 0, Du stays Du. Both the control and sRhDErg must show the
    // converted form.
    struct Case {
        int onlyDw;
        const char* picked;
        const char* value;
    } forms[] = {{1, "Du", "Dw"}, {1, "D6", "Dw"}, {1, "Dp", "Dw"}, {1, "Dw", "Dw"}, {1, "D.", "D."}, {1, "dd", "dd"}, {0, "Du", "Du"}};
    setSetting(QStringLiteral("DWLANG"), 1);
    frmBgranalyse* s = startWith();
    enter(s, {"ABO:A", "RH:+"});
    for (const Case& c : forms) {
        setSetting(QStringLiteral("ONLY_DW_ALS_ERGEBNIS"), c.onlyDw);
        // The D part is first set to something other than the coming pick, so that the pick is a
        // real change: "D." in general, and "dd" where "D." itself is picked.
        s->vlxRhD_1_m1->setValue(QStringLiteral("D."));
        if (QByteArray(c.picked) == "D.") s->vlxRhD_1_m1->setValue(QStringLiteral("dd"));
        enter(s, {QStringLiteral("D:") + QString::fromLatin1(c.picked)});
        EXPECT_EQ(s->vlxRhD_1_m1->value(), QString::fromLatin1(c.value)) << c.picked;
        EXPECT_EQ(s->sRhDErg, QString::fromLatin1(c.value)) << c.picked;
    }
    setSetting(QStringLiteral("ONLY_DW_ALS_ERGEBNIS"), 0);
    // isHidden reports the widget's own hidden state, whereas isVisible would also depend on its
    // parents being shown.
    const auto shown = [s] { return !s->cmbDWLang->isHidden() && !s->lDWLang->isHidden() && s->cmbDWLang->isEnabled(); };
    enter(s, {"D:Dw"});
    EXPECT_TRUE(shown());
    s->cmbDWLang->setEditText(QStringLiteral("Weak D Typ 1"));
    enter(s, {"D:D."});
    EXPECT_TRUE(s->cmbDWLang->isHidden());
    EXPECT_FALSE(s->cmbDWLang->isEnabled());
    EXPECT_EQ(s->cmbDWLang->currentText(), QStringLiteral("Weak D Typ 1"));  // hidden, not emptied
    enter(s, {"D:Dw"});
    EXPECT_TRUE(shown());
    EXPECT_EQ(s->cmbDWLang->currentText(), QStringLiteral("Weak D Typ 1"));
    // Unlike "D.", which only hides the box, "dd" also empties it. Clearing the D part with the
    // Delete key, further down, has the same effect as "dd".
    enter(s, {"D:dd"});
    EXPECT_FALSE(shown());
    EXPECT_TRUE(s->cmbDWLang->currentText().isEmpty());
    enter(s, {"D:Dw"});
    s->cmbDWLang->setEditText(QStringLiteral("x"));
    QTest::keyClick(s->vlxRhD_1_m1->comboBox(), Qt::Key_Delete);  // D cleared
    EXPECT_TRUE(s->vlxRhD_1_m1->value().isEmpty());
    EXPECT_TRUE(s->cmbDWLang->currentText().isEmpty());
    EXPECT_FALSE(shown());

    // Without the long text the box never shows.
    setSetting(QStringLiteral("DWLANG"), 0);
    enter(s, {"D:Dw"});
    EXPECT_TRUE(s->cmbDWLang->isHidden());
}

TEST_P(BgrRhFormula, WeakDTextOfMoreThanFiftyCharactersKeepsTheFocus)
{
    setSetting(QStringLiteral("DWLANG"), 1);
    frmBgranalyse* s = startWith();
    // Typed, not picked: a drop-down's popup would stay the active window here.
    userType(*s->vlxBlutgruppePlus1, QStringLiteral("A"));
    userType(*s->vlxRhplus1, QStringLiteral("+"));
    userType(*s->vlxRhD_1_m1, QStringLiteral("Dw"));
    ASSERT_EQ(s->vlxRhD_1_m1->value(), QStringLiteral("Dw"));
    ASSERT_FALSE(s->cmbDWLang->isHidden());
    activate(s);
    struct Case {
        // The first text is 53 characters long, but its last three are blanks and do not count, so
        // 50 pass. The second has 51 real characters and brings the message.
        QString text;
        bool message;
    } cases[] = {{QString(50, QLatin1Char('w')) + QStringLiteral("   "), false}, {QString(51, QLatin1Char('w')), true}};
    for (const Case& c : cases) {
        s->cmbDWLang->setEditText(QStringLiteral("Typ"));
        // The cursor is put at the end of "Typ", so that position 0 after focusing can come only
        // from the box's handling of the focus.
        s->cmbDWLang->lineEdit()->setCursorPosition(3);
        s->cmbDWLang->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(s->cmbDWLang->lineEdit()->cursorPosition(), 0);  // Home on entering
        s->cmbDWLang->setEditText(c.text);
        // The list of shown messages is emptied right before the focus leaves, so that what it
        // holds afterwards comes from leaving the box.
        platform::script::clearShown();
        s->efAnmerkung->setFocus(Qt::MouseFocusReason);
        if (c.message) {
            ASSERT_EQ(platform::script::shown().size(), 1);
            EXPECT_EQ(platform::script::shown().at(0).prompt, QStringLiteral("Eingabe bei DWLangtext ist zu lange max. 50 Zeichen erlaubt!"));
            EXPECT_EQ(platform::script::shown().at(0).title, QStringLiteral("Blutgruppenanalyse"));
            EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbCritical);
            EXPECT_TRUE(s->cmbDWLang->hasFocus());
        } else {
            EXPECT_TRUE(platform::script::shown().isEmpty());
            EXPECT_TRUE(s->efAnmerkung->hasFocus());
        }
    }
}

TEST_P(BgrRhFormula, WeakDMarksTheRhPosNegBox)
{
    // With both settings on, Dw marks the box when the Rh sign is "-" and leaves it as it was when
    // the sign is "+", which is why that pair is tried from both starting states. "D." and "dd"
    // take the mark away. With either setting off, Dw with "-" no longer marks it.
    struct Case {
        int rhPosNeg, lindgau;
        const char* rh;
        const char* d;
        bool before, after;
    } cases[] = {
        {1, 1, "-", "Dw", false, true}, {1, 1, "+", "Dw", false, false}, {1, 1, "+", "Dw", true, true},
        {1, 1, "+", "D.", true, false}, {1, 1, "-", "dd", true, false},  {1, 0, "-", "Dw", false, false},
        {0, 1, "-", "Dw", false, false},
    };
    frmBgranalyse* s = startWith();
    for (const Case& c : cases) {
        setSetting(QStringLiteral("RHPOSNEG"), c.rhPosNeg);
        setSetting(QStringLiteral("BEFUND_LINDGAU"), c.lindgau);
        enter(s, {QStringLiteral("RH:") + QString::fromLatin1(c.rh)});
        s->vlxRhD_1_m1->setValue(QStringLiteral("Du"));
        // The starting mark is set after the Rh sign and the Du value, because handling either of
        // these could change it, and before the pick under test.
        s->chkRHPosNeg->setChecked(c.before);
        enter(s, {QStringLiteral("D:") + QString::fromLatin1(c.d)});
        EXPECT_EQ(s->chkRHPosNeg->isChecked(), c.after) << c.rhPosNeg << c.lindgau << c.rh << c.d << c.before;
    }
}

TEST_P(BgrRhFormula, RhFormulaDetailRowGivesThePairsAndKell)
{
    // A positive cell contributes its antigen. C "++", Cw "-" and c "+" give "Cc"; with Cw
    // positive too the pair becomes "Cwc"; C alone gives "CC". E and e work the same way.
    // RHFORM_DETAILERGEBNISSE selects the layout, and layout 2 has no Cw cell, so each later cell
    // moves one place forward.
    struct Case {
        int layout;
        QStringList cells;
        bool instrumentView;
        const char* c;
        const char* e;
        const char* kell;
    } cases[] = {
        // RHFORM: C, Cw, c, E, e, Kell
        {1, {"++", "-", "+", "-", "++", "++"}, false, "Cc", "ee", "positiv"},
        {1, {"++", "+", "+", "+", "+", "-"}, false, "Cwc", "Ee", "negativ"},
        {1, {"-", "-", "++", "", "", "(+)"}, false, "cc", "", "negativ"},  // only C; "(+)" changes nothing
        {1, {"-", "-", "++", "", "", ""}, false, "cc", "", ""},            // an empty Kell cell clears Kell
        {1, {"-", "-", "++", "", "", ""}, true, "cc", "", "negativ"},      // ... but not in the instrument view
        // RHFORM_CEKELL: C, c, E, e, Kell
        {2, {"+", "-", "+", "-", "+++"}, false, "CC", "EE", "positiv"},
    };
    for (const Case& c : cases) {
        setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), c.layout);
        db().execute(QStringLiteral("DELETE FROM patbgr_a"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        frmBgranalyse* s = startWith();
        ASSERT_TRUE(s);
        // E and Kell start with values, so that a result left alone ("EE", "negativ") can be told
        // apart from one that was cleared.
        enter(s, {"ABO:A", "RH:+", "E:EE", "K:negativ"});
        s->bASTMListe = c.instrumentView;
        readings(s->vlxBgrDetail1, c.cells);
        s->vlxBgrDetail1_Click();
        const std::string what = c.cells.join('|').toStdString();
        EXPECT_EQ(s->vlxRhC1->value(), QString::fromLatin1(c.c)) << what;
        EXPECT_EQ(s->sRhCErg, QString::fromLatin1(c.c)) << what;
        // Three characters or fewer give the C pair alone: the E pair stays as it was.
        EXPECT_EQ(s->sRhEErg, *c.e ? QString::fromLatin1(c.e) : QStringLiteral("EE")) << what;
        EXPECT_EQ(s->sKellErg, QString::fromLatin1(c.kell)) << what;
        EXPECT_EQ(s->vlxPosNegNT1->text(), QString::fromLatin1(c.kell)) << what;
        s->bASTMListe = false;
        closeScreen(s);
    }
    // The person's reading in the Kell cell runs it.
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);
    db().execute(QStringLiteral("DELETE FROM patbgr_a"));
    db().execute(QStringLiteral("DELETE FROM patstamm"));
    frmBgranalyse* s = startWith();
    enter(s, {"ABO:A", "RH:+", "K:negativ"});
    // Index 5 is the sixth cell, Kell in layout 1. No C or E pair has been entered, so the label
    // shows only the blood group and Kell.
    ASSERT_TRUE(userTypeCell(*s->vlxBgrDetail1, 5, QStringLiteral("++")));
    EXPECT_EQ(s->sKellErg, QStringLiteral("positiv"));
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("A + Kell positiv"));
}

// ---- detail clicks

TEST_P(BgrRhFormula, CrossCheckOfTestSeraAndSerumCounterCheck)
{
    // aboA agrees with sgpA and contradicts sgpB; the cases below are built from these three rows
    // and from empty ones.
    const QStringList aboA{"++++", "-", "++++"}, sgpA{"-", "-", "++++", "-"}, sgpB{"++++", "++++", "-", "-"};
    // An empty message means that none may appear. A contradiction with BGR_MESSAGES on empties
    // the ABO entry and the label; with it off, the click takes nothing over and the "0" stays.
    // Where the ABO entry becomes "A", the label text is not checked.
    struct Case {
        const char* what;
        QStringList abo, sgp;
        bool sgpClick;
        int messages;
        const char* message;
        const char* aboAfter;  // the ABO entry after the click ("0" before)
        bool labelKept;
    } cases[] = {
        {"both empty, ABO", {}, {}, false, 1, "", "0", true},
        // ery_bg runs: the selection stays, the label follows the ABO part now empty.
        {"both empty, SGP", {}, {}, true, 1, "", "0", false},
        {"SGP only, ABO", {}, sgpB, false, 1, "", "0", true},
        {"SGP only, SGP", {}, sgpB, true, 1, "Serumgegenprobe OHNE Blutgruppe!", "0", true},
        {"SGP only, SGP, silent", {}, sgpB, true, 0, "", "0", true},
        {"ABO only, ABO", aboA, {}, false, 1, "", "A", true},
        {"ABO only, SGP", aboA, {}, true, 1, "", "A", true},
        {"equal, ABO", aboA, sgpA, false, 1, "", "A", true},
        {"equal, SGP", aboA, sgpA, true, 1, "", "A", true},
        {"different, ABO", aboA, sgpB, false, 1, "Blutgruppe und Serumgegenprobe stimmen nicht überein!", "", false},
        {"different, SGP", aboA, sgpB, true, 1, "Blutgruppe und Serumgegenprobe stimmen nicht überein!", "", false},
        {"different, ABO, silent", aboA, sgpB, false, 0, "", "0", true},
        {"different, SGP, silent", aboA, sgpB, true, 0, "", "0", true},
    };
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    frmBgranalyse* s = startWith();
    for (const Case& c : cases) {
        setSetting(QStringLiteral("BGR_MESSAGES"), c.messages);
        const int k = s->SSTab1->currentIndex();
        readings(s->vlxKT_BGErg[size_t(k)], c.abo);
        readings(s->vlxKT_SGPErg[size_t(k)], c.sgp);
        // No case yields blood group 0 from its readings, so a "0" after the click proves that the
        // entry was left alone. iDetailUnberuehrt is set last, and each click, even a silent one,
        // must bring it back to 0.
        s->vlxBlutgruppePlus1->setValue(QStringLiteral("0"));
        s->L_erg->setText(QStringLiteral("0 +"));
        s->iDetailUnberuehrt = 1;
        platform::script::clearShown();
        if (c.sgpClick) s->vlxKT_SGPErg_Click(k);
        else s->vlxKT_BGErg_Click(k);
        if (*c.message) {
            ASSERT_EQ(platform::script::shown().size(), 1) << c.what;
            EXPECT_EQ(platform::script::shown().at(0).prompt, QString::fromUtf8(c.message)) << c.what;
            const bool warning = QByteArray(c.message).startsWith("Serumgegenprobe");
            EXPECT_EQ(platform::script::shown().at(0).buttons, warning ? platform::vbExclamation : platform::vbCritical) << c.what;
        } else {
            EXPECT_TRUE(platform::script::shown().isEmpty()) << c.what;
        }
        EXPECT_EQ(s->vlxBlutgruppePlus1->value(), QString::fromLatin1(c.aboAfter)) << c.what;
        if (c.labelKept && QByteArray(c.aboAfter) == "0") {
            EXPECT_EQ(s->L_erg->text(), QStringLiteral("0 +")) << c.what;
        }
        if (!c.labelKept) {
            EXPECT_TRUE(s->L_erg->text().isEmpty()) << c.what;
        }
        EXPECT_EQ(s->iDetailUnberuehrt, 0) << c.what;
    }
    // A person's reading on the Rh row takes the Rh sign and ends the pre-fill as well.
    const int k = s->SSTab1->currentIndex();
    s->iDetailUnberuehrt = 1;
    // The five cells are typed one after the other, each running the row's handling. The sign is
    // checked once the row is complete: three positive cells followed by two negative ones give
    // "+".
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(userTypeCell(*s->vlxKT_RhErg[size_t(k)], i, i < 3 ? QStringLiteral("++++") : QStringLiteral("-")));
    EXPECT_EQ(s->vlxRhplus1->value(), QStringLiteral("+"));
    EXPECT_EQ(s->sRhErg, QStringLiteral("+"));
    EXPECT_EQ(s->iDetailUnberuehrt, 0);
}

TEST_P(BgrRhFormula, PositiveP1OrP2KeepsTheNoteAtTheEndOfTheRemark)
{
    struct Case {
        const char* art;
        const char* before;
        const char* p1;
        const char* p2;
        const char* after;
    } cases[] = {
        {"SGPII", "", "+", "", "P1/P2 pos."},
        {"SGPII", "P1/P2 pos.", "++", "", "P1/P2 pos."},  // once only
        {"SGPII", "P1/P2 pos.", "-", "-", ""},
        {"SGPII", "Hämolyse", "", "+", "Hämolyse P1/P2 pos."},
        {"SGPII", "Hämolyse P1/P2 pos.", "-", "", "Hämolyse"},
        // Text typed after the note stays.
        {"SGPII", "Hämolyse P1/P2 pos. nachbestimmt", "+", "", "Hämolyse nachbestimmt P1/P2 pos."},
        {"SGPII", "Hämolyse P1/P2 pos. nachbestimmt", "-", "", "Hämolyse nachbestimmt"},
        {"SGPII", "P1/P2 pos. Rest", "+", "", "Rest P1/P2 pos."},  // the note at the start
        {"SGPII", "P1/P2 pos. Rest", "", "", "Rest"},
        {"SGPII", "  frei  ", "", "", "frei"},
        {"SGP", " frei P1/P2 pos. ", "+", "+", "frei P1/P2 pos."},  // the plain layout has no P cells
    };
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    // The blanks around the configured text are dropped: the note is joined to the remark by a
    // single blank, and stands without one in an empty remark.
    setSetting(QStringLiteral("SGP_RT_TEXT"), QStringLiteral(" P1/P2 pos. "));
    frmBgranalyse* s = startWith();
    for (const Case& c : cases) {
        setSetting(QStringLiteral("SGP_ART"), QString::fromLatin1(c.art));
        // SGP_ART decides whether the row has P cells, so the detail rows are reset after each
        // change of it and before any reading is filled in.
        s->resetKTDetails();
        const int k = s->SSTab1->currentIndex();
        vlxBgrDetail* row = s->vlxKT_SGPErg[size_t(k)];
        // P1 and P2 are the fifth and sixth readings. They are passed for the plain "SGP" layout
        // too, where even two "+" must do no more than trim the remark.
        readings(row, {"-", "-", "++++", "-", QString::fromLatin1(c.p1), QString::fromLatin1(c.p2)});
        s->efAnmerkung->setText(QString::fromUtf8(c.before));
        s->vlxKT_SGPErg_Click(k);
        EXPECT_EQ(s->efAnmerkung->text(), QString::fromUtf8(c.after)) << c.art << " " << c.before << " " << c.p1 << c.p2;
    }
    // The person's click into a P cell brings the note in.
    setSetting(QStringLiteral("SGP_ART"), QStringLiteral("SGPII"));
    s->resetKTDetails();
    const int k = s->SSTab1->currentIndex();
    readings(s->vlxKT_SGPErg[size_t(k)], {"-", "-", "++++", "-", "-", "-"});
    s->efAnmerkung->setText(QStringLiteral("frei"));
    // The readings before this were set without a click, so the remark is still "frei" until the
    // typed P2 reading adds the note.
    ASSERT_TRUE(userTypeCell(*s->vlxKT_SGPErg[size_t(k)], 5, QStringLiteral("+")));
    EXPECT_EQ(s->efAnmerkung->text(), QStringLiteral("frei P1/P2 pos."));
}

TEST_P(BgrRhFormula, FocusReturnsToTheClickedRhOrSerumCell)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    frmBgranalyse* s = startWith();
    activate(s);
    const int k = s->SSTab1->currentIndex();
    for (int setting : {1, 0}) {
        setSetting(QStringLiteral("BGRSETFOCUSDETAIL"), setting);
        struct Row {
            vlxBgrDetail* row;
            std::function<void()> click;
            // False for the ABO row, which does not take the focus back even when
            // BGRSETFOCUSDETAIL is 1.
            bool focusRule;
        } rows[] = {
            {s->vlxKT_RhErg[size_t(k)], [s, k] { s->vlxKT_RhErg_Click(k); }, true},
            {s->vlxKT_SGPErg[size_t(k)], [s, k] { s->vlxKT_SGPErg_Click(k); }, true},
            {s->vlxKT_BGErg[size_t(k)], [s, k] { s->vlxKT_BGErg_Click(k); }, false},
        };
        for (const Row& r : rows) {
            // Typing makes cell 2 the last one used in its row. The focus then moves to the
            // remark, so that finding it in the cell again can only be the work of the click
            // handler. With the setting at 0 it must stay away from all three rows.
            ASSERT_TRUE(userTypeCell(*r.row, 2, QStringLiteral("-")));
            s->efAnmerkung->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(s->efAnmerkung->hasFocus());
            r.click();
            EXPECT_EQ(cellEditor(*r.row, 2)->hasFocus(), setting == 1 && r.focusRule) << r.row->objectName().toStdString() << setting;
        }
    }
}

// TEST_P only defines the tests; GoogleTest runs them once the suite is instantiated with its
// parameters.
HEMORA_DB_TEST_SUITE(BgrRhFormula);

}  // namespace
}  // namespace hemora::test
