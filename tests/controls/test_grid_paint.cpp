// The grid's cells look exactly as the item view's standard delegate draws them: plain, elided,
// empty, marked, current, disabled, ticked, dates, umlauts, aligned, in each style it draws itself.
#include "controls/DataGrid.h"
#include "controls/DataGrid_p.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// Runs with the application's style set to `name`, and the old one back afterwards.
class StyleScope {
public:
    // The old style's name is read before setStyle runs. QApplication owns the style it is given
    // and drops the one before, so a kept pointer to the old style could dangle, while its name
    // can be used to create it again.
    explicit StyleScope(const QString& name) : old_(QApplication::style()->name()) { QApplication::setStyle(QStyleFactory::create(name)); }
    ~StyleScope() { QApplication::setStyle(QStyleFactory::create(old_)); }

private:
    QString old_;
};

// The name serves as caption too. It is read as UTF-8 because captions such as "Gewählt" hold
// umlauts. A twip is 1/1440 inch, so 1400 is a little under an inch.
GridColumn column(const char* name, int twips, GridColumn::Style style = GridColumn::Text, bool storedDate = false)
{
    GridColumn c;
    c.name = c.caption = QString::fromUtf8(name);
    c.widthTwips = twips;
    c.style = style;
    c.storedDate = storedDate;
    return c;
}

// The viewport drawn with the view's own delegate (twice) and with a standard one.
std::pair<QImage, QImage> bothWays(QTableView* view)
{
    // A view does not own its delegate, so the grid's own one stays alive while the standard one
    // stands in for it.
    QAbstractItemDelegate* own = view->itemDelegate();
    const QImage mine = view->viewport()->grab().toImage();
    // Again from the texts it keeps.
    EXPECT_TRUE(view->viewport()->grab().toImage() == mine);
    QStyledItemDelegate standard;
    view->setItemDelegate(&standard);
    const QImage theirs = view->viewport()->grab().toImage();
    // `standard` lives on this function's stack, so the view must have its own delegate back
    // before the return.
    view->setItemDelegate(own);
    return {mine, theirs};
}

// One grid to build and compare: its columns, its rows, and a last step that puts it into the
// state to be drawn.
struct GridCase {
    const char* what;
    QList<GridColumn> columns;
    QList<QStringList> rows;
    // Runs once the grid is filled and exposed. The default does nothing, so a case that only
    // needs its cells can leave it out.
    std::function<void(DataGrid&)> set = [](DataGrid&) {};
};

std::vector<GridCase> gridCases()
{
    const QList<GridColumn> text{column("Konserve", 1400), column("Gruppe", 900), column("Bemerkung", 2400)};
    // The second row's null string is the empty cell among filled ones.
    const QList<QStringList> rows{{QStringLiteral("E1234 26 123456"), QStringLiteral("A Rh pos"), QStringLiteral("gekreuzt")},
                                  {QStringLiteral("E1234 26 654321"), QString(), QStringLiteral("Ausgabe an Station 4")}};
    return {
        {"plain text and an empty cell", text, rows},
        {"text elided in a narrow column", {column("Bemerkung", 500)},
         {{QStringLiteral("Unverträglichkeit bei früherer Übertragung")}, {QStringLiteral("WWWWWWWWWWWWWW")}}},
        {"long German text with umlauts",
         {column("Text", 6000)},
         {{QStringLiteral("Größere Menge Blutplasma für die Übergabe an die Intensivstation, später Rückgabe möglich")}}},
        {"a marked row", text, rows, [](DataGrid& g) { g.addToSelection(g.bookmark(1)); }},
        {"the current row", text, rows, [](DataGrid& g) { g.setCurrentRow(0); }},
        {"a disabled grid", text, rows, [](DataGrid& g) { g.setEnabled(false); }},
        {"a disabled grid with a marked row", text, rows,
         [](DataGrid& g) {
             // The row is marked first and the grid disabled after it, so the cells are drawn as
             // selected and disabled at once.
             g.addToSelection(g.bookmark(0));
             g.setEnabled(false);
         }},
        {"a check-box column", {column("Name", 1400), column("Gewählt", 700, GridColumn::CheckBox)},
         {{QStringLiteral("Müller"), QStringLiteral("-1")}, {QStringLiteral("Schäfer"), QStringLiteral("0")}}},
        {"a stored date shown as day first", {column("Datum", 1200, GridColumn::Text, true), column("Kurz", 300)},
         {{QStringLiteral("2026.12.30"), QStringLiteral("31.12.2026")}}},
        {"text one letter wider than its column", {column("Enge", 420)},
         {{QStringLiteral("ABCDEFGH")}, {QStringLiteral("ABCDEFG")}, {QStringLiteral("ABCDEF")}, {QStringLiteral("iiiiiiiiiiiiii")}}},
    };
}

