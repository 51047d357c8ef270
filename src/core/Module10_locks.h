// Clean-up of the one-workstation module locks (unit assignment konszu.txt, crossmatch
// krtest.txt in the shared folder gDaylyPath) that this workstation and user left behind.
#pragma once

namespace Module10 {
void konszu_check_on_login();
void krtest_check_on_login();
}  // namespace Module10
