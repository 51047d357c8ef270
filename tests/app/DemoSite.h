// The demo site as a new user gets it, for the tests that walk it: made from scratch by the demo's
// own script on this build, the workstation started from the demo folder, and the log-on.
#pragma once
#include "app/Screens.h"
#include "app/SiteSchema.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/StartupScreens.h"
#include "core/frmLogon.h"
#include "platform/EnvGuard.h"
#include "platform/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace hemora::test::demosite {

// Runs scripts/demo-site.sh into `folder`; "" when it made the site, else what went wrong.
inline QString create(const QString& folder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HEMORA_BUILD_DIR"), QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    env.insert(QStringLiteral("HEMORA_DEMO_DIR"), folder);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(HEMORA_TEST_SOURCE_DIR "/scripts/demo-site.sh"), {});
    if (!p.waitForFinished(120000)) return QStringLiteral("the demo script did not finish");
    if (p.exitCode() != 0) return QString::fromLocal8Bit(p.readAll());
    return QString();
}

// A demo site made afresh in a temporary folder; `error` is "" when it was made.
struct FreshSite {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("demo"));
    QString error = dir.isValid() ? create(folder) : QStringLiteral("no temporary folder");
};

// The workstation as the demo starts it: its registry files, its home, from the demo folder. On
// leaving, the menus and screens are reset and the folder and registry given back.
class Workstation {
public:
    explicit Workstation(const QString& folder)
        : machine_("HEMORA_REGISTRY", (folder + QStringLiteral("/registry.reg")).toLocal8Bit()),
          user_("HEMORA_USER_REGISTRY", (folder + QStringLiteral("/user.reg")).toLocal8Bit()),
          home_("HEMORA_HOME", (folder + QStringLiteral("/home")).toLocal8Bit()),
          odbc_("ODBCINI", (folder + QStringLiteral("/odbc.ini")).toLocal8Bit()), client_("CLIENTNAME", "DEMO01"),
          cwd_(QDir::currentPath())
    {
        QDir::setCurrent(folder);
        platform::ReloadRegistry();
    }
    ~Workstation()
    {
        menus::resetMenuService();
        screens::resetRegistry();
        QDir::setCurrent(cwd_);
        platform::ReloadRegistry();
    }
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

private:
    EnvGuard machine_, user_, home_, odbc_, client_;
    QString cwd_;
};

// Loads the log-on window on the main window as the program does and logs `user` on; false when
// the log-on window did not start (its timer did not run), so nothing was typed.
inline bool logOn(MDIForm1& main, const QString& user, const QString& password)
{
    frmLogon::setInstanceCounter([] { return 1; });
    frmLogon* logon = frmLogon::Load(main);
    const bool started = logon->timer()->isActive();
    if (started) {
        logon->Timer1_Timer();
        logon->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(user);
        logon->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(password);
        logon->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    }
    frmLogon::setInstanceCounter({});
    return started;
}

// The schema, the screens and the menu service as the program's start registers them, before its
// main window is made.
inline void registerAsTheProgram()
{
    fillSiteSchema();
    registerScreens();
    menus::resetMenuService();
}

// The main window's menus and the log-on's own windows (password, settings, printers), and the
// window shown, as the program starts.
inline void openMainWindow(MDIForm1& main)
{
    menus::build(main);
    registerStartupScreens();
    main.show();
}

// The menu items a walk triggers: every item of the design tree that opens no menu of its own,
// without the separators and the end of the program.
inline QStringList walkableItems()
{
    QSet<QString> parents;
    for (const menus::ItemDef& d : menus::designTree()) parents.insert(QString::fromLatin1(d.parent));
    QStringList out;
    for (const menus::ItemDef& d : menus::designTree()) {
        const QString name = QString::fromLatin1(d.name);
        if (parents.contains(name) || name == QLatin1String("Ende") || QString::fromUtf16(d.caption).startsWith(u'-')) continue;
        out << name;
    }
    return out;
}

