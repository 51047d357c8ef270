// The demo site as a new user gets it, for the tests that walk it: made from scratch by the demo's
// own script on this build, the workstation started from the demo folder, and the log-on.
#pragma once
#include "core/MDIForm1.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/frmLogon.h"
#include "platform/EnvGuard.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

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

}  // namespace hemora::test::demosite
