// The DiaMed review screen: result texts cut by the DiaMed test table, a patient's cards evaluated
// into group, Rh, formula, Kell and screen with their wells, and the correction cycles.
#include "DiaMedFixture.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxKT_Detail.h"
#include "core/VbStrings.h"
#include "serology/ReactionEntry.h"
#include "serology/diamed/DiaMedCards.h"

using namespace hemora;
using namespace hemora::test;

namespace {

// One text handed to cutResult: test is the first index into DiaErg, and first and second are the
// values expected at positions 1 and 2 of that row. A null QString equals an empty one, so
// QString() stands for a position that stayed empty.
struct CutCase {
    const char* name;
    int test;
    QString text;
    QString first, second;
};

}  // namespace

TEST(DiaMedCut, ResultTextsGiveTheirValues)
{
    Module10::syspara_defaults();
    // The cases pin one rule: a label counts only where the rest of the text begins with it, and
    // its value runs to the next blank. From "Gruppe: A B Rh (D): positiv" the cut takes "A"; what
    // is left begins with "B", so the Rh label is not met and the second value stays empty. For
    // the same reason "Ergebnis: Gruppe: A" gives nothing, although the label occurs further on.
    const CutCase cases[] = {
        {"both labels", 1, QStringLiteral("Gruppe: A Rh (D): positiv"), QStringLiteral("A"), QStringLiteral("positiv")},
        {"second missing", 1, QStringLiteral("Gruppe: A"), QStringLiteral("A"), QString()},
        {"label followed by the next", 1, QStringLiteral("Gruppe: Rh (D): positiv"), QString(), QStringLiteral("positiv")},
        {"value ends at its first blank", 1, QStringLiteral("Gruppe: A B Rh (D): positiv"), QStringLiteral("A"), QString()},
        {"phenotype", 2, QStringLiteral("Phänotyp: Cc..ee Kell: negativ"), QStringLiteral("Cc..ee"), QStringLiteral("negativ")},
        {"screen", 3, QStringLiteral("A.S. Enzymtest: negativ A.S. Coombstest: positiv"), QStringLiteral("negativ"),
         QStringLiteral("positiv")},
        {"reverse card", 4, QStringLiteral("Gruppe: 0"), QStringLiteral("0"), QString()},
        {"no label at the start", 1, QStringLiteral("Ergebnis: Gruppe: A"), QString(), QString()},
    };
    // Each case gets a zeroed result array, because cutResult leaves positions it has no value for
    // as they were; a shared array would let an earlier case fill in a missing value.
    for (const CutCase& c : cases) {
        ::diamed::DiaErg erg{};
        ::diamed::cutResult(c.test, c.text, erg);
        EXPECT_EQ(erg[c.test][1], c.first) << c.name;
        EXPECT_EQ(erg[c.test][2], c.second) << c.name;
    }
    // A later card of the same test overwrites position by position; a label it lacks keeps its value.
    ::diamed::DiaErg erg{};
    ::diamed::cutResult(1, QStringLiteral("Gruppe: A Rh (D): positiv"), erg);
    ::diamed::cutResult(1, QStringLiteral("Gruppe: B"), erg);
    EXPECT_EQ(erg[1][1], "B");
    EXPECT_EQ(erg[1][2], "positiv");
}

TEST(DiaMedCycle, EachFieldStepsThroughItsValues)
{
    // One press on an entry box: the value before, the value after and the flag that comes back
    // through the reference parameter.
    struct Step {
        const char* field;
        QString from, to;
        short flag;  // -1, 0; 9: the field has none
    };
    // The values are compared with their padding: "0 " and "A " are two wide, " cc" and " CC" have
    // a leading blank. A text that is no step of the field's cycle, such as "O " with the letter,
    // "Cc" without its blank or "D.", gives an empty string, and the flag becomes 0 where the
    // field has one. An empty box and a blank one both start the cycle. txtd only swaps "dd" and
    // "Du".
    const Step steps[] = {
        {"Text1", "", "0 ", -1},   {"Text1", "  ", "0 ", -1}, {"Text1", "0 ", "A ", -1},  {"Text1", "B ", "AB", -1},
        {"Text1", "AB", "  ", 0},  {"Text1", "O ", "", 0},    {"Text2", " ", "-", -1},    {"Text2", "-", "+", -1},
        {"Text2", "+", " ", 0},    {"Text2", "x", "", 0},     {"txtc", "   ", " cc", 9},  {"txtc", " CC", "Cwc", 9},
        {"txtc", "CwC", "   ", 9}, {"txtc", "Cc", "", 9},     {"txtd", "dd", "Du", 9},    {"txtd", "Du", "dd", 9},
        {"txtd", "D.", "", 9},     {"txte", "", "ee", 9},     {"txte", "EE", "  ", 9},    {"txte", "ee ", "", 9},
        {"txtkell", " ", "-", -1}, {"txtkell", "-", "+", -1}, {"txtkell", "+", " ", 0},   {"txtak", "", "-", -1},
        {"txtak", "+", " ", 0},    {"txtak", "?", "", 0},
    };
    for (const Step& s : steps) {
        // Starts at 9, a value no step returns, so a 9 afterwards shows that the C, D and E fields
        // leave the flag alone.
        short flag = 9;
        EXPECT_EQ(::diamed::nextCycleValue(QString::fromLatin1(s.field), s.from, flag), s.to) << s.field << " from '" << s.from.toStdString() << "'";
        EXPECT_EQ(flag, s.flag) << s.field << " from '" << s.from.toStdString() << "'";
    }
}