// The item and every menu above it shown and enabled, as with every right and every switch on;
// the item's action, or nullptr.
inline QAction* enableWithParents(const QString& name, MDIForm1& main)
{
    for (QString n = name; !n.isEmpty();) {
        QAction* up = menus::item(n, &main);
        if (!up) break;
        menus::show(up, true);
        up->setVisible(true);
        up->setEnabled(true);
        QString parent;
        for (const menus::ItemDef& p : menus::designTree())
            if (QString::fromLatin1(p.name) == n) parent = QString::fromLatin1(p.parent);
        n = parent;
    }
    return menus::item(name, &main);
}

// Closes every window but the main window, as a user would.
inline void closeAllScreens(MDIForm1& main)
{
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList()) sub->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &main && w->isVisible() && w->isWindow()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// While it lives, a window shown modal is closed as a user would close it, so a walk goes on.
class ModalCloser {
public:
    ModalCloser()
    {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
                else m->close();
            }
        });
        timer_.start(50);
    }

private:
    QTimer timer_;
};

// Lets the screen's one-shot timers run, as its first load does: a few rounds of the event loop
// whatever the clock says, as on a loaded machine one round's handlers alone can take the 30 ms
// (a timer one of them starts fires only in a later round).
inline void settle()
{
    QElapsedTimer t;
    t.start();
    for (int round = 0; round < 8 || t.elapsed() < 30; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The windows open beside the main window: its MDI children and the top-level windows.
inline QList<QWidget*> openWindows(MDIForm1& main)
{
    QList<QWidget*> windows;
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        if (sub->isVisible() && sub->widget()) windows << sub->widget();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &main && w->isVisible() && w->isWindow()) windows << w;
    return windows;
}

// A button of a window open beside the main window.
struct OpenButton {
    QPointer<QPushButton> button;
    QPointer<QWidget> window;
    QString key;  // "window/objectName|caption"
};

inline std::vector<OpenButton> openButtons(MDIForm1& main)
{
    std::vector<OpenButton> out;
    for (QWidget* w : openWindows(main))
        for (QPushButton* b : w->findChildren<QPushButton*>())
            out.push_back({b, w, w->objectName() + u'/' + b->objectName() + u'|' + b->text()});
    return out;
}

// Opens the item's screen and presses each of its enabled buttons once, as a person would try
// them: a round opens the screen and presses what is left until a press closes it (each press
// may show further buttons or enable them); `opened()` runs after each opening, `before(button)`
// and `after(button)` around each press. Returns the number of presses.
template <class Opened, class Before, class After>
int pressEveryButton(const QString& item, MDIForm1& main, Opened opened, Before before, After after)
{
    int presses = 0;
    QSet<QString> pressed;
    for (bool pressedAny = true; pressedAny;) {
        pressedAny = false;
        QAction* a = enableWithParents(item, main);
        if (!a) return presses;
        a->trigger();
        settle();
        opened();
        for (;;) {
            const std::vector<OpenButton> open = openButtons(main);
            const auto next = std::find_if(open.begin(), open.end(), [&](const OpenButton& ob) {
                return ob.button->isVisible() && ob.button->isEnabled() && !pressed.contains(ob.key);
            });
            if (next == open.end()) break;
            const OpenButton ob = *next;
            pressed.insert(ob.key);
            pressedAny = true;
            ++presses;
            before(ob);
            ob.button->click();
            settle();
            after(ob);
            // A press that closed the screen: the next round opens it anew.
            if (!ob.window || !ob.window->isVisible()) break;
        }
        closeAllScreens(main);
    }
    if (qEnvironmentVariableIsSet("WALK_DEBUG")) {
        std::printf("%s: %d pressed\n", qPrintable(item), int(pressed.size()));
        for (const QString& k : pressed) std::printf("    %s\n", qPrintable(k));
    }
    return presses;
}

// The text of the box a command shows when what it needs does not exist on this platform.
inline bool isNotAvailableBox(const QString& prompt) { return prompt.endsWith(QStringLiteral("ist in dieser Version nicht verfügbar.")); }

}  // namespace hemora::test::demosite
