// A new site database: the full schema catalogue and the site's first rows.
#pragma once
#include <QString>
#include <QStringList>

namespace hemora::db {
class Database;
}

namespace hemora::setup {

// The tables and views the database already holds (on a server: those of its current schema).
QStringList existingTables(db::Database& db);

// The first administrator of a new site: the log-on name and the password, which is stored only as
// its hash.
struct FirstAdmin {
    QString name;
    QString password;
};

// Creates the site's schema (schema::site(), filled by fillSiteSchema) and its first rows in one
// unit of work. Returns false and changes nothing when the database already holds tables or views.
bool createSite(db::Database& db);
bool createSite(db::Database& db, const FirstAdmin& admin);

// The site's first rows, written inside createSite's unit of work: the institution's header
// (whoami), the daily control row, the menu rights of every group, the settings rows the quick
// editor may store, and, when given, the first administrator (level 3, group "chef").
void addFirstRows(db::Database& db);
void addFirstRows(db::Database& db, const FirstAdmin* admin);

// Brings an existing site database to the catalogue's version (schema::site(), filled by
// fillSiteSchema) step by step, as the program does at start-up; refuses a newer database. Returns
// the version the database had before. `indexesLeft` receives the identity indexes its rows keep
// from being made, each with the keys held twice.
int upgradeSite(db::Database& db, QStringList* indexesLeft = nullptr);

// Why an administrator cannot be created with these values ("" when it can).
QString checkAdmin(const FirstAdmin& admin);

// Adds a further user to an existing site under the next free code, at the given level (2, group
// "tag": the laboratory's day staff), with the password stored only as its hash; one unit of work.
// Returns "" or why nothing was added (bad name or password, the name already in use).
QString addUser(db::Database& db, const FirstAdmin& user, short level = 2);

}  // namespace hemora::setup