// The parameter is a style name for QStyleFactory. It stays a plain C string, so each test
// converts it itself.
class GridPaint : public ::testing::TestWithParam<const char*> {};

// Each case builds a new grid, so a mark, a current row or a disabled state cannot leak into the
// next case.
TEST_P(GridPaint, CellsMatchTheStandardDelegatePixelForPixel)
{
    // Set before the first grid is made, so that grids are built and drawn under this style. The
    // destructor puts the old style back even when an ASSERT leaves the test early.
    StyleScope style(QString::fromLatin1(GetParam()));
    for (const GridCase& c : gridCases()) {
        SCOPED_TRACE(c.what);
        DataGrid grid(QStringLiteral("SSDBGrid1"));
        grid.setColumns(c.columns);
        for (const QStringList& r : c.rows) grid.addRow(r);
        grid.resize(700, 200);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        // Changes the state only after the window is exposed, so both images are taken from a grid
        // already laid out.
        c.set(grid);
        const auto [mine, theirs] = bothWays(grid.tableView());
        // Two null images compare equal, so a failed grab would pass the next check unnoticed.
        ASSERT_FALSE(mine.isNull());
        EXPECT_TRUE(mine == theirs);
        // Writes image pairs only when the variable names a folder. "a marked row" under Fusion
        // gives grid_Fusion_a_marked_row_grid.png and grid_Fusion_a_marked_row_standard.png. The
        // result of save is not looked at, so a folder that does not exist fails no test.
        if (const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !shots.isEmpty()) {
            const QString name = shots + QStringLiteral("/grid_") + QString::fromLatin1(GetParam()) + u'_' + QString::fromUtf8(c.what).replace(u' ', u'_');
            mine.save(name + QStringLiteral("_grid.png"));
            theirs.save(name + QStringLiteral("_standard.png"));
        }

        // Not vacuous: the cells drawn differ from the grid without rows.
        grid.removeAll();
        EXPECT_FALSE(grid.tableView()->viewport()->grab().toImage() == mine);
    }
}

// The grid itself aligns left; other alignments are drawn alike too, should a column ever get one.
TEST_P(GridPaint, AlignedCellsMatchTheStandardDelegate)
{
    StyleScope style(QString::fromLatin1(GetParam()));
    DataGrid owner(QStringLiteral("SSDBGrid1"));
    // The delegate is tied to a grid that is never filled or shown, while a plain table view does
    // the painting. That way the items can carry alignments of their own. Both are declared before
    // the view and so outlive it.
    detail::GridDelegate delegate(&owner);
    // One row for each alignment and one column for each text, which gives all twelve pairs.
    QStandardItemModel model(4, 3);
    const Qt::Alignment aligns[] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter,
                                    Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignBottom};
    const QString texts[] = {QStringLiteral("0 Rh neg"), QStringLiteral("Übertragungsreaktion gemeldet"), QString()};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            auto* item = new QStandardItem(texts[c]);
            // The row picks the alignment and the column the text: row 2, column 1 is the long
            // text at the left and top. The model takes ownership of the item in setItem.
            item->setTextAlignment(aligns[r]);
            model.setItem(r, c, item);
        }
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    // Column 1 holds the long text. At 90 pixels it has too little room, so the alignments are
    // also compared where text does not fit.
    view.setColumnWidth(1, 90);
    view.resize(500, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto [mine, theirs] = bothWays(&view);
    EXPECT_TRUE(mine == theirs);
    // bothWays has put the grid's delegate back by now; this detaches it before the locals go.
    view.setItemDelegate(nullptr);
}

