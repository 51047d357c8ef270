// The data grid: lines to cells, keys, marking order, the row pointer, bookmarks, which actions
// raise which events, editing, printing.
#include "controls/UserActions.h"
#include "core/Clock.h"
#include "core/HemoraError.h"
#include "platform/Platform.h"
#include "reports/Printers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hemora;
using namespace hemora::test;

namespace {

GridColumn col(const char* name, const char* caption = "", bool visible = true, bool editable = false,
               GridColumn::Style style = GridColumn::Text, QStringList entries = {})
{
    GridColumn c;
    c.name = QString::fromUtf8(name);
    c.caption = QString::fromUtf8(*caption ? caption : name);
    c.visible = visible;
    c.editable = editable;
    c.style = style;
    c.entries = std::move(entries);
    c.widthTwips = 1200;
    return c;
}

long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const HemoraError& e) {
        return e.number();
    }
    return 0;
}

// A shown, active window holding one grid and a button beside it.
struct Screen {
    QWidget w;
    DataGrid* g;
    QPushButton* button;
    explicit Screen(const QList<GridColumn>& cols, bool multi = false)
    {
        g = new DataGrid(QStringLiteral("SSDBGrid1"), &w);
        g->setColumns(cols);
        g->setMultiSelect(multi);
        button = new QPushButton(QStringLiteral("OK"), &w);
        button->setObjectName(QStringLiteral("cmdOK"));
        auto* lay = new QVBoxLayout(&w);
        lay->addWidget(g);
        lay->addWidget(button);
        w.resize(700, 420);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    void rows(int n)
    {
        for (int i = 0; i < n; ++i) g->addItem(QStringLiteral("R%1\t%2").arg(i).arg(i * 10));
    }
};

// Every event of a grid, in order, as "name" or "name:argument".
struct Events {
    QStringList seen;
    explicit Events(DataGrid* g)
    {
        QObject::connect(g, &DataGrid::clicked, g, [this] { seen << QStringLiteral("clicked"); });
        QObject::connect(g, &DataGrid::doubleClicked, g, [this] { seen << QStringLiteral("doubleClicked"); });
        QObject::connect(g, &DataGrid::headClicked, g, [this](int c) { seen << QStringLiteral("headClicked:%1").arg(c); });
        QObject::connect(g, &DataGrid::groupHeadClicked, g, [this](int c) { seen << QStringLiteral("groupHeadClicked:%1").arg(c); });
        QObject::connect(g, &DataGrid::selectionChanged, g, [this] { seen << QStringLiteral("selectionChanged"); });
        QObject::connect(g, &DataGrid::keyPressed, g, [this](int& k) { seen << QStringLiteral("keyPressed:%1").arg(k); });
        QObject::connect(g, &DataGrid::cellUpdated, g, [this](int c) { seen << QStringLiteral("cellUpdated:%1").arg(c); });
        QObject::connect(g, &DataGrid::rowUpdated, g, [this] { seen << QStringLiteral("rowUpdated"); });
        QObject::connect(g, &DataGrid::comboClosedUp, g, [this](int c) { seen << QStringLiteral("comboClosedUp:%1").arg(c); });
        QObject::connect(g, &DataGrid::rowLoaded, g, [this](Bookmark) { seen << QStringLiteral("rowLoaded"); });
        QObject::connect(g, &DataGrid::printInitialize, g, [this](QString&, QString&) { seen << QStringLiteral("printInitialize"); });
    }
    std::string take()
    {
        const QString s = seen.join(QLatin1Char(' '));
        seen.clear();
        return s.toStdString();
    }
};

QList<GridColumn> abc() { return {col("A"), col("B", "B", false), col("C")}; }

// The widget's font at twice its size.
void twiceAsLarge(QWidget* w)
{
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * 2);
    w->setFont(f);
}

}  // namespace

TEST(DataGrid, LinesToCells)
{
    struct Case {
        QChar separator;
        bool asCells;
        QStringList in;  // one line, or the cells for addRow
        QStringList cells;
        long error;
    };
    const QChar tab = QLatin1Char('\t');
    const QChar bar = QLatin1Char('|');
    const Case cases[] = {
        {tab, false, {"1\t2\t3"}, {"1", "2", "3"}, 0},                 // the hidden middle column takes its cell
        {tab, false, {"1\t2"}, {"1", "2", ""}, 0},                     // fewer cells: the rest empty
        {tab, false, {"1"}, {"1", "", ""}, 0},
        {tab, false, {""}, {"", "", ""}, 0},
        {tab, false, {"1\t2\t3\t"}, {"1", "2", "3"}, 0},               // a trailing separator
        {tab, false, {"1\t2\t3\t\t"}, {"1", "2", "3"}, 0},
        {tab, false, {"1\t2\t3\tP-77"}, {}, 9},                        // a value past the last column
        {tab, false, {" a \t\t c  "}, {" a ", "", " c  "}, 0},         // blanks kept
        {tab, false, {"a|b\tc"}, {"a|b", "c", ""}, 0},
        {bar, false, {"a|b|c"}, {"a", "b", "c"}, 0},
        {bar, false, {"Grund\tmit Tab|b"}, {"Grund\tmit Tab", "b", ""}, 0},
        {bar, false, {"a|b|c|d"}, {}, 9},
        {tab, true, {"Mül\tler", "x"}, {"Mül\tler", "x", ""}, 0},      // addRow: a TAB inside a cell stays there
        {bar, true, {"a|b", "c", "d"}, {"a|b", "c", "d"}, 0},
        {tab, true, {"a", "b", "c", ""}, {"a", "b", "c"}, 0},
        {tab, true, {"a", "b", "c", "d"}, {}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.join(QStringLiteral(" / ")).toStdString());
        DataGrid g(QStringLiteral("g"));
        g.setColumns(abc());
        g.setFieldSeparator(c.separator);
        const long error = errorOf([&] { c.asCells ? g.addRow(c.in) : g.addItem(c.in.front()); });
        EXPECT_EQ(error, c.error);
        if (c.error) {
            EXPECT_EQ(g.rowCount(), 0);
            continue;
        }
        ASSERT_EQ(g.rowCount(), 1);
        EXPECT_EQ(g.row(0).cells, c.cells);
        EXPECT_EQ(g.cell(0, QStringLiteral("b")), c.cells[1]);
    }
}

