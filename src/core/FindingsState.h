// Shared state of the findings commits and the findings print.
#pragma once

namespace hemora {

// -1: the coming findings print hands the finding to the archive; a commit sets it before it starts,
// the archive check clears it when the user declines to send a contradicted finding.
inline short gBefundValidateOnPrint = -1;

}  // namespace hemora
