#include "core/Schema.h"

#include "core/HemoraError.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <map>

namespace hemora::schema {

const Column* Table::column(const QString& n) const
{
    for (const auto& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

namespace {

// Every guard a catalogue of this process holds, by table: a version copy read under lock grants
// the copy of its row for the guarded values of the table's guards (Database::grantLockedCopies).
QMutex gGuardsMutex;
std::map<QString, std::vector<Guard>>& guardsByTable()
{
    static std::map<QString, std::vector<Guard>> byTable;
    return byTable;
}

bool sameGuard(const Guard& a, const Guard& b)
{
    return a.gate == b.gate && a.columns == b.columns && a.kind == b.kind && a.values == b.values && a.key == b.key &&
           a.owner == b.owner && a.onInsert == b.onInsert && a.onUpdate == b.onUpdate && a.onDelete == b.onDelete &&
           a.onLeave == b.onLeave && a.rowCondition == b.rowCondition && a.conditionColumns == b.conditionColumns && a.alsoGates == b.alsoGates;
}

// The version marker of each guarded table ("aktiv" as the table spells it; none for a table without).
std::map<QString, QString>& versionColumns()
{
    static std::map<QString, QString> byTable;
    return byTable;
}

void rememberVersionColumn(const Table& t)
{
    QMutexLocker lock(&gGuardsMutex);
    const Column* c = t.column(QStringLiteral("aktiv"));
    versionColumns()[t.name.toLower()] = c ? c->name : QString();
}

void rememberGuard(const QString& table, const Guard& g)
{
    QMutexLocker lock(&gGuardsMutex);
    auto& list = guardsByTable()[table.toLower()];
    for (const Guard& have : list)
        if (sameGuard(have, g)) return;
    list.push_back(g);
}

}  // namespace

QString versionColumnOf(const QString& table)
{
    QMutexLocker lock(&gGuardsMutex);
    const auto it = versionColumns().find(table.toLower());
    return it == versionColumns().end() ? QString() : it->second;
}

std::vector<Guard> guardsOf(const QString& table)
{
    QMutexLocker lock(&gGuardsMutex);
    const auto it = guardsByTable().find(table.toLower());
    return it == guardsByTable().end() ? std::vector<Guard>{} : it->second;
}

Table& Catalog::add(Table table)
{
    if (this->table(table.name) || view(table.name))
        throw HemoraError(err::InternalError, QStringLiteral("Tabelle doppelt im Katalog: ") + table.name);
    for (const Guard& g : table.guards) rememberGuard(table.name, g);
    if (!table.guards.empty()) rememberVersionColumn(table);
    tables_.push_back(std::move(table));
    return tables_.back();
}

void Catalog::addGuard(const QString& name, Guard guard)
{
    for (auto& t : tables_)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) {
            rememberGuard(t.name, guard);
            rememberVersionColumn(t);
            t.guards.push_back(std::move(guard));
            return;
        }
}

std::vector<std::pair<QString, Index>> Catalog::identityIndexes() const
{
    std::vector<std::pair<QString, Index>> out;
    for (const auto& t : tables_)
        for (const auto& i : t.indexes)
            if (i.identity) out.emplace_back(t.name, i);
    return out;
}

namespace {

QString quoted(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// A column's value as the grants compare it: its text, blanks trimmed, "" for NULL. The local
// engine compiles a table's triggers into every statement that writes it, so its form stays short.
QString norm(const QString& row, const QString& column, Engine e)
{
    if (e == Engine::SQLite) return QStringLiteral("IFNULL(TRIM(") + row + QLatin1Char('.') + Catalog::ident(column, e) + QStringLiteral("), '')");
    return QStringLiteral("COALESCE(TRIM(CAST(") + row + QLatin1Char('.') + Catalog::ident(column, e) +
           QStringLiteral(" AS TEXT)), '')");
}

// The row's columns as the local engine's function takes them: as they stand, in order.
QString raw(const QString& row, const QStringList& columns, Engine e)
{
    QStringList parts;
    for (const auto& c : columns) parts << row + QLatin1Char('.') + Catalog::ident(c, e);
    return parts.join(QStringLiteral(", "));
}

QString joined(const QString& row, const QStringList& columns, Engine e)
{
    if (columns.isEmpty()) return QStringLiteral("NULL");
    QStringList parts;
    for (const auto& c : columns) parts << norm(row, c, e);
    return parts.join(e == Engine::SQLite ? QStringLiteral(" || char(31) || ") : QStringLiteral(" || chr(31) || "));
}

QString inList(const QStringList& values)
{
    QStringList q;
    for (const auto& v : values) q << quoted(v);
    return q.join(QStringLiteral(", "));
}

// The guarded state of a row (NEW or OLD) as a condition.
QString guardedState(const Guard& g, const QString& row, Engine e)
{
    switch (g.kind) {
    case Guard::Kind::Values:
        return norm(row, g.columns.first(), e) + QStringLiteral(" IN (") + inList(g.values) + QLatin1Char(')');
    case Guard::Kind::NotValues:
        return norm(row, g.columns.first(), e) + QStringLiteral(" NOT IN (") + inList(QStringList(g.values) << QString()) +
               QLatin1Char(')');
    case Guard::Kind::Change: {
        QStringList any;
        for (const auto& c : g.columns) any << norm(row, c, e) + QStringLiteral(" <> ''");
        return QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    }
    return QStringLiteral("1 = 0");
}

// Any of the columns stored otherwise than before: a blank, NULL for "", bytes for the same text.
// The gates read keys as stored, so a row moved by a blank is moved; the grants' own comparison
// trims, as the guarded state's does.
QString changed(const QStringList& columns, Engine e)
{
    QStringList any;
    for (const auto& c : columns) {
        const QString n = QStringLiteral("NEW.") + Catalog::ident(c, e), o = QStringLiteral("OLD.") + Catalog::ident(c, e);
        if (e == Engine::SQLite) any << n + QStringLiteral(" IS NOT ") + o + QStringLiteral(" OR typeof(") + n + QStringLiteral(") <> typeof(") + o + QLatin1Char(')');
        else any << n + QStringLiteral(" IS DISTINCT FROM ") + o;
    }
    return QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QStringList distinctColumns(QStringList columns)
{
    QStringList out;
    for (const auto& c : columns)
        if (!out.contains(c, Qt::CaseInsensitive)) out << c;
    return out;
}

}  // namespace

QString grantSetting(const QString& table, const QString& key)
{
    const QByteArray digest = QCryptographicHash::hash((table + QLatin1Char(':') + key).toUtf8(), QCryptographicHash::Md5).toHex();
    return QStringLiteral("hemora.grants_") + QString::fromLatin1(digest.left(2));
}

QString grantSettingSql(const QString& table, const QString& keyExpression)
{
    return QStringLiteral("'hemora.grants_' || left(md5(convert_to(") + quoted(table + QLatin1Char(':')) + QStringLiteral(" || COALESCE(") +
           keyExpression + QStringLiteral(", ''), 'UTF8')), 2)");
}

std::vector<Catalog::GuardTrigger> Catalog::guardTriggers(const Table& t, Engine e)
{
    std::vector<GuardTrigger> out;
    int n = 0;
    for (const Guard& g : t.guards) {
        ++n;
        // The values a copy grant compares: the guarded columns and the owner.
        const QStringList valueColumns = distinctColumns(g.columns + g.owner);
        struct Op {
            const char* suffix;
            bool on;
            QString timing;
            QString when;
            QString row;  // the row whose key, owner and values are asked
            QString ret;  // what the server's function gives back (an update goes on as written)
        };
        QString updateWhen;
        if (g.kind == Guard::Kind::Change) {
            // A value moved to another row, owner or condition is written there anew.
            const QStringList moved = distinctColumns(g.key + g.owner + g.conditionColumns);
            updateWhen = moved.isEmpty() ? changed(g.columns, e)
                                         : QLatin1Char('(') + changed(g.columns, e) + QStringLiteral(" OR (") +
                                               guardedState(g, QStringLiteral("NEW"), e) + QStringLiteral(" AND ") + changed(moved, e) +
                                               QStringLiteral("))");
        } else {
            // Entering the guarded state changes its column; one standing in it changes with its owner or key.
            updateWhen = guardedState(g, QStringLiteral("NEW"), e) + QStringLiteral(" AND ") +
                         changed(distinctColumns(g.columns + g.owner + g.key + g.conditionColumns), e);
        }
        QStringList watched;
        for (const auto& c : distinctColumns(g.columns + g.owner + g.key + g.conditionColumns))
            watched << ident(c, e);
        // A row in the guarded state taken to another key or owner with its value leaves the one it
        // stood for: that one's grant too (or its locked copy's), not only the grant of the row it
        // becomes. One leaving the state on the way is a leaving as any (free where that only refuses).
        // An owner that is the guarded value itself (a case number) changes with it: that is a write of
        // the value, asked of the row it goes to.
        QStringList whose = distinctColumns(g.key);
        for (const auto& c : g.owner)
            if (!g.columns.contains(c, Qt::CaseInsensitive) && !whose.contains(c, Qt::CaseInsensitive)) whose << c;
        QStringList whoseWatched;
        for (const auto& c : whose) whoseWatched << ident(c, e);
        QString movedAway = guardedState(g, QStringLiteral("OLD"), e) + QStringLiteral(" AND ") + guardedState(g, QStringLiteral("NEW"), e);
        if (!g.rowCondition.isEmpty())
            movedAway += QStringLiteral(" AND (") + QString(g.rowCondition).replace(QStringLiteral("%ROW%"), QStringLiteral("NEW")) + QLatin1Char(')');
        movedAway += QStringLiteral(" AND ") + changed(whose, e);
        // The server lets a site's own BEFORE trigger change the row after another has read it: its
        // guard reads the row as stored, after them all (raising there undoes the statement), on
        // every update, as a column a BEFORE trigger set is no target of the statement's (its
        // condition asks what changed). The local engine's BEFORE triggers cannot change the row.
        const bool local = e == Engine::SQLite;
        const QString firing = local ? QStringLiteral("BEFORE ") : QStringLiteral("AFTER ");
        const auto updateOf = [&](const QStringList& columns) {
            return firing + (local ? QStringLiteral("UPDATE OF ") + columns.join(QStringLiteral(", ")) : QStringLiteral("UPDATE"));
        };
        const Op ops[] = {
            {"i", g.onInsert, firing + QStringLiteral("INSERT"), guardedState(g, QStringLiteral("NEW"), e), QStringLiteral("NEW"), QStringLiteral("NEW")},
            {"u", g.onUpdate, updateOf(watched), updateWhen, QStringLiteral("NEW"), QStringLiteral("NEW")},
            {"o", g.onUpdate && !whose.isEmpty(), updateOf(whoseWatched), movedAway, QStringLiteral("OLD"), QStringLiteral("NEW")},
            {"d", g.onDelete, firing + QStringLiteral("DELETE"), guardedState(g, QStringLiteral("OLD"), e), QStringLiteral("OLD"), QStringLiteral("OLD")},
            {"l", g.onUpdate && g.onLeave, updateOf(watched),
             guardedState(g, QStringLiteral("OLD"), e) + QStringLiteral(" AND NOT ") + guardedState(g, QStringLiteral("NEW"), e), QStringLiteral("OLD"),
             QStringLiteral("NEW")},
        };
        for (Op op : ops) {
            if (!op.on) continue;
            if (!g.rowCondition.isEmpty())
                op.when = QLatin1Char('(') + op.when + QStringLiteral(") AND (") + QString(g.rowCondition).replace(QStringLiteral("%ROW%"), op.row) +
                          QLatin1Char(')');
            const QString lookup = QString(g.rowLookup).replace(QStringLiteral("%ROW%"), op.row);
            if (!lookup.isEmpty() && e == Engine::SQLite) op.when = QLatin1Char('(') + op.when + QStringLiteral(") AND (") + lookup + QLatin1Char(')');
            const QString lookupFirst =
                lookup.isEmpty() || e == Engine::SQLite ? QString() : QStringLiteral("IF NOT (") + lookup + QStringLiteral(") THEN RETURN ") + op.ret +
                                                                           QStringLiteral("; END IF; ");
            // A road-named gate ("unit:Issue") names its trigger as the server keeps a plain name.
            const QString gateName = g.gate.toLower().replace(QLatin1Char(':'), QLatin1Char('_'));
            const QString base = QStringLiteral("hemora_g_%1_%2%3%4").arg(t.name.toLower(), gateName).arg(n).arg(QLatin1String(op.suffix));
            QStringList body;
            if (e == Engine::SQLite) {
                // hemora_guard(gate, table, column, key count, owner count, the key, the owner, the values).
                // The gates, comma-separated: the guard's own first.
                QStringList args{quoted((QStringList{g.gate} + g.alsoGates).join(QLatin1Char(','))), quoted(t.name.toLower()), quoted(g.columns.first().toLower()),
                                 QString::number(g.key.size()), QString::number(g.owner.size()), raw(op.row, g.key, e)};
                if (!g.owner.isEmpty()) args << raw(op.row, g.owner, e);
                args << raw(op.row, valueColumns, e);
                body << QStringLiteral("CREATE TRIGGER %NAME% ") + op.timing + QStringLiteral(" ON ") + ident(t.name, e) +
                            QStringLiteral(" FOR EACH ROW WHEN ") + op.when + QStringLiteral(" BEGIN SELECT hemora_guard(") +
                            args.join(QStringLiteral(", ")) + QStringLiteral("); END");
            } else {
                const QString shown = norm(op.row, g.columns.first(), e);
                const QString key = joined(op.row, g.key, e);
                const QString owner = joined(op.row, g.owner, e);
                const QString vals = joined(op.row, valueColumns, e);
                const QString refusal = QStringLiteral("'HEMORA-3298 Schreiben ohne Freigabe abgewiesen: Tabelle ") + t.name.toLower() +
                                        QStringLiteral(", Spalte ") + g.columns.first().toLower() +
                                        QStringLiteral(" (''%''), Zeile %'");
                // The unit's grants stand in a setting of its transaction (gone with its end, and in no
                // session that did not grant): records ";gate:table:key:owner:values;", each field in hex
                // (a NULL "-"), so no value can reach into the next field.
                const QString hexed = QStringLiteral("encode(convert_to(%1, 'UTF8'), 'hex')");
                const QString head = QLatin1Char(';') + QString::fromLatin1(g.gate.toUtf8().toHex()) + QLatin1Char(':') +
                                     QString::fromLatin1(t.name.toLower().toUtf8().toHex()) + QLatin1Char(':');
                const QString copyHead = QStringLiteral(";") + QString::fromLatin1(QByteArrayLiteral("copy").toHex()) + QLatin1Char(':') +
                                         QString::fromLatin1(t.name.toLower().toUtf8().toHex()) + QLatin1Char(':');
                // A valued grant of the gate: matched on the written values as a copy is.
                const QString valuedHead = QStringLiteral(";") + QString::fromLatin1(valuedGate(g.gate, g.columns.first()).toUtf8().toHex()) +
                                           QLatin1Char(':') + QString::fromLatin1(t.name.toLower().toUtf8().toHex()) + QLatin1Char(':');
                QString alsoMatched;
                for (const QString& also : g.alsoGates)
                    alsoMatched += QStringLiteral(" OR strpos(v_g, ") +
                                   quoted(QLatin1Char(';') + QString::fromLatin1(also.toUtf8().toHex()) + QLatin1Char(':') +
                                          QString::fromLatin1(t.name.toLower().toUtf8().toHex()) + QLatin1Char(':')) +
                                   QStringLiteral(" || ") + hexed.arg(QStringLiteral("v_key")) +
                                   QStringLiteral(" || ':' || CASE WHEN v_owner IS NULL THEN '' ELSE ") + hexed.arg(QStringLiteral("v_owner")) +
                                   QStringLiteral(" || ':' END) > 0");
                body << QStringLiteral("CREATE OR REPLACE FUNCTION %NAME%() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                       "DECLARE v_shown text; v_key text; v_owner text; v_vals text; v_g text; BEGIN ") +
                            QStringLiteral("v_shown := ") + shown + QStringLiteral("; v_key := ") + key + QStringLiteral("; v_owner := ") +
                            owner + QStringLiteral("; v_vals := ") + vals + QStringLiteral("; ") +
                            lookupFirst +
                            // The settings count only for the logins of their roles: a peer tool's own
                            // login sets them in vain, the workstations' one cannot set up. A site
                            // without the roles lets neither through.
                            QStringLiteral("IF current_setting('hemora.setup', true) = 'on' AND "
                                           "COALESCE(pg_has_role(session_user, to_regrole('hemora_setup')::oid, 'MEMBER'), false) THEN RETURN ") +
                            op.ret +
                            QStringLiteral("; END IF; v_g := current_setting(") + grantSettingSql(t.name.toLower(), QStringLiteral("v_key")) +
                            QStringLiteral(", true); "
                                           "IF v_g IS NOT NULL AND v_g <> '' AND "
                                           "COALESCE(pg_has_role(session_user, to_regrole('hemora_program')::oid, 'MEMBER'), false) AND (strpos(v_g, ") +
                            quoted(head) + QStringLiteral(" || ") + hexed.arg(QStringLiteral("v_key")) +
                            QStringLiteral(" || ':' || CASE WHEN v_owner IS NULL THEN '' ELSE ") + hexed.arg(QStringLiteral("v_owner")) +
                            QStringLiteral(" || ':' END) > 0") + alsoMatched + QStringLiteral(" OR strpos(v_g, ") + quoted(copyHead) + QStringLiteral(" || ") +
                            hexed.arg(QStringLiteral("v_key")) + QStringLiteral(" || ':-:' || ") + hexed.arg(QStringLiteral("v_vals")) +
                            QStringLiteral(" || ';') > 0 OR strpos(v_g, ") + quoted(valuedHead) + QStringLiteral(" || ") +
                            hexed.arg(QStringLiteral("v_key")) + QStringLiteral(" || ':-:' || ") + hexed.arg(QStringLiteral("v_vals")) +
                            QStringLiteral(" || ';') > 0) THEN RETURN ") + op.ret + QStringLiteral("; END IF; RAISE EXCEPTION ") + refusal +
                            QStringLiteral(", v_shown, replace(v_key, chr(31), '/'); END $$");
                body << QStringLiteral("CREATE TRIGGER %NAME% ") + op.timing + QStringLiteral(" ON ") + ident(t.name, e) +
                            QStringLiteral(" FOR EACH ROW WHEN (") + op.when + QStringLiteral(") EXECUTE FUNCTION %NAME%()");
            }
            // The name carries the definition: a changed one is another trigger.
            const QString hash = QString::fromLatin1(
                QCryptographicHash::hash(body.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
            const QString name = base + QLatin1Char('_') + hash;
            for (QString& s : body) s.replace(QStringLiteral("%NAME%"), name);
            out.push_back({t.name, name, body});
        }
    }
    return out;
}

namespace {
// Every input of a table's guard triggers, so that equal texts render equal statements. The
// binding names each field of Guard: one added there does not compile here until it is added.
void addGuardInputs(QByteArray& key, const Table& t)
{
    const auto text = [&](const QString& s) { key += QByteArray::number(s.size()) + ':' + s.toUtf8(); };
    const auto list = [&](const QStringList& l) {
        key += QByteArray::number(l.size()) + '[';
        for (const QString& s : l) text(s);
    };
    text(t.name);
    for (const Guard& g : t.guards) {
        const auto& [gate, columns, kind, values, keyColumns, owner, onInsert, onUpdate, onDelete, onLeave, rowCondition, rowLookup,
                     conditionColumns, alsoGates] = g;
        text(gate);
        list(columns);
        key += QByteArray::number(int(kind)) + (onInsert ? 'i' : '-') + (onUpdate ? 'u' : '-') + (onDelete ? 'd' : '-') + (onLeave ? 'l' : '-');
        list(values);
        list(keyColumns);
        list(owner);
        text(rowCondition);
        text(rowLookup);
        list(conditionColumns);
        list(alsoGates);
    }
}
}  // namespace

std::vector<Catalog::GuardTrigger> Catalog::guardTriggers(Engine e) const
{
    // Each start compares the database's trigger names with these, and the names carry a hash of
    // the whole definition: rendered once a process for the same guards, not at every start.
    QByteArray key = QByteArray::number(int(e));
    for (const auto& t : tables_)
        if (!t.guards.empty()) addGuardInputs(key, t);
    static QMutex memoMutex;
    static std::map<QByteArray, std::vector<GuardTrigger>> memo;
    {
        QMutexLocker lock(&memoMutex);
        if (const auto it = memo.find(key); it != memo.end()) return it->second;
    }
    std::vector<GuardTrigger> out;
    for (const auto& t : tables_)
        for (auto& g : guardTriggers(t, e)) out.push_back(std::move(g));
    QMutexLocker lock(&memoMutex);
    if (memo.size() >= 8) memo.clear();  // a test's catalogues come and go
    memo.emplace(key, out);
    return out;
}

void Catalog::addView(View v)
{
    if (table(v.name) || view(v.name))
        throw HemoraError(err::InternalError, QStringLiteral("Sicht doppelt im Katalog: ") + v.name);
    views_.push_back(std::move(v));
}

void Catalog::addUpgrade(Upgrade step)
{
    for (const auto& u : upgrades_)
        if (u.version == step.version)
            throw HemoraError(err::InternalError, QStringLiteral("Aktualisierungsschritt doppelt: %1").arg(step.version));
    version_ = std::max(version_, step.version);
    upgrades_.push_back(std::move(step));
}

Upgrade& Upgrade::add(const std::function<QStringList(Engine)>& statements)
{
    sqlite << statements(Engine::SQLite);
    postgres << statements(Engine::PostgreSQL);
    return *this;
}

Upgrade& Upgrade::addColumn(const QString& table, const Column& column)
{
    return add([&](Engine e) {
        return QStringList{QStringLiteral("ALTER TABLE ") + Catalog::ident(table, e) + QStringLiteral(" ADD COLUMN ") +
                           Catalog::ident(column.name, e) + QLatin1Char(' ') + Catalog::typeSql(column, e)};
    });
}

Upgrade& Upgrade::widen(const QString& table, const Column& column)
{
    return add([&](Engine e) {
        if (e == Engine::SQLite) return QStringList{};
        return QStringList{QStringLiteral("ALTER TABLE ") + Catalog::ident(table, e) + QStringLiteral(" ALTER COLUMN ") +
                           Catalog::ident(column.name, e) + QStringLiteral(" TYPE ") + Catalog::typeSql(column, e)};
    });
}

Upgrade& Upgrade::createTable(const Table& table)
{
    return add([&](Engine e) { return Catalog::tableStatements(table, e); });
}

Upgrade& Upgrade::rebuildTable(const Table& table, const QStringList& copied,
                               const std::function<QString(const QString&, Engine)>& source)
{
    return add([&](Engine e) {
        Table fresh = table;
        fresh.name = table.name + QStringLiteral("_upgrade");
        fresh.indexes.clear();
        QStringList out = Catalog::tableStatements(fresh, e);
        QStringList names, values;
        for (const auto& c : copied) {
            names << Catalog::ident(c, e);
            const QString expr = source ? source(c, e) : QString();
            values << (expr.isEmpty() ? names.last() : expr);
        }
        out << QStringLiteral("INSERT INTO ") + Catalog::ident(fresh.name, e) + QStringLiteral(" (") +
                   names.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") + values.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM ") + Catalog::ident(table.name, e);
        out << QStringLiteral("DROP TABLE ") + Catalog::ident(table.name, e);
        out << QStringLiteral("ALTER TABLE ") + Catalog::ident(fresh.name, e) + QStringLiteral(" RENAME TO ") +
                   Catalog::ident(table.name, e);
        Table indexed = table;
        indexed.columns.clear();
        const QStringList withIndexes = Catalog::tableStatements(indexed, e);
        out << withIndexes.mid(1);  // the indexes only
        return out;
    });
}

const Table* Catalog::table(const QString& name) const
{
    for (const auto& t : tables_)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const View* Catalog::view(const QString& name) const
{
    for (const auto& v : views_)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

QString Catalog::ident(const QString& name, Engine engine)
{
    // Words that cannot stand as bare column or table names on one of the engines.
    static const QSet<QString> reserved = {
        QStringLiteral("all"), QStringLiteral("analyse"), QStringLiteral("analyze"), QStringLiteral("and"),
        QStringLiteral("any"), QStringLiteral("array"), QStringLiteral("as"), QStringLiteral("asc"),
        QStringLiteral("both"), QStringLiteral("case"), QStringLiteral("cast"), QStringLiteral("check"),
        QStringLiteral("collate"), QStringLiteral("column"), QStringLiteral("constraint"), QStringLiteral("create"),
        QStringLiteral("current_date"), QStringLiteral("current_time"), QStringLiteral("current_user"),
        QStringLiteral("default"), QStringLiteral("desc"), QStringLiteral("distinct"), QStringLiteral("do"),
        QStringLiteral("else"), QStringLiteral("end"), QStringLiteral("except"), QStringLiteral("false"),
        QStringLiteral("for"), QStringLiteral("foreign"), QStringLiteral("from"), QStringLiteral("grant"),
        QStringLiteral("group"), QStringLiteral("having"), QStringLiteral("in"), QStringLiteral("index"),
        QStringLiteral("into"), QStringLiteral("is"), QStringLiteral("join"), QStringLiteral("key"),
        QStringLiteral("leading"), QStringLiteral("left"), QStringLiteral("limit"), QStringLiteral("not"),
        QStringLiteral("null"), QStringLiteral("offset"), QStringLiteral("on"), QStringLiteral("only"),
        QStringLiteral("or"), QStringLiteral("order"), QStringLiteral("primary"), QStringLiteral("references"),
        QStringLiteral("right"), QStringLiteral("select"), QStringLiteral("set"), QStringLiteral("table"),
        QStringLiteral("then"), QStringLiteral("to"), QStringLiteral("trailing"), QStringLiteral("true"),
        QStringLiteral("union"), QStringLiteral("unique"), QStringLiteral("user"), QStringLiteral("using"),
        QStringLiteral("values"), QStringLiteral("when"), QStringLiteral("where"), QStringLiteral("window"),
        QStringLiteral("with"), QStringLiteral("position"), QStringLiteral("time"), QStringLiteral("date"),
    };
    const QString lower = name.toLower();
    const bool plain = isPlainName(name);
    if (engine == Engine::PostgreSQL) {
        return plain && !reserved.contains(lower) ? lower : QLatin1Char('"') + lower + QLatin1Char('"');
    }
    return plain && !reserved.contains(lower) ? name : QLatin1Char('"') + name + QLatin1Char('"');
}

bool Catalog::isPlainName(const QString& name)
{
    if (name.isEmpty() || name[0].isDigit()) return false;
    for (QChar c : name)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_')))) return false;
    return true;
}

const QString& Catalog::checkedName(const QString& name)
{
    if (!isPlainName(name))
        throw HemoraError(err::InternalError, QStringLiteral("Ungültiger Tabellen- oder Spaltenname: ") + name);
    return name;
}

QString Catalog::typeSql(const Column& c, Engine e)
{
    const bool pg = e == Engine::PostgreSQL;
    switch (c.type) {
    case Type::Text: return pg ? QStringLiteral("varchar(%1)").arg(c.width > 0 ? c.width : 255)
                               : QStringLiteral("TEXT");
    case Type::Memo: return QStringLiteral("TEXT");
    case Type::Byte:
    case Type::Short:
    case Type::Bool: return pg ? QStringLiteral("smallint") : QStringLiteral("INTEGER");
    case Type::Long: return pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    case Type::Double: return pg ? QStringLiteral("double precision") : QStringLiteral("REAL");
    case Type::Currency: return pg ? QStringLiteral("numeric(19,4)") : QStringLiteral("REAL");
    case Type::DateTime: return pg ? QStringLiteral("timestamp") : QStringLiteral("TEXT");
    case Type::Counter: return pg ? QStringLiteral("serial") : QStringLiteral("INTEGER");
    case Type::Binary: return pg ? QStringLiteral("bytea") : QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

QStringList Catalog::tableStatements(const Table& t, Engine e)
{
    QStringList defs;
    const bool singleCounterKey = t.primaryKey.size() == 1 && t.column(t.primaryKey.first()) &&
                                  t.column(t.primaryKey.first())->type == Type::Counter;
    for (const auto& c : t.columns) {
        QString d = ident(c.name, e) + QLatin1Char(' ') + typeSql(c, e);
        if (c.type == Type::Counter && e == Engine::SQLite && singleCounterKey &&
            c.name.compare(t.primaryKey.first(), Qt::CaseInsensitive) == 0)
            d += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        if (c.notNull) d += QStringLiteral(" NOT NULL");
        if (!c.defaultSql.isEmpty()) d += QStringLiteral(" DEFAULT ") + c.defaultSql;
        defs << d;
    }
    if (!t.primaryKey.isEmpty() && !(singleCounterKey && e == Engine::SQLite)) {
        QStringList k;
        for (const auto& n : t.primaryKey) k << ident(n, e);
        defs << QStringLiteral("PRIMARY KEY (") + k.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE ") + ident(t.name, e) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    for (const auto& i : t.indexes)
        if (!i.identity) out << indexStatement(t.name, i, e);
    return out;
}

QString Catalog::indexStatement(const QString& table, const Index& i, Engine e)
{
    QStringList k;
    for (const auto& n : i.columns) k << (n.contains(QLatin1Char('(')) ? n : ident(n, e));
    if (i.prefixSearch && !k.isEmpty())
        k[0] += e == Engine::SQLite ? QStringLiteral(" COLLATE NOCASE") : QStringLiteral(" varchar_pattern_ops");
    return QStringLiteral("CREATE ") + (i.unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ") + ident(i.name, e) +
           QStringLiteral(" ON ") + ident(table, e) + QStringLiteral(" (") + k.join(QStringLiteral(", ")) + QLatin1Char(')') +
           (i.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + i.where);
}

namespace {
// The original dialect's functions that statements use, for the server (SQLite gets C functions).
QStringList postgresCompatFunctions()
{
    const QString f = QStringLiteral("CREATE OR REPLACE FUNCTION %1 LANGUAGE sql IMMUTABLE AS $$ %2 $$");
    return {
        f.arg(QStringLiteral("ucase(text) RETURNS text"), QStringLiteral("SELECT upper($1)")),
        f.arg(QStringLiteral("lcase(text) RETURNS text"), QStringLiteral("SELECT lower($1)")),
        f.arg(QStringLiteral("len(text) RETURNS integer"), QStringLiteral("SELECT length($1)")),
        f.arg(QStringLiteral("mid(text, integer) RETURNS text"), QStringLiteral("SELECT substr($1, $2)")),
        f.arg(QStringLiteral("mid(text, integer, integer) RETURNS text"), QStringLiteral("SELECT substr($1, $2, $3)")),
        f.arg(QStringLiteral("nz(anyelement, anyelement) RETURNS anyelement"), QStringLiteral("SELECT COALESCE($1, $2)")),
        f.arg(QStringLiteral("iif(boolean, anyelement, anyelement) RETURNS anyelement"),
              QStringLiteral("SELECT CASE WHEN $1 THEN $2 ELSE $3 END")),
        f.arg(QStringLiteral("iif(boolean, text, text) RETURNS text"),
              QStringLiteral("SELECT CASE WHEN $1 THEN $2 ELSE $3 END")),
        f.arg(QStringLiteral("nz(text, text) RETURNS text"), QStringLiteral("SELECT COALESCE($1, $2)")),
        f.arg(QStringLiteral("nz(bigint, bigint) RETURNS bigint"), QStringLiteral("SELECT COALESCE($1, $2)")),
        f.arg(QStringLiteral("nz(double precision, double precision) RETURNS double precision"),
              QStringLiteral("SELECT COALESCE($1, $2)")),
        f.arg(QStringLiteral("iif(integer, anyelement, anyelement) RETURNS anyelement"),
              QStringLiteral("SELECT CASE WHEN $1 <> 0 THEN $2 ELSE $3 END")),
        f.arg(QStringLiteral("cstr(anyelement) RETURNS text"), QStringLiteral("SELECT CAST($1 AS text)")),
    };
}
}  // namespace

QStringList Catalog::createStatements(Engine e) const
{
    QStringList out;
    if (e == Engine::PostgreSQL) out << postgresCompatFunctions();
    for (const auto& t : tables_) out << tableStatements(t, e);
    for (const auto& [table, index] : identityIndexes()) out << indexStatement(table, index, e);
    for (const auto& g : guardTriggers(e)) out << g.statements;
    for (const auto& v : views_) out << QStringLiteral("CREATE VIEW ") + ident(v.name, e) + QStringLiteral(" AS ") + v.select;
    out << QStringLiteral("CREATE TABLE hemora_schema (version integer NOT NULL)");
    out << QStringLiteral("INSERT INTO hemora_schema (version) VALUES (%1)").arg(version_);
    return out;
}

Catalog& site()
{
    static Catalog catalog;
    return catalog;
}

}  // namespace hemora::schema