namespace {

// One card as the analyser table holds it. wells fill e1 to e6 from the left, and those not given
// become NULL; knnr1 is the control number, which for the reverse card decides which half of its
// wells is read.
struct CardSpec {
    const char* test;
    QString ergebnis;
    QStringList wells = {};
    const char* knnr1 = "";
};

// One set of cards for one patient and what the screen must show after choosing that patient.
// shown is written in the format of shownBoxes, so blanks inside it count.
struct EvalCase {
    const char* name;
    QList<CardSpec> cards;
    QString group, rh, formula, kell, screen;  // Label4, Label5, Label6, Label8, Label10
    QString shown;                             // the entry boxes shown, in their order
    QString focus;                             // the box holding the focus ("" none)
    bool transfer;                             // Command1 enabled
    QString summary;                           // lbldo
};

// A_POS and REV_A agree on group A, so together they settle group and Rh; the cases below vary one
// side at a time. The two points in PHENO hold the place of the D part, which comes from the Rh
// result.
const QString A_POS = QStringLiteral("Gruppe: A Rh (D): positiv");
const QString REV_A = QStringLiteral("Gruppe: A");
const QString PHENO = QStringLiteral("Phänotyp: Cc..ee Kell: negativ");
const QString SCREEN_NEG = QStringLiteral("A.S. Enzymtest: negativ A.S. Coombstest: negativ");

}  // namespace

