// Stand-ins for what the program took from the desktop platform: message and input boxes,
// environment, program folder, shell open, program start, clipboard, beep, plain printing.
// In tests the dialogs answer from a script and every text shown is recorded.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDate;
class QDialog;
class QEventLoop;
class QWidget;

namespace platform {

// Message box constants with the values the system's code was written against.
enum : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
    vbSystemModal = 4096,
};
enum : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// Shows a message box and returns the button pressed (vbOK, vbYes, ...).
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = QString());
// Shows an input box; returns the text entered, "" when cancelled (as the original did).
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString());

// The printer dialog of a print: the user picks one of the installed printers (device names) or
// cancels (std::nullopt). `preselected` is marked when it opens; "" is the default printer.
std::optional<QString> ChoosePrinter(const QStringList& printers, const QString& preselected = QString());

// One recorded dialog, as the script saw it.
struct ShownDialog {
    QString kind;      // "MsgBox", "InputBox" or "Printer"
    QString prompt;
    QString title;
    int buttons = 0;
    QString answer;    // button number or the text returned
};

// Scripted dialogs for tests: while active, no window opens; answers are taken in order.
// With no answer queued a message box returns its default button, an input box "" and the
// printer dialog is confirmed with its preselected printer.
namespace script {
void begin();
void end();
bool active();
void answer(int button);                   // next MsgBox answer
void answerText(const QString& text);      // next InputBox answer
void answerPrinter(const QString& name);   // next printer dialog: this printer
void cancelPrinter();                      // next printer dialog: cancelled
const QList<ShownDialog>& shown();
QStringList shownPrompts();
void clearShown();
}  // namespace script

// RAII helper for tests.
struct ScriptedDialogs {
    ScriptedDialogs() { script::begin(); }
    ~ScriptedDialogs() { script::end(); }
};

// Unattended runs (a start-up check without a person): while set, a message, input, printer or file
// box calls `stop` with its text instead of opening and waiting; `stop` is expected to end the run.
void setUnattendedDialogs(std::function<void(const QString& kind, const QString& text)> stop);

// A modal dialog of the program (a screen shown with showModal, a QDialog's exec): shown through
// here so that none opens while a unit of work holds its locks. Returns the dialog's result.
int execModal(QDialog& dialog);

// Installed by the database layer: `refuse` raises when a unit of work is open on this thread, for
// every message, input, printer, file box and modal dialog, scripted or not (kind and text name it);
// `held` tells DoEvents that no event may run now (a handler would start work inside the unit).
void setUnitHooks(void (*refuse)(const QString& kind, const QString& text), bool (*held)());

// Installed by the procedure mechanism: what a loop turned here (a dialog, a box, a window waiting,
// DoEvents) delivers is the person's next action, a road of its own; `enter` marks where the road
// begins and returns what `leave` takes back when the loop has stopped.
void setLoopHooks(void* (*enter)(), void (*leave)(void*));

// Environment and identity of the workstation.
QString Environ(const QString& name);
QString ComputerName();
// The workstation folder: HEMORA_HOME, else the folder of the executable. Never ends in a separator.
QString ProgramFolder();
// Path of a file in the workstation folder.
QString ProgramFile(const QString& fileName);
// The program file's name without extension ("hemora").
QString ProgramName();
int VersionMajor();
int VersionMinor();
int VersionRevision();

// The user's short date format in the desktop's notation, as Windows keeps it for the user:
// HKEY_CURRENT_USER\Control Panel\International, value sShortDate, of the user's registry file;
// "dd.MM.yyyy", the form the program writes dates in, when the file holds none.
QString ShortDateFormat();
// A date written in that notation: d, dd, ddd, dddd (day; names in German), M, MM, MMM, MMMM
// (month), y, yy, yyyy (year; yyy and yyyyy as yyyy), g and gg (era), text in single quotes
// ('' for the quote itself); any other character stands as it is.
QString FormatDate(const QDate& date, const QString& format);

// Operating system identification for protocols.
struct OsInfo {
    QString platform;   // e.g. "Linux"
    QString version;    // "major.minor"
    QString build;      // build text
    QString servicePack;
};
OsInfo SystemInfo();

// Shell: open a file, a "mailto:" address or print a file ("print" verb). Returns false on failure.
bool ShellOpen(const QString& target, const QString& verb = QStringLiteral("open"));
// Starts a program detached, without a shell: the path and each argument apart.
bool StartProgram(const QString& program, const QStringList& arguments = {}, const QString& workingDir = {});

// Recording of shell and program calls for tests (active while dialogs are scripted).
struct ShellCall { QString kind; QString target; QStringList arguments; };
const QList<ShellCall>& shellCalls();
void clearShellCalls();
// Tests: while on, StartProgram also starts the program (recorded as well) when dialogs are scripted.
void setStartProgramsForTest(bool on);

// Clipboard text.
void SetClipboardText(const QString& text);
QString ClipboardText();
void ClearClipboard();

// Default beep.
void Beep();

// Prints plain text lines on the default printer. With HEMORA_PRINT_PDF set, the job is written to
// that PDF file instead; while dialogs are scripted the lines are recorded and nothing is printed.
bool PrintLines(const QStringList& lines, const QString& jobName = QString());
const QList<QStringList>& printedJobs();
void clearPrintedJobs();

// Lets pending window events run once; inside a unit of work it does nothing (a handler would
// start its work under the unit's locks), so what is pending runs once the unit has ended.
void DoEvents();
// Turns `loop` until it exits (a window waiting for its own close); raises inside a unit of work
// as a dialog does. The only place besides execModal and DoEvents where the program's loop turns.
int runLoop(QEventLoop& loop);
// Paints `widget` (its window when it shows) at once, taking no event from the queue.
void paintNow(QWidget* widget);

// Installed by the database layer with the GUI thread's first unit of work: while `held()` says a
// unit is open, the application lets no timer, queued call, socket, spontaneous input or close
// event through; each one held back, and a marker (postUnitMarker) delivered while held, goes to
// `fault` with the event's and the receiver's names (a loop turned inside the unit). A timer or a
// socket held back fires again.
void holdEventsInUnits(void (*fault)(const QString& what));
// Posts the marker unless one is still on its way.
void postUnitMarker();

// Sleep on the calling thread (milliseconds) while keeping no events pending.
void Sleep(int milliseconds);

}  // namespace platform
