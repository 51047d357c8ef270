// The menu tree of the main window as the design gives it: names, captions, and the state at load.
// Menu items are QActions whose objectName is the item's name (an array element mnuExtratest(0) is
// mnuExtratest_0); a title of the menu bar is its menu's menuAction(). The caption is the action's
// text, "&" included, as the rights table names it.
#pragma once
#include <QList>
#include <QString>
#include <span>

class QAction;
class QMainWindow;
class QWidget;

namespace hemora::menus {

struct ItemDef {
    const char* name;
    const char* parent;      // "" for a title of the menu bar
    const char16_t* caption;
    bool visible;
    bool enabled;
};

// The 83 items in menu order.
std::span<const ItemDef> designTree();

// Builds the menu bar of the window from the design tree and makes it the program's main window
// for the menu routines. "&Beenden" closes the window.
void build(QMainWindow& window);
// The main window the menus were built on (nullptr before).
QMainWindow* mainWindow();

// Every menu item of the window, in control order.
QList<QAction*> items(const QWidget* window = nullptr);
// The item of that name; nullptr when there is none.
QAction* item(const QString& name, const QWidget* window = nullptr);
// An item's caption as the rights rows name it: the action's text, and for a separator, which
// shows no text, the design's dashes.
QString caption(const QAction* action);
// Sets Visible and Enabled ("on" / "off" of the log-on's switches).
void show(QAction* action, bool on);

// What a commit stored, said on the status line once its unit of work completed: the line stays
// until the next one. Without a main window the line is only kept (said() gives it back).
void say(const QString& text);
// A note to the line of the same action (where its print went), appended after it; after that
// action's turn of the event loop the note starts a line of its own. `tip` goes to the line's
// tooltip (the folder of a file the note names).
void sayToo(const QString& note, const QString& tip = QString());
// What the action came to, put before the notes its prints left on its line (a refusal after a
// reprint keeps the reprint's note); a line of another action is replaced.
void sayAhead(const QString& text);
// A print kept as a file for want of a printer, on the line of the action that printed: the note
// once a line, a further file's name after it; the folder in the tooltip.
void sayPrinted(const QString& fileName, const QString& folder);
// The bar's one text over panels and line (its date and time); an empty text gives the bar back.
void showSimpleText(const QString& text);
// The line the status line shows now.
QString said();
// The status line's text as the person reads it in the main window's bar.
QString shown();

}  // namespace hemora::menus
