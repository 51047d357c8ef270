// The pause of the user-interface thread: at once it paints what changed, and only that, and it
// runs no other handler while it lasts.
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(Pause, PaintsWhatChangedAloneAndRunsNoOtherHandler)
{
    ASSERT_TRUE(qobject_cast<QApplication*>(QCoreApplication::instance()));
    QWidget window;
    auto* changed = new QLabel(QStringLiteral("vorher"), &window);
    auto* still = new QLabel(QStringLiteral("bleibt"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(changed);
    layout->addWidget(still);
    window.resize(200, 80);
    window.show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    PaintCount ofChanged, ofStill;
    changed->installEventFilter(&ofChanged);
    still->installEventFilter(&ofStill);

    platform::Pause(0);
    EXPECT_EQ(ofChanged.paints, 0) << "nothing changed, nothing to paint";
    EXPECT_EQ(ofStill.paints, 0);

    bool ran = false;
    QMetaObject::invokeMethod(&window, [&] { ran = true; }, Qt::QueuedConnection);
    changed->setText(QStringLiteral("nachher"));
    platform::Pause(0);
    EXPECT_EQ(ofChanged.paints, 1) << "the changed label stands painted when the pause ends";
    EXPECT_EQ(ofStill.paints, 0);
    EXPECT_FALSE(ran) << "a queued call waits for the event loop";
    // A pause that lasts paints too, and still runs no other handler.
    changed->setText(QStringLiteral("zuletzt"));
    platform::Pause(120);
    EXPECT_GE(ofChanged.paints, 2);
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

// A box closed over a window uncovers it, which no paint request of the window names: the pause
// after the box paints the window whole before the work that follows, once.
TEST(Pause, PaintsTheWindowABoxClosedOverUncoveredBeforeTheWork)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Liste"), &window);
    (new QVBoxLayout(&window))->addWidget(label);
    window.resize(300, 200);
    window.show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    PaintCount ofLabel;
    label->installEventFilter(&ofLabel);

    QDialog box(&window);
    box.resize(150, 80);
    QTimer::singleShot(0, &box, &QDialog::accept);
    platform::execModal(box);
    const int beforePause = ofLabel.paints;
    platform::Pause(0);
    EXPECT_EQ(ofLabel.paints, beforePause + 1) << "what the box covered stands painted when the pause ends";
    platform::Pause(0);
    EXPECT_EQ(ofLabel.paints, beforePause + 1) << "nothing closed since: nothing painted again";
}

}  // namespace
