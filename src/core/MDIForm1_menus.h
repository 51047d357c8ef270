// The main window's menu commands: each item's command (its name followed by "_Click") sets its
// screen's mode, opens the screen and disables the items that stay off while the screen is open.
#pragma once
#include <QString>

class QMainWindow;

namespace hemora {

// Mode values handed to the screens by the commands; kept until the next command sets them.
inline short gRhFormulaMode = 0;       // 0 blood group, -1 Rh formula only
inline short gIssueByBarcode = 0;      // 0 from the list, 1 by barcode
inline QString gIssueEntryMode;        // "LISTE" or "BC"
inline QString gTransfusionEntryCode;  // "L" or "B"
inline QString gTransfusionEntryMode;  // "LISTE" or "BC"

namespace commands {

// Connects every menu item of the window that has a command to it.
void install(QMainWindow& window);
// Whether the item has a command, and running it as a click would.
bool has(const QString& item);
void run(const QString& item);

// Registers the screens of the main window's own folder (the about box, ...).
void registerCoreScreens();

// The extra-test entries' command (Index 0..2).
void mnuExtratest_Click(short Index);

}  // namespace commands
}  // namespace hemora
