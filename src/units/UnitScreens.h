// The screens of unit receipt and the stock check, made known to the main window's commands.
#pragma once

namespace hemora {

void registerUnitScreens();

}  // namespace hemora