// Rows added at once are the rows addRow gives one by one, in one insertion the view lays out once.
TEST(DataGrid, RowsAddedAtOnceAreThoseAddedOneByOne)
{
    const QList<QStringList> rows = {{"1", "2", "3"}, {"Mül\tler"}, {"a", "b", "c", ""}};
    DataGrid one(QStringLiteral("one")), all(QStringLiteral("all"));
    for (DataGrid* g : {&one, &all}) {
        g->setColumns(abc());
        g->addRow({QStringLiteral("0")});
    }
    for (const QStringList& r : rows) one.addRow(r);
    int inserted = 0;
    QObject::connect(all.tableView()->model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        ++inserted;
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, 3);
    });
    all.addRows(rows);
    EXPECT_EQ(inserted, 1);
    ASSERT_EQ(all.rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(all.row(r).cells, one.row(r).cells) << r;
        EXPECT_EQ(all.rowOf(all.bookmark(r)), r);
    }
    // A value past the last column: error 9, and none of the rows.
    EXPECT_EQ(errorOf([&] { all.addRows({{"x"}, {"a", "b", "c", "d"}}); }), 9);
    EXPECT_EQ(all.rowCount(), 4);
    all.addRows({});
    EXPECT_EQ(inserted, 1);
}

TEST(DataGrid, ColumnKeys)
{
    DataGrid g(QStringLiteral("g"));
    g.setColumns({col("PNR", "Patientennummer"), col("Geschlecht", "M/W"), col("Nr", "Name"), col("Name", "Nachname"),
                  col("Intern", "Intern", false)});
    g.addItem(QStringLiteral("P1\tw\t7\tMeier\tgeheim"));
    EXPECT_EQ(g.cell(0, QStringLiteral("Pnr")), "P1");
    EXPECT_EQ(g.cell(0, QStringLiteral("patientennummer")), "P1");
    EXPECT_EQ(g.cell(0, QStringLiteral("m/w")), "w");
    EXPECT_EQ(g.cell(0, QStringLiteral("NAME")), "Meier");  // a name before another column's caption
    EXPECT_EQ(g.cell(0, QStringLiteral("intern")), "geheim");
    EXPECT_EQ(g.row(g.bookmark(0)).cell(QStringLiteral("name")), "Meier");
    EXPECT_EQ(g.column(QStringLiteral("Ort")), -1);
    EXPECT_EQ(errorOf([&] { g.cell(0, QStringLiteral("Ort")); }), 3265);
    EXPECT_EQ(errorOf([&] { g.row(0).cell(QStringLiteral("Ort")); }), 3265);
    EXPECT_EQ(errorOf([&] { g.setColumnVisible(QStringLiteral("Ort"), true); }), 3265);

    // Columns inserted and renamed while the screen runs.
    g.insertColumn(1, col("Station", "Stat."));
    EXPECT_EQ(g.cell(0, QStringLiteral("station")), "");
    EXPECT_EQ(g.cell(0, QStringLiteral("M/W")), "w");
    g.setColumnCaption(QStringLiteral("Station"), QStringLiteral("Ward"));
    g.setColumnName(QStringLiteral("ward"), QStringLiteral("Ort"));
    g.setCell(0, QStringLiteral("ort"), QStringLiteral("S3"));
    EXPECT_EQ(g.cell(0, 1), "S3");
    EXPECT_EQ(g.columnAt(1).caption, "Ward");
}

TEST(DataGrid, MarkingOrderAndRowPointer)
{
    Screen s({col("Nr"), col("Wert")}, true);
    s.rows(6);
    DataGrid& g = *s.g;
    QList<Bookmark> b;
    for (int i = 0; i < 6; ++i) b << g.bookmark(i);

    EXPECT_EQ(g.currentRow(), -1);  // a fill leaves no current row
    EXPECT_EQ(errorOf([&] { g.text(QStringLiteral("Nr")); }), 3021);

    userClickRow(g, 3, Qt::ControlModifier);
    userClickRow(g, 1, Qt::ControlModifier);
    userClickRow(g, 2, Qt::ControlModifier);
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[3], b[1], b[2]}));
    EXPECT_EQ(g.cell(g.selectedBookmark(0), QStringLiteral("Nr")), "R3");  // "the selected row" is the first marked
    EXPECT_EQ(g.currentRow(), 2);
    EXPECT_EQ(g.text(QStringLiteral("Nr")), "R2");

    userClickRow(g, 1, Qt::ControlModifier);  // drops a middle row
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[3], b[2]}));

    userClickRow(g, 5);
    userClickRow(g, 2, Qt::ShiftModifier);  // from the anchor towards the clicked row
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[5], b[4], b[3], b[2]}));
    userClickRow(g, 5, Qt::ShiftModifier);  // a new range from the same anchor replaces the last
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[5]}));

    userClickRow(g, 0);
    userKey(g, Qt::Key_Down, Qt::ShiftModifier);
    userKey(g, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[0], b[1], b[2]}));
    userKey(g, Qt::Key_Down, Qt::ControlModifier);  // the pointer alone
    EXPECT_EQ(g.currentRow(), 3);
    userKey(g, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[0], b[1], b[2], b[3]}));

    // Code: the pointer and the marks apart.
    g.clearSelection();
    g.setCurrentRow(4);
    EXPECT_EQ(g.selectedCount(), 0);
    g.addToSelection(b[1]);
    g.addToSelection(b[0]);
    g.addToSelection(b[1]);
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[1], b[0]}));
    EXPECT_EQ(g.currentRow(), 4);
    g.removeRow(0);  // a removed row leaves the marks
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[1]}));
    EXPECT_EQ(errorOf([&] { g.selectedBookmark(1); }), 9);
    EXPECT_EQ(errorOf([&] { g.addToSelection(b[0]); }), 3021);

    g.setMultiSelect(false);
    userClickRow(g, 0, Qt::ControlModifier);
    userClickRow(g, 2, Qt::ControlModifier);
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[3]}));
    userClickRow(g, 3, Qt::ShiftModifier);
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[4]}));
    g.addToSelection(b[5]);  // replaces in single selection
    EXPECT_EQ(g.selectedBookmarks(), (QList<Bookmark>{b[5]}));

    g.removeAll();
    EXPECT_EQ(g.selectedCount(), 0);
    EXPECT_EQ(g.currentRow(), -1);
}

