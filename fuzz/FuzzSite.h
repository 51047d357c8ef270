// The site file of a fuzz target that drives the program's own lookups and screens: a fresh SQLite
// file in the fuzzers' home folder with the tables every such target reads, the globals pointing at
// it. `more` adds the target's own tables.
#pragma once
#include "FuzzTarget.h"

#include "core/Db.h"
#include "core/Globals.h"
#include "core/Guard.h"
#include "core/Schema.h"
#include "data/LookupTables.h"
#include "data/StatusTables.h"
#include "data/WriterTables.h"

#include <QDir>
#include <QFile>

namespace hemora::fuzz {

inline db::Database siteFile(const char* file, const std::function<void(schema::Catalog&)>& more)
{
    const QString path = QDir(homeFolder()).filePath(QString::fromLatin1(file));
    QFile::remove(path);
    gDbArt = QStringLiteral("SQLITE");
    gDbName = path;
    gDbConnect.clear();
    gWorkstation = QStringLiteral("PC1");
    db::Database d = db::Database::openSqlite(path, true);
    schema::Catalog catalog;
    schema::addCoreTables(catalog);
    schema::addWriterTables(catalog);
    schema::addLookupTables(catalog);
    schema::addStatusTables(catalog);
    more(catalog);
    d.createSchema(catalog);
    // The target's own rows go in as the site's set-up, for the process's life; what the program
    // does in its units of work holds only its gates' grants.
    guard::Access::setUp(d, true);
    return d;
}

}  // namespace hemora::fuzz
