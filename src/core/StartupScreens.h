// The windows of the start-up and log-on folder that menu commands open: the password change,
// the settings quick editor and the printer roles.
#pragma once

namespace hemora {
// Makes them known to the screen registry (once; a second call changes nothing).
void registerStartupScreens();
}  // namespace hemora