// A list refilled empty while it is empty (an opening with nothing open) gives its view nothing to
// lay out or repaint; one with rows is emptied as before.
TEST(DataGrid, EmptyingAnEmptyGridLeavesItsViewAlone)
{
    DataGrid g(QStringLiteral("g"));
    g.setColumns({col("Nr"), col("Name")});
    QSignalSpy resets(g.tableView()->model(), &QAbstractItemModel::modelReset);
    g.removeAll();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(g.currentRow(), -1);

    g.addItem(QStringLiteral("a"));
    g.addToSelection(g.bookmark(0));
    g.removeAll();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(g.tableView()->model()->rowCount(), 0);
    EXPECT_EQ(g.selectedCount(), 0);
    EXPECT_EQ(g.currentRow(), -1);
}

TEST(DataGrid, MoveFirstAndNext)
{
    DataGrid g(QStringLiteral("g"));
    g.setColumns({col("Nr")});
    g.moveFirst();
    EXPECT_EQ(g.currentRow(), -1);
    for (const char* v : {"a", "b"}) g.addItem(QString::fromLatin1(v));
    QStringList walked;
    for (g.moveFirst(); g.currentRow() >= 0; g.moveNext()) walked << g.text(QStringLiteral("Nr"));
    EXPECT_EQ(walked, (QStringList{"a", "b"}));
    EXPECT_EQ(errorOf([&] { g.moveNext(); }), 3021);
    EXPECT_EQ(g.selectedCount(), 0);
}

TEST(DataGrid, BookmarksNameTheirRowOnly)
{
    DataGrid g(QStringLiteral("g"));
    g.setColumns({col("Nr")});
    for (const char* v : {"a", "b", "c"}) g.addItem(QString::fromLatin1(v));
    const Bookmark a = g.bookmark(0), c = g.bookmark(2);
    g.setCurrentRow(2);
    g.removeRow(0);  // a row removed above
    EXPECT_EQ(g.cell(c, QStringLiteral("Nr")), "c");
    EXPECT_EQ(g.rowOf(c), 1);
    EXPECT_EQ(g.text(QStringLiteral("Nr")), "c");  // the pointer stays on its row
    EXPECT_EQ(errorOf([&] { g.cell(a, QStringLiteral("Nr")); }), 3021);
    g.removeRow(1);
    EXPECT_EQ(errorOf([&] { g.cell(c, QStringLiteral("Nr")); }), 3021);
    EXPECT_EQ(g.currentRow(), -1);

    g.removeAll();
    for (const char* v : {"x", "y", "z"}) g.addItem(QString::fromLatin1(v));  // a refill: new rows in the old places
    EXPECT_EQ(errorOf([&] { g.row(c); }), 3021);
    EXPECT_EQ(g.rowOf(c), -1);
    EXPECT_EQ(errorOf([&] { g.bookmark(3); }), 9);
    EXPECT_EQ(errorOf([&] { g.cell(-1, 0); }), 9);
}

TEST(DataGrid, CodeRaisesNoEvent)
{
    Screen s({col("Nr"), col("Wert", "Wert", true, true)}, true);
    s.rows(4);
    DataGrid& g = *s.g;
    g.addGroup(QStringLiteral("Gruppe"), 0, 1);
    Events ev(&g);
    const std::pair<const char*, std::function<void()>> ops[] = {
        {"addItem", [&] { g.addItem(QStringLiteral("X\t1")); }},
        {"addRow", [&] { g.addRow({QStringLiteral("Y"), QStringLiteral("2")}); }},
        {"addRows", [&] { g.addRows({{QStringLiteral("Z"), QStringLiteral("3")}}); }},
        {"setCurrentRow", [&] { g.setCurrentRow(1); }},
        {"setCurrentColumn", [&] { g.setCurrentColumn(1); }},
        {"moveFirst/Next", [&] { g.moveFirst(); g.moveNext(); }},
        {"addToSelection", [&] { g.addToSelection(g.bookmark(2)); g.addToSelection(g.bookmark(0)); }},
        {"clearSelection", [&] { g.clearSelection(); }},
        {"setCell", [&] { g.setCell(1, QStringLiteral("Wert"), QStringLiteral("9")); }},
        {"removeRow", [&] { g.removeRow(1); }},
        {"columns", [&] { g.setColumnVisible(QStringLiteral("Wert"), false); g.setColumnVisible(QStringLiteral("Wert"), true); g.setColumnWidthTwips(QStringLiteral("Nr"), 600); }},
        {"caption", [&] { g.setCaption(QStringLiteral("Liste")); }},
        {"removeAll", [&] { g.removeAll(); }},
        {"setColumns", [&] { g.setColumns({col("Nr")}); }},
    };
    for (const auto& [name, op] : ops) {
        op();
        EXPECT_EQ(ev.take(), "") << name;
    }
}