struct DiaMedReview : DiaMedTest {
    // Stores one card row. The key intdia is joined from patient, admission and card number, so
    // these three together must differ for each row.
    void card(const QString& pnr, const QString& auf, const CardSpec& c, const QString& nr)
    {
        QVariantList e;
        // Always yields six entries, because the row below reads e[0] to e[5] whatever number of
        // wells the case gives.
        for (int i = 0; i < 6; ++i) e << (i < c.wells.size() ? QVariant(c.wells.at(i)) : QVariant());
        row("DiaErg", {"pnr", "aufnahme", "name", "vorname", "gebdat", "geschlecht", "test", "kartennr", "bezeichnun", "ergebnis",
                       "knnr1", "e1", "e2", "e3", "e4", "e5", "e6", "transmit", "aktiv", "intdia"},
            {pnr, auf, QStringLiteral("MUSTER"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("W"),
             QString::fromLatin1(c.test), nr, QStringLiteral("Karte"), c.ergebnis, QString::fromLatin1(c.knnr1), e[0], e[1], e[2],
             e[3], e[4], e[5], 0, -1, pnr + auf + nr});
    }
    // Stores the cards, brings up the screen and chooses the patient. Card numbers start again at
    // 1 on each call, so a second call for the same patient and admission would repeat its keys;
    // use another patient instead. A null return means that the screen did not open or the patient
    // could not be chosen.
    frmDiaData* openWith(const QList<CardSpec>& cards, const QString& pnr = QStringLiteral("10000001"),
                         const QString& auf = QStringLiteral("0002"))
    {
        int n = 0;
        for (const CardSpec& c : cards) card(pnr, auf, c, pnr + QStringLiteral("-") + QString::number(++n));
        // Must be read before show, after which an instance exists either way. A screen that was
        // already open has its list from before the new rows, hence the refresh.
        const bool wasOpen = screens::instance(QStringLiteral("frmDiaData"));
        frmDiaData* s = qobject_cast<frmDiaData*>(screens::show(QStringLiteral("frmDiaData")));
        if (s && wasOpen) s->Data2->refresh();
        if (s && !choose(s, pnr, auf)) return nullptr;
        return s;
    }
    // Flattens the entry boxes to one string: name, "(off)" if disabled, then "=" and the text if
    // there is one. A disabled txtc holding " Cc" reads "txtc(off)= Cc".
    static QString shownBoxes(frmDiaData* s)
    {
        QStringList out;
        // isHidden asks whether the box itself was hidden, so the answer does not depend on the
        // window being visible.
        for (QLineEdit* b : std::initializer_list<QLineEdit*>{s->Text1, s->Text2, s->txtc, s->txtd, s->txte, s->txtkell, s->txtak})
            if (!b->isHidden()) out << b->objectName() + (b->isEnabled() ? QString() : QStringLiteral("(off)")) +
                                               (b->text().isEmpty() ? QString() : QLatin1Char('=') + b->text());
        return out.join(QLatin1Char(' '));
    }
};

TEST_P(DiaMedReview, CardSetsAreEvaluated)
{
    // Group needs PR01 and PR07 to agree, and Rh needs the PR01 text; wells that contradict a text
    // withdraw that value. An open value shows its box, takes the focus (Text1 before Text2) and
    // blocks the transfer, while a missing formula, Kell or screen does not. With "Cc..ee" and Rh
    // positive the formula becomes " CcD.ee"; with Rh open the points stay and C and E are locked.
    // A phenotype without points appears in Label6 but stays out of the summary and leaves txtc
    // and txte empty for entry.
    const EvalCase cases[] = {
        {"group and Rh", {{"PR01", A_POS}, {"PR07", REV_A}}, "A", "+", "", "", "", "txtc txtd=D. txte txtkell txtak", "", true, "A+"},
        {"group O shown as 0",
         {{"PR01", QStringLiteral("Gruppe: O Rh (D): negativ")}, {"PR07", QStringLiteral("Gruppe: O")}},
         "0", "-", "", "", "", "txtc txtd=dd txte txtkell txtak", "", true, "0-"},
        {"two groups differ", {{"PR01", A_POS}, {"PR07", QStringLiteral("Gruppe: B")}}, "", "+", "", "", "",
         "Text1 txtc txtd=D. txte txtkell txtak", "Text1", false, ""},
        {"no reverse card", {{"PR01", A_POS}}, "", "+", "", "", "", "Text1 txtc txtd=D. txte txtkell txtak", "Text1", false, ""},
        {"Rh open", {{"PR01", QStringLiteral("Gruppe: AB")}, {"PR07", QStringLiteral("Gruppe: AB")}}, "AB", " ", "", "", "",
         "Text2 txtc txtd txte txtkell txtak", "Text2", false, ""},
        {"complete", {{"PR01", A_POS}, {"PR07", REV_A}, {"PR09a", PHENO}, {"PR13g", SCREEN_NEG}}, "A", "+", " CcD.ee", "negativ",
         "negativ", "", "", true, "A+   CcD.ee Kell - AK -"},
        {"phenotype with Rh open", {{"PR01", QStringLiteral("Gruppe: A")}, {"PR07", REV_A}, {"PR09a", PHENO}}, "A", " ", " Cc..ee",
         "negativ", "", "Text2 txtc(off)= Cc txtd txte(off)=ee txtak", "Text2", false, " Kell -"},
        {"short phenotype, Rh negative",
         {{"PR01", QStringLiteral("Gruppe: A Rh (D): negativ")}, {"PR07", REV_A},
          {"PR09a", QStringLiteral("Phänotyp: ccee Kell: positiv")}},
         "A", "-", "ccee", "positiv", "", "txtc txtd=dd txte txtak", "", true, "A- Kell +"},
        {"phenotype without a point", {{"PR01", A_POS}, {"PR07", REV_A}, {"PR09a", QStringLiteral("Phänotyp: CcDDee Kell: negativ")}},
         "A", "+", " CcDDee", "negativ", "", "txtc txtd=D. txte txtak", "", true, "A+ Kell -"},
        {"screen suspected",
         {{"PR01", A_POS}, {"PR07", REV_A}, {"PR13g", QStringLiteral("A.S. Enzymtest: positiv A.S. Coombstest: positiv")}},
         "A", "+", "", "", "Verdacht auf AK", "txtc txtd=D. txte txtkell", "", true, "A+ AK +"},
        {"screens differ",
         {{"PR01", A_POS}, {"PR07", REV_A}, {"PR13g", QStringLiteral("A.S. Enzymtest: negativ A.S. Coombstest: positiv")}},
         "A", "+", "", "", "", "txtc txtd=D. txte txtkell txtak", "", true, "A+"},
        {"a code in lower case counts nothing", {{"pr01", A_POS}, {"PR07", REV_A}}, "", " ", "", "", "",
         "Text1 Text2 txtc txtd txte txtkell txtak", "Text1", false, ""},
        {"a group the program does not know", {{"PR01", QStringLiteral("Gruppe: X Rh (D): positiv")}, {"PR07", QStringLiteral("Gruppe: X")}},
         "", "+", "", "", "", "Text1 txtc txtd=D. txte txtkell txtak", "Text1", false, ""},
        {"wells that read another group than the texts",
         {{"PR01", A_POS, {"-", "++++", "++++", "++++", "++++", "-"}}, {"PR07", REV_A}}, "", "+", "", "", "",
         "Text1 txtc txtd=D. txte txtkell txtak", "Text1", false, ""},
        {"a D well that reads negative against a positive text",
         {{"PR01", A_POS, {"++++", "-", "++++", "-", "-", "-"}}, {"PR07", REV_A}}, "A", " ", "", "", "",
         "Text2 txtc txtd txte txtkell txtak", "Text2", false, ""},
    };
    int n = 0;
    for (const EvalCase& c : cases) {
        // Numbers run 20000001, 20000002 and so on. The screen is not closed between cases, so
        // each one also shows that nothing of the patient before it remains.
        const QString pnr = QStringLiteral("2000%1").arg(++n, 4, 10, QLatin1Char('0'));
        frmDiaData* s = openWith(c.cards, pnr, QStringLiteral("0002"));
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->Label4->text(), c.group) << c.name;
        EXPECT_EQ(s->Label5->text(), c.rh) << c.name;
        EXPECT_EQ(s->Label6->text(), c.formula) << c.name;
        EXPECT_EQ(s->Label8->text(), c.kell) << c.name;
        EXPECT_EQ(s->Label10->text(), c.screen) << c.name;
        EXPECT_EQ(shownBoxes(s), c.shown) << c.name;
        // A case that names no box accepts whatever holds the focus; the others must match by
        // object name.
        EXPECT_EQ(s->focusWidget() ? s->focusWidget()->objectName() : QString(),
                  c.focus.isEmpty() ? (s->focusWidget() ? s->focusWidget()->objectName() : QString()) : c.focus)
            << c.name;
        EXPECT_EQ(s->Command1->isEnabled(), c.transfer) << c.name;
        EXPECT_EQ(s->lbldo->text(), c.summary) << c.name;
    }
}

