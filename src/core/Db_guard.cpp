#include "core/Db_internal.h"

#include "core/HemoraError.h"

#include <QCryptographicHash>
#include <QSet>

// The guard's side of the database layer: the open unit's grants, the set-up connections, the
// guard triggers and the identity indexes of a site.

namespace hemora::db {

using namespace detail;

void Database::grantRows(const std::vector<std::array<QString, 5>>& rows)
{
    checkUsable();
    if (rows.empty()) return;
    if (server_) {
        // Only a statement after them can need them: they travel with it, no round trip of their own.
        pendingGrants_.insert(pendingGrants_.end(), rows.begin(), rows.end());
        return;
    }
    LiteGrants* grants = liteGrants(sqliteHandle(QSqlDatabase::database(connectionName_, false)));
    if (!grants) throw HemoraError(err::InternalError, QStringLiteral("Verbindung ohne Freigaben: ") + describe_);
    for (const auto& r : rows) grants->add({r[0], r[1], r[2], r[3], r[4]});
}

bool Database::carryGrants(QString& text, Params& params)
{
    if (pendingGrants_.empty()) return false;
    // As the guard's triggers read them: ";gate:table:key:owner:values;", each field in hex, a NULL "-",
    // each in the setting its table and key name (schema::grantSetting).
    const auto field = [](const QString& s) { return s.isNull() ? QByteArrayLiteral("-") : s.toUtf8().toHex(); };
    std::map<QString, QByteArray> bySetting;
    // The newest in front: the row a statement writes is nearly always the one just granted.
    for (auto r = pendingGrants_.crbegin(); r != pendingGrants_.crend(); ++r)
        bySetting[schema::grantSetting((*r)[1], (*r)[2])] +=
            ';' + field((*r)[0]) + ':' + field((*r)[1]) + ':' + field((*r)[2]) + ':' + field((*r)[3]) + ':' + field((*r)[4]) + ';';
    pendingGrants_.clear();
    QByteArray names, records;
    for (const auto& [name, recorded] : bySetting) {
        if (!names.isEmpty()) {
            names += ',';
            records += ',';
        }
        names += name.toLatin1();
        records += recorded;
    }
    // Each setting once: its grants before those it holds already.
    const QString grant = QStringLiteral(
        "SELECT count(set_config(g.n, g.r || COALESCE(current_setting(g.n, true), ''), true)) "
        "FROM unnest(string_to_array(?, ','), string_to_array(?, ',')) AS g(n, r)");
    text = grant + QStringLiteral("; ") + text;
    params.prepend(QString::fromLatin1(records));
    params.prepend(QString::fromLatin1(names));
    return true;
}

namespace {
// The sites whose fixture rows go in outside units of work: each connection this process opens to
// one is set up so, also one a procedure reopens in the middle of a test.
QMutex gOutsideMutex;
QSet<QString>& outsideUnitSites()
{
    static QSet<QString> keys;
    return keys;
}
}  // namespace

void Database::setUpOutsideUnits(bool on)
{
    {
        QMutexLocker lock(&gOutsideMutex);
        if (on) outsideUnitSites().insert(poolKey_);
        else outsideUnitSites().remove(poolKey_);
    }
    setUpGuard(on ? SetUp::OutsideUnits : SetUp::None);
}

Database::SetUp Database::siteSetUp() const
{
    QMutexLocker lock(&gOutsideMutex);
    return !outsideUnitSites().isEmpty() && outsideUnitSites().contains(poolKey_) ? SetUp::OutsideUnits : SetUp::None;
}

void Database::applySiteSetUp()
{
    // A handle keeps its setting while it waits in the pool: each later user gets it as this site
    // wants it now, set anew on the server whatever the handle's own note says (a session setting
    // made past the layer would live on in the session).
    setUpGuard(siteSetUp());
}

void Database::setUpGuard(SetUp mode)
{
    const Layer own(*this);
    checkUsable();
    setUp_ = mode;
    if (server_) {
        executePassThrough(QStringLiteral("SELECT set_config('hemora.setup', ?, false)"),
                           {mode == SetUp::None ? QString() : QStringLiteral("on")});
        return;
    }
    if (LiteGrants* grants = liteGrants(sqliteHandle(QSqlDatabase::database(connectionName_, false))))
        grants->setUp = mode == SetUp::All ? LiteGrants::SetUpAll
                        : mode == SetUp::OutsideUnits ? LiteGrants::SetUpOutsideUnits
                                                     : LiteGrants::None;
}

namespace {
const char* const kLiteGuards = "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'hemora_g_%'";
}  // namespace

// A server trigger as the check compares it: its table, its function's name, its enabled state,
// the function's source and the trigger's definition as the server prints it (its table left out,
// so that one printed for another table compares).
#define HEMORA_SERVER_PRINTED "regexp_replace(pg_get_triggerdef(t.oid), ' ON \\S+ FOR EACH ', ' ON - FOR EACH ')"
const char* const Database::kServerPrinted = HEMORA_SERVER_PRINTED;
// The function's own settings (a search path of its own) and its running as its owner count too:
// either lets the same source read other functions than the catalogue's.
const char* const Database::kServerGuardDefinition =
    "c.relname || '|' || p.proname || '|' || CAST(t.tgenabled AS text) || '|' || p.prosrc || '|' || " HEMORA_SERVER_PRINTED
    " || '|' || COALESCE(array_to_string(p.proconfig, ' '), '') || CASE WHEN p.prosecdef THEN '|D' ELSE '' END";
#undef HEMORA_SERVER_PRINTED

std::map<QString, QString> Database::presentGuards()
{
    const Layer own(*this);
    std::map<QString, QString> out;
    const Recordset rs = query(engine_ == schema::Engine::SQLite
                                   ? QString::fromLatin1(kLiteGuards)
                                   : QStringLiteral("SELECT t.tgname, ") + QString::fromLatin1(kServerGuardDefinition) +
                                         QStringLiteral(" FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                                        "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_proc p ON p.oid = t.tgfoid "
                                                        "WHERE n.nspname = current_schema() AND t.tgname LIKE 'hemora_g_%'"));
    for (const auto& row : rs.rows()) out[row.at(0).toString()] = row.at(1).toString();
    return out;
}

QString Database::guardDefinition(const schema::Catalog::GuardTrigger& trigger, schema::Engine engine, const QString& printed)
{
    if (trigger.statements.isEmpty()) return {};
    if (engine == schema::Engine::SQLite) return trigger.statements.front();
    // The function's source is what stands between its dollar quotes; the trigger calls it enabled.
    const QString& f = trigger.statements.front();
    const qsizetype from = f.indexOf(QLatin1String("$$"));
    const qsizetype to = f.lastIndexOf(QLatin1String("$$"));
    if (from < 0 || to <= from) return {};
    return trigger.table.toLower() + QLatin1Char('|') + trigger.name + QStringLiteral("|O|") + f.mid(from + 2, to - from - 2) +
           QLatin1Char('|') + printed + QLatin1Char('|');
}

namespace {
// What the server printed for the catalogue's triggers, by site and trigger name (the name carries
// the definition): printed once a process.
QMutex gPrintedMutex;
std::map<QString, QString>& printedGuardCache()
{
    static std::map<QString, QString> printed;
    return printed;
}
}  // namespace

void Database::rememberPrintedGuards(const QStringList& names)
{
    if (engine_ == schema::Engine::SQLite || names.isEmpty()) return;
    const Layer own(*this);
    // Read in the unit that made them, under its locks: as the server prints the catalogue's own.
    const Recordset rs = query(QStringLiteral("SELECT t.tgname, ") + QString::fromLatin1(kServerPrinted) +
                               QStringLiteral(" FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                              "WHERE n.nspname = current_schema() AND t.tgname LIKE 'hemora_g_%'"));
    const QSet<QString> made(names.cbegin(), names.cend());
    const QString site = poolKey_ + QLatin1Char('\n');
    QMutexLocker lock(&gPrintedMutex);
    if (printedGuardCache().size() > 4096) printedGuardCache().clear();
    for (const auto& row : rs.rows())
        if (made.contains(row.at(0).toString())) printedGuardCache()[site + row.at(0).toString()] = row.at(1).toString();
}

std::map<QString, QString> Database::printedGuards(const std::vector<schema::Catalog::GuardTrigger>& wanted,
                                                  const std::map<QString, QString>& present)
{
    // The server prints a trigger's condition in its own words (casts, parentheses, IN as ANY):
    // what it prints for the catalogue's statement is learnt from the same statement run on a
    // temporary copy of the table, which locks nothing another workstation writes.
    const QString site = poolKey_ + QLatin1Char('\n');
    std::map<QString, std::vector<const schema::Catalog::GuardTrigger*>> unknown;
    std::map<QString, QString> printed;
    {
        QMutexLocker lock(&gPrintedMutex);
        for (const auto& g : wanted) {
            const auto it = present.find(g.name);
            // Only one whose function and table are those it names can equal it at all.
            if (it == present.end() || !it->second.startsWith(g.table.toLower() + QLatin1Char('|') + g.name + QLatin1Char('|'))) continue;
            const auto known = printedGuardCache().find(site + g.name);
            if (known != printedGuardCache().end()) printed[g.name] = known->second;
            else unknown[g.table].push_back(&g);
        }
    }
    if (unknown.empty()) return printed;
    const Layer own(*this);
    // One round trip makes them all, one reads them; the copies go with the unit.
    QStringList made, probes;
    for (const auto& [table, triggers] : unknown) {
        const QString probe = schema::Catalog::checkedName(QStringLiteral("hemora_probe_") + table.toLower());
        const QString on = QStringLiteral(" ON ") + schema::Catalog::ident(table, engine_) + QStringLiteral(" FOR EACH ROW ");
        made << QStringLiteral("CREATE TEMPORARY TABLE ") + probe + QStringLiteral(" (LIKE ") + schema::Catalog::ident(table, engine_) +
                    QStringLiteral(") ON COMMIT DROP");
        for (const auto* g : triggers) {
            QString statement = g->statements.back();
            if (!statement.contains(on)) throw HemoraError(err::InternalError, QStringLiteral("Schreibschutz-Trigger ohne Tabelle: ") + g->name);
            made << statement.replace(on, QStringLiteral(" ON ") + probe + QStringLiteral(" FOR EACH ROW "));
        }
        probes << QStringLiteral("'pg_temp.") + probe + QStringLiteral("'::regclass");
    }
    // Read, the copies are undone with their unit: its rollback takes 3 ms where a commit dropping
    // them took 20 (inside a caller's unit they go with its end, as made ON COMMIT DROP).
    struct CopiesRead {};
    try {
        transaction([&] {
            execute(made.join(QStringLiteral("; ")));
            const Recordset rs = query(QStringLiteral("SELECT t.tgname, ") + QString::fromLatin1(kServerPrinted) +
                                       QStringLiteral(" FROM pg_trigger t WHERE t.tgrelid IN (") + probes.join(QStringLiteral(", ")) +
                                       QLatin1Char(')'));
            for (const auto& row : rs.rows()) printed[row.at(0).toString()] = row.at(1).toString();
            throw CopiesRead{};
        });
    } catch (const CopiesRead&) {
    }
    QMutexLocker lock(&gPrintedMutex);
    if (printedGuardCache().size() > 4096) printedGuardCache().clear();  // a test's sites come and go
    for (const auto& [table, triggers] : unknown)
        for (const auto* g : triggers)
            if (const auto it = printed.find(g->name); it != printed.end()) printedGuardCache()[site + g->name] = it->second;
    return printed;
}

std::map<QString, QString> Database::expectedGuards(const schema::Catalog& catalog, const std::map<QString, QString>& present)
{
    const auto wanted = catalog.guardTriggers(engine_);
    std::map<QString, QString> out;
    if (engine_ == schema::Engine::SQLite) {
        for (const auto& g : wanted) out[g.name] = guardDefinition(g, engine_);
        return out;
    }
    const std::map<QString, QString> printed = printedGuards(wanted, present);
    for (const auto& g : wanted) {
        const auto it = printed.find(g.name);
        out[g.name] = guardDefinition(g, engine_, it == printed.end() ? QString() : it->second);
    }
    return out;
}

namespace {
// The SHA-256 of a catalogue trigger's definition with the server's print of it, as the server's
// digest of a trigger equal to it reads: hashed once a process for the same function and print.
struct GuardDigest {
    QString function, printed, digest;
};
QMutex gDigestMutex;
std::map<QString, GuardDigest>& guardDigestCache()
{
    static std::map<QString, GuardDigest> digests;
    return digests;
}
}  // namespace

QString Database::expectedGuardDigest(const schema::Catalog::GuardTrigger& trigger, const QString& printed)
{
    if (trigger.statements.isEmpty()) return {};
    {
        QMutexLocker lock(&gDigestMutex);
        const auto it = guardDigestCache().find(trigger.name);
        if (it != guardDigestCache().end() && it->second.function == trigger.statements.front() && it->second.printed == printed)
            return it->second.digest;
    }
    const QString want = guardDefinition(trigger, schema::Engine::PostgreSQL, printed);
    if (want.isEmpty()) return {};
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(want.toUtf8(), QCryptographicHash::Sha256).toHex());
    QMutexLocker lock(&gDigestMutex);
    if (guardDigestCache().size() > 4096) guardDigestCache().clear();
    guardDigestCache()[trigger.name] = {trigger.statements.front(), printed, digest};
    return digest;
}

QStringList Database::missingGuards(const schema::Catalog& catalog)
{
    // One read of the schema's names, not one round trip a guard: the site check runs after every
    // step of a workstation, and each look into the server's information schema costs milliseconds.
    const SchemaObjects present = schemaObjects(false);
    const QSet<QString> tables(present.tables.cbegin(), present.tables.cend());
    QStringList missing;
    for (const auto& g : catalog.guardTriggers(engine_))
        if (tables.contains(g.table.toLower()) && !present.guards.count(g.name)) missing << g.name;
    return missing;
}

QStringList Database::changedGuards(const schema::Catalog& catalog)
{
    const auto present = presentGuards();
    const auto expected = expectedGuards(catalog, present);
    QStringList changed;
    for (const auto& g : catalog.guardTriggers(engine_)) {
        const auto it = present.find(g.name);
        if (it != present.end() && it->second != expected.at(g.name)) changed << g.name;
    }
    return changed;
}

namespace {
QStringList unknownOf(const std::vector<schema::Catalog::GuardTrigger>& wanted, const std::map<QString, QString>& present)
{
    QSet<QString> names;
    for (const auto& g : wanted) names.insert(g.name);
    QStringList unknown;
    for (const auto& [name, definition] : present)
        if (!names.contains(name)) unknown << name;
    return unknown;
}
}  // namespace

namespace {
// The schema's names and the guards' digests come as one row of joined lists, not a row each: the
// driver converts every value it hands over on its own (some 2,400 of them as rows). Each list
// comes with its count; a name holding a separator splits into more parts than the count, and
// then the names are read row by row instead.
constexpr QChar kRecord(0x1e), kField(0x1f);

bool splitCounted(const QVariant& joined, const QVariant& count, QStringList& out)
{
    out = joined.isNull() ? QStringList() : joined.toString().split(kRecord);
    return out.size() == count.toInt();
}
}  // namespace

Database::SchemaObjects Database::schemaObjectsWithDigests(bool withVersion)
{
    if (engine_ == schema::Engine::SQLite) return schemaObjects(true);
    const Layer own(*this);
    const QString digest = QStringLiteral("encode(sha256(convert_to(") + QString::fromLatin1(kServerGuardDefinition) +
                           QStringLiteral(", 'UTF8')), 'hex')");
    const QString triggers = QStringLiteral(" FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                            "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_proc p ON p.oid = t.tgfoid "
                                            "WHERE n.nspname = current_schema() AND t.tgname LIKE 'hemora_g_%'");
    const QString relations = QStringLiteral(" FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                             "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'f', 'p', 'i', 'I')");
    // The version row rides along: a start that finds the schema current needs no statement before.
    const Recordset one = query(
        QStringLiteral("SELECT ") +
        (withVersion ? QStringLiteral("(SELECT COALESCE(CAST(version AS text), '0') FROM hemora_schema LIMIT 1)") : QStringLiteral("CAST(NULL AS text)")) +
        QStringLiteral(", o.nt, o.t, o.ni, o.i, g.n, g.d FROM (SELECT count(*) FILTER (WHERE NOT x.i) AS nt, "
                       "string_agg(x.name, chr(30)) FILTER (WHERE NOT x.i) AS t, count(*) FILTER (WHERE x.i) AS ni, "
                       "string_agg(x.name, chr(30)) FILTER (WHERE x.i) AS i FROM (SELECT c.relkind IN ('i', 'I') AS i, lower(c.relname) AS name") +
        relations + QStringLiteral(") x) o, (SELECT count(*) AS n, string_agg(t.tgname || chr(31) || c.relname || '|' || p.proname || '|' || chr(31) || ") +
        digest + QStringLiteral(", chr(30)) AS d") + triggers + QStringLiteral(") g"));
    SchemaObjects present;
    if (one.rows().size() == 1) {
        const QVariantList& row = one.rows().front();
        QStringList guards;
        bool exact = splitCounted(row.at(2), row.at(1), present.tables) && splitCounted(row.at(4), row.at(3), present.indexes) &&
                     splitCounted(row.at(6), row.at(5), guards);
        for (const QString& g : std::as_const(guards)) {
            const QStringList f = g.split(kField);
            if (f.size() != 3) {
                exact = false;
                break;
            }
            // Its table and function: expectedGuards learns the printed form only for one naming its own.
            present.guards[f.at(0)] = f.at(1);
            present.digests[f.at(0)] = f.at(2);
        }
        if (withVersion) present.version = row.at(0).toString();
        if (exact) return present;
    }
    const Recordset rs = query(QStringLiteral("SELECT CASE WHEN c.relkind IN ('i', 'I') THEN 'index' ELSE 'table' END, lower(c.relname), "
                                              "CAST(NULL AS text), CAST(NULL AS text) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                              "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'f', 'p', 'i', 'I') "
                                              "UNION ALL SELECT 'trigger', t.tgname, c.relname || '|' || p.proname || '|', ") +
                               digest + triggers);
    const QString version = present.version;
    present = SchemaObjects();
    present.version = version;
    for (const auto& row : rs.rows()) {
        const QString type = row.at(0).toString(), name = row.at(1).toString();
        if (type == QLatin1String("index")) present.indexes << name;
        else if (type == QLatin1String("trigger")) {
            present.guards[name] = row.at(2).toString();
            present.digests[name] = row.at(3).toString();
        } else present.tables << name;
    }
    return present;
}

Database::GuardSetState Database::guardSetState(const schema::Catalog& catalog)
{
    const SchemaObjects present = schemaObjectsWithDigests();
    GuardSetState state = guardSetState(catalog, present);
    const QSet<QString> tables(present.tables.cbegin(), present.tables.cend()), indexes(present.indexes.cbegin(), present.indexes.cend());
    for (const auto& [table, index] : catalog.identityIndexes())
        if (tables.contains(table.toLower()) && !indexes.contains(index.name.toLower()))
            state.missingIndexes.emplace_back(index.name, duplicateKeys(table, index));
    return state;
}

Database::GuardSetState Database::guardSetState(const schema::Catalog& catalog, const SchemaObjects& present)
{
    GuardSetState state;
    const QSet<QString> tables(present.tables.cbegin(), present.tables.cend());
    const auto wanted = catalog.guardTriggers(engine_);
    for (const auto& g : wanted)
        if (tables.contains(g.table.toLower()) && !present.guards.count(g.name)) state.missing << g.name;
    const bool lite = engine_ == schema::Engine::SQLite;
    const std::map<QString, QString> printed = lite ? std::map<QString, QString>{} : printedGuards(wanted, present.guards);
    for (const auto& g : wanted) {
        const auto it = present.guards.find(g.name);
        if (it == present.guards.end()) continue;
        bool same;
        if (lite) {
            same = it->second == guardDefinition(g, engine_);
        } else {
            // Only a trigger whose print was learnt can equal the catalogue's; its digest is the proof.
            const auto print = printed.find(g.name);
            const auto digest = present.digests.find(g.name);
            const QString want = print == printed.end() ? QString() : expectedGuardDigest(g, print->second);
            same = !want.isEmpty() && digest != present.digests.end() && digest->second == want;
        }
        if (!same) state.changed << g.name;
    }
    state.unknown = unknownOf(wanted, present.guards);
    return state;
}


// By name only: no definition need come over the network for it.
QStringList Database::unknownGuards(const schema::Catalog& catalog) { return unknownOf(catalog.guardTriggers(engine_), schemaObjects(false).guards); }

QStringList Database::foreignTriggersOnGuardedTables(const schema::Catalog& catalog)
{
    if (engine_ != schema::Engine::PostgreSQL) return {};
    Params guarded;
    for (const schema::Table& t : catalog.tables())
        if (!t.guards.empty()) guarded << t.name.toLower();
    if (guarded.isEmpty()) return {};
    const Layer own(*this);
    const Recordset rs = query(QStringLiteral("SELECT c.relname || '.' || t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                              "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                                              "AND NOT t.tgisinternal AND left(t.tgname, 9) <> 'hemora_g_' AND lower(c.relname) IN (") +
                                   QStringList(guarded.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QStringLiteral(") ORDER BY 1"),
                               guarded);
    QStringList out;
    for (const auto& row : rs.rows()) out << row.at(0).toString();
    return out;
}

void Database::ensureGuards(const schema::Catalog& catalog) { ensureGuards(catalog, presentGuards()); }

void Database::ensureGuards(const schema::Catalog& catalog, const std::map<QString, QString>& present)
{
    const Layer own(*this);
    const auto wanted = catalog.guardTriggers(engine_);
    // Compared by definition, not by name: one made anew under its name (WHEN 0, on another column,
    // a function that lets every row by) or disabled is replaced.
    const auto same = [&](const std::map<QString, QString>& have) {
        if (have.size() != wanted.size()) return false;
        const auto expected = expectedGuards(catalog, have);
        for (const auto& g : wanted) {
            const auto it = have.find(g.name);
            if (it == have.end() || it->second != expected.at(g.name)) return false;
        }
        return true;
    };
    if (same(present)) return;
    transaction([&] {
        // The version row's lock keeps two workstations starting at once from both replacing them;
        // a newer program's set stays: this one is refused instead of dropping it.
        const int version = lockedSchemaVersion();
        if (version > catalog.version()) throw HemoraError(err::CannotOpenDb, newerSchemaText(version, catalog.version()));
        const auto now = presentGuards();
        const auto expected = expectedGuards(catalog, now);
        std::map<QString, const schema::Catalog::GuardTrigger*> byName;
        for (const auto& g : wanted) byName[g.name] = &g;
        const auto drop = [&](const QString& p) {
            if (engine_ == schema::Engine::SQLite) {
                execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + schema::Catalog::checkedName(p));
            } else {
                const Recordset on = query(QStringLiteral("SELECT c.relname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                                          "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                          "WHERE n.nspname = current_schema() AND t.tgname = ?"),
                                           {p});
                for (const auto& row : on.rows())
                    execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + schema::Catalog::checkedName(p) + QStringLiteral(" ON ") +
                            schema::Catalog::checkedName(row.at(0).toString()));
                execute(QStringLiteral("DROP FUNCTION IF EXISTS ") + schema::Catalog::checkedName(p) + QStringLiteral("()"));
            }
        };
        QSet<QString> kept;
        for (const auto& [p, definition] : now) {
            const auto it = byName.find(p);
            if (it != byName.end() && definition == expected.at(p)) {
                kept.insert(p);
                continue;
            }
            drop(p);
        }
        QStringList made;
        for (const auto& g : wanted) {
            if (kept.contains(g.name) || !hasTableOrView(g.table)) continue;
            for (const QString& s : g.statements) execute(s);
            made << g.name;
        }
        rememberPrintedGuards(made);
    });
}

