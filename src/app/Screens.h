// The working screens of every folder in the screen registry (core/ScreenRegistry.h), and the
// procedures of higher folders that the main window's menu commands call.
#pragma once

namespace hemora {

// Registers every screen once; later calls do nothing. Called by the program before the main
// window opens.
void registerScreens();

}  // namespace hemora
