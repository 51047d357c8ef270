// The one place where a working screen makes itself known to the main window's menu commands:
// its name (the window's name, e.g. "frmKonsEin"), how its one instance is made, how a mode value
// is handed to it, its named operations and what runs when it opens and closes. A screen of a
// later folder registers at start-up (src/app/Screens.cpp); a command whose screen is not
// registered tells the user once that the screen is not available in this version.
#pragma once
#include <QString>
#include <functional>
#include <initializer_list>

class QPushButton;
class QStyle;
class QWidget;

namespace hemora::screens {

struct ScreenHooks {
    // Makes the one instance; the registry puts it into a child window of the main window.
    std::function<QWidget*()> create;
    // Hands a mode value to the open screen (frmCoomb.LTabelle, Frm_MutterKind.Lbl_Art).
    std::function<void(QWidget*, const QString& value)> setMode;
    // A named operation of the open screen ("formstart").
    std::function<void(QWidget*, const QString& operation)> operation;
    // Runs once the new instance stands in its child window (the screen's load).
    std::function<void(QWidget*)> opened;
    // Runs after the screen has closed. Unset: the menu items that commands disabled for the
    // screen are restored (see MenuService.h).
    std::function<void()> closed;
    // A top-level window of its own instead of a child window.
    bool topLevel = false;
};

// The application's style keeps the child windows' title-bar images once decoded (the main window
// calls this; once a process). Nothing painted changes.
void keepTitleBarImages();
// The style that draws for `style`: the application's own under the kept images, else `style`.
const QStyle* drawingStyle(const QStyle* style);

void registerScreen(const QString& name, ScreenHooks hooks);
void unregisterScreen(const QString& name);
bool isRegistered(const QString& name);
// For a screen the program's start always registers: throws an internal error when it is not,
// since its absence is a fault of the program, not a feature missing from this version.
void requireRegistered(const QString& name);

// The open instance, or nullptr.
QWidget* instance(const QString& name);
// Creates the screen when it is not open (it becomes visible); returns the instance, nullptr when
// the screen is not registered or its creation failed.
QWidget* load(const QString& name);
// load(), then shows the screen modeless and brings it forward.
QWidget* show(const QString& name);
// Sets a mode value; creates the screen first when it is not open.
void setMode(const QString& name, const QString& value);
// Runs a named operation of the open screen.
void operation(const QString& name, const QString& op);
// Sets the caption of the open screen's window.
void setCaption(const QString& name, const QString& caption);
// Closes a screen: inside the main window with its child window (which asks the screen first).
void closeWindow(QWidget* screen);
// Grows the screen's child window to the size its content now asks for (a grid: its shown columns),
// within the main window's area; a window of fixed size stays as it is. load() does this once the
// screen's opening has filled it; a screen that fills itself later calls it after the fill.
void fitToContent(QWidget* screen);
// A window of its own (not a child window) that has not been placed yet opens below the main
// window's menu, at the working area's top left or on the first step from it that no visible window
// stands on, as a screen's sub-window does.
void placeBelowMenu(QWidget* window);
// A fixed dialog border for the screen's child window: its title and close box (with the window
// menu), no minimise or maximise box. Nothing for a screen outside the main window.
void fixedBorder(QWidget* screen);

// Controls that the screen shows or hides later keep their room in its layout while hidden, so the
// controls around them never move under the pointer when they appear.
void keepPlaceWhenHidden(std::initializer_list<QWidget*> controls);
// A button whose caption changes with the screen's state is as wide as the widest of its captions,
// so neither it nor the controls beside it move when the caption changes.
void roomForCaptions(QPushButton* button, std::initializer_list<const char*> captions);
// The one green of a button that goes on with the work ("Weiter", "Ergebnis erfassen"), on every
// screen alike; disabled, its text stays readable on a paler green.
void greenButton(QPushButton* button);

// Procedures of higher folders that the commands call (e.g. "Module8.Blutban1_check").
void registerProcedure(const QString& name, std::function<void()> body);
// Runs the procedure when one is registered; returns false when none is.
bool runProcedure(const QString& name);
bool hasProcedure(const QString& name);

// Forgets every screen and procedure (tests).
void resetRegistry();

}  // namespace hemora::screens