bool Database::hasIndex(const QString& name)
{
    return scalar(engine_ == schema::Engine::SQLite
                      ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(?)")
                      : QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND lower(indexname) = lower(?)"),
                  {name})
        .has_value();
}

int Database::duplicateKeys(const QString& table, const schema::Index& index)
{
    QStringList keys;
    for (const QString& c : index.columns) keys << (c.contains(QLatin1Char('(')) ? c : schema::Catalog::ident(c, engine_));
    const QString where = index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where;
    return scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT ") + keys.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  schema::Catalog::ident(table, engine_) + where + QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", ")) +
                  QStringLiteral(" HAVING COUNT(*) > 1) d"))
        ->toInt();
}

QStringList Database::duplicateIdentityKeys(const schema::Catalog& catalog, const QString& indexName, int limit)
{
    for (const auto& [table, index] : catalog.identityIndexes()) {
        if (index.name.compare(indexName, Qt::CaseInsensitive) != 0) continue;
        QStringList keys, shown;
        for (const QString& c : index.columns) {
            const QString k = c.contains(QLatin1Char('(')) ? c : schema::Catalog::ident(c, engine_);
            keys << k;
            shown << QStringLiteral("COALESCE(CAST(") + k + QStringLiteral(" AS text), '')");
        }
        const QString where = index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where;
        const Recordset rs = query(QStringLiteral("SELECT ") + shown.join(QStringLiteral(" || '/' || ")) + QStringLiteral(" FROM ") +
                                       schema::Catalog::ident(table, engine_) + where + QStringLiteral(" GROUP BY ") +
                                       keys.join(QStringLiteral(", ")) + QStringLiteral(" HAVING COUNT(*) > 1 ORDER BY 1 LIMIT ?"),
                                   {qMax(limit, 1)});
        QStringList out;
        for (const auto& row : rs.rows()) out << row.at(0).toString();
        return out;
    }
    return {};
}

