// A screen changed in place while its window's paints are held: nothing of the window is painted
// inside the hold, each control is painted at most once after it, and what the window shows then is
// what its controls draw (no control left with the pixels it had before).
#include "controls/HeldUpdates.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QWindow>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// Counts the paints of each widget by name.
struct Paints : QObject {
    QMap<QString, int> of;
    int total = 0;
    Paints() { qApp->installEventFilter(this); }
    ~Paints() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !watched->objectName().isEmpty()) {
            ++of[watched->objectName()];
            ++total;
        }
        return false;
    }
};

// The main window's area with a screen (filling its own ground, as the registry sets it) whose
// tabs show fields, and a window in front covering its title.
struct Area {
    QMainWindow main;
    QMdiArea* mdi = new QMdiArea;
    QWidget* screen = new QWidget;
    QTabWidget* tabs = new QTabWidget(screen);
    QLineEdit* name = new QLineEdit;
    QLabel* caption = new QLabel(QStringLiteral("Aufnahme 0002"));
    QLineEdit* other = new QLineEdit(QStringLiteral("Station"));
    QLabel* inFront = new QLabel(QStringLiteral("Offene Anforderungen"));

    Area()
    {
        screen->setObjectName(QStringLiteral("screen"));
        tabs->setObjectName(QStringLiteral("tabs"));
        name->setObjectName(QStringLiteral("name"));
        caption->setObjectName(QStringLiteral("caption"));
        other->setObjectName(QStringLiteral("other"));
        inFront->setObjectName(QStringLiteral("inFront"));
        main.setCentralWidget(mdi);
        main.resize(640, 480);
        screen->setAutoFillBackground(true);
        auto* first = new QWidget;
        auto* l = new QVBoxLayout(first);
        l->addWidget(name);
        l->addWidget(caption);
        auto* second = new QWidget;
        (new QVBoxLayout(second))->addWidget(other);
        tabs->addTab(first, QStringLiteral("Patient"));
        tabs->addTab(second, QStringLiteral("Aufnahme"));
        (new QVBoxLayout(screen))->addWidget(tabs);
        QMdiSubWindow* back = mdi->addSubWindow(screen);
        back->setGeometry(0, 0, 600, 400);
        QMdiSubWindow* front = mdi->addSubWindow(inFront);
        front->setGeometry(0, 0, 600, 60);
        main.show();
        tabs->setCurrentIndex(1);
        name->setText(QStringLiteral("MUSTER"));
        mdi->setActiveSubWindow(front);
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The screen emptied for the next patient, an update point halfway.
    void reset()
    {
        name->clear();
        caption->setText(QString());
        QApplication::processEvents();
        tabs->setTabEnabled(1, false);
        tabs->setCurrentIndex(0);
    }
    // What the window shows beside what its controls draw now.
    void expectShownAsDrawn() const
    {
        const QImage shown = main.screen()->grabWindow(main.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage drawn = const_cast<QMainWindow&>(main).grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.size(), drawn.size());
        EXPECT_TRUE(shown == drawn) << "the window shows pixels its controls no longer draw";
    }
};

TEST(HeldUpdates, TheWindowIsPaintedOnceAfterTheHoldAsItsControlsDrawIt)
{
    Area a;
    Paints paints;
    {
        HeldUpdates held(a.screen);
        a.reset();
        a.inFront->setText(QStringLiteral("Konservenzuweisung"));
        QApplication::processEvents();
        EXPECT_EQ(paints.total, 0) << "painted inside the hold";
    }
    Area::settle();
    EXPECT_GE(paints.of.value(QStringLiteral("tabs")), 1);
    EXPECT_EQ(paints.of.value(QStringLiteral("inFront")), 1);
    for (auto it = paints.of.cbegin(); it != paints.of.cend(); ++it) EXPECT_LE(it.value(), 1) << qPrintable(it.key());
    EXPECT_EQ(a.tabs->currentIndex(), 0);
    a.expectShownAsDrawn();
}

// Only the outermost hold of a window paints; a screen that leaves the hold already gone ends it.
TEST(HeldUpdates, HoldsNestAndOutliveTheirScreen)
{
    Area a;
    Paints paints;
    {
        HeldUpdates outer(a.screen);
        {
            HeldUpdates inner(a.tabs);
            a.reset();
        }
        QApplication::processEvents();
        EXPECT_EQ(paints.total, 0) << "the inner hold painted";
    }
    Area::settle();
    EXPECT_GE(paints.total, 1);
    a.expectShownAsDrawn();

    auto* gone = new QLabel(QStringLiteral("weg"), a.screen);
    gone->show();
    Area::settle();
    {
        HeldUpdates held(gone);
        a.caption->setText(QStringLiteral("Aufnahme 0003"));
        delete gone;
    }
    Area::settle();
    a.expectShownAsDrawn();
}

// The window exposed inside the hold (uncovered on the desktop) paints what is marked at once,
// without the screen; the screen is painted whole after the hold.
TEST(HeldUpdates, AnExposeInsideTheHoldIsMadeGoodAfterIt)
{
    Area a;
    Paints paints;
    {
        HeldUpdates held(a.screen);
        a.reset();
        Area::settle();  // laid out anew: nothing left to move once the hold ends
        a.inFront->setText(QStringLiteral("Konservenzuweisung"));
        QExposeEvent exposed(QRegion(QRect(QPoint(0, 0), a.main.size())));
        QApplication::sendEvent(a.main.windowHandle(), &exposed);
        EXPECT_GE(paints.of.value(QStringLiteral("inFront")), 1);
        EXPECT_EQ(paints.of.value(QStringLiteral("screen")) + paints.of.value(QStringLiteral("tabs")), 0);
    }
    Area::settle();
    EXPECT_GE(paints.of.value(QStringLiteral("screen")), 1);
    EXPECT_GE(paints.of.value(QStringLiteral("tabs")), 1);
    a.expectShownAsDrawn();
}

// A message asked inside the hold: the window behind it is painted, the screen is not.
TEST(HeldUpdates, AMessageInsideTheHoldPaintsTheWindowWithoutTheScreen)
{
    Area a;
    Paints paints;
    int screenPaintsDuringMessage = -1, frontPaintsDuringMessage = -1;
    {
        HeldUpdates held(a.screen);
        a.reset();
        a.inFront->setText(QStringLiteral("Konservenzuweisung"));
        QDialog box(&a.main);
        box.setModal(true);
        QTimer::singleShot(0, &box, [&] {
            Area::settle();
            frontPaintsDuringMessage = paints.of.value(QStringLiteral("inFront"));
            screenPaintsDuringMessage =
                paints.of.value(QStringLiteral("screen")) + paints.of.value(QStringLiteral("tabs")) + paints.of.value(QStringLiteral("name"));
            box.accept();
        });
        box.exec();
    }
    Area::settle();
    EXPECT_EQ(frontPaintsDuringMessage, 1);
    EXPECT_EQ(screenPaintsDuringMessage, 0);
    a.expectShownAsDrawn();
}

}  // namespace
