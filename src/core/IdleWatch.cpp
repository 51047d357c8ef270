/*
 * Turns input seen by an application-wide event filter and a repeating timer into requests to
 * confirm the password again. The filter sets a flag, each tick reads and clears it, and idle
 * ticks raise a global counter until it meets the configured limit. A change of the main window
 * into the maximised state leads to the same request. The callbacks sit in one static object, so
 * they can be set before a watch exists.
 */
#include "core/IdleWatch.h"

#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace hemora {

namespace {
struct Probes {
    std::function<bool()> enabled, running;
    std::function<void()> testRequest, request;
};
Probes& probes()
{
    static Probes p;
    return p;
}
}  // namespace

IdleWatch::IdleWatch(QMainWindow& main) : QObject(&main), main_(main)
{
    // The main window owns the timer, but the connection has this object as its context and ends
    // with it.
    timer1_ = new QTimer(&main);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(60000);
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    timer1_->start();
    if (qApp) qApp->installEventFilter(this);
}

IdleWatch::~IdleWatch()
{
    // qApp is null once the application object is gone, and the filter then has nothing to be
    // removed from.
    if (qApp) qApp->removeEventFilter(this);
}

void IdleWatch::setProbesForTest(std::function<bool()> enabled, std::function<bool()> running)
{
    probes().enabled = std::move(enabled);
    probes().running = std::move(running);
}
void IdleWatch::setRequestForTest(std::function<void()> request) { probes().testRequest = std::move(request); }
void IdleWatch::setRequest(std::function<void()> request) { probes().request = std::move(request); }

bool IdleWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        inputSinceTick_ = true;
        break;
    default:
        break;
    }
    // The base class returns false, so the input is only noted and still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

bool IdleWatch::IsSSEnabled()
{
    Proc p("[MDIForm1] Private Function IsSSEnabled() As Boolean");
    bool result = false;
    p(1, [&] { result = probes().enabled ? probes().enabled() : true; });
    return result;
}

bool IdleWatch::IsSSRunning()
{
    Proc p("[MDIForm1] Private Function IsSSRunning() As Boolean");
    bool result = false;
    p(1, [&] { result = probes().running ? probes().running() : !inputSinceTick_; });
    return result;
}

void IdleWatch::requestReconfirmation()
{
    const auto& request = probes().testRequest ? probes().testRequest : probes().request;
    // Without the dialog the main window must not hide: nothing could show it again.
    if (!request) return;
    gSaverMinutes = 0;
    request();
}

void IdleWatch::Timer1_Timer()
{
    Proc p("[MDIForm1] Private Sub Timer1_Timer()");
    // Stopped so that no second tick can arrive while this one is handled; step 3 then begins a
    // full new interval.
    p(1, [&] { timer1_->stop(); });
    p(2, [&] {
        const bool idle = IsSSEnabled() && IsSSRunning();
        // Cleared only after IsSSRunning() has read it; clearing it first would make every tick
        // look idle.
        inputSinceTick_ = false;
        if (idle && settings::integer(QStringLiteral("LOGNAME_CHECK")) == 1 && gLoggedOn == 1) {
            // The count stays at its top instead of turning negative.
            if (gSaverMinutes < 32767) ++gSaverMinutes;
            // With a limit of 10 the tenth idle tick asks, and the request puts the count back to
            // 0.
            if (gSaverMinutes == settings::integer(QStringLiteral("MINUTEN_LOGINCHECK"))) requestReconfirmation();
        }
    });
    p(3, [&] { timer1_->start(); });
}

void IdleWatch::MDIForm_Resize(Qt::WindowStates oldState)
{
    Proc p("[MDIForm1] Private Sub MDIForm_Resize()");
    p(1, [&] {
        // Only a change into the maximised state asks; showing the hidden maximised window again
        // after a re-confirmation changes no state and so asks nothing.
        const bool maximised = main_.windowState() & Qt::WindowMaximized;
        if (!maximised || (oldState & Qt::WindowMaximized)) return;
        if (gLoggedOn == 1 && settings::integer(QStringLiteral("LOGNAME_CHECK")) == 1) requestReconfirmation();
    });
}

}  // namespace hemora
