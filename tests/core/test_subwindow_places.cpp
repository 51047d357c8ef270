// Where a child window opens and what stands there while its screen is hidden: at the area's top
// left, each further one on the first free step, and a screen that hides itself takes its frame along.
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/ScreenRegistry.h"

#include <QApplication>
#include <functional>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace hemora;

TEST(SubWindowPlaces, WindowsOpenCascadedFromTheTopLeftAndHideWhole)
{
    MDIForm1 main;
    menus::build(main);
    main.resize(1200, 900);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    for (const char* name : {"frmPlaceA", "frmPlaceB", "frmPlaceC"})
        screens::registerScreen(QString::fromLatin1(name), {[] { return new QLabel(QStringLiteral("Inhalt")); }, {}, {}, {}, {}});
    std::vector<QMdiSubWindow*> subs;
    for (const char* name : {"frmPlaceA", "frmPlaceB", "frmPlaceC"}) {
        QWidget* w = screens::show(QString::fromLatin1(name));
        ASSERT_TRUE(w);
        subs.push_back(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    }
    EXPECT_EQ(subs[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(subs[1]->pos(), QPoint(24, 24));
    EXPECT_EQ(subs[2]->pos(), QPoint(48, 48));

    // The screen hides itself: no blank frame stays; shown again, its window is back.
    subs[1]->widget()->hide();
    EXPECT_FALSE(subs[1]->isVisible());
    subs[1]->widget()->show();
    EXPECT_TRUE(subs[1]->isVisible());
    EXPECT_TRUE(subs[1]->widget()->isVisible());

    // A window closed in between leaves its step free: the next one takes it, not another's spot.
    screens::closeWindow(subs[0]->widget());
    QApplication::processEvents();
    screens::registerScreen(QStringLiteral("frmPlaceD"), {[] { return new QLabel(QStringLiteral("Inhalt")); }, {}, {}, {}, {}});
    QWidget* d = screens::show(QStringLiteral("frmPlaceD"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->parentWidget()->pos(), QPoint(0, 0));
    screens::registerScreen(QStringLiteral("frmPlaceE"), {[] { return new QLabel(QStringLiteral("Inhalt")); }, {}, {}, {}, {}});
    QWidget* e = screens::show(QStringLiteral("frmPlaceE"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->parentWidget()->pos(), QPoint(72, 72));

    for (QWidget* w : {subs[1]->widget(), subs[2]->widget(), d, e}) screens::closeWindow(w);
    QApplication::processEvents();
}

// The frame shows its screen's title as the opening left it (set by the screen, by a caption, or
// as created) and follows the screen's later titles.
TEST(SubWindowPlaces, TheFrameShowsTheTitleTheOpeningLeftAndFollowsTheScreen)
{
    MDIForm1 main;
    menus::build(main);
    main.resize(1200, 900);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    struct Case {
        const char* name;
        std::function<void(QWidget*)> opened;
        const char* shown;
    } cases[] = {
        {"frmTitleA", {}, "Erstellt"},
        {"frmTitleB", [](QWidget* w) { w->setWindowTitle(QStringLiteral("Geladen")); }, "Geladen"},
        {"frmTitleC", [](QWidget*) { screens::setCaption(QStringLiteral("frmTitleC"), QStringLiteral("Beschriftet")); }, "Beschriftet"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        screens::registerScreen(name, {[] {
                                           auto* l = new QLabel(QStringLiteral("Inhalt"));
                                           l->setWindowTitle(QStringLiteral("Erstellt"));
                                           return l;
                                       },
                                       {}, {}, c.opened, {}});
        QWidget* w = screens::show(name);
        ASSERT_TRUE(w) << c.name;
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(sub) << c.name;
        EXPECT_EQ(sub->windowTitle(), QString::fromLatin1(c.shown)) << c.name;
        w->setWindowTitle(QStringLiteral("Später"));
        EXPECT_EQ(sub->windowTitle(), QStringLiteral("Später")) << c.name;
        screens::closeWindow(w);
        QApplication::processEvents();
    }
}
