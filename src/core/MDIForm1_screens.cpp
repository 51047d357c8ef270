// The screens of the main window's own folder in the screen registry.
#include "core/MDIForm1_menus.h"

#include "core/ScreenRegistry.h"
#include "core/frmAbout.h"

namespace hemora::commands {

void registerCoreScreens()
{
    if (!screens::isRegistered(QStringLiteral("frmAbout")))
        screens::registerScreen(QStringLiteral("frmAbout"), {[] { return static_cast<QWidget*>(new frmAbout); }, {}, {}, {}, {}, false});
}

}  // namespace hemora::commands
