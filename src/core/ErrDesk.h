// The one error handler of the program. Every instrumented procedure registers itself with
// CallStack/CallStackParam on entry (see Proc.h for the few lines this takes) and hands each
// failure to OnError, which appends the protocol to the .EPT file, shows the error window and
// returns the user's choice: 1 go on with the next step, 2 leave the procedure, 3 end the program.
#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QDateTime>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include <QPointer>

namespace hemora {

class HemoraError;
class ErrDeskWindow;

// The value text of an object parameter (a database, a report, a record): "[TYPE]".
struct ObjParam {};
inline constexpr ObjParam objParam{};
// A null value ("[NULL]"); an invalid QVariant is an empty one ("[EMPTY]").
struct NullParam {};
inline constexpr NullParam nullParam{};
struct ProcParam;

// A parameter's name as written in the procedure's source: only a literal (or another text of
// static storage) passes, so the call stack keeps the name itself and writes its line out only
// when the list is read.
struct ParamName {
    consteval ParamName(const char* name) : text(name) {}
    const char* text;
};

// What the error window shows for one error; the protocol is built from it.
struct ErrorReport {
    QString caption;        // program text + " - Fehlermeldung"
    QString number;         // "53 (Datei nicht gefunden)"
    QString module;
    QString procedure;
    QString line;           // number of the failing step
    QStringList callStack;  // newest first
    int mask = 255;         // continuation buttons shown (bits 1, 2, 3)
};

class ErrDesk {
public:
    static constexpr int kMaxLines = 40;
    enum Choice : int { ContinueNext = 1, LeaveProcedure = 2, EndProgram = 3 };

    static ErrDesk& instance();

    // Registration (cheap: a bounded list of 40 lines). The value of a parameter whose name speaks of a
    // password or connect string (pwd, passw, kennw, connect) shows as "*****".
    static void CallStack(const QString& signature);
    static void CallStackParam(const QString& name, const QVariant& value);
    static void CallStackParam(const QString& name, ObjParam);
    static void CallStackParam(const QString& name, NullParam);
    static void CallStackParamText(const QString& name, const QString& valueText);
    // The same for texts in UTF-8 as the procedure mechanism holds them (no text made in between).
    static void CallStackUtf8(const char* signature);
    static void CallStackParamUtf8(ParamName name, const QString& valueText);
    // The value text of a parameter, as the call stack shows it.
    static QString ValueText(const QVariant& value);

    // The error being handled: set by the procedure mechanism before OnError.
    void setCurrentError(long number, const QString& description, int step);
    // Appends the protocol, shows the window and returns 1, 2 or 3. An error noted inside a unit of
    // work that reaches here shows the report noted there.
    static int OnError(const QString& module, const QString& procedure, int mask);
    // Inside a unit of work nobody is asked: the failing step's report (procedure, step, call
    // stack) is noted on this thread and the error leaves unchanged; the first failing step outside
    // every unit shows it, after the rollback. The first note of a unit stands (the innermost step).
    static void NoteInUnit(const QString& module, const QString& procedure, int mask);
    // Forgets the noted report (the unit of work begins again).
    static void DropNotedInUnit();
    // A failure of what a unit of work does once it has ended (a log line, a message, a print):
    // shown on its own under the procedure that queued it, outside every unit; a report the unit
    // noted stays for the unit's own error. Choices 1 and 2 go on, 3 ends the program.
    static void ReportAlone(const QString& module, const QString& procedure, int step, long number,
                            const QString& description);
    static void SetProgInfo(const QString& text);
    static QString LPSTRToVBString(const QString& text);

    // The protocol text of a report at a given time, lines ending in CR LF.
    static QString ProtocolText(const ErrorReport& report, const QDateTime& at);
    // One protocol line as "&Drucken" prints it: wrapped at 73 characters, continuations indented by 20.
    static QStringList WrapForPrint(const QString& line);
    // The mask as the window shows it: at least one button, or the window could never be left.
    static int ShownMask(int mask);

