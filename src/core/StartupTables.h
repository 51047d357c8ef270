// Tables of the start-up, the settings, the log-on and the menu rights.
#pragma once

namespace hemora::schema {
class Catalog;
// syspara, pcode, zber, whoami, EXTRATEST_DEFINITION, and heute unless the daily-run check
// defined it already.
void addStartupTables(Catalog& catalog);
}  // namespace hemora::schema
