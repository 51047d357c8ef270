// The version comes from the build (project version), so it is compiled apart.
#include "platform/Platform.h"

namespace platform {
int VersionMajor() { return HEMORA_VERSION_MAJOR; }
int VersionMinor() { return HEMORA_VERSION_MINOR; }
int VersionRevision() { return HEMORA_VERSION_PATCH; }
}  // namespace platform
