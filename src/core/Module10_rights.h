// Menu rights per user group (table zber) and their upkeep.
#pragma once
#include <QString>

namespace hemora::db {
class Database;
}

namespace Module10 {
// Applies the group's rights to every menu item of the main window that has an active zber row:
// -1 shows and enables it, any other value disables it. An empty group (a level below 0) has no
// rights: every item with a row is disabled and no working menu is shown. When the rights cannot
// be applied (an unknown group, an error) no working menu is shown either.
void setlevel(const QString& grp, hemora::db::Database& db);
// Deletes the active rights rows whose caption no longer names a menu item.
void akt_menuitems(hemora::db::Database& db);
}  // namespace Module10
