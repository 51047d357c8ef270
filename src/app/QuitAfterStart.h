// A start-up check without a person (HEMORA_QUIT_AFTER_START=1, as CI runs the demo): the program
// starts as usual, and once the main window and its log-on window are shown and painted it ends
// with 0. A message box or an error window meanwhile is written to standard error and ends it
// with 1; so does a log-on window that never comes.
#pragma once

namespace hemora {

class MDIForm1;

// True when the environment asks for the check.
bool quitAfterStartAsked();
// Arms the check on the program's main window before its event loop runs.
void armQuitAfterStart(MDIForm1& main);

}  // namespace hemora
