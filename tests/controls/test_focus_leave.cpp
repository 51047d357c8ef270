// Leaving a field: only a move of the focus to another control of the same screen counts. Another
// window of the main window's area, a window of its own (a message box) or the menu taking the
// focus checks nothing.
#include "controls/FocusLeave.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// A screen with two fields; counts the leavings of its first field.
class Screen : public QWidget {
public:
    QLineEdit* first = new QLineEdit(this);
    QLineEdit* second = new QLineEdit(this);
    int left = 0, focusOuts = 0;

    Screen()
    {
        auto* l = new QVBoxLayout(this);
        l->addWidget(first);
        l->addWidget(second);
        first->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == first && event->type() == QEvent::FocusOut) {
            ++focusOuts;
            if (leftWithinScreen(static_cast<QFocusEvent*>(event), this)) ++left;
        }
        return QWidget::eventFilter(watched, event);
    }
};

TEST(FocusLeave, OnlyAMoveToAControlOfTheSameScreenLeavesTheField)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    auto* a = new Screen;
    auto* b = new Screen;
    area->addSubWindow(a)->show();
    area->addSubWindow(b)->show();
    main.resize(800, 600);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // Tab, click or code to the screen's other field: left.
    a->first->setFocus(Qt::OtherFocusReason);
    a->second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(a->left, 1);
    a->first->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(a->second, Qt::LeftButton);
    EXPECT_EQ(a->left, 2);

    // A click into another window of the area: not left.
    a->first->setFocus(Qt::OtherFocusReason);
    const int outs = a->focusOuts;
    QTest::mouseClick(b->second, Qt::LeftButton);
    EXPECT_GT(a->focusOuts, outs);
    EXPECT_EQ(a->left, 2);
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    a->first->setFocus(Qt::OtherFocusReason);
    b->first->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(a->left, 2);

    // A window of its own taking the focus, and the screen closing: not left.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    a->first->setFocus(Qt::OtherFocusReason);
    {
        QPushButton box(QStringLiteral("OK"));
        box.show();
        QApplication::setActiveWindow(&box);
        box.setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(a->left, 2);
    QApplication::setActiveWindow(&main);
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    a->first->setFocus(Qt::OtherFocusReason);
    a->parentWidget()->hide();
    EXPECT_EQ(a->left, 2);
    EXPECT_FALSE(leftWithinScreen(nullptr, a));
}

}  // namespace
