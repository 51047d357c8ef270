// A stand-in for the temperature-logger maker's desktop program, which is not on this platform:
// started by its command line ("tt4cust.exe"), it shows its main window "TempTale Manager" (class
// "ThunderRTMDIForm") without taking the focus. It takes the keys typed into it: Ctrl+E begins the
// export line, whose Enter writes an export file of a few bytes to the path typed; any other line
// ended by Enter is kept as a remark and written into the next export; Ctrl+D shows the window
// "TempTale Manager Desktop" (a WinForms class), which closes after a set number of passes of a
// window enumeration over it and gives the focus back to the main window.
#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

class TempTaleSimulator {
public:
    static inline const QString ProgramFile = QStringLiteral("tt4cust.exe");
    static inline const QString MainTitle = QStringLiteral("TempTale Manager");
    static inline const QString MainClass = QStringLiteral("ThunderRTMDIForm");
    static inline const QString DesktopTitle = QStringLiteral("TempTale Manager Desktop");
    static inline const QString DesktopClass = QStringLiteral("WindowsForms10.Window.8.app.0.378734a");

    static TempTaleSimulator& instance();
    // Registers the program file with the window automation, so starting it starts the simulator.
    static void install();
    static void uninstall();

    // Shows the main window (again) without taking the focus.
    bool start(const QStringList& arguments);
    // Closes both windows and forgets what was typed.
    void reset();
    bool running() const;
    int starts() const { return starts_; }
    // The desktop window closes once its child windows were enumerated this many times.
    void setDesktopPasses(int passes) { passes_ = passes; }
    int desktopPasses() const { return passes_; }
    // Every key received, as typed: a character, or a key name in braces with "+", "^", "%" for
    // Shift, Ctrl and Alt in front ("^e", "{ENTER}", "%{F4}").
    QStringList received() const { return received_; }
    QStringList remarks() const { return remarks_; }
    // The path of the last export written ("" before one).
    QString lastExport() const { return lastExport_; }
    QWidget* mainWindow() const;
    QWidget* desktopWindow() const;

    // The bytes an export file gets (Windows-1252, CR LF): a head line and the remarks typed.
    QByteArray exportBytes() const;

private:
    friend class TempTaleMainWindow;
    friend class TempTaleDesktopWindow;
    void key(int qtKey, int modifiers, const QString& text, bool onDesktop);
    void showDesktop();
    void desktopClosed();

    int starts_ = 0;
    int passes_ = 3;
    QStringList received_;
    QStringList remarks_;
    QString line_;
    bool exportLine_ = false;
    QString lastExport_;
};

}  // namespace platform
