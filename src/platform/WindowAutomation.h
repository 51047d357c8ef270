// Driving another program through its windows, as the desktop's window functions do: finding a
// top-level window by title or class, enumerating top-level and child windows with their texts and
// classes, maximising, focusing, raising, typing keys in the SendKeys notation, starting a program
// by its command line, letting events run and pausing.
//
// The desktop behind these calls is replaceable. On this platform it is the program's own Qt
// windows, followed by the two windows every Windows desktop carries ("Default IME" and
// "Program Manager"); a program started by command line is one of the programs registered with
// registerProgram (a simulator in-process), else it is started as a process of its own.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace platform::windows {

using Handle = quintptr;  // 0: no window

// The desktop the calls below work on.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Top-level windows in their order on the desktop, the uppermost first.
    virtual QList<Handle> topLevelWindows() = 0;
    // Every window below the parent, depth first; 0 as parent: every window of the desktop.
    virtual QList<Handle> childWindows(Handle parent) = 0;
    virtual QString text(Handle window) = 0;
    virtual QString className(Handle window) = 0;
    // Results as the window functions give them: 1 done (for the maximise: the window was visible
    // before), 0 not.
    virtual int showMaximized(Handle window) = 0;
    virtual int setFocus(Handle window) = 0;
    virtual int bringToTop(Handle window) = 0;
    // Keys in the SendKeys notation to the window that has the keyboard focus; with `wait` the
    // call returns once they were processed, else they are queued.
    virtual void sendKeys(const QString& keys, bool wait) = 0;
    // Starts a command line (program and arguments) in a normal window; `takeFocus` false leaves
    // the focus where it is. False when nothing could be started.
    virtual bool startProgram(const QString& commandLine, bool takeFocus) = 0;
    virtual void doEvents() = 0;
    virtual void pause(int milliseconds) = 0;
};

// The desktop of the program's own windows (see above). Tests derive from it to shorten pauses.
class QtDesktop : public Desktop {
public:
    QList<Handle> topLevelWindows() override;
    QList<Handle> childWindows(Handle parent) override;
    QString text(Handle window) override;
    QString className(Handle window) override;
    int showMaximized(Handle window) override;
    int setFocus(Handle window) override;
    int bringToTop(Handle window) override;
    void sendKeys(const QString& keys, bool wait) override;
    bool startProgram(const QString& commandLine, bool takeFocus) override;
    void doEvents() override;
    void pause(int milliseconds) override;

    // The handles of the desktop's own windows.
    static constexpr Handle DefaultIme = 1;
    static constexpr Handle ProgramManager = 2;
    static QWidget* widget(Handle window);  // nullptr for a window that is gone or not a widget
};

// A window's class name: the widget property "windowClass" when it has one, else its Qt class.
inline constexpr char ClassProperty[] = "windowClass";

// A window of a simulated program can count how often its child windows were enumerated.
class EnumerationObserver {
public:
    virtual ~EnumerationObserver() = default;
    virtual void childrenEnumerated() = 0;
};

// The desktop in use (the QtDesktop unless one was set); nullptr gives the QtDesktop back.
Desktop& desktop();
void setDesktop(Desktop* d);

// A simulated program: started when a command line names a program file of this name (compared
// without case; the folder does not count), with the command line's arguments.
void registerProgram(const QString& fileName, std::function<bool(const QStringList& arguments)> start);
void unregisterProgram(const QString& fileName);

// The window functions, on the desktop in use.
Handle FindWindowByTitle(const QString& title);
Handle FindWindowByClass(const QString& className);
QString GetClassName(Handle window, int maxLength = 255);
QString GetWindowText(Handle window, int bufferSize = 256);  // at most bufferSize - 1 characters
QList<Handle> EnumWindows();
QList<Handle> EnumChildWindows(Handle parent);
int ShowMaximized(Handle window);
int SetFocus(Handle window);
int BringWindowToTop(Handle window);
void SendKeys(const QString& keys, bool wait);
bool StartProgramLine(const QString& commandLine, bool takeFocus);
void DoEvents();
void Pause(int milliseconds);

// Text that SendKeys types as it stands: the notation's special characters in braces.
QString EscapeSendKeys(const QString& text);

// One key of a key string: the Qt key, its modifiers and the text it types.
struct Key {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool operator==(const Key&) const = default;
};
// The keys of a string in the SendKeys notation: "+", "^", "%" hold Shift, Ctrl, Alt for the next
// key or the group in parentheses, "~" is Enter, "{NAME}" or "{NAME n}" a named key (n times),
// "{+}" and the like the sign itself; any other character types itself.
QList<Key> ParseSendKeys(const QString& keys);

}  // namespace platform::windows
