#include "app/Screens.h"

#include "core/ScreenRegistry.h"

#include <mutex>

namespace hemora {

void registerScreens()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Each folder registers its screens here as they land, for example:
        //   screens::registerScreen(QStringLiteral("frmKonsEin"), {[] { return new frmKonsEin; }});
        // and the procedures the commands call:
        //   screens::registerProcedure(QStringLiteral("Module8.Blutban1_check"), [] { Module8::Blutban1_check(); });
        // The main window's own screens are registered by the main window itself.
    });
}

}  // namespace hemora
