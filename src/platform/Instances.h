// Counting the running copies of the program on this desktop, for the limit of copies per
// workstation. On Windows the program counted its main windows on the desktop; here a copy is a
// process of the same executable, of the same user, in the same desktop session (the same
// DISPLAY, WAYLAND_DISPLAY and XDG_SESSION_ID).
#pragma once
#include <QString>

namespace platform {

// The copies of this program in this desktop session, the calling process included (at least 1).
int CountProgramInstances();
// The same for another executable file (a copy of it being any process started from that file).
// The calling process counts only when it runs that file.
int CountProgramInstances(const QString& executable);

}  // namespace platform
