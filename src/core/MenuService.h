// Menu items that a command disables while its screen is open. A command disables its item through
// disable(); the screen's closing calls restore(), which enables the item again only when it was
// enabled at the moment the command disabled it, so an item that the rights or the site switches
// left disabled stays disabled whichever screen closes.
#pragma once
#include <QString>
#include <QStringList>

namespace hemora::menus {

// Disables the main window's item of that name and remembers whether it was enabled; an item
// already disabled by a command keeps its first record. owner names the screen (may be empty).
void disable(const QString& item, const QString& owner = QString());
// Enables the item again when it was enabled before the command disabled it; forgets the record.
// An item no command disabled is left as it is.
void restore(const QString& item);
// For an item that opens a window: instead of greying it while the window is open, the item stays
// as it is and choosing it brings that window forward (bringForward()); recorded as disable() does,
// so restore() and restoreFor() end it alike.
void holdForWindow(const QString& item, const QString& owner);
// When the item is held for a window that is open: brings that window forward (a hidden one stays
// hidden) and returns true, so the item's command does not run again. False otherwise.
bool bringForward(const QString& item);
// Restores every item disabled for that screen.
void restoreFor(const QString& owner);
// The items now disabled for that screen.
QStringList disabledFor(const QString& owner);
// Forgets every record (a new main window; tests).
void resetMenuService();

}  // namespace hemora::menus
