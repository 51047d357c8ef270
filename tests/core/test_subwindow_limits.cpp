// A child window follows the limits of the face its screen shows: a person dragging its corner can
// make it no smaller than the face now shown needs, after any number of switches between faces. A
// screen looks the same in its child window whether it fills its own background or not.
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/ScreenRegistry.h"

#include <functional>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QSizeGrip>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// A screen of two faces, one shown at a time, as the screening entry and its list.
struct Faces : QWidget {
    QWidget* tall = new QWidget(this);
    QWidget* low = new QWidget(this);
    Faces()
    {
        auto* layout = new QVBoxLayout(this);
        tall->setMinimumSize(200, 320);
        low->setMinimumSize(200, 60);
        layout->addWidget(tall);
        layout->addWidget(low);
        low->hide();
    }
    void showTall(bool yes)
    {
        tall->setVisible(yes);
        low->setVisible(!yes);
    }
};

// The main window as a workstation shows it, the screens registered for a test gone after it.
class SubWindowLimits : public testing::Test {
protected:
    void SetUp() override
    {
        menus::build(main);
        main.resize(1200, 900);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    void TearDown() override { screens::resetRegistry(); }
    MDIForm1 main;
};

// The bottom right corner dragged far up and left, as a person shrinks the window.
void shrinkByCorner(MDIForm1& main, QMdiSubWindow* sub)
{
    const QPoint corner = sub->mapTo(&main, QPoint(sub->width() - 2, sub->height() - 2));
    QTest::mouseMove(main.windowHandle(), corner);
    QTest::mousePress(main.windowHandle(), Qt::LeftButton, {}, corner);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(main.windowHandle(), corner - QPoint(60, 110) * step);
    QTest::mouseRelease(main.windowHandle(), Qt::LeftButton, {}, corner - QPoint(240, 440));
    QApplication::processEvents();
}

TEST_F(SubWindowLimits, ACornerDragStopsAtTheShownFacesMinimumAfterEverySwitch)
{
    screens::registerScreen(QStringLiteral("frmFaces"), {[] { return new Faces; }, {}, {}, {}, {}});
    auto* faces = static_cast<Faces*>(screens::show(QStringLiteral("frmFaces")));
    ASSERT_TRUE(faces);
    auto* sub = qobject_cast<QMdiSubWindow*>(faces->parentWidget());
    ASSERT_TRUE(sub);
    // Switched back and forth, each switch settled and then a change that moves no limit (the
    // screen's own layout asked again), as a commit does before the list comes back.
    for (const bool tall : {false, true, false, true, true, false}) {
        sub->setGeometry(100, 80, 500, 600);
        QApplication::processEvents();
        faces->showTall(tall);
        QApplication::processEvents();
        faces->layout()->invalidate();
        QApplication::processEvents();
        shrinkByCorner(main, sub);
        if (tall)
            EXPECT_GE(faces->height(), 320) << "the tall face cut after a switch";
        else
            EXPECT_LT(faces->height(), 200) << "the low face kept the tall face's minimum";
        EXPECT_LT(sub->width(), 500) << "the corner drag did not take: " << (tall ? "tall" : "low");
    }
    screens::closeWindow(faces);
    QApplication::processEvents();
}

// A screen without a layout whose smallest size is its own to say, as a drawn control's.
struct Drawn : QWidget {
    QSize least{60, 10};
    QSize minimumSizeHint() const override { return least; }
    QSize sizeHint() const override { return least; }
};

// The frame's limits are kept while what they stand on stays: whatever a screen or its frame
// changes that moves them, a corner drag afterwards stops at the frame's minimum as it now is.
TEST_F(SubWindowLimits, ACornerDragStopsAtTheFramesMinimumAfterEachChangeThatMovesIt)
{
    screens::registerScreen(QStringLiteral("frmDrawn"), {[] { return new Drawn; }, {}, {}, {}, {}});
    auto* drawn = static_cast<Drawn*>(screens::show(QStringLiteral("frmDrawn")));
    ASSERT_TRUE(drawn);
    auto* sub = qobject_cast<QMdiSubWindow*>(drawn->parentWidget());
    ASSERT_TRUE(sub);
    QSizeGrip* grip = nullptr;
    const struct {
        const char* change;
        std::function<void()> make;
    } cases[] = {
        {"a hint of its own grown", [&] { drawn->least = QSize(260, 240); drawn->updateGeometry(); }},
        {"and shrunk", [&] { drawn->least = QSize(60, 10); drawn->updateGeometry(); }},
        {"a minimum set on the screen", [&] { drawn->setMinimumSize(300, 280); }},
        {"and taken off", [&] { drawn->setMinimumSize(0, 0); }},
        {"a size grip in the frame", [&] { grip = new QSizeGrip(sub); grip->show(); }},
        {"the grip hidden", [&] { grip->hide(); }},
        {"a larger font on the frame", [&] {
             QFont f = sub->font();
             f.setPointSizeF(f.pointSizeF() * 2);
             sub->setFont(f);
         }},
    };
    for (const auto& c : cases) {
        // Settled at its size first (the frame's limits noted there), then the change.
        sub->setGeometry(100, 80, 500, 600);
        QApplication::processEvents();
        sub->layout()->invalidate();
        QApplication::processEvents();
        c.make();
        QTest::qWait(250);  // the frame's resize regions follow its size after a short pause
        const QSize least = sub->minimumSizeHint();
        // Pressed a while after the last drag's press (no double click), dragged past the least.
        const QPoint corner = sub->mapTo(&main, QPoint(sub->width() - 2, sub->height() - 2));
        QTest::mouseMove(main.windowHandle(), corner);
        QTest::mousePress(main.windowHandle(), Qt::LeftButton, {}, corner, QApplication::doubleClickInterval() + 20);
        for (int step = 1; step <= 5; ++step) QTest::mouseMove(main.windowHandle(), corner - QPoint(100, 120) * step);
        QTest::mouseRelease(main.windowHandle(), Qt::LeftButton, {}, corner - QPoint(500, 600));
        QApplication::processEvents();
        EXPECT_EQ(sub->size(), least) << c.change;
    }
    screens::closeWindow(drawn);
    QApplication::processEvents();
}

// The colour a person sees in the middle of the screen's window, as the main window shows it.
QColor seenInTheMiddle(MDIForm1& main, QWidget* screen)
{
    QApplication::processEvents();
    const QImage shown = main.grab().toImage();
    return shown.pixelColor(screen->mapTo(&main, screen->rect().center()));
}

TEST_F(SubWindowLimits, AScreenShowsTheColourItShowedBeforeItsWindowFilledItsBackground)
{
    // A plain screen, and one whose own window colour was set for its children alone.
    screens::registerScreen(QStringLiteral("frmPlain"), {[] { return new QWidget; }, {}, {}, {}, {}});
    screens::registerScreen(QStringLiteral("frmTinted"), {[] {
                                                              auto* w = new QWidget;
                                                              QPalette red = w->palette();
                                                              red.setColor(QPalette::Window, Qt::red);
                                                              w->setPalette(red);
                                                              return w;
                                                          },
                                                          {}, {}, {}, {}});
    for (const char* name : {"frmPlain", "frmTinted"}) {
        QWidget* screen = screens::show(QString::fromLatin1(name));
        ASSERT_TRUE(screen);
        screen->parentWidget()->resize(300, 200);
        const QColor frame = screen->parentWidget()->palette().color(QPalette::Window);
        EXPECT_EQ(seenInTheMiddle(main, screen), frame) << name;
        screens::closeWindow(screen);
        QApplication::processEvents();
    }
}

}  // namespace
