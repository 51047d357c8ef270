#include "core/Db_internal.h"

#include "core/HemoraError.h"

// Creating and upgrading the schema.

namespace hemora::db {

void Database::createSchema(const schema::Catalog& catalog)
{
    const Layer own(*this);
    const QStringList statements = catalog.createStatements(engine_);
    transaction([&] {
        for (const auto& s : statements) execute(s);
        QStringList guards;
        for (const auto& g : catalog.guardTriggers(engine_)) guards << g.name;
        rememberPrintedGuards(guards);
    });
}

int Database::schemaVersion()
{
    // The server's catalogue, not its information schema: that one's view of every schema on the
    // server costs tens of milliseconds a look where many sites share it, and the site check asks
    // at every run.
    // Only a database without the version table has no version; a failed read is an error.
    const bool recorded =
        scalar(engine_ == schema::Engine::SQLite
                   ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = 'hemora_schema'")
                   : QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                                    "n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'f', 'p') AND lower(c.relname) = 'hemora_schema'"))
            .has_value();
    if (!recorded) return 0;
    const auto v = scalar(QStringLiteral("SELECT version FROM hemora_schema"));
    return v ? v->toInt() : 0;
}

QString Database::newerSchemaText(int database, int program)
{
    return QStringLiteral("Die Datenbank hat die Version %1, dieses Programm kennt nur die Version %2. "
                          "Bitte verwenden Sie ein neueres Hemora-Programm.")
        .arg(database)
        .arg(program);
}

int Database::lockedSchemaVersion()
{
    // On the local file BEGIN IMMEDIATE already holds the write lock; the server locks the row.
    const auto v = scalar(server_ ? QStringLiteral("SELECT version FROM hemora_schema FOR UPDATE")
                                  : QStringLiteral("SELECT version FROM hemora_schema"));
    if (!v) throw HemoraError(err::CannotOpenDb, QStringLiteral("Die Datenbank nennt keine Version (Tabelle hemora_schema ist leer)."));
    return v->toInt();
}

std::vector<std::pair<QString, int>> Database::upgradeSchema(const schema::Catalog& catalog)
{
    const Layer own(*this);
    const int program = catalog.version();
    // On the server the version comes with the schema's objects in one read; read again only when
    // a step changed them.
    const bool server = engine_ != schema::Engine::SQLite;
    SchemaObjects present;
    QString recorded;
    if (server) {
        present = schemaObjectsWithDigests(true);
        recorded = present.version;
    } else if (const auto v = scalar(QStringLiteral("SELECT version FROM hemora_schema"))) {
        recorded = QString::number(v->toInt());
    }
    if (recorded.isEmpty()) throw HemoraError(err::CannotOpenDb, QStringLiteral("Die Datenbank nennt keine Version (Tabelle hemora_schema ist leer)."));
    const int have = recorded.toInt();
    if (have > program) throw HemoraError(err::CannotOpenDb, newerSchemaText(have, program));
    for (int v = have + 1; v <= program; ++v) {
        const schema::Upgrade* step = nullptr;
        for (const auto& u : catalog.upgrades())
            if (u.version == v) step = &u;
        if (!step) throw HemoraError(err::InternalError, QStringLiteral("Aktualisierungsschritt %1 fehlt.").arg(v));
        transaction([&] {
            const int now = lockedSchemaVersion();
            if (now > program) throw HemoraError(err::CannotOpenDb, newerSchemaText(now, program));
            if (now >= v) return;  // another workstation did this step meanwhile
            for (const auto& s : engine_ == schema::Engine::SQLite ? step->sqlite : step->postgres) execute(s);
            execute(QStringLiteral("UPDATE hemora_schema SET version = ?"), {v});
        });
    }
    // On the server the definitions are compared by their digests in the one read, as the site
    // check does: the whole definitions (some 600 kB) are read only when one differs, is missing or
    // is not the catalogue's.
    if (!server || have < program) present = schemaObjectsWithDigests();
    createMissingSiteViews(catalog, present.tables);
    if (engine_ == schema::Engine::SQLite) {
        ensureGuards(catalog, present.guards);
    } else {
        const GuardSetState state = guardSetState(catalog, present);
        if (!state.unknown.isEmpty() || !state.missing.isEmpty() || !state.changed.isEmpty()) ensureGuards(catalog);
    }
    return createIdentityIndexes(catalog, present.tables, present.indexes);
}

Database::SchemaObjects Database::schemaObjects(bool definitions)
{
    const Layer own(*this);
    // The server's catalogue tables, not its information schema: a new session plans and caches far
    // less for them. Tables and views as information_schema.tables lists them (r, v, f, p).
    const Recordset rs = query(
        engine_ == schema::Engine::SQLite
            ? QStringLiteral("SELECT type, CASE WHEN type = 'trigger' THEN name ELSE lower(name) END, CASE WHEN type = 'trigger' THEN sql END "
                             "FROM sqlite_master WHERE type IN ('table', 'view', 'index') OR (type = 'trigger' AND name LIKE 'hemora_g_%')")
            : QStringLiteral("SELECT CASE WHEN c.relkind IN ('i', 'I') THEN 'index' ELSE 'table' END, lower(c.relname), CAST(NULL AS text) "
                             "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'f', 'p', 'i', 'I') "
                             "UNION ALL SELECT 'trigger', t.tgname, ") +
                  (definitions ? QString::fromLatin1(kServerGuardDefinition) : QStringLiteral("CAST(NULL AS text)")) +
                  QStringLiteral(" FROM pg_trigger t "
                             "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "JOIN pg_proc p ON p.oid = t.tgfoid WHERE n.nspname = current_schema() AND t.tgname LIKE 'hemora_g_%'"));
    SchemaObjects o;
    for (const auto& row : rs.rows()) {
        const QString type = row.at(0).toString(), name = row.at(1).toString();
        if (type == QLatin1String("index")) o.indexes << name;
        else if (type == QLatin1String("trigger")) o.guards[name] = row.at(2).toString();
        else o.tables << name;
    }
    return o;
}

bool Database::hasTableOrView(const QString& name)
{
    return scalar(engine_ == schema::Engine::SQLite
                      ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = lower(?)")
                      : QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                                       "n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'f', 'p') AND lower(c.relname) = lower(?)"),
                  {name})
        .has_value();
}

void Database::createMissingSiteViews(const schema::Catalog& catalog) { createMissingSiteViews(catalog, schemaObjects().tables); }

void Database::createMissingSiteViews(const schema::Catalog& catalog, const QStringList& tables)
{
    for (const auto& v : catalog.views()) {
        // Only a view the names lack goes on to the version row's lock, and is looked for again there.
        if (!v.siteObject || tables.contains(v.name.toLower())) continue;
        transaction([&] {
            // The version row's lock keeps two workstations starting at once from both creating it.
            lockedSchemaVersion();
            // A site's own definition stays as it is.
            if (hasTableOrView(v.name)) return;
            execute(QStringLiteral("CREATE VIEW ") + schema::Catalog::ident(v.name, engine_) + QStringLiteral(" AS ") + v.select);
        });
    }
}
}  // namespace hemora::db
