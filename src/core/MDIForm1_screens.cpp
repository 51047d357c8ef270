// The main window's own screen (the about box) in the screen registry, and the re-confirmation
// dialog that the idle watch asks for. The log-on's screens register in StartupScreens.cpp.
#include "core/MDIForm1_menus.h"

#include "core/Globals.h"
#include "core/IdleWatch.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/frmAbout.h"
#include "core/frm_Short_Login.h"

namespace hemora::commands {

namespace {
template <class T>
void plain(const char* name)
{
    const QString n = QString::fromLatin1(name);
    if (screens::isRegistered(n)) return;
    screens::ScreenHooks h;
    h.create = [] { return static_cast<QWidget*>(new T); };
    screens::registerScreen(n, h);
}
}  // namespace

void registerCoreScreens()
{
    plain<frmAbout>("frmAbout");
    IdleWatch::setRequest([] { frm_Short_Login::request(settings::trimBlanks(gUserDisplayName), gUserSurname); });
}

}  // namespace hemora::commands
