#include "app/SiteSetup.h"

#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/Schema.h"

namespace hemora::setup {

QStringList existingTables(db::Database& db)
{
    const QString sql = db.engine() == schema::Engine::SQLite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
        : QStringLiteral("SELECT table_name FROM information_schema.tables "
                         "WHERE table_schema = current_schema() ORDER BY table_name");
    db::Recordset rs = db.query(sql);
    QStringList names;
    for (; !rs.isEOF(); rs.MoveNext()) names << rs.field(0).toString();
    return names;
}

bool createSite(db::Database& db)
{
    fillSiteSchema();
    bool created = false;
    db.transaction([&] {
        // Checked inside the unit: on the local file its write lock keeps a second set-up out.
        if (!existingTables(db).isEmpty()) return;
        db.createSchema(schema::site());
        addFirstRows(db);
        created = true;
    });
    return created;
}

void addFirstRows(db::Database& db)
{
    Q_UNUSED(db);
}

}  // namespace hemora::setup
