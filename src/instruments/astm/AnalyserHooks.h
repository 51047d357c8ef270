// Fills the common helpers' hooks that reach the analyser exchange tables (the quick editor's open
// results); called once at start-up.
#pragma once

namespace hemora::astm {
void installAnalyserHooks();
}
