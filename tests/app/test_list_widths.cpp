// The lists of the day's road as the demo site's menus open them: each window opens as wide as its
// grids' shown columns where the main window's area has the room, so no grid needs a horizontal
// scroll bar; a smaller area bounds the window, which then scrolls.
#include "app/DemoWalkFixture.h"
#include "controls/DataGrid.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// The menu item and the window it opens.
struct ListItem {
    const char* item;
    const char* screen;
};
const ListItem kLists[] = {
    {"BGR", "frmBgranalyse"},          // the blood-group work list
    {"Konservenzuweisung", "frmKonsZuweis"},
    {"Kreuztest", "frmKrtst"},
    {"Rbearbeiten", "frmReagVerw"},    // the reagents
    {"Rstatinfo", "frmReagDruck"},
};

void settle()
{
    QElapsedTimer t;
    t.start();
    // A few rounds whatever the clock: on a loaded machine one round alone can take the time.
    for (int round = 0; round < 8 || t.elapsed() < 60; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

using ListWidths = test::demosite::DemoWalk;

// Each shown grid of the window, on every page of its tab strips, that scrolls sideways: "name:
// columns out of view".
QStringList scrollingGrids(QWidget& screen)
{
    QStringList out;
    const auto look = [&] {
        settle();
        for (DataGrid* g : screen.findChildren<DataGrid*>())
            if (g->isVisible() && g->tableView()->horizontalScrollBar()->maximum() > 0)
                out << g->objectName() + QStringLiteral(": ") + QString::number(g->tableView()->horizontalScrollBar()->maximum());
    };
    look();
    // The page strips of tab widgets and the screens' own strips alike.
    for (QTabBar* tabs : screen.findChildren<QTabBar*>()) {
        const int was = tabs->currentIndex();
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            look();
            if (const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !shots.isEmpty())
                screen.window()->grab().save(shots + QStringLiteral("/list_%1_%2_%3.png").arg(screen.objectName(), tabs->objectName()).arg(t));
        }
        tabs->setCurrentIndex(was);
    }
    out.removeDuplicates();
    return out;
}

QMdiSubWindow* open(MDIForm1& main, const ListItem& l)
{
    QAction* a = test::demosite::enableWithParents(QString::fromLatin1(l.item), main);
    if (!a) return nullptr;
    a->trigger();
    settle();
    QWidget* s = screens::instance(QString::fromLatin1(l.screen));
    return s ? qobject_cast<QMdiSubWindow*>(s->parentWidget()) : nullptr;
}

TEST_F(ListWidths, EachListOpensWithoutSidewaysScrollingWhereTheAreaHasRoomAndInsideASmallerOne)
{
    MDIForm1& main = this->main();
    for (const int width : {1600, 800}) {
        // The area inside the main window's frame is `width` wide.
        main.resize(main.size() + QSize(width - main.mdiArea()->viewport()->width(), 0));
        main.resize(main.width(), 1000);
        settle();
        const QRect area(QPoint(0, 0), main.mdiArea()->viewport()->size());
        ASSERT_EQ(area.width(), width);
        for (const ListItem& l : kLists) {
            QMdiSubWindow* sub = open(main, l);
            ASSERT_NE(sub, nullptr) << l.item;
            if (const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !shots.isEmpty())
                main.grab().save(shots + QStringLiteral("/list_%1_%2.png").arg(QString::fromLatin1(l.screen)).arg(width));
            EXPECT_TRUE(area.contains(sub->geometry())) << l.screen << " at " << width;
            if (width == 1600) {
                EXPECT_EQ(scrollingGrids(*sub->widget()).join(u' ').toStdString(), "") << l.screen;
            }
            test::demosite::closeAllScreens(main);
            settle();
        }
    }
}

}  // namespace
