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

namespace hemora {

class HemoraError;
class ErrDeskWindow;

// The value text of an object parameter (a database, a report, a record): "[TYPE]".
struct ObjParam {};
inline constexpr ObjParam objParam{};
// A null value ("[NULL]"); an invalid QVariant is an empty one ("[EMPTY]").
struct NullParam {};
inline constexpr NullParam nullParam{};

class ErrDesk {
public:
    static constexpr int kMaxLines = 40;
    enum Choice : int { ContinueNext = 1, LeaveProcedure = 2, EndProgram = 3 };

    static ErrDesk& instance();

    // Registration (cheap: a bounded list of 40 lines).
    static void CallStack(const QString& signature);
    static void CallStackParam(const QString& name, const QVariant& value);
    static void CallStackParam(const QString& name, ObjParam);
    static void CallStackParam(const QString& name, NullParam);
    static void CallStackParamText(const QString& name, const QString& valueText);
    // The value text of a parameter, as the call stack shows it.
    static QString ValueText(const QVariant& value);

    // The error being handled: set by the procedure mechanism before OnError.
    void setCurrentError(long number, const QString& description, int step);
    // Appends the protocol, shows the window and returns 1, 2 or 3.
    static int OnError(const QString& module, const QString& procedure, int mask);
    static void SetProgInfo(const QString& text);
    static QString LPSTRToVBString(const QString& text);

    // What the window and protocol show.
    const std::deque<QString>& lines() const { return lines_; }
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

    // Tests: answers for the next errors instead of showing the window, and a fixed clock.
    void scriptChoices(const QList<int>& choices);
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const;
    // Clears the list, the program text and the scripted state (tests only).
    void resetForTest();

    // The window, created on the first error (nullptr before).
    ErrDeskWindow* window() const { return window_; }
    int errorsShown() const { return errorsShown_; }

    // The support mailbox of "&EMail": a setting of the installation.
    void setSupportAddress(const QString& address) { supportAddress_ = address; }
    QString supportAddress() const { return supportAddress_; }

private:
    ErrDesk() = default;
    friend class ErrDeskWindow;
    void push(QString line, bool asParameter);
    int onError(const QString& module, const QString& procedure, int mask);

    std::deque<QString> lines_;
    QString progInfo_;
    int choice_ = 0;
    long errNumber_ = 0;
    QString errDescription_;
    int errStep_ = 0;
    QList<int> scripted_;
    std::function<QDateTime()> clock_;
    std::function<void()> terminate_;
    ErrDeskWindow* window_ = nullptr;
    int errorsShown_ = 0;
    int depth_ = 0;
    QString supportAddress_;
};

}  // namespace hemora