TEST(DataGrid, UserActionsRaiseTheirEventsInOrder)
{
    Screen s({col("Nr"), col("Wert"), col("Menge", "Menge", true, true), col("Ok", "Ok", true, true, GridColumn::CheckBox),
              col("Art", "Art", true, true, GridColumn::DropDown, {"EK", "TK", "FFP"})});
    DataGrid& g = *s.g;
    g.addGroup(QStringLiteral("Konserve"), 0, 1);
    g.addGroup(QStringLiteral("Ausgabe"), 2, 4);
    Events ev(&g);

    ASSERT_TRUE(userClickEmpty(g));  // an empty grid
    EXPECT_EQ(ev.take(), "clicked");

    g.addItem(QStringLiteral("1\ta\t\t0\tEK"));
    g.addItem(QStringLiteral("2\tb\t\t0\tEK"));
    g.addItem(QStringLiteral("3\tc\t\t0\tEK"));
    userClickRow(g, 0);
    EXPECT_EQ(ev.take(), "selectionChanged clicked");
    EXPECT_EQ(g.currentRow(), 0);
    userClickRow(g, 0);
    EXPECT_EQ(ev.take(), "clicked");
    ASSERT_TRUE(userClickEmpty(g));  // below the rows: neither marks nor pointer change
    EXPECT_EQ(ev.take(), "clicked");
    EXPECT_EQ(g.currentRow(), 0);
    userDoubleClickRow(g, 1);
    EXPECT_EQ(ev.take(), "selectionChanged clicked doubleClicked");
    QTableView* v = g.tableView();
    userDoubleClick(v->viewport(), QPoint(5, v->visualRect(v->model()->index(2, 0)).bottom() + 5));
    EXPECT_EQ(ev.take(), "clicked");  // a double click below the rows acts on no row

    userClickHeader(g, 1);
    EXPECT_EQ(ev.take(), "headClicked:1");
    EXPECT_EQ(g.cell(0, 0), "1");  // a header click never sorts
    userClickGroupHeader(g, 1);
    EXPECT_EQ(ev.take(), "groupHeadClicked:1");

    userKey(g, Qt::Key_Down);
    EXPECT_EQ(ev.take(), "selectionChanged clicked");
    EXPECT_EQ(g.currentRow(), 2);
    userKey(g, Qt::Key_Down);  // nowhere to go
    EXPECT_EQ(ev.take(), "");
    userKey(g, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(ev.take(), "clicked");
    userKey(g, Qt::Key_Right);
    EXPECT_EQ(ev.take(), "");

    // A typed value is taken when the user leaves the cell; here by pressing a button.
    QString seenByButton;
    QObject::connect(s.button, &QPushButton::clicked, &g, [&] { seenByButton = g.cell(0, QStringLiteral("Menge")); });
    ASSERT_TRUE(userEditCell(g, 0, QStringLiteral("Menge"), QStringLiteral("25")));
    EXPECT_EQ(ev.take(), "selectionChanged clicked keyPressed:50 keyPressed:53");
    EXPECT_EQ(g.cell(0, QStringLiteral("Menge")), "");
    QTest::mouseClick(s.button, Qt::LeftButton);
    EXPECT_EQ(ev.take(), "cellUpdated:2 rowUpdated");
    EXPECT_EQ(seenByButton, "25");

    // Tab takes the value and moves on; leaving the row raises the row's update.
    ASSERT_TRUE(userEditCell(g, 1, QStringLiteral("Menge"), QStringLiteral("3")));
    userKey(g, Qt::Key_Tab);
    EXPECT_EQ(g.currentColumn(), 3);
    userKey(g, Qt::Key_Up);
    EXPECT_EQ(ev.take(), "selectionChanged clicked keyPressed:51 cellUpdated:2 rowUpdated selectionChanged clicked");

    // Escape drops what was typed.
    ASSERT_TRUE(userEditCell(g, 2, QStringLiteral("Menge"), QStringLiteral("7")));
    ev.take();
    userKey(g, Qt::Key_Escape);
    EXPECT_EQ(ev.take(), "keyPressed:27");
    QTest::mouseClick(s.button, Qt::LeftButton);
    EXPECT_EQ(g.cell(2, QStringLiteral("Menge")), "");
    EXPECT_EQ(ev.take(), "");

    // A handler drops "+" and turns "a" into "A".
    QObject::connect(&g, &DataGrid::keyPressed, &g, [](int& k) {
        if (k == '+') k = 0;
        if (k == 'a') k = 'A';
    });
    ASSERT_TRUE(userEditCell(g, 2, QStringLiteral("Menge"), QStringLiteral("1+a")));
    userKey(g, Qt::Key_Return);
    EXPECT_EQ(g.cell(2, QStringLiteral("Menge")), "1A");
    ev.take();
    userKey(g, '+');  // into the grid itself: nothing opens
    EXPECT_EQ(ev.take(), "keyPressed:43");

    userTick(g, 0, QStringLiteral("Ok"));
    EXPECT_EQ(ev.take(), "rowUpdated selectionChanged clicked cellUpdated:3");
    EXPECT_EQ(g.cell(0, QStringLiteral("Ok")), "-1");
    userKey(g, Qt::Key_Space);
    EXPECT_EQ(g.cell(0, QStringLiteral("Ok")), "0");
    EXPECT_EQ(ev.take(), "keyPressed:32 cellUpdated:3");

    ASSERT_TRUE(userPick(g, 0, QStringLiteral("Art"), QStringLiteral("TK")));
    EXPECT_EQ(ev.take(), "clicked comboClosedUp:4 cellUpdated:4");
    EXPECT_EQ(g.cell(0, QStringLiteral("Art")), "TK");
    ASSERT_TRUE(userPick(g, 0, QStringLiteral("Art"), QStringLiteral("TK")));  // the same entry again counts
    EXPECT_EQ(ev.take(), "clicked comboClosedUp:4");

    userKey(g, Qt::Key_Tab);  // past the last cell: on to the next control
    EXPECT_TRUE(s.button->hasFocus());
    EXPECT_EQ(ev.take(), "rowUpdated");
}

TEST(DataGrid, ReadOnlyUnlessEditable)
{
    Screen s({col("Nr"), col("Ok", "Ok", true, false, GridColumn::CheckBox)});
    s.g->addItem(QStringLiteral("1\t-1"));
    EXPECT_FALSE(userEditCell(*s.g, 0, QStringLiteral("Nr"), QStringLiteral("9")));
    userTick(*s.g, 0, QStringLiteral("Ok"));
    userKey(*s.g, 'x');
    EXPECT_EQ(s.g->row(0).cells, (QStringList{"1", "-1"}));
}

TEST(DataGrid, VisibleIsTheGridsOwnFlagAndGroupsSpanShownColumns)
{
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("Eins"));
    auto* g = new DataGrid(QStringLiteral("SSDBGrid2"));
    tabs.addTab(g, QStringLiteral("Zwei"));
    // Room for the columns' own widths: a narrower grid narrows them to their captions.
    tabs.resize(800, 300);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    EXPECT_FALSE(g->isVisible());
    EXPECT_TRUE(g->visibleFlag());
    g->setVisibleFlag(false);
    EXPECT_FALSE(g->visibleFlag());
    g->setVisibleFlag(true);
    EXPECT_TRUE(g->visibleFlag());

    QList<GridColumn> cols = {col("A"), col("B"), col("C"), col("D")};
    cols[0].widthTwips = 1500;
    cols[1].widthTwips = 3000;
    cols[2].widthTwips = 750;
    g->setColumns(cols);
    g->addGroup(QStringLiteral("Erste"), 0, 2);
    g->addGroup(QStringLiteral("Zweite"), 3, 3);
    EXPECT_EQ(g->groupWidthTwips(0), 5250);
    g->setColumnVisible(QStringLiteral("B"), false);
    EXPECT_EQ(g->groupWidthTwips(0), 2250);
    tabs.setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(g->groupRect(0).width(), 150);  // 100 + 50 pixels
    EXPECT_EQ(g->groupRect(1).left(), g->groupRect(0).right() + 1);
}