TEST_P(DiaMedReview, WellsGoIntoTheReactionControls)
{
    // The test-1 card listed after another card still gives the ABO and Rh wells; the reverse card
    // with control number "07" gives its second half, the screening card its six cells.
    frmDiaData* s = openWith({{"PR09a", PHENO, {"x1", "x2", "x3", "x4", "x5", "x6"}},
                              {"PR01", A_POS, {"++++", "-", "++++", "+++", "++", "-"}},
                              {"PR07", REV_A, {"", "", "", "-", "-", "++++"}, "07"},
                              {"PR13g", SCREEN_NEG, {"s1", "s2", "s3", "s4", "s5", "s6"}}});
    ASSERT_TRUE(s);
    const auto cells = [](vlxBgrDetail* d, int n) {
        QStringList out;
        for (int i = 0; i < n; ++i) out << d->cellValue(i);
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(cells(s->vlxBgrDetail2, 3), "++++,-,++++");
    // Wells e4 and e5 go to cells 0 and 1 and e6 to cell 3, the one labelled RhKO; cell 2 gets no
    // well and stays empty.
    EXPECT_EQ(cells(s->vlxBgrDetail3, 4), "+++,++,,-");
    EXPECT_EQ(cells(s->vlxBgrDetail1, 3), "-,-,++++");
    QStringList screen;
    // The six wells go in pairs to the first two cells of three lines, and a line is five cells
    // wide: s1 and s2 to 0 and 1, s3 and s4 to 5 and 6, s5 and s6 to 10 and 11.
    for (int cell : {0, 1, 5, 6, 10, 11}) screen << s->vlxKT_Detail1->cellText(cell);
    EXPECT_EQ(screen.join(QLatin1Char(',')), "s1,s2,s3,s4,s5,s6");
    EXPECT_EQ(s->vlxKT_Detail1->methodCaption(1), "ENZYM");
    EXPECT_EQ(s->vlxKT_Detail1->lineCaption(2), "III");
    EXPECT_EQ(s->vlxBgrDetail3->cellLabel(3), "RhKO");
    EXPECT_TRUE(s->Command1->isEnabled());

    // The reverse card with "38" gives its first half.
    openWith({{"PR01", A_POS}, {"PR07", REV_A, {"-", "-", "+++", "", "", ""}, "38"}}, QStringLiteral("10000009"),
             QStringLiteral("0001"));
    // s still points at the right screen, since openWith reuses the open one; its return value is
    // dropped here.
    EXPECT_EQ(cells(s->vlxBgrDetail1, 3), "-,-,+++");

    // A second patient clears every value, box and reaction of the first.
    openWith({{"PR13g", SCREEN_NEG}}, QStringLiteral("10000010"), QStringLiteral("0001"));
    // Proves that the choice of the new patient took effect, without which the empty values below
    // would mean nothing.
    EXPECT_EQ(s->Label1->text(), "10000010");
    EXPECT_EQ(s->Label4->text(), "");
    EXPECT_EQ(s->Label10->text(), "negativ");
    EXPECT_EQ(cells(s->vlxBgrDetail1, 3), ",,");
    EXPECT_EQ(cells(s->vlxBgrDetail2, 3), ",,");
    EXPECT_EQ(s->bgr, "");
    EXPECT_EQ(s->kell, "");
    EXPECT_EQ(s->lbldo->text(), " AK -");  // the screen's summary parts are appended even while it is hidden
    EXPECT_TRUE(s->lbldo->isHidden());
    EXPECT_FALSE(s->Command1->isEnabled());
}

TEST_P(DiaMedReview, ClicksAndKeysCycleTheOpenValues)
{
    // With only a phenotype card both group and Rh are open, so Text1 and Text2 can be cycled from
    // their empty start.
    frmDiaData* s = openWith({{"PR09a", PHENO}});
    ASSERT_TRUE(s);
    ASSERT_FALSE(s->Text1->isHidden());
    QTest::mouseClick(s->Text1, Qt::LeftButton);
    EXPECT_EQ(s->Text1->text(), "0 ");
    QTest::keyClick(s->Text1, Qt::Key_A);  // a key is one step, the character is not taken
    EXPECT_EQ(s->Text1->text(), "A ");
    EXPECT_EQ(s->bgr, "A ");
    // A group alone is not enough: Rh is still open.
    EXPECT_FALSE(s->Command1->isEnabled());
    QTest::keyClick(s->Text2, Qt::Key_Return);
    EXPECT_EQ(s->rh, "-");
    // Setting Rh also sets the D part: "-" gives "dd", which stays editable because it can still
    // be turned into "Du"; "+" gives "D." and locks the box.
    EXPECT_EQ(s->txtd->text(), "dd");
    EXPECT_TRUE(s->txtd->isEnabled());
    EXPECT_TRUE(s->Command1->isEnabled());
    // A group set by hand keeps its padding, so "A " and "-" read "A -", where a group from the
    // cards gives "A-".
    EXPECT_EQ(s->lbldo->text(), "A -   Ccddee Kell -");
    QTest::keyClick(s->txtd, Qt::Key_Escape);
    EXPECT_EQ(s->rhformel_d, "Du");
    // Backspace and Escape are steps like any other key. This one moves Rh from "-" to "+", and
    // the "Du" just chosen gives way to "D.".
    QTest::keyClick(s->Text2, Qt::Key_Backspace);
    EXPECT_EQ(s->rh, "+");
    EXPECT_EQ(s->txtd->text(), "D.");
    EXPECT_FALSE(s->txtd->isEnabled());
    // The C and E parts came from the card (disabled); with the D part the formula joins the summary.
    EXPECT_EQ(s->lbldo->text(), "A +   CcD.ee Kell -");
    QTest::mouseClick(s->Text2, Qt::LeftButton);
    EXPECT_EQ(s->rh, " ");
    // Opening Rh again takes its D part back to two blanks and withdraws the transfer.
    EXPECT_EQ(s->rhformel_d, "  ");
    EXPECT_FALSE(s->Command1->isEnabled());
    // The antibody box cycles on its own, whatever the state of group and Rh; ak_ok takes the flag
    // of the step, -1 for a value that is set.
    QTest::mouseClick(s->txtak, Qt::LeftButton);
    EXPECT_EQ(s->ak, "-");
    EXPECT_EQ(s->ak_ok, -1);
}

// Covers the TEST_P cases of DiaMedReview only; the cut and cycle tests above are plain TESTs and
// need no database.
HEMORA_DB_TEST_SUITE(DiaMedReview);
