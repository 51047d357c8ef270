// A window that holds the program modally without QDialog::exec (an event loop of its own, or the
// stand-in user of a test): it is refused inside a unit of work as execModal refuses a dialog.
#pragma once
#include <QString>

namespace platform {

// Raises (through the hook the database layer installs) while a unit of work is open on this thread.
void enteringModal(const QString& title);

}  // namespace platform
