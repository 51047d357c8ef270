// A new site database: the full schema catalogue and the site's first rows.
#pragma once
#include <QStringList>

namespace hemora::db {
class Database;
}

namespace hemora::setup {

// The tables and views the database already holds (on a server: those of its current schema).
QStringList existingTables(db::Database& db);

// Creates the site's schema (schema::site(), filled by fillSiteSchema) and its first rows in one
// unit of work. Returns false and changes nothing when the database already holds tables or views.
bool createSite(db::Database& db);

// The site's first rows, written inside createSite's unit of work. None yet: the workstation header
// (whoami), the menu rights and the first administrator come with the log-on and menu subsystems.
void addFirstRows(db::Database& db);

}  // namespace hemora::setup
