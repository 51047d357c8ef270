// Reaction rows: layouts, cells outside the layout, open flags, result field, user entry.
#include "controls/vlxBgrDetail.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// Checks a reaction row from two sides: through its methods, as the program fills it, and through
// mouse and key events on its line edits, as a user does. The dividing rule is that code changes
// raise no clicked signal while accepted user entries do, which the tests count with QSignalSpy. A
// test code gives the row its cells and the rule that derives the result field from them; a row
// without a code has neither. The editors are found by object name, the row's own name plus
// "_cell_" and the index.
QLineEdit* cell(vlxBgrDetail& row, int i)
{
    return row.findChild<QLineEdit*>(row.objectName() + "_cell_" + QString::number(i));
}

QStringList labels(const vlxBgrDetail& row)
{
    QStringList l;
    for (int i = 0; i < row.cellCount(); ++i) l << row.cellLabel(i);
    return l;
}

// A shown window holding one row, so the user can click and type into it.
struct Shown {
    QWidget w;
    // Belongs to w as its Qt parent, so the window deletes it and nothing here may.
    vlxBgrDetail* row;
    explicit Shown(const QString& test, const QString& name = "vlxBgrDetail1", int index = -1)
    {
        row = new vlxBgrDetail(name, index, test, &w);
        auto* lay = new QVBoxLayout(&w);
        lay->addWidget(new QLineEdit(&w));  // somewhere else to put the focus
        lay->addWidget(row);
        w.show();
        // Focus and key events are reliable only once the window is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
};

}  // namespace

TEST(BgrDetail, SetTestLaysOutAndRefusesUnknownCodes)
{
    vlxBgrDetail row("vlxKT_SGPErg", 0, "SGP");
    EXPECT_EQ(row.test(), "SGP");
    EXPECT_EQ(labels(row), (QStringList{"A1", "A2", "B", "0"}));
    row.setCellValue(0, "++++");
    EXPECT_TRUE(row.setTest("SGPII"));
    EXPECT_EQ(row.cellCount(), 6);
    EXPECT_EQ(row.cellLabel(4), "P1");
    EXPECT_EQ(row.cellValue(0), "++++");  // a new layout keeps the readings it still has cells for
    // Codes are matched exactly: lower case, a trailing blank, an unknown code and an empty one
    // are all refused, and the layout in force stays.
    for (const char* bad : {"sgp", "SGP ", "XYZ", ""}) {
        EXPECT_FALSE(row.setTest(bad)) << bad;
        EXPECT_EQ(row.test(), "SGPII");
        EXPECT_EQ(row.cellCount(), 6);
    }
    // SGPII has cells 0 to 5 and SGP only 0 to 3, so going back to SGP removes this reading for
    // good, while cell 0 would survive.
    row.setCellValue(5, "+");
    EXPECT_TRUE(row.setTest("SGP"));
    EXPECT_EQ(row.cellValue(5), "");  // dropped with its cell
    EXPECT_TRUE(row.setTest("SGPII"));
    EXPECT_EQ(row.cellValue(5), "");  // and does not come back
}

TEST(BgrDetail, RhRowByCountAndLabels)
{
    vlxBgrDetail row("vlxKT_RhErg", 1);
    EXPECT_EQ(row.cellCount(), 0);
    // With no test code and no count the row has no cells, so even index 0 is outside and the
    // write returns -1.
    EXPECT_EQ(row.setCellValue(0, "+"), -1);
    EXPECT_TRUE(row.setCellCount(5));
    row.setTitle("Rhesus");
    const QStringList l{"D", "D", "CDE", "Du", "RhKo"};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(row.setCellLabel(i, l[i]));
    EXPECT_FALSE(row.setCellLabel(5, "x"));
    EXPECT_EQ(labels(row), l);
    EXPECT_EQ(row.groupText(), "Rhesus");
    EXPECT_EQ(row.cellIndexOf("D"), 0);
    // The second argument picks the occurrence, counted from 0. "D" stands at 0 and 1, so
    // occurrence 1 gives index 1 and occurrence 2 gives -1.
    EXPECT_EQ(row.cellIndexOf("D", 1), 1);
    EXPECT_EQ(row.cellIndexOf("D", 2), -1);
    EXPECT_EQ(row.cellIndexOf("RhKO"), -1);  // captions are exact
    row.setCellValue(0, "++++");
    EXPECT_EQ(row.resultText(), "");  // no rule: only what setResult puts
    row.setResult("+");
    row.setCellValue(1, "++++");
    EXPECT_EQ(row.resultText(), "+");
    // Refused counts leave the five cells alone. Six is accepted in other tests, seven is not.
    EXPECT_FALSE(row.setCellCount(7));
    EXPECT_FALSE(row.setCellCount(-1));
    EXPECT_EQ(row.cellCount(), 5);
}

