// A screen changed in place (emptied for the next patient) while its window's paints wait: an
// update point inside paints nothing of the window, and every control still marks what it
// changes, so the window paints that, once, when the hold ends. HeldPaints turns the screen's
// updates off instead: turned on again, Qt marks the whole screen, and paints the part in sight
// twice (the controls that do not fill their own ground once with the screen, once on their own).
// Should Qt paint the window meanwhile all the same (exposed on the desktop, a message asked), the
// screen's controls draw nothing, so their half-emptied state never shows, and the screen is
// painted whole when the hold ends. Holds nest: only the outermost one of a window holds.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace hemora {

class HeldUpdates : public QObject {
public:
    explicit HeldUpdates(QWidget* screen);
    HeldUpdates(const HeldUpdates&) = delete;
    HeldUpdates& operator=(const HeldUpdates&) = delete;
    // Ends the hold: the event loop paints what changed when the handler returns.
    ~HeldUpdates() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> screen_;
    QPointer<QWidget> window_;
    const QWidget* held_ = nullptr;  // the window as listed held, also once it is gone
    bool outermost_ = false;
    bool requested_ = false;  // the window asked to be painted meanwhile
    bool lost_ = false;       // Qt painted the window meanwhile: the screen's part was left out
};

}  // namespace hemora
