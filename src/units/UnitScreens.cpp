/*
 * Registers four screens by name, each with a create hook that returns a newly allocated window,
 * without a parent, on every call.
 */
#include "units/UnitScreens.h"

#include "core/ScreenRegistry.h"
#include "units/frmKonsEin.h"
#include "units/frmKons_aus.h"
#include "units/frmLiDi.h"
#include "units/konseinbest.h"

namespace hemora {

void registerUnitScreens()
{
    screens::ScreenHooks goodsIn;
    goodsIn.create = [] { return new frmKonsEin; };
    screens::registerScreen(QStringLiteral("frmKonsEin"), goodsIn);
    screens::ScreenHooks check;
    check.create = [] { return new frmKons_aus; };
    // Of the four hooks only this one sets topLevel; the others keep the default of ScreenHooks.
    check.topLevel = true;
    screens::registerScreen(QStringLiteral("frmKons_aus"), check);
    screens::ScreenHooks import;
    import.create = [] { return new frmLiDi; };
    screens::registerScreen(QStringLiteral("frmLiDi"), import);
    screens::ScreenHooks receipt;
    receipt.create = [] { return new konseinbest; };
    screens::registerScreen(QStringLiteral("konseinbest"), receipt);
}

}  // namespace hemora
