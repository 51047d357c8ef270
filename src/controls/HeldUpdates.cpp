#include "controls/HeldUpdates.h"

#include <QApplication>
#include <QEvent>

namespace hemora {

namespace {
const char* const kHeld = "hemoraUpdatesHeld";
}

HeldUpdates::HeldUpdates(QWidget* screen) : screen_(screen), window_(screen ? screen->window() : nullptr)
{
    if (!window_ || !qApp || window_->property(kHeld).toBool()) return;
    outermost_ = true;
    window_->setProperty(kHeld, true);
    // On the application: a paint reaches the screen's controls without passing the screen.
    qApp->installEventFilter(this);
}

HeldUpdates::~HeldUpdates()
{
    if (!outermost_) return;
    if (qApp) qApp->removeEventFilter(this);
    if (window_) window_->setProperty(kHeld, QVariant());
    // What Qt painted meanwhile left the screen's part out: all of it is painted again.
    if (lost_ && screen_ && screen_->updatesEnabled()) {
        screen_->setUpdatesEnabled(false);
        screen_->setUpdatesEnabled(true);
    }
    // The request taken meanwhile is asked again: Qt asks only once until it has painted.
    if (requested_ && window_) QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool HeldUpdates::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
        // A message asked meanwhile: the window behind it is painted, still without the screen.
        if (watched != window_ || QApplication::activeModalWidget()) return false;
        requested_ = true;
        return true;
    case QEvent::Paint:
        if (!screen_ || !watched->isWidgetType()) return false;
        if (watched != screen_ && !screen_->isAncestorOf(static_cast<QWidget*>(watched))) return false;
        lost_ = true;
        return true;
    default:
        return false;
    }
}

}  // namespace hemora
