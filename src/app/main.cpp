// The program: the application object, the site's schema catalogue and the main window.
#include "app/QuitAfterStart.h"
#include "app/Screens.h"
#include "app/ServiceSlots.h"
#include "app/SiteSchema.h"
#include "core/HemoraApplication.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/StartupScreens.h"
#include "core/frmLogon.h"
#include "core/mod_tools.h"

#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a display Qt would abort with a message about plugins; say what to do instead.
    const bool platformGiven = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                               || std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "-platform") == 0; });
    if (!platformGiven && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("hemora: no display found. Start it under xvfb-run, for example: xvfb-run -a hemora\n", stderr);
        return 1;
    }
#endif
    hemora::HemoraApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Hemora"));
    hemora::fillSiteSchema();
    hemora::registerScreens();
    // A slot left empty would fail only when a user reaches it: name it at once.
    for (const QString& slot : hemora::unfilledServiceSlots())
        std::fprintf(stderr, "hemora: service slot %s is not filled at start-up\n", qPrintable(slot));

    hemora::MDIForm1 mainWindow;
    hemora::menus::build(mainWindow);
    hemora::registerStartupScreens();
    // The log-on runs the daily-run check when the daily run is due.
    hemora::frmLogon::setDailyRunCheck([](hemora::db::Database& db, bool lindgau) {
        return lindgau ? mod_tools::bCheckDaylyRun4Today(db) : mod_tools::bCheckDaylyRun4Today2(db);
    });
    if (hemora::quitAfterStartAsked()) hemora::armQuitAfterStart(mainWindow);
    mainWindow.show();
    // The log-on window is the main window's first child; its loading is the program's start-up.
    QTimer::singleShot(0, &mainWindow, [&mainWindow] { hemora::frmLogon::Load(mainWindow); });
    return app.exec();
}
