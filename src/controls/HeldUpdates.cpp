#include "controls/HeldUpdates.h"

#include <QApplication>
#include <QEvent>
#include <QList>

namespace hemora {

namespace {
// The windows held now (a property on the window would send it an event at each hold).
QList<const QWidget*>& held()
{
    static QList<const QWidget*> windows;
    return windows;
}
}  // namespace

HeldUpdates::HeldUpdates(QWidget* screen) : screen_(screen), window_(screen ? screen->window() : nullptr)
{
    if (!window_ || !qApp || held().contains(window_.data())) return;
    outermost_ = true;
    held_ = window_.data();
    held().append(held_);
    // On the application: a paint reaches the screen's controls without passing the screen.
    qApp->installEventFilter(this);
}

HeldUpdates::~HeldUpdates()
{
    if (!outermost_) return;
    if (qApp) qApp->removeEventFilter(this);
    held().removeOne(held_);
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