// The viewport painted for `region` only (the whole of it when empty), as the paint system does.
QImage painted(QWidget* viewport, const QRegion& region = {})
{
    // Starts transparent, so pixels outside the painted region are the same in both images, and a
    // stray line drawn there would show up as a difference.
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    viewport->render(&image, QPoint(), region.isEmpty() ? QRegion(viewport->rect()) : region);
    return image;
}

// The grid draws its lines itself: the same pixels as the table's own solid lines, wherever the
// rows end, a column is hidden, the rows are scrolled or only part of the viewport is painted.
TEST_P(GridPaint, GridLinesMatchTheTablesOwnPixelForPixel)
{
    // As in the tests above, the style has to be in place before the grids are made.
    StyleScope style(QString::fromLatin1(GetParam()));
    struct Case {
        const char* what;
        int rows;
        std::function<void(DataGrid&)> set;
        // In viewport coordinates; an empty region stands for the whole viewport.
        QRegion region;
    };
    const std::vector<Case> cases{
        {"fewer rows than the view holds", 3, [](DataGrid&) {}, {}},
        {"a hidden column", 3, [](DataGrid& g) { g.setColumnVisible(QStringLiteral("Gruppe"), false); }, {}},
        {"rows scrolled down and right", 40,
         [](DataGrid& g) {
             // A scroll bar clamps its value to its range, and the range comes from the layout.
             // This therefore works only after the grid is filled and shown, which is when `set`
             // is called.
             g.tableView()->verticalScrollBar()->setValue(7);
             g.tableView()->horizontalScrollBar()->setValue(35);
         },
         {}},
        {"two strips painted apart", 40, [](DataGrid&) {}, QRegion(0, 5, 300, 23) + QRegion(120, 60, 90, 200)},
        {"right to left", 5, [](DataGrid& g) { g.setLayoutDirection(Qt::RightToLeft); }, {}},
        {"no row pointer and no captions", 5,
         [](DataGrid& g) {
             g.tableView()->verticalHeader()->hide();
             g.tableView()->horizontalHeader()->hide();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataGrid grid(QStringLiteral("SSDBGrid1"));
        // The four columns add up to 6700 twips, about 4.65 inches, so that there is something to
        // scroll sideways in a grid 400 pixels wide.
        grid.setColumns({column("Konserve", 1400), column("Gruppe", 900), column("Bemerkung", 2400), column("Tag", 2000)});
        for (int r = 0; r < c.rows; ++r)
            grid.addRow({QStringLiteral("E1234 26 %1").arg(r), QStringLiteral("A Rh pos"), QStringLiteral("gekreuzt"), QStringLiteral("30.12.2026")});
        grid.resize(400, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        c.set(grid);
        QTableView* view = grid.tableView();
        // Taken first, with the line style the grid has set for itself.
        const QImage mine = painted(view->viewport(), c.region);
        // Now QTableView draws its own solid lines, which gives the reference image. Nothing else
        // changes between the two images, so a difference can only come from the lines.
        view->setGridStyle(Qt::SolidLine);
        const QImage theirs = painted(view->viewport(), c.region);
        // NoPen switches the table's own lines off again.
        view->setGridStyle(Qt::NoPen);
        EXPECT_TRUE(mine == theirs);
    }
}

// Runs each of the three tests above once per style, six runs in all. A further style needs only
// its factory name here.
INSTANTIATE_TEST_SUITE_P(Styles, GridPaint, ::testing::Values("Fusion", "Windows"));

}  // namespace
