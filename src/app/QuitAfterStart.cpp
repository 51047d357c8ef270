/*
 * Arms a start-up check that runs entirely on the event loop. A 50 ms poll moves through the
 * stages main window visible, log-on visible, log-on timer seen running, timer stopped, paint
 * seen, and returns early until the next stage is reached. PaintWatch keeps the stage flags
 * between ticks. Dialogs, error windows and the deadline all end in fail().
 */
#include "app/QuitAfterStart.h"

#include "core/ErrDesk.h"
#include "core/MDIForm1.h"
#include "core/frmLogon.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace hemora {

namespace {

// Ends the process at once, without destructors or exit handlers, so the explicit flush is what
// secures the message.
[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "hemora: %s\n", qUtf8Printable(text));
    std::fflush(stderr);
    std::_Exit(1);
}

// Notes the first paint of the log-on window after it finished its start-up.
class PaintWatch : public QObject {
public:
    using QObject::QObject;
    // Without this flag a timer not yet started would look the same as one that has finished.
    bool ticking = false;  // the log-on's timer was seen running
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) painted = true;
        // The base class returns false, so the log-on still receives its paint event.
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

bool quitAfterStartAsked() { return qEnvironmentVariable("HEMORA_QUIT_AFTER_START") == QLatin1String("1"); }

void armQuitAfterStart(MDIForm1& main)
{
    platform::setUnattendedDialogs([](const QString& kind, const QString& text) { fail(kind + QStringLiteral(" – ") + text); });
    ErrDesk::instance().setTestMode(true, [](const QString& protocol) { fail(QStringLiteral("Fehlermeldung\n") + protocol); });

    // The main window owns all three objects.
    auto* watch = new PaintWatch(&main);
    auto* poll = new QTimer(&main);
    auto* deadline = new QTimer(&main);
    poll->setInterval(50);
    deadline->setSingleShot(true);
    deadline->setInterval(60000);
    QObject::connect(deadline, &QTimer::timeout, [] { fail(QStringLiteral("the log-on window was not shown and painted within a minute")); });
    QObject::connect(poll, &QTimer::timeout, &main, [&main, watch] {
        if (!main.isVisible()) return;
        frmLogon* logon = nullptr;
        for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
            if (auto* f = qobject_cast<frmLogon*>(sub->widget())) logon = f;
        if (!logon || !logon->isVisible()) return;
        // The log-on is ready for a name once its timer, started at the end of its loading, has
        // filled it and stopped.
        if (logon->timer()->isActive()) {
            watch->ticking = true;
            return;
        }
        if (!watch->ticking) return;
        if (!watch->painted) {
            // Repeated ticks may install the same filter again; Qt keeps it only once.
            logon->installEventFilter(watch);
            logon->update();
            return;
        }
        QCoreApplication::exit(0);
    });
    poll->start();
    deadline->start();
}

}  // namespace hemora
