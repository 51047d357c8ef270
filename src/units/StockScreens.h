// The stock list and the return of issued units, made known to the main window's commands.
#pragma once

namespace hemora {

void registerStockScreens();

}  // namespace hemora