TEST(BgrDetail, CellsOutsideTheLayoutNeverCrashAndStoreNothing)
{
    struct Case { const char* test; int count; int cell; };
    // A count of -1 keeps the layout of the test code. Most cells lie just past the end, such as
    // cell 4 of the four in SGP; -1 and 99 are far from any layout.
    const Case cases[] = {{"SGP", -1, 4}, {"SGP", -1, 5}, {"", 5, 5}, {"BGR", -1, 3}, {"RHFORM", -1, 6}, {"BGR", -1, -1}, {"BGR", -1, 99}};
    for (const Case& c : cases) {
        vlxBgrDetail row("r", -1, c.test);
        if (c.count >= 0) row.setCellCount(c.count);
        EXPECT_EQ(row.setCellValue(c.cell, "++++"), -1) << c.test << c.cell;
        EXPECT_EQ(row.cellValue(c.cell), "");
        EXPECT_EQ(row.cellLabel(c.cell), "");
        EXPECT_FALSE(row.isCellOpen(c.cell));
        EXPECT_EQ(row.setCellOpen(c.cell, false), -1);
        // Nothing to compare here; the call only has to survive an index without a cell.
        row.setCellFocus(c.cell);
        const int before = row.cellCount();
        row.setCellCount(6);  // the refused write did not hide itself in a cell
        // Growing to six turns some refused indexes into real cells. For SGP and cell 4, before is
        // 4, so the cell is new and must be empty. Indexes -1, 6 and 99 still have no cell and are
        // left out.
        if (c.cell >= 0 && c.cell < 6 && c.cell >= before) {
            EXPECT_EQ(row.cellValue(c.cell), "") << c.test << c.cell;
        }
    }
}

TEST(BgrDetail, ResultFieldFollowsTheCells)
{
    vlxBgrDetail row("vlxKT_BGErg", 0, "BGR");
    row.setCellValue(0, "++++");
    row.setCellValue(1, "-");
    // Groups are two characters wide, so A carries a trailing blank. The third cell is still empty
    // here and does not hinder the result.
    EXPECT_EQ(row.resultText(), "A ");
    row.setCellValue(2, "-");
    EXPECT_EQ(row.resultText(), "");  // anti-A,B contradicts
    row.setCellValue(2, "+++");
    EXPECT_EQ(row.resultText(), "A ");
    // setResult takes any text and leaves the cells as they are, but the text lasts only until the
    // next cell change.
    row.setResult("SGPERG");
    EXPECT_EQ(row.resultText(), "SGPERG");
    row.setCellValue(1, "+");  // a later cell change recomputes
    // All three cells now react (++++, + and +++), which gives AB.
    EXPECT_EQ(row.resultText(), "AB");
    EXPECT_EQ(row.clearCells(), 0);
    EXPECT_EQ(row.resultText(), "");
    EXPECT_EQ(row.cellValue(0), "");
    row.setResult("  ");
    // Two blanks are a result of their own, distinct from the empty text that clearCells leaves.
    EXPECT_EQ(row.resultText(), "  ");
    EXPECT_EQ(row.cellValue(0), "");  // the cells stay empty (length 0)
}

TEST(BgrDetail, FillFromResult)
{
    vlxBgrDetail row("vlxBgrDetail1", -1, "RHFORM_CEKELL");
    row.setCellValue(4, "-");
    row.setCellValue(5, "-");
    // The first argument must be exactly "JA"; the calls below show that "NEIN" and "ja" are
    // refused. The three blanks in the formula shrink to the row's own form, "Cc ee".
    EXPECT_EQ(row.fillFromResult("JA", "Cc   ee"), 0);
    EXPECT_EQ(row.resultText(), "Cc ee");
    EXPECT_EQ(row.cellValue(4), "-");  // Kell untouched
    EXPECT_EQ(row.fillFromResult("NEIN", "CC EE"), -1);
    EXPECT_EQ(row.fillFromResult("ja", "CC EE"), -1);
    EXPECT_EQ(row.resultText(), "Cc ee");
    // One unreadable character refuses the whole formula, so the row is never left half filled.
    EXPECT_EQ(row.fillFromResult("JA", "Cx ee"), -1);
    EXPECT_EQ(row.resultText(), "Cc ee");
    // A formula of blanks only is accepted and empties the reading cells and the result.
    EXPECT_EQ(row.fillFromResult("JA", "       "), 0);
    EXPECT_EQ(row.resultText(), "");
    EXPECT_EQ(row.cellValue(0), "");

    vlxBgrDetail abo("vlxKT_BGErg", 1, "BGRAB");
    // Round trip: the result field must read back the same two-character group that was filled in.
    for (const char* g : {"A ", "B ", "AB", "0 "}) {
        EXPECT_EQ(abo.fillFromResult("JA", g), 0);
        EXPECT_EQ(abo.resultText(), QString::fromLatin1(g));
    }
    vlxBgrDetail rh("vlxKT_RhErg", 0);
    rh.setCellCount(5);
    // Five cells but no test code, so there is no rule by which a group could be turned into
    // readings.
    EXPECT_EQ(rh.fillFromResult("JA", "A "), -1);
}

