// The list view: insertion order until code sorts, sorting that stays on, no selection after a
// fill, events from the user only.
#include "controls/UserActions.h"
#include "core/HemoraError.h"
#include "core/mod_advListView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace hemora;
using namespace hemora::test;

namespace {

QStringList column(const ListView& l, int sub)
{
    QStringList out;
    for (int r = 0; r < l.rowCount(); ++r) out << l.subItem(r, sub);
    return out;
}

void fill(ListView& l, const QStringList& rows)
{
    for (const QString& r : rows) {
        const QStringList f = r.split(QLatin1Char(','));
        const int row = l.addItem(f[0]);
        for (int i = 1; i < f.size(); ++i) l.setSubItem(row, i, f[i]);
    }
}

}  // namespace

TEST(ListView, OrderAndSorting)
{
    struct Case {
        QStringList first;
        int sortBy;  // -1: none
        QStringList later;
        QStringList items;  // column 0 afterwards
    };
    const Case cases[] = {
        {{"b,2", "a,3", "C,1"}, -1, {}, {"b", "a", "C"}},
        {{"b,2", "a,3", "C,1"}, 0, {}, {"a", "b", "C"}},           // as text, case ignored
        {{"b,2", "a,3", "C,1"}, 1, {}, {"C", "b", "a"}},
        {{"x,10", "y,9", "z,100"}, 1, {}, {"x", "z", "y"}},        // text, not numbers
        {{"b,2", "a,3"}, 0, {"A,1", "c,0", "a,4"}, {"a", "A", "a", "b", "c"}},  // stays on; equal texts keep their order
        {{"b,2", "a,3"}, 1, {"c,1", "d,25"}, {"c", "b", "d", "a"}},  // sub-items set after the add move the item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.join(QLatin1Char(' ')).toStdString());
        ListView l(QStringLiteral("ListView1"));
        l.setColumns({QStringLiteral("Name"), QStringLiteral("Wert")}, {100, 60});
        fill(l, c.first);
        if (c.sortBy >= 0) l.sortBy(c.sortBy);
        fill(l, c.later);
        EXPECT_EQ(column(l, 0), c.items);
    }
}

TEST(ListView, SelectionAndEvents)
{
    ListView l(QStringLiteral("ListView1"));
    l.setColumns({QStringLiteral("Name"), QStringLiteral("Wert")}, {100, 60});
    l.resize(300, 200);
    l.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    QSignalSpy clicked(&l, &ListView::clicked), doubled(&l, &ListView::doubleClicked), column(&l, &ListView::columnClicked);
    fill(l, {"b,2", "a,3", "c,1"});
    EXPECT_EQ(l.selectedRow(), -1);  // none after a fill
    try {
        l.selectedText();
        ADD_FAILURE() << "no error without a selection";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), 91);
    }
    l.setSelectedRow(1);
    l.sortBy(0);
    EXPECT_EQ(l.selectedText(1), "3");  // the item, wherever sorting moved it
    EXPECT_EQ(clicked.count() + doubled.count() + column.count(), 0);

    userClickColumn(l, 1);
    EXPECT_EQ(column.count(), 1);
    EXPECT_EQ(column.front().front().toInt(), 1);
    EXPECT_EQ(l.itemText(0), "a");  // a header click sorts nothing
    EXPECT_EQ(clicked.count(), 0);

    userClickItem(l, 2);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(l.selectedText(), "c");
    userDoubleClickItem(l, 1);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(doubled.count(), 1);
    EXPECT_EQ(l.selectedText(), "b");

    l.clear();
    EXPECT_EQ(l.selectedRow(), -1);
    EXPECT_EQ(l.rowCount(), 0);
}