    // Handlers of the window's buttons (tests call them directly).
    // cmdContinue(1..3): stores the choice of the error shown and hides the window after the last one.
    void pressContinue(int choice);
    // cmdProtocol(0..2): "&Drucken", "&Speichern", "&EMail" for the error shown; the window stays.
    void pressProtocol(int index);

    // What the window and protocol show.
    std::deque<QString> lines() const;
    QStringList callStackLines() const;
    QString progInfo() const { return progInfo_; }
    QString caption() const;
    // The protocol text of the error now shown (built anew each call).
    QString protocolText() const;
    QString eptPath() const;
    QString errPath() const;

    // Choice 3: ends the process at once. Tests replace it (for example by throwing).
    void setTerminate(std::function<void()> terminate);
    [[noreturn]] void terminateProgram();

    // Tests: answers for the next errors instead of showing the window. The protocol and the
    // call-stack lines are stamped by the program's clock (core/Clock.h), which tests fix.
    void scriptChoices(const QList<int>& choices);
    // Test runs: an error without a scripted answer leaves the procedure (2) instead of waiting on
    // the window, and is handed to `unscripted` (the test environment fails the test with it), so
    // no test passes over a failure it did not expect. Set once by the test environment.
    void setTestMode(bool on, std::function<void(const QString& protocol)> unscripted = {})
    {
        testMode_ = on;
        unscripted_ = std::move(unscripted);
    }
    // Tests of the waiting itself: unscripted errors wait for a button press as in the program,
    // but the window is never shown (a timer in the test presses the buttons).
    void setHiddenWaitForTest(bool on) { hiddenWait_ = on; }
    // Clears the list, the program text and the scripted state (tests only); the
    // terminate function set by the test environment stays.
    void resetForTest();

    // The window, created on the first error (nullptr before).
    ErrDeskWindow* window() const;
    int errorsShown() const { return errorsShown_; }
    // Errors handed to OnError that are still waiting for their choice.
    int errorsWaiting() const;

    // The support mailbox of "&EMail": a setting of the installation.
    void setSupportAddress(const QString& address) { supportAddress_ = address; }
    QString supportAddress() const { return supportAddress_; }

private:
    struct Pending;
    ErrDesk() = default;
    // One line as registered: a procedure's as shown, a parameter's (its name and value text,
    // masked where its name asks) put into words only when the list is read.
    struct Entry {
        QString text;                // a procedure's line as shown, or a parameter's name as a text
        const char* name = nullptr;  // or its name as written in the source (UTF-8, lives as long as the program)
        QString value;
        bool parameter = false;
        QString line() const;
    };
    void push(Entry entry);
    // A procedure's line and its parameters' at once, as push() one by one leaves them.
    friend class Proc;
    void pushFrame(const char* signature, std::initializer_list<ProcParam> params);
    Entry procedureLine(const char* signature);
    QString timeOfEntry();
    int onError(const QString& module, const QString& procedure, int mask);
    ErrorReport makeReport(const QString& module, const QString& procedure, int mask);
    ErrDeskWindow* ensureWindow();
    void present(const ErrorReport& report);
    int waitForChoice(ErrorReport report);
    bool appendProtocol(const QString& protocol);
    void printProtocol(const QString& protocol);
    void saveProtocol(const QString& protocol);
    void mailProtocol(const QString& protocol);

    std::deque<Entry> lines_;
    QString progInfo_;
    int choice_ = 0;
    long errNumber_ = 0;
    QString errDescription_;
    int errStep_ = 0;
    QList<int> scripted_;
    std::function<void()> terminate_;
    QPointer<ErrDeskWindow> window_;
    int errorsShown_ = 0;
    QString supportAddress_;
    bool testMode_ = false;
    std::function<void(const QString&)> unscripted_;
    bool hiddenWait_ = false;
    // OnError calls waiting in their own event loop, oldest (lowest on the stack) first.
    std::vector<Pending*> waiting_;
    // Time of entry of the last registration, reused within the same second.
    long long lastEntrySecond_ = -1;
    QString lastEntryTime_;
};

}  // namespace hemora
