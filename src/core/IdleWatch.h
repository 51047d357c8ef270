// The main window's idle watch: every 60 s (Timer1) it counts the ticks at which the workstation
// was idle, with LOGNAME_CHECK 1 and a user logged on, and asks for the password again when the
// count equals MINUTEN_LOGINCHECK; restoring the main window to its maximised state asks too. The
// count is not reset when the user works again: idle minutes of separate periods add up.
//
// There is no screen-saver state to read here: a tick counts as idle when the program received no
// key press, mouse click or wheel turn since the previous tick (an event filter on the application).
#pragma once
#include <QObject>
#include <functional>

class QMainWindow;
class QTimer;

namespace hemora {

// Idle ticks counted since the start or since the last request for re-confirmation.
inline short gSaverMinutes = 0;

class IdleWatch : public QObject {
    Q_OBJECT
public:
    explicit IdleWatch(QMainWindow& main);
    ~IdleWatch() override;

    QTimer* timer() const { return timer1_; }

    void Timer1_Timer();
    // The main window's state changed from oldState to its current one.
    void MDIForm_Resize(Qt::WindowStates oldState);
    bool IsSSEnabled();
    bool IsSSRunning();

    // The request for re-confirmation: the count starts again and the dialog is asked for.
    void requestReconfirmation();

    // Tests: answers of the two idle probes, and what the request does.
    static void setProbesForTest(std::function<bool()> enabled, std::function<bool()> running);
    static void setRequestForTest(std::function<void()> request);
    // The program's request (the re-confirmation dialog), set by the main window's screens.
    static void setRequest(std::function<void()> request);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& main_;
    QTimer* timer1_ = nullptr;
    bool inputSinceTick_ = false;
};

}  // namespace hemora