// A grid narrower than its columns' own widths: each column gives up room beyond its caption and
// widest value, so nothing scrolls sideways while the values fit; a value as long as the widest but
// wider in its letters still shows whole; with room again the columns take their own widths.
TEST(DataGrid, ANarrowGridNarrowsItsColumnsToTheirValuesButNeverBelow)
{
    QWidget window;
    auto* lay = new QVBoxLayout(&window);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* g = new DataGrid(QStringLiteral("SSDBGrid1"));
    lay->addWidget(g);
    QList<GridColumn> cols = {col("PNR", "PNR"), col("NAME", "NAME"), col("BGR", "BGR")};
    for (GridColumn& c : cols) c.widthTwips = 4500;  // 300 pixels each
    g->setColumns(cols);
    g->addRow({QStringLiteral("W0801001"), QStringLiteral("Zimmermann"), QStringLiteral("A +ccd.ee-")});
    g->addRow({QStringLiteral("W0801002"), QStringLiteral("Li"), QStringLiteral("A +CCD.EE+")});
    const int wide = g->sizeHint().width();
    window.resize(wide / 2, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView& view = *g->tableView();
    const QFontMetrics fm = view.fontMetrics();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_LT(view.columnWidth(1), 300);
    for (const auto& [column, text] : {std::pair{0, "W0801002"}, {1, "Zimmermann"}, {2, "A +CCD.EE+"}})
        EXPECT_GE(view.columnWidth(column), fm.horizontalAdvance(QString::fromLatin1(text)) + 6) << text;
    // A column hidden gives the others their room back.
    const int pnrNarrow = view.columnWidth(0);
    g->setColumnVisible(QStringLiteral("NAME"), false);
    EXPECT_GT(view.columnWidth(0), pnrNarrow);
    g->setColumnVisible(QStringLiteral("NAME"), true);
    EXPECT_EQ(view.columnWidth(0), pnrNarrow);
    // The window sized to the grid's wish gives every column its own width back.
    EXPECT_EQ(g->sizeHint().width(), wide);
    window.resize(wide, 300);
    QCoreApplication::processEvents();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(view.columnWidth(c), 300) << c;
    // Too narrow even for the values: the columns keep their values' widths and the view scrolls.
    window.resize(120, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(view.columnWidth(1), fm.horizontalAdvance(QStringLiteral("Zimmermann")) + 6);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

namespace {

struct PrintFixture : testing::Test {
    std::shared_ptr<reports::RecordingPrinters> printers =
        std::make_shared<reports::RecordingPrinters>(QList<reports::InstalledPrinter>{{QStringLiteral("Labor"), QString(), QString()}});
    platform::ScriptedDialogs dialogs;
    void SetUp() override
    {
        reports::setPrinterSystem(printers);
        clock::setForTest([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
    }
    void TearDown() override
    {
        reports::setPrinterSystem(nullptr);
        clock::setForTest({});
    }
};

}  // namespace

TEST_F(PrintFixture, ShownColumnsEveryRowAndPagePlaceholders)
{
    DataGrid g(QStringLiteral("SSDBGrid1"));
    g.setColumns({col("Knr", "Konserve"), col("Geheim", "Geheim", false), col("Text", "Bemerkung")});
    QStringList words;
    for (int i = 0; i < 60; ++i) words << QStringLiteral("Wort%1").arg(i);
    const QString longText = words.join(QLatin1Char(' '));
    g.addRow({QStringLiteral("K0"), QStringLiteral("VERBORGEN"), longText});
    for (int i = 1; i < 120; ++i) g.addRow({QStringLiteral("K%1").arg(i), QStringLiteral("VERBORGEN"), QStringLiteral("kurz")});
    Events ev(&g);
    QObject::connect(&g, &DataGrid::printInitialize, &g, [](QString& header, QString& footer) {
        header = QStringLiteral("Ausgabeliste Seite ") + DataGrid::PageNumber;
        footer = QStringLiteral("Gedruckt am ") + DataGrid::PrintDate + QStringLiteral(" um ") + DataGrid::PrintTime;
    });
    EXPECT_TRUE(g.printRows());
    EXPECT_EQ(ev.take(), "printInitialize");
    ASSERT_EQ(printers->jobs().size(), 1);
    const reports::PrintJob& job = printers->jobs().front();
    EXPECT_EQ(job.printer, "");  // the default printer, without asking
    ASSERT_GE(job.pages, 2);
    const QString all = job.text.join(QLatin1Char(' '));
    EXPECT_FALSE(all.contains(QStringLiteral("VERBORGEN")));
    EXPECT_FALSE(all.contains(QStringLiteral("Geheim")));
    EXPECT_TRUE(all.contains(longText)) << "a long cell is wrapped, never cut";
    for (int i = 0; i < 120; ++i) EXPECT_TRUE(job.text.contains(QStringLiteral("K%1").arg(i))) << i;
    EXPECT_TRUE(job.text.contains(QStringLiteral("Ausgabeliste Seite 1")));
    EXPECT_TRUE(job.text.contains(QStringLiteral("Ausgabeliste Seite 2")));
    EXPECT_EQ(job.text.count(QStringLiteral("Konserve")), job.pages);  // the captions on every page
    EXPECT_EQ(job.text.count(QStringLiteral("Gedruckt am 05.03.2024 um 14:07")), job.pages);
}

// A column narrower than its values prints them whole on one line, as the grid shows them: a
// unit number or a date is never broken; a list wider than the page turns the page.
TEST_F(PrintFixture, ValuesPrintWholeInColumnsNarrowerThanThem)
{
    DataGrid g(QStringLiteral("SSDBGrid1"));
    QList<GridColumn> cols = {col("KNR", "Konservennummer"), col("ABLDAT", "Ablaufdatum"), col("BGR", "Blutgruppe")};
    for (GridColumn& c : cols) c.widthTwips = 300;
    g.setColumns(cols);
    g.addRow({QStringLiteral("DE00000001234"), QStringLiteral("28.08.2026 13:22:21"), QStringLiteral("AB+ CcDdee   +")});
    EXPECT_TRUE(g.printRows());
    ASSERT_EQ(printers->jobs().size(), 1);
    const QStringList lines = printers->jobs().front().text;
    for (const char* whole : {"Konservennummer", "Ablaufdatum", "Blutgruppe", "DE00000001234", "28.08.2026 13:22:21", "AB+ CcDdee   +"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(whole))) << whole << "\n" << lines.join(u'|').toStdString();

    // Eight unit numbers side by side are wider than a portrait page, not than a turned one.
    QList<GridColumn> many;
    for (int i = 0; i < 8; ++i) many << col("KNR");
    g.removeAll();
    g.setColumns(many);
    g.addRow(QStringList(8, QStringLiteral("DE00000001234")));
    EXPECT_TRUE(g.printRows());
    ASSERT_EQ(printers->jobs().size(), 2);
    EXPECT_EQ(printers->jobs().back().text.count(QStringLiteral("DE00000001234")), 8) << printers->jobs().back().text.join(u'|').toStdString();
}

TEST_F(PrintFixture, PrinterChoiceAndOffer)
{
    DataGrid g(QStringLiteral("SSDBGrid1"));
    g.setColumns({col("Knr")});
    g.addItem(QStringLiteral("K1"));

    platform::script::answerPrinter(QStringLiteral("Labor"));
    EXPECT_TRUE(g.printRows(true));
    ASSERT_EQ(printers->jobs().size(), 1);
    EXPECT_EQ(printers->jobs().back().printer, "Labor");
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().back().kind, "Printer");
    EXPECT_EQ(platform::script::shown().back().prompt, "Labor");

    platform::script::cancelPrinter();
    EXPECT_FALSE(g.printRows(true));
    EXPECT_EQ(printers->jobs().size(), 1);  // cancel prints nothing

    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    EXPECT_FALSE(g.offerPrint());
    EXPECT_EQ(printers->jobs().size(), 1);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?")});
    platform::script::answer(platform::vbYes);
    EXPECT_TRUE(g.offerPrint());
    EXPECT_EQ(printers->jobs().size(), 2);
}

namespace {

// A column is as wide as its given width at least and widens to show its longest value and its
// caption whole, so a unit number can be read against the bag; hidden columns and shorter values
// leave it as it is.
TEST(DataGrid, AColumnShowsItsLongestValueWhole)
{
    Screen s({col("KNR", "Konserve Nr.:"), col("BGR", "Blutgruppe"), col("X", "X", false)});
    QTableView* v = s.g->tableView();
    const int given = 1200 / 15;  // the columns' given width, in pixels
    const auto fits = [&](int c, const QString& text) { return v->columnWidth(c) >= v->fontMetrics().horizontalAdvance(text); };
    EXPECT_TRUE(fits(0, QStringLiteral("Konserve Nr.:")));
    s.g->addItem(QStringLiteral("DE0000000123456789012\tA +\tversteckt und sehr lang"));
    EXPECT_TRUE(fits(0, QStringLiteral("DE0000000123456789012")));
    EXPECT_GT(v->columnWidth(0), given);
    const int wide = v->columnWidth(0);
    s.g->addItem(QStringLiteral("K1\tA +\t"));
    EXPECT_EQ(v->columnWidth(0), wide);                     // a shorter value narrows nothing
    EXPECT_GE(v->columnWidth(1), given);                    // the given width is the least
    s.g->setColumnVisible(QStringLiteral("X"), true);       // shown later: as wide as its value
    EXPECT_TRUE(fits(2, QStringLiteral("versteckt und sehr lang")));
}


// A caption's width is taken in the header's own font: a grid whose header is set larger widens its
// column for the same caption a grid of the usual font fits in.
TEST(DataGrid, ACaptionFitsInTheHeadersOwnFont)
{
    QWidget w;
    const QString caption = QStringLiteral("Bestrahlungsnummer der Konserve");
    GridColumn c = col("NR", "Bestrahlungsnummer der Konserve");
    c.widthTwips = 15;  // a pixel: the caption alone sets the width
    auto* plain = new DataGrid(QStringLiteral("gridPlain"), &w);
    plain->setColumns({c});
    auto* large = new DataGrid(QStringLiteral("gridLarge"), &w);
    twiceAsLarge(large->tableView()->horizontalHeader());
    large->setColumns({c});
    EXPECT_GE(plain->tableView()->columnWidth(0), plain->tableView()->horizontalHeader()->fontMetrics().horizontalAdvance(caption));
    EXPECT_GE(large->tableView()->columnWidth(0), QFontMetrics(large->tableView()->horizontalHeader()->font()).horizontalAdvance(caption));
    EXPECT_GT(large->tableView()->columnWidth(0), plain->tableView()->columnWidth(0));
}

namespace {
// A style whose heads' margins are wider than the platform's.
struct WideMargins : QProxyStyle {
    int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override
    {
        return m == PM_HeaderMargin ? 3 * QProxyStyle::pixelMetric(m, o, w) + 7 : QProxyStyle::pixelMetric(m, o, w);
    }
};
}  // namespace

// The heads measure as Qt's own header measures the same caption, font, sort indicator and style,
// after each change: a size kept from before the change is never the one shown.
TEST(DataGrid, HeadsMeasureAsQtsOwnHeaderAfterEachChange)
{
    Screen s({col("KNR", "Konserve"), col("BGR", "Blutgruppe")});
    QHeaderView* head = s.g->tableView()->horizontalHeader();
    QHeaderView plain(Qt::Horizontal);
    plain.setModel(s.g->tableView()->model());
    const auto same = [&](const char* step) {
        plain.setFont(head->font());
        plain.setSortIndicatorShown(head->isSortIndicatorShown());
        if (head->styleSheet().isEmpty()) plain.setStyle(head->style());
        for (int c = 0; c < head->count(); ++c) EXPECT_EQ(head->sectionSizeHint(c), plain.sectionSizeHint(c)) << step << " " << c;
        EXPECT_EQ(head->sizeHint(), plain.sizeHint()) << step;
    };
    same("set");
    const int narrow = head->sectionSizeHint(0);
    s.g->setColumnCaption(QStringLiteral("KNR"), QStringLiteral("Konservennummer der Blutbank"));
    same("longer caption");
    EXPECT_GT(head->sectionSizeHint(0), narrow);
    s.g->setColumnCaption(QStringLiteral("KNR"), QStringLiteral("Konserve"));
    same("caption back");
    EXPECT_EQ(head->sectionSizeHint(0), narrow);
    twiceAsLarge(head);
    same("larger font");
    head->setSortIndicatorShown(true);
    same("sort indicator");
    auto* wide = new WideMargins;  // the header does not own it
    head->setStyle(wide);
    same("wider margins");
    head->setStyle(nullptr);
    same("the style back");
    delete wide;
    head->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 9px; }"));
    plain.setStyleSheet(head->styleSheet());
    same("style sheet");
}

// The row selectors measure as Qt's own vertical header does: without rows, with rows and no
// pointer, with the pointer on a row, in a larger font, under wider margins. The selectors' column
// is as wide as the table's own would make it.
TEST(DataGrid, RowHeadsMeasureAsQtsOwnHeader)
{
    Screen s({col("KNR", "Konserve"), col("BGR", "Blutgruppe")});
    QHeaderView* rows = s.g->tableView()->verticalHeader();
    QHeaderView plain(Qt::Vertical);
    plain.setModel(s.g->tableView()->model());
    plain.setMinimumWidth(rows->minimumWidth());
    const auto same = [&](const char* step) {
        plain.setFont(rows->font());
        plain.setStyle(rows->style());
        for (int r = 0; r < rows->count(); ++r) EXPECT_EQ(rows->sectionSizeHint(r), plain.sectionSizeHint(r)) << step << " " << r;
        EXPECT_EQ(rows->sizeHint(), plain.sizeHint()) << step;
        EXPECT_EQ(s.g->tableView()->verticalHeader()->width(), std::max(plain.sizeHint().width(), plain.minimumWidth())) << step;
    };
    same("no rows");
    s.rows(3);
    QCoreApplication::processEvents();
    same("rows");
    s.g->setCurrentRow(1);
    QCoreApplication::processEvents();
    same("pointer");
    twiceAsLarge(rows);
    QCoreApplication::processEvents();
    same("larger font");
    auto* wide = new WideMargins;  // the header does not own it
    rows->setStyle(wide);
    s.g->tableView()->doItemsLayout();
    same("wider margins");
    rows->setStyle(nullptr);
    delete wide;
}

// The caption is as high for a width as a label of the same text, font and frame: one line, two
// when wider than the grid, one again, taller in a larger font.
TEST(DataGrid, TheCaptionsHeightFollowsItsTextAndFont)
{
    Screen s({col("KNR", "Konserve")});
    auto* caption = s.w.findChild<QLabel*>(QStringLiteral("SSDBGrid1_caption"));
    ASSERT_NE(caption, nullptr);
    QLabel plain;
    plain.setWordWrap(true);
    plain.setAlignment(caption->alignment());
    plain.setFrameStyle(caption->frameStyle());
    const auto same = [&](const char* step) {
        plain.setText(caption->text());
        plain.setFont(caption->font());
        for (int width : {60, 200, 640}) EXPECT_EQ(caption->heightForWidth(width), plain.heightForWidth(width)) << step << " " << width;
    };
    s.g->setCaption(QStringLiteral("Offene Untersuchungen"));
    same("short");
    const int one = caption->heightForWidth(640);
    s.g->setCaption(QStringLiteral("Offene Untersuchungen direkter Coombs der Station und aller Ambulanzen des Hauses"));
    same("long");
    EXPECT_GT(caption->heightForWidth(200), one);
    s.g->setCaption(QStringLiteral("Offene Untersuchungen"));
    same("short again");
    EXPECT_EQ(caption->heightForWidth(640), one);
    twiceAsLarge(caption);
    same("larger font");
    EXPECT_GT(caption->heightForWidth(640), one);
}

// A column without a caption and one whose caption is empty are measured apart, as Qt's header
// measures them (a caption that is no text has no margin before it), whichever was measured first.
TEST(DataGrid, HeadsWithoutACaptionAndWithAnEmptyOneMeasureAsQtsOwnHeader)
{
    GridColumn none, empty;
    none.name = QStringLiteral("OHNE");
    empty.name = QStringLiteral("LEER");
    empty.caption = QStringLiteral("");
    ASSERT_TRUE(none.caption.isNull());
    ASSERT_FALSE(empty.caption.isNull());
    for (const auto& cols : {QList<GridColumn>{empty, none}, QList<GridColumn>{none, empty}}) {
        Screen s(cols);
        QHeaderView* head = s.g->tableView()->horizontalHeader();
        QHeaderView plain(Qt::Horizontal);
        plain.setModel(s.g->tableView()->model());
        plain.setFont(head->font());
        plain.setStyle(head->style());
        for (int c = 0; c < head->count(); ++c)
            EXPECT_EQ(head->sectionSizeHint(c), plain.sectionSizeHint(c)) << cols.front().name.toStdString() << " first, column " << c;
    }
}

// Changes made to the whole application after the heads were measured: its font, its style sheet
// and that sheet taken away again; the heads measure as a plain header that lived through them.
TEST(DataGrid, HeadsMeasureAsQtsOwnHeaderAfterTheApplicationChanges)
{
    Screen s({col("KNR", "Konserve"), col("BGR", "Blutgruppe")});
    QHeaderView* head = s.g->tableView()->horizontalHeader();
    const QFont font = QApplication::font();
    QHeaderView plain(Qt::Horizontal, &s.w);
    plain.setModel(s.g->tableView()->model());
    plain.show();
    const auto same = [&](const char* step) {
        QCoreApplication::sendPostedEvents();
        plain.setSortIndicatorShown(head->isSortIndicatorShown());
        for (int c = 0; c < head->count(); ++c) EXPECT_EQ(head->sectionSizeHint(c), plain.sectionSizeHint(c)) << step << " " << c;
    };
    same("set");
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 1.7);
    QApplication::setFont(larger);
    same("application font");
    qApp->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 11px; }"));
    same("application style sheet");
    qApp->setStyleSheet(QString());
    same("application style sheet gone");
    QApplication::setFont(font);
    same("application font back");
}

// The caption is as high as Qt measures it after a change that is not its text, font or frame:
// made selectable, given a buddy (its "&" then marks a shortcut), given a picture, its style sheet
// changed; heights for many widths were asked before.
TEST(DataGrid, TheCaptionsHeightFollowsWhatElseLaysItOut)
{
    struct Change {
        const char* what;
        QString text;
        std::function<void(QLabel&, QWidget&)> apply;
        QString sheetBefore = {};
    };
    QPicture picture;
    {
        QPainter p(&picture);
        p.drawRect(0, 0, 300, 120);
    }
    const QString ampersands = QStringLiteral("Blut && Plasma &Station &Ambulanz &Intensiv &Kreißsaal &OP &Notaufnahme");
    const Change changes[] = {
        {"selectable", QStringLiteral("Offene Untersuchungen direkter Coombs der Station"),
         [](QLabel& l, QWidget&) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"buddy", ampersands, [](QLabel& l, QWidget& buddy) { l.setBuddy(&buddy); }},
        {"picture", QString(), [&](QLabel& l, QWidget&) { l.setPicture(picture); }},
        {"style sheet changed", QStringLiteral("Offene Untersuchungen direkter Coombs der Station"),
         [](QLabel& l, QWidget&) { l.setStyleSheet(QStringLiteral("QLabel { padding: 20px; border: 7px solid red; font-size: 19px; }")); },
         QStringLiteral("QLabel { padding: 2px; }")},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Screen s({col("KNR", "Konserve")});
        auto* caption = s.w.findChild<QLabel*>(QStringLiteral("SSDBGrid1_caption"));
        ASSERT_NE(caption, nullptr);
        QLineEdit buddy(&s.w);
        s.g->setCaption(c.text);
        if (!c.sheetBefore.isEmpty()) caption->setStyleSheet(c.sheetBefore);
        const QList<int> widths{40, 60, 90, 120, 160, 200, 260, 320, 640};
        for (int width : widths) caption->heightForWidth(width);
        c.apply(*caption, buddy);
        // Qt's own measure of the caption itself.
        for (int width : widths) EXPECT_EQ(caption->heightForWidth(width), caption->QLabel::heightForWidth(width)) << width;
    }
}

// The group band stands above the columns as high as the header, whether the groups come before or
// after the columns are set again; without groups it is hidden.
TEST(DataGrid, TheGroupBandIsAsHighAsTheHeader)
{
    Screen s({col("KNR", "Konserve"), col("BGR", "Blutgruppe"), col("AUS", "Ausgabe")});
    DataGrid& g = *s.g;
    QWidget* band = g.groupBand();
    EXPECT_TRUE(band->isHidden());
    g.addGroup(QStringLiteral("Konserve"), 0, 1);
    EXPECT_FALSE(band->isHidden());
    EXPECT_EQ(band->height(), g.tableView()->horizontalHeader()->sizeHint().height());
    g.setColumns({col("KNR", "Konserve"), col("BGR", "Blutgruppe")});
    EXPECT_TRUE(band->isHidden());
    g.addGroup(QStringLiteral("Konserve"), 0, 1);
    g.insertColumn(2, col("NEU", "Neu"));
    EXPECT_FALSE(band->isHidden());
    EXPECT_EQ(band->height(), g.tableView()->horizontalHeader()->sizeHint().height());
}

}  // namespace
