// The pause of the user-interface thread: at once it paints what changed, and only that, and it
// runs no other handler while it lasts.
#include "platform/PlatformPrintWait.h"

#include <QApplication>
#include <QLabel>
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

}  // namespace
