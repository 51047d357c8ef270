// Reaction grid: addressing, layout by lines and methods, captions, user entry.
#include "controls/UserActions.h"
#include "controls/vlxKT_Detail.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hemora;

namespace {
// Finds a cell by its object name, such as "vlxKT_Detail1_cell_6", and gives null when the grid
// has no such child.
QLineEdit* cell(vlxKT_Detail& g, int i)
{
    return g.findChild<QLineEdit*>(g.objectName() + "_cell_" + QString::number(i));
}
}  // namespace

TEST(KTDetail, Addressing)
{
    struct Case { int line, method, index; };
    const Case cases[] = {{0, 0, 0}, {0, 4, 4}, {1, 0, 5}, {1, 3, 8}, {2, 0, 10}, {2, 4, 14}};
    for (const Case& c : cases) EXPECT_EQ(vlxKT_Detail::cellIndex(c.line, c.method), c.index);
    // Analyser names AKSDr_c: r = method 1..4, c = screening cell 1..3.
    struct Aksd { int r, c, index; };
    // Both numbers count from 1 and the second picks the line: r 2, c 2 is (2 - 1) * 5 + (2 - 1) =
    // 6.
    const Aksd names[] = {{1, 1, 0}, {4, 1, 3}, {1, 2, 5}, {2, 2, 6}, {1, 3, 10}, {4, 3, 13}};
    for (const Aksd& a : names) EXPECT_EQ(vlxKT_Detail::aksdCell(a.r, a.c), a.index) << a.r << "_" << a.c;
    // A takeover's eight crossmatch cells KPD1_n: line (n-1)/4, method (n-1)%4.
    EXPECT_EQ(vlxKT_Detail::cellIndex((8 - 1) / 4, (8 - 1) % 4), 8);
    EXPECT_EQ(vlxKT_Detail::cellIndex((5 - 1) / 4, (5 - 1) % 4), 5);
}

TEST(KTDetail, FreshGridTakesEveryCell)
{
    vlxKT_Detail g("vlxKT_DetErg");
    EXPECT_EQ(g.lineCount(), 3);
    EXPECT_EQ(g.methodCount(), 5);
    // setCellText returns 0 when it takes the text and -1 when it refuses it. Three lines of five
    // make 0 to 14 the valid indexes.
    for (int i = 0; i < vlxKT_Detail::MaxCells; ++i) EXPECT_EQ(g.setCellText(i, QString::number(i)), 0);
    EXPECT_EQ(g.cellText(14), "14");
    EXPECT_EQ(g.setCellText(15, "x"), -1);
    EXPECT_EQ(g.setCellText(-1, "x"), -1);
}

TEST(KTDetail, WritesOutsideTheLayoutAreRefused)
{
    vlxKT_Detail g("vlxKT_Detail1");
    g.setCellText(4, "keep?");
    g.setCellText(12, "keep?");
    EXPECT_TRUE(g.setLineCount(2));   // crossmatch: ID, ROE
    EXPECT_TRUE(g.setMethodCount(4));
    // A count beyond three lines or five methods is refused and leaves the layout as it was.
    EXPECT_FALSE(g.setLineCount(4));
    EXPECT_FALSE(g.setMethodCount(6));
    EXPECT_EQ(g.lineCount(), 2);
    EXPECT_EQ(g.methodCount(), 4);
    struct Case { int index; int result; };
    const Case cases[] = {{0, 0}, {3, 0}, {4, -1}, {5, 0}, {8, 0}, {9, -1}, {10, -1}, {14, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(g.setCellText(c.index, "+"), c.result) << c.index;
        EXPECT_EQ(g.cellText(c.index), c.result == 0 ? "+" : "") << c.index;
    }
    // Readings of cells no longer laid out went with them.
    g.setLineCount(3);
    // Growing back shows that the old texts were dropped and not just hidden. Cell 0 was laid out
    // all along and keeps its "+".
    g.setMethodCount(5);
    EXPECT_EQ(g.cellText(4), "");
    EXPECT_EQ(g.cellText(12), "");
    EXPECT_EQ(g.cellText(0), "+");
}

TEST(KTDetail, Captions)
{
    vlxKT_Detail g("vlxKT_Erg");
    g.setLineCount(3);
    g.setMethodCount(4);
    const char* lines[] = {"I", "II", "III"};
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(g.setLineCaption(i - 1, lines[i - 1]));  // SetCellCaption1..3
    const char* media[] = {"LISS", "ENZYM", "PAPAIN", "Eigen"};
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(g.setMethodCaption(i - 1, media[i - 1]));
    EXPECT_FALSE(g.setLineCaption(3, "IV"));
    EXPECT_FALSE(g.setMethodCaption(5, "x"));
    EXPECT_EQ(g.lineCaption(2), "III");
    EXPECT_EQ(g.methodCaption(3), "Eigen");
    EXPECT_EQ(g.methodCaption(4), "");
    g.setLineCount(2);
    // A line that is not laid out reads as "", although its caption is still stored.
    EXPECT_EQ(g.lineCaption(2), "");
    g.setLineCount(3);
    EXPECT_EQ(g.lineCaption(2), "III");  // a caption is kept for when the line returns
}

TEST(KTDetail, UserEntryAndNoSignalFromCode)
{
    QWidget w;
    auto* g = new vlxKT_Detail("vlxKT_Detail1", -1, &w);
    (new QVBoxLayout(&w))->addWidget(g);
    // Watches from before the first setter, so a signal sent by any of the calls from code would
    // be counted.
    QSignalSpy clicks(g, &vlxEntryBase::clicked);
    g->setLinesAsColumns(true);
    g->setLineCount(2);
    g->setMethodCount(4);
    g->setLineCaption(0, "ID");
    g->setMethodCaption(0, "Coombs");
    g->setCellText(5, "-");
    g->clearCells();
    EXPECT_EQ(clicks.count(), 0);

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Cells 4 and 10 lie outside two lines of four methods. They still exist as widgets but are
    // hidden.
    EXPECT_FALSE(cell(*g, 4)->isVisible());
    EXPECT_FALSE(cell(*g, 10)->isVisible());
    // A click on an empty cell enters "++++" and makes the cell current.
    QTest::mouseClick(cell(*g, 6), Qt::LeftButton);
    EXPECT_EQ(g->cellText(6), "++++");
    EXPECT_EQ(g->currentCell(), 6);
    // With the old text selected, the typed "-" replaces "++++" and is not added to it.
    cell(*g, 6)->selectAll();
    QTest::keyClicks(cell(*g, 6), "-");
    QTest::keyClick(cell(*g, 6), Qt::Key_Return);
    EXPECT_EQ(g->cellText(6), "-");
    // One signal for the click and one for the typed entry; emptying the cell below makes the
    // third.
    EXPECT_EQ(clicks.count(), 2);
    ASSERT_TRUE(hemora::test::userTypeCell(*g, 6, ""));
    EXPECT_EQ(g->cellText(6), "");
    EXPECT_EQ(clicks.count(), 3);
    // Crossmatch orientation: the two lines are columns, a test line per row.
    EXPECT_LT(cell(*g, 0)->x(), cell(*g, 5)->x());
    // Cells 0 and 5 are the same method on two lines, so they stand side by side. Cells 0 and 1
    // share a line and stand one below the other.
    EXPECT_EQ(cell(*g, 0)->y(), cell(*g, 5)->y());
    EXPECT_LT(cell(*g, 0)->y(), cell(*g, 1)->y());
}