TEST(BgrDetail, OpenFlags)
{
    vlxBgrDetail row("vlxKT_RhErg", 0);
    row.setCellCount(5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(row.isCellOpen(i));
    // Success is 0 and an outside index gives -1, so the return value must not be tested as a
    // boolean.
    EXPECT_EQ(row.setCellOpen(2, false), 0);
    EXPECT_FALSE(row.isCellOpen(2));
    EXPECT_EQ(row.setCellValue(2, "++"), 0);  // code still writes a closed cell
    EXPECT_EQ(row.cellValue(2), "++");
    row.setEntryFlag(false);
    // Clearing also opens every cell and raises the entry flag again. Otherwise a cell closed for
    // one patient would still be closed for the next.
    row.clearCells();
    EXPECT_TRUE(row.isCellOpen(2));  // the next patient's readings are not dropped
    EXPECT_TRUE(row.entryFlag());
}

TEST(BgrDetail, NoSignalFromCode)
{
    vlxBgrDetail row("vlxKT_BGErg", 0, "BGR");
    // If any of these calls raised clicked, a handler could not tell a row being loaded from a
    // user's entry.
    QSignalSpy clicks(&row, &vlxEntryBase::clicked);
    row.setTest("BGRABD50492");
    row.setTitle("Blutgruppe");
    row.setCellCount(6);
    row.setCellLabel(5, "Ctrl");
    row.setCellValue(0, "+");
    row.setCellOpen(0, false);
    row.fillFromResult("JA", "A ");
    row.setResult("  ");
    row.setCellFocus(1);
    // Nothing has been typed, so there is no pending edit to take over.
    row.confirm(0);
    row.clearCells();
    row.setEntryFlag(true);
    row.setOrientation(Qt::Horizontal);
    EXPECT_EQ(clicks.count(), 0);
}

TEST(BgrDetail, UserClickStepsTheReactionCycle)
{
    Shown s("BGR", "vlxKT_BGErg", 0);
    vlxBgrDetail& row = *s.row;
    QSignalSpy clicks(&row, &vlxEntryBase::clicked);
    int resultSeenInHandler = 0;
    // Counts only when the result already reads "A " inside the handler, so the row must recompute
    // before it raises the signal.
    QObject::connect(&row, &vlxEntryBase::clicked, [&] { resultSeenInHandler += row.resultText() == "A " ? 1 : 0; });

    QTest::mouseClick(cell(row, 1), Qt::LeftButton);
    EXPECT_EQ(row.cellValue(1), "++++");
    EXPECT_EQ(row.currentCell(), 1);
    QStringList steps;
    // The first click took the empty cell to "++++"; these five walk down the cycle to " ", a
    // single blank and not the empty text.
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(cell(row, 1), Qt::LeftButton);
        steps << row.cellValue(1);
    }
    EXPECT_EQ(steps, (QStringList{"+++", "++", "+", "-", " "}));
    EXPECT_EQ(clicks.count(), 6);

    // The cycle ended on a blank, so code puts the "-" back. The click on cell 0 then gives "++++"
    // against "-", which makes group A.
    row.setCellValue(1, "-");
    QTest::mouseClick(cell(row, 0), Qt::LeftButton);
    EXPECT_EQ(row.resultText(), "A ");
    EXPECT_EQ(resultSeenInHandler, 1);  // the handler already sees the new result
    EXPECT_EQ(row.currentCell(), 0);

    // Code lowers the flag here so that only the click can have raised it again.
    row.setEntryFlag(false);
    QTest::mouseClick(cell(row, 0), Qt::LeftButton);
    EXPECT_TRUE(row.entryFlag());  // the user's entry makes the row one to store

    // A closed cell ignores the user.
    row.setCellOpen(2, false);
    row.setCellValue(2, "+");
    // Code may write a closed cell, so "+" is in place before the user tries a click, Space,
    // typing and Return; none of them may change it or raise a signal.
    const int before = clicks.count();
    QTest::mouseClick(cell(row, 2), Qt::LeftButton);
    QTest::keyClick(cell(row, 2), Qt::Key_Space);
    QTest::keyClicks(cell(row, 2), "-");
    QTest::keyClick(cell(row, 2), Qt::Key_Return);
    EXPECT_EQ(row.cellValue(2), "+");
    EXPECT_EQ(clicks.count(), before);
}

