// The stock list, the return of issued units and the unit corrections, made known to the main
// window's commands.
#pragma once

namespace hemora {

void registerStockScreens();

}  // namespace hemora
