// The screens of the main window's own folder in the screen registry, and the re-confirmation
// dialog that the idle watch asks for.
#include "core/MDIForm1_menus.h"

#include "core/Globals.h"
#include "core/IdleWatch.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/frmAbout.h"
#include "core/frmPasswd.h"
#include "core/frm_Short_Login.h"
#include "core/frmdrucker2.h"
#include "core/frmsyspara.h"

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
    plain<frmPasswd>("frmPasswd");
    plain<frmsyspara>("frmsyspara");
    plain<frmdrucker2>("frmdrucker2");
    IdleWatch::setRequest([] { frm_Short_Login::request(settings::trimBlanks(gUserDisplayName), gUserSurname); });
}

}  // namespace hemora::commands
