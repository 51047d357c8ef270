/*
 * Runs a scripted session against the temperature logger's desktop program and hands back the path
 * of the file that session is meant to export. GetAllTemperatures first has TemperatureInit start
 * the program if needed, then builds and probes the export path and plays the rows of temptale in
 * lfdnr order as key strokes, pauses or window waits. The window waits work through shared state:
 * enumerate calls the two callbacks, these write observedTitle, and findWindow polls it. The same
 * state holds the two paths and the flag that refuses a second run, so a caller sets the paths
 * before the run.
 */
#include "units/mTempTale.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Module10_files.h"
#include "core/Proc.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IGoodsInScreen.h"
#include "platform/Platform.h"

#include <QFile>

using namespace hemora;
namespace win = platform::windows;

namespace mTempTale {

namespace {

// Serves both as the search key for the window and as the value observedTitle must equal. That
// comparison is case-sensitive, so the text has to match exactly.
const QString kDesktopTitle = QStringLiteral("TempTale Manager Desktop");

// observedTitle is the only channel by which the enumeration callbacks report, since their result
// is a constant 1.
struct State {
    QString exportPath;
    QString programPath;
    QString observedTitle;
    bool running = false;
};
State& state()
{
    static State s;
    return s;
}

// The trace of a run: one line appended per step.
void trace(const QString& file, const QString& line) { appendAnsi(file, line + QStringLiteral("\r\n")); }

// The pause of a "SLEEP" row: the number its text begins with, as a 16-bit value; a text without
// one pauses 0 ms, a negative number too.
int sleepMilliseconds(const QString& argument)
{
    // The 16-bit value caps one row at 32767 ms; a longer wait needs several SLEEP rows.
    const short ms = settings::toInt16(settings::readNumber(argument));
    return ms < 0 ? 0 : ms;
}

// The order decides the outcome because the last writer wins. If a top-level window sets "A" and
// the children then yield "B" and "", observedTitle ends as "B".
void enumerate(Handle classWindow)
{
    for (Handle h : win::EnumWindows()) EnumTopWindowProc(h, 0);
    for (Handle h : win::EnumChildWindows(classWindow)) EnumChildProc(h, 0);
}

// "FINDWINDOW": waits for the logger's desktop window, raises it and waits until it is gone.
void findWindow(const QString& traceFile)
{
    State& s = state();
    // A title left over from an earlier FINDWINDOW row would otherwise end the first wait before
    // any window was looked up.
    s.observedTitle.clear();
    Handle titleWindow = 0;
    while (s.observedTitle != kDesktopTitle) {
        titleWindow = win::FindWindowByTitle(kDesktopTitle);
        const QString cls = win::GetClassName(titleWindow, 255);
        enumerate(win::FindWindowByClass(cls));
        trace(traceFile, QStringLiteral("START-  ") + cls + QLatin1Char(' ') + s.observedTitle);
        // Leaves at once with the handle of this pass, which the calls below raise, and saves the
        // last pause.
        if (s.observedTitle == kDesktopTitle) break;
        // The user works in the logger program meanwhile: the program keeps answering.
        win::DoEvents();
        win::Pause(PassPauseMs);
    }
    const int maximised = win::ShowMaximized(titleWindow);
    const int focused = win::SetFocus(titleWindow);
    const int raised = win::BringWindowToTop(titleWindow);
    trace(traceFile, QStringLiteral("FOKUS-  %1 %2 %3").arg(maximised).arg(focused).arg(raised));
    win::Pause(1000);
    // The second wait ends on one of these two texts, not on the mere absence of the logger's
    // title. Here case and surrounding blanks are ignored, unlike in the first wait.
    const auto desktopReached = [&s] {
        const QString t = s.observedTitle.trimmed();
        return t.compare(QLatin1String("Program Manager"), Qt::CaseInsensitive) == 0 ||
               t.compare(QLatin1String("Default IME"), Qt::CaseInsensitive) == 0;
    };
    while (!desktopReached()) {
        titleWindow = win::FindWindowByTitle(kDesktopTitle);
        const QString cls = win::GetClassName(titleWindow, 255);
        enumerate(win::FindWindowByClass(cls));
        trace(traceFile, QStringLiteral("CHILD-  ") + clock::now().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') +
                             cls + QLatin1Char(' ') + s.observedTitle);
        win::DoEvents();
        win::Pause(1000);
    }
    win::Pause(5000);
}

}  // namespace

hemora::schema::Table temptaleTable()
{
    using namespace hemora::schema;
    // GetAllTemperatures names its columns in its own SELECT, so their order here is free, but a
    // renamed column must be changed there too.
    Table t;
    t.name = QStringLiteral("temptale");
    t.columns = {col("lfdnr", Type::Long), text("kommando", 50), text("Inhalt", 255)};
    t.indexes = {{QStringLiteral("temptale_lfdnr"), {QStringLiteral("lfdnr")}, false}};
    return t;
}

void SetFilePath(const QString& sFile) { state().exportPath = sFile; }
void SetTempTalePath(const QString& sFile) { state().programPath = sFile; }
QString FilePath() { return state().exportPath; }
QString TempTalePath() { return state().programPath; }
bool Running() { return state().running; }

QString TempTaleExportFile(const QString& folder, const QString& deliveryNote, const QDateTime& at, int version)
{
    if (version != 0 && version != 3 && version != 4 && version != 5) return localPath(folder);
    // The number is typed by the user: a separator, a drive colon or ".." would lead elsewhere.
    if (deliveryNote.contains(QLatin1Char('\\')) || deliveryNote.contains(QLatin1Char('/')) ||
        deliveryNote.contains(QLatin1Char(':')) || deliveryNote.contains(QLatin1String("..")))
        return QString();
    // Versions 0 and 3 share .TTD. No separator is inserted, so the folder must end with one:
    // "c:\temp\" with number 4711 and version 4 gives "c:\temp\4711_", fourteen digits of date and
    // time, then ".TT4".
    const QString ext = version == 4 ? QStringLiteral(".TT4") : version == 5 ? QStringLiteral(".TTX") : QStringLiteral(".TTD");
    return localPath(folder + deliveryNote + QLatin1Char('_') + at.toString(QStringLiteral("yyyyMMdd")) +
                     at.toString(QStringLiteral("hhmmss")) + ext);
}

void TemperatureInit()
{
    Proc p("[mTempTale] Sub TemperatureInit()");
    State& s = state();
    p(1, [&] {
        if (s.programPath.isEmpty()) s.programPath = QStringLiteral("c:\\WinTale\\tt4cust.exe");
        if (s.exportPath.isEmpty()) s.exportPath = QStringLiteral("c:\\temp\\temp.csv");
    });
    // Class and title must both match for the program to count as running. The five-second pause
    // at the end is spent only after a start, never when the window was found.
    bool found = false;
    p(2, [&] {
        for (Handle h : win::EnumWindows())
            if (win::GetClassName(h) == QLatin1String("ThunderRTMDIForm") &&
                win::GetWindowText(h) == QLatin1String("TempTale Manager"))
                found = true;
    });
    if (found) return;
    p(3, [&] {
        if (!win::StartProgramLine(s.programPath, false))
            throw HemoraError(err::FileNotFound, QStringLiteral("Das Programm konnte nicht gestartet werden: ") + s.programPath);
    });
    p(4, [&] { win::Pause(5000); });
}

bool GetAllTemperatures(QString& TT_Filepath, db::Database& db1)
{
    Proc p("[mTempTale] Function GetAllTemperatures(TT_Filepath As String, db1 As Database) As Boolean",
           {{"TT_Filepath", TT_Filepath}, {"db1", objParam}});
    State& s = state();
    // The waits call DoEvents, so the user can trigger this again in the middle of a run. The
    // refusal comes before Done exists; otherwise the refused call would clear the flag of the run
    // still going on.
    if (s.running) return false;
    s.running = true;
    // Resets the flag on each way out from here on, early returns and exceptions included.
    struct Done {
        ~Done() { state().running = false; }
    } done;
    QString traceFile;
    p(1, [&] { traceFile = platform::ProgramFile(QStringLiteral("Formcheck.txt")); });
    p(2, [&] { TemperatureInit(); });
    short version = 3;
    p(3, [&] { version = settings::integer(QStringLiteral("TT_VERSION")); });
    // Version 7 ends here, after TemperatureInit has run but before a path is built or a key is
    // sent.
    if (version == 7 || p.left()) return false;
    QString path;
    QString deliveryNote, transport;
    p.guard(4, [&] {
        const IGoodsInScreen* screen = IGoodsInScreen::current();
        // Without a current goods-in screen both texts stay empty, and the file name then starts
        // with the underscore.
        if (screen) {
            deliveryNote = screen->deliveryNoteNumber();
            transport = screen->transportNumber();
        }
        path = TempTaleExportFile(s.exportPath, deliveryNote, clock::now(), version);
    });
    if (p.left()) return false;
    if (path.isEmpty()) {
        // A number that would lead out of the folder names no file: nothing is typed, no data kept.
        TT_Filepath.clear();
        return false;
    }
    // Stored only once the name is accepted, so a refused number leaves the folder in place. From
    // here the state holds a full file path; SetFilePath has to supply the folder again before the
    // next run, because the name is appended to whatever stands here.
    s.exportPath = path;
    // The probe: the folder must take a file before any key is typed.
    p.guard(5, [&] {
        appendAnsi(path, QStringLiteral("KILLME\r\n"));
        QFile::remove(path);
    });
    // Has to precede the first trace line, so that the trace holds the steps of this run alone.
    p(6, [&] { Module10::DeleteFileIfExists(traceFile); });
    db::Recordset script;
    // lfdnr alone fixes the sequence; rows sharing a number have no defined order among
    // themselves.
    p.guard(7, [&] { script = db1.query(QStringLiteral("SELECT lfdnr, kommando, Inhalt FROM temptale ORDER BY lfdnr")); });
    if (p.left()) return false;
    for (const QVariantList& row : script.rows()) {
        // An error that leaves the procedure stops the script, so later keys are not typed into a
        // program in an unexpected state.
        if (p.left()) break;
        p(8, [&] {
            // Blanks and case do not matter: " sleep " is taken as SLEEP.
            const QString command = row.at(1).toString().trimmed().toUpper();
            const QString argument = row.at(2).toString().trimmed();
            if (command == QLatin1String("DATEIPFAD")) {
                // Typed text arrives as its characters: the key notation's signs are escaped.
                win::SendKeys(win::EscapeSendKeys(path), false);
                trace(traceFile, QStringLiteral("DATEIPFAD ") + path);
            } else if (command == QLatin1String("TRANSPORT")) {
                const QString text = QStringLiteral("Transport = ") + transport + QStringLiteral(" Lieferung = ") + deliveryNote;
                win::SendKeys(win::EscapeSendKeys(text), true);
                trace(traceFile, text);
            } else if (command == QLatin1String("FINDWINDOW")) {
                findWindow(traceFile);
            } else if (command == QLatin1String("SLEEP")) {
                trace(traceFile, QStringLiteral("SLEEP ") + argument);
                win::Pause(sleepMilliseconds(argument));
            } else {
                // Any other command lands here, a misspelt one included. The text goes out
                // unescaped, so a row can use the key notation for special keys.
                trace(traceFile, QStringLiteral("SendKeys ") + argument);
                win::SendKeys(argument, true);
            }
        });
    }
    if (p.left()) return false;
    p(9, [&] {
        win::DoEvents();
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite)) throw HemoraError(err::PathFileAccess, path);
        f.close();
        win::DoEvents();
    });
    if (p.left()) return false;
    // Set on this path only. The result is false here as well, so a caller has to look at the
    // path, not at the result, to see that the run completed.
    TT_Filepath = path;
    return false;
}

// Empty texts are skipped, so the last child that has a text determines the title. The handles
// come from a ready list and enumerate ignores the 1, so returning 0 would not stop the pass.
long EnumChildProc(Handle hwnd, long)
{
    const QString text = win::GetWindowText(hwnd, 128);
    if (!text.isEmpty()) state().observedTitle = text;
    win::DoEvents();
    return 1;
}

// Only windows of exactly this class write the title, and unlike in EnumChildProc an empty text
// overwrites it too.
long EnumTopWindowProc(Handle hwnd, long)
{
    const QString text = win::GetWindowText(hwnd, 256);
    if (win::GetClassName(hwnd, 255) == QLatin1String("WindowsForms10.Window.8.app.0.378734a")) state().observedTitle = text;
    return 1;
}

}  // namespace mTempTale
