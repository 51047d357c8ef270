#include "units/UnitScreens.h"

#include "core/ScreenRegistry.h"
#include "units/frmKonsEin.h"
#include "units/frmKons_aus.h"

namespace hemora {

void registerUnitScreens()
{
    screens::ScreenHooks goodsIn;
    goodsIn.create = [] { return new frmKonsEin; };
    screens::registerScreen(QStringLiteral("frmKonsEin"), goodsIn);
    screens::ScreenHooks check;
    check.create = [] { return new frmKons_aus; };
    check.topLevel = true;
    screens::registerScreen(QStringLiteral("frmKons_aus"), check);
}

}  // namespace hemora