TEST(ListView, ExtendedStyleWorksOnItsView)
{
    ListView l(QStringLiteral("lvwListe"));
    mod_advListView::SetExtendedStyle(l.view(), mod_advListView::LVS_EX_FULLROWSELECT);
    EXPECT_EQ(l.view()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(l.view()->property("ExtendedStyle").toLongLong(), 32);
    mod_advListView::SetExtendedStyle(l.view(), 0);
    EXPECT_EQ(l.view()->selectionBehavior(), QAbstractItemView::SelectItems);
}

namespace {

// Runs with the application's style set to `name`, and the old one back afterwards.
class ListStyle {
public:
    explicit ListStyle(const QString& name) : old_(QApplication::style()->name()) { QApplication::setStyle(QStyleFactory::create(name)); }
    ~ListStyle() { QApplication::setStyle(QStyleFactory::create(old_)); }

private:
    QString old_;
};

struct Paints : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++n;
        return false;
    }
};

}  // namespace

// The rows look exactly as the item view's standard delegate draws them: plain, elided, empty,
// with umlauts or a character of another font, a chosen row across all columns, disabled; in each
// style the cells draw themselves.
TEST(ListView, RowsMatchTheStandardDelegatePixelForPixel)
{
    struct Case {
        const char* what;
        std::function<void(ListView&)> set;
    };
    const Case cases[] = {
        {"as filled", [](ListView&) {}},
        {"a chosen row", [](ListView& l) { l.setSelectedRow(1); }},
        {"a chosen row across the row", [](ListView& l) {
             mod_advListView::SetExtendedStyle(l.view(), mod_advListView::LVS_EX_FULLROWSELECT);
             l.setSelectedRow(0);
         }},
        {"disabled with a chosen row", [](ListView& l) {
             l.setSelectedRow(2);
             l.setEnabled(false);
         }},
    };
    for (const char* style : {"Fusion", "Windows"}) {
        ListStyle scope(QString::fromLatin1(style));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(style) + ": " + c.what);
            ListView l(QStringLiteral("ListView1"));
            l.setColumns({QStringLiteral("Aufnahme"), QStringLiteral("Datum"), QStringLiteral("Station")}, {60, 90, 40});
            for (const QStringList& r : {QStringList{"1", "01.03.2026 08:00:00", "Intensivstation Süd"}, QStringList{"2", "", "ST1"},
                                         QStringList{"WWWWWWWWWW", "Übergabe später", "Ä"},
                                         // A character the list's font lacks: drawn from another font, measured by the style's line.
                                         QStringList{"3", "Zhōng 中", "Ω"}})
                l.addRow(r);
            l.filled();
            l.resize(320, 160);
            l.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
            c.set(l);
            QWidget* viewport = static_cast<QAbstractScrollArea*>(l.view())->viewport();
            const QImage mine = viewport->grab().toImage();
            EXPECT_TRUE(viewport->grab().toImage() == mine);  // again from the texts it keeps
            QAbstractItemDelegate* own = l.view()->itemDelegate();
            QStyledItemDelegate standard;
            l.view()->setItemDelegate(&standard);
            const QImage theirs = viewport->grab().toImage();
            l.view()->setItemDelegate(own);
            EXPECT_TRUE(mine == theirs);
            l.clear();
            EXPECT_FALSE(viewport->grab().toImage() == mine);  // not vacuous
        }
    }
}

// A fill that ends with filled() is painted once: the rows laid out while the paint ran would ask
// for a second paint of all of them.
TEST(ListView, AFilledListIsPaintedOnce)
{
    ListView l(QStringLiteral("ListView1"));
    l.setColumns({QStringLiteral("Aufnahme"), QStringLiteral("Station")}, {60, 60});
    l.resize(300, 200);
    l.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    QApplication::processEvents();
    Paints paints;
    static_cast<QAbstractScrollArea*>(l.view())->viewport()->installEventFilter(&paints);
    l.clear();
    for (int i = 1; i <= 12; ++i) l.addRow({QString::number(i), QStringLiteral("ST%1").arg(i)});
    l.filled();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(paints.n, 1);
    EXPECT_EQ(l.rowCount(), 12);
}
