// The new-assignment flag of konszu (and ak4kons): one choice of its column for the writers and
// every statement of the assignment.
#pragma once

namespace Module5 {

// "new_ora10" at sites whose ORA_VERSION reads "10+", else "new".
const char* konszuFlagColumn();

}  // namespace Module5
