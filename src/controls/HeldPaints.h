// A screen's paints held while a booking runs: the update points inside it (the original's
// DoEvents) then paint nothing, and the screen is painted once, as it stands when the booking's
// unit of work has ended. Holds nest: only the outermost one paints.
#pragma once
#include "platform/Platform.h"

#include <QPointer>
#include <QWidget>
#include <exception>

namespace hemora {

class HeldPaints {
public:
    explicit HeldPaints(QWidget* screen) : screen_(screen), outermost_(screen && screen->updatesEnabled())
    {
        if (outermost_) screen_->setUpdatesEnabled(false);
    }
    HeldPaints(const HeldPaints&) = delete;
    HeldPaints& operator=(const HeldPaints&) = delete;
    // Ends the hold and paints the screen now, once (the outermost hold only).
    void paintNow()
    {
        QPointer<QWidget> screen = screen_;
        if (!release()) return;
        // A requested update would wait for the window's next frame: the person waits for this one.
        // Painted directly, no event taken: a queued click must not run inside the caller.
        if (screen && screen->isVisible()) platform::paintNow(screen);
    }
    // Ends the hold without painting: the event loop paints the screen when the handler returns.
    ~HeldPaints() { release(); }

private:
    bool release()
    {
        if (!outermost_) return false;
        outermost_ = false;
        if (!screen_) return false;
        screen_->setUpdatesEnabled(true);
        return std::uncaught_exceptions() == 0;
    }

    QPointer<QWidget> screen_;
    bool outermost_;
};

}  // namespace hemora
