// Whether a field's focus-out is the user leaving it for another control of the same screen. A
// click on another window, the menu, a message box or a drop-down taking the focus, or the screen
// closing, is no leaving: a check run then would take the focus back and hold the user in a loop.
#pragma once

class QFocusEvent;
class QWidget;

namespace hemora {

// True only when the control now holding the focus lies inside `screen` (which is shown).
bool leftWithinScreen(const QFocusEvent* event, const QWidget* screen);

}  // namespace hemora
