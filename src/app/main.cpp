// The program: the application object, the site's schema catalogue and the main window.
#include "app/SiteSchema.h"
#include "core/MDIForm1.h"

#if __has_include("core/HemoraApplication.h")
#include "core/HemoraApplication.h"
using Application = hemora::HemoraApplication;
#else
#include <QApplication>
using Application = QApplication;
#endif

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
    Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Hemora"));
    hemora::fillSiteSchema();

    hemora::MDIForm1 mainWindow;
    mainWindow.show();
    return app.exec();
}
