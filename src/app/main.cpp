// The program: the application object, the site's schema catalogue and the main window.
#include "app/SiteSchema.h"
#include "core/HemoraApplication.h"
#include "core/MDIForm1.h"

#include <QtGlobal>
#include <cstdio>

int main(int argc, char** argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("hemora: no display found. Start it under xvfb-run, for example: xvfb-run -a hemora\n", stderr);
        return 1;
    }
#endif
    hemora::HemoraApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Hemora"));
    hemora::fillSiteSchema();

    hemora::MDIForm1 mainWindow;
    mainWindow.show();
    return app.exec();
}
