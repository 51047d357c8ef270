#include "controls/FocusLeave.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace hemora {

bool leftWithinScreen(const QFocusEvent* event, const QWidget* screen)
{
    if (!event || !screen || !screen->isVisible()) return false;
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return false;
    // The focus widget is already the one taking the focus when the focus-out is delivered.
    const QWidget* next = QApplication::focusWidget();
    return next && (next == screen || screen->isAncestorOf(next));
}

}  // namespace hemora