QString Database::identityIndexLeft(const schema::Catalog& catalog, const QString& indexName, int duplicates)
{
    QString text = indexName + QStringLiteral(", %1 doppelte Schlüssel").arg(duplicates);
    if (duplicates <= 0) return text;
    constexpr int kShown = 5;
    text += QStringLiteral(": ") + duplicateIdentityKeys(catalog, indexName, kShown).join(QStringLiteral(", "));
    if (duplicates > kShown) text += QStringLiteral(", …");
    return text;
}

std::vector<std::pair<QString, int>> Database::missingIdentityIndexes(const schema::Catalog& catalog)
{
    const SchemaObjects present = schemaObjects(false);
    const QSet<QString> tables(present.tables.cbegin(), present.tables.cend()), indexes(present.indexes.cbegin(), present.indexes.cend());
    std::vector<std::pair<QString, int>> missing;
    for (const auto& [table, index] : catalog.identityIndexes())
        if (tables.contains(table.toLower()) && !indexes.contains(index.name.toLower()))
            missing.emplace_back(index.name, duplicateKeys(table, index));
    return missing;
}

std::vector<std::pair<QString, int>> Database::createIdentityIndexes(const schema::Catalog& catalog)
{
    const SchemaObjects present = schemaObjects();
    return createIdentityIndexes(catalog, present.tables, present.indexes);
}

std::vector<std::pair<QString, int>> Database::createIdentityIndexes(const schema::Catalog& catalog, const QStringList& tables,
                                                                     const QStringList& indexes)
{
    std::vector<std::pair<QString, int>> left;
    for (const auto& [table, index] : catalog.identityIndexes()) {
        // One missing from the names is looked for again under the lock.
        if (!tables.contains(table.toLower()) || indexes.contains(index.name.toLower())) continue;
        int duplicates = 0;
        transaction([&] {
            lockedSchemaVersion();
            // Another workstation starting at the same moment made it meanwhile.
            if (hasIndex(index.name)) return;
            duplicates = duplicateKeys(table, index);
            if (duplicates > 0) return;  // the narrower index it replaces stays meanwhile
            execute(schema::Catalog::indexStatement(table, index, engine_));
            if (!index.replaces.isEmpty())
                execute(QStringLiteral("DROP INDEX IF EXISTS ") + schema::Catalog::checkedName(index.replaces));
        });
        if (duplicates > 0) left.emplace_back(index.name, duplicates);
    }
    return left;
}

}  // namespace hemora::db