TEST(BgrDetail, TypedReadingsFromTheVocabulary)
{
    Shown s("SGP", "vlxKT_SGPErg", 1);
    vlxBgrDetail& row = *s.row;
    QSignalSpy clicks(&row, &vlxEntryBase::clicked);
    QLineEdit* c0 = cell(row, 0);
    c0->setFocus();
    struct Case { const char* typed; const char* value; };
    // Lower case "navi" is stored in capitals. "x" is not taken, so the "-" of the case before
    // stays, and "+-" loses the sign that does not fit and ends as "+".
    const Case cases[] = {{"+++", "+++"}, {"(+)", "(+)"}, {"navi", "NAVI"}, {"-", "-"}, {"x", "-"}, {"+-", "+"}};
    for (const Case& c : cases) {
        c0->selectAll();
        QTest::keyClicks(c0, c.typed);
        QTest::keyClick(c0, Qt::Key_Return);
        EXPECT_EQ(row.cellValue(0), QString::fromLatin1(c.value)) << c.typed;
        EXPECT_EQ(c0->text(), row.cellValue(0));
    }
    EXPECT_EQ(clicks.count(), 5);  // "x" was refused, "+-" typed as "+"

    // A pending edit: Escape drops it, confirm takes it (without a Click: code asked).
    c0->selectAll();
    QTest::keyClicks(c0, "++");
    QTest::keyClick(c0, Qt::Key_Escape);
    EXPECT_EQ(row.cellValue(0), "+");
    c0->selectAll();
    QTest::keyClicks(c0, "++");
    // Typed text is only pending: the row still reports "+" until Return, leaving the cell or
    // confirm takes it over.
    EXPECT_EQ(row.cellValue(0), "+");
    row.confirm(0);
    EXPECT_EQ(row.cellValue(0), "++");
    EXPECT_EQ(clicks.count(), 5);

    // Leaving the cell takes the typed reading as the user's change.
    c0->selectAll();
    QTest::keyClicks(c0, "-");
    QTest::keyClick(c0, Qt::Key_Tab);
    EXPECT_EQ(row.cellValue(0), "-");
    EXPECT_EQ(clicks.count(), 6);
    // Space steps the cycle from the keyboard.
    c0->setFocus();
    QTest::keyClick(c0, Qt::Key_Space);
    // In the cycle the blank follows "-", so Space does the same step as a click.
    EXPECT_EQ(row.cellValue(0), " ");
    EXPECT_EQ(clicks.count(), 7);
}

TEST(BgrDetail, ReaderInterfaceAndNames)
{
    vlxBgrDetail e0("vlxKT_RhErg", 0), e1("vlxKT_RhErg", 1);
    // Rows of one control share its name and differ by the index in the object name; controlName()
    // gives the name without it.
    EXPECT_EQ(e0.objectName(), "vlxKT_RhErg_0");
    EXPECT_EQ(e1.objectName(), "vlxKT_RhErg_1");
    // The checks go through the const reader interface, so they cover what a caller sees that may
    // only read the row.
    const ReactionRowReader& r = e1;
    EXPECT_EQ(r.controlName(), "vlxKT_RhErg");
    e1.setCellCount(5);
    e1.setCellLabel(0, "D");
    e1.setCellValue(0, "++++");
    e1.setCellOpen(0, false);
    e1.setTitle("Rhesus");
    EXPECT_EQ(r.cellCount(), 5);
    EXPECT_EQ(r.cellLabel(0), "D");
    EXPECT_EQ(r.cellValue(0), "++++");
    EXPECT_FALSE(r.isCellOpen(0));
    EXPECT_EQ(r.groupText(), "Rhesus");
    e1.setTitle("Rh-Fomel");
    EXPECT_EQ(r.groupText(), "Rh-Fomel");  // verbatim

    // What a detail writer sees of an Rh-formula row.
    vlxBgrDetail rf("vlxBgrDetail1", -1, "RHFORM");
    rf.setTitle("Rh-Formel");
    const QStringList readings{"+", "-", "+", "-", "+", "-"};
    for (int i = 0; i < 6; ++i) rf.setCellValue(i, readings[i]);
    const ReactionRowReader& rr = rf;
    QStringList seen;
    for (int i = 0; i <= 5; ++i) seen << rr.cellLabel(i) + "=" + rr.cellValue(i);
    EXPECT_EQ(seen, (QStringList{"C=+", "Cw=-", "c=+", "E=-", "e=+", "Kell=-"}));
    // C and c both react, giving "Cc"; E does not react but e does, giving "ee". The Kell reading
    // does not appear in the formula.
    EXPECT_EQ(rr.resultText(), "Cc ee");
}
