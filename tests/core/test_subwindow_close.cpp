// A child window's close box closes it with one click, also when another child window is the
// active one: the click that activates the window is the click on its box.
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/ScreenRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// The middle of the close box in the title bar, in the main window's coordinates.
QPoint closeBox(QMdiSubWindow* sub)
{
    QStyleOptionTitleBar o;
    o.initFrom(sub);
    o.subControls = QStyle::SC_All;
    o.titleBarFlags = sub->windowFlags();
    o.titleBarState = sub->windowState();
    o.text = sub->windowTitle();
    if (sub->isActiveWindow()) o.state |= QStyle::State_Active;
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, sub);
    o.rect = QRect(0, 0, sub->width(), height);
    const QRect r = sub->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarCloseButton, sub);
    return sub->mapTo(sub->window(), r.center());
}

// As the window system delivers a person's click: the pointer comes to the box, then presses.
void clickThroughTheWindow(QWidget* top, QPoint at)
{
    QTest::mouseMove(top->windowHandle(), at - QPoint(3, 0));
    QTest::mouseMove(top->windowHandle(), at);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

TEST(SubWindowClose, OneClickClosesAnInactiveWindow)
{
    MDIForm1 main;
    menus::build(main);
    main.resize(1200, 900);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto* mdi = qobject_cast<QMdiArea*>(main.centralWidget());
    ASSERT_TRUE(mdi);
    for (const char* name : {"frmFirst", "frmSecond"})
        screens::registerScreen(QString::fromLatin1(name), {[] { return new QLabel(QStringLiteral("Inhalt")); }, {}, {}, {}, {}});
    struct Case {
        const char* what;
        bool fixed, movesOnActivation;
    } cases[] = {{"sizable border", false, false}, {"fixed border", true, false}, {"moved to the corner when activated", true, true}};
    for (const Case& c : cases) {
        QPointer<QWidget> first = screens::show(QStringLiteral("frmFirst"));
        ASSERT_TRUE(first);
        if (c.fixed) screens::fixedBorder(first);
        auto* sub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
        // As the blood-group screen does on each activation.
        if (c.movesOnActivation)
            QObject::connect(mdi, &QMdiArea::subWindowActivated, first, [sub](QMdiSubWindow* w) {
                if (w == sub) sub->move(0, 0);
            });
        sub->setGeometry(200, 150, 300, 200);
        QWidget* second = screens::show(QStringLiteral("frmSecond"));
        ASSERT_TRUE(second);
        second->parentWidget()->setGeometry(400, 300, 300, 200);
        ASSERT_EQ(mdi->activeSubWindow(), second->parentWidget()) << c.what;
        clickThroughTheWindow(&main, closeBox(sub));
        EXPECT_TRUE(first.isNull() || !first->isVisible()) << c.what << ": still open after one click";
        if (first) screens::closeWindow(first);
        screens::closeWindow(second);
        QApplication::processEvents();
    }
    screens::resetRegistry();
}

}  // namespace
