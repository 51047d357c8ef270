#include "core/CurrentRow.h"

#include "core/Db_internal.h"
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/TableLock.h"

#include <QSet>
#include <algorithm>

// The current row read under lock, and the copy grants of what it locked.

namespace hemora::db {

namespace {

// One row as a comparable text; a Null apart from every text.
QString rowKey(const QVariantList& row)
{
    QStringList cells;
    for (const QVariant& v : row) cells << (v.isNull() ? QStringLiteral("\x01") : v.toString());
    return cells.join(QChar(0x1f));
}

// Whether every row of `plain` is among the rows of `locked`.
bool covers(const Recordset& locked, const Recordset& plain)
{
    QStringList have;
    for (const QVariantList& r : locked.rows()) have << rowKey(r);
    for (const QVariantList& r : plain.rows()) {
        const qsizetype at = have.indexOf(rowKey(r));
        if (at < 0) return false;
        have.removeAt(at);
    }
    return true;
}

void addDistinct(QStringList& to, const QStringList& columns)
{
    for (const QString& c : columns)
        if (!to.contains(c, Qt::CaseInsensitive)) to << c;
}

}  // namespace

Recordset readCurrentForUpdate(Database& db, const QString& table, const QVariantList& key, const QString& select, const Params& params)
{
    if (db.engine() != schema::Engine::PostgreSQL) {
        Recordset rs = db.query(select + db.forUpdate(), params);
        db.grantLockedCopies(table, rs);
        return rs;
    }
    // Workstations replacing the same current row queue on the lock of its key first, so the one
    // waiting is served next instead of losing the row to the other's next replacement each time.
    lockKey(db, table, key);
    Recordset rs = db.query(select + db.forUpdate(), params);
    for (int attempt = 1; !covers(rs, db.query(select, params)); ++attempt) {
        if (attempt >= 20)
            throw HemoraError(err::SerializationFailure,
                              QStringLiteral("Die gültige Zeile wurde an einem anderen Arbeitsplatz laufend ersetzt."));
        rs = db.query(select + db.forUpdate(), params);
    }
    db.grantLockedCopies(table, rs);
    return rs;
}

void Database::grantLockedCopies(const QString& table, const Recordset& rows)
{
    if (!inTransaction() || rows.BOF()) return;
    const std::vector<schema::Guard> guards = schema::guardsOf(table);
    if (guards.empty()) return;
    // The rows are found by the first guard key the read holds; what they carry is read here.
    QStringList by;
    std::vector<int> byAt;
    for (const schema::Guard& g : guards) {
        std::vector<int> at;
        for (const QString& k : g.key) at.push_back(rows.indexOf(k));
        if (!g.key.isEmpty() && std::find(at.begin(), at.end(), -1) == at.end()) {
            by = g.key;
            byAt = at;
            break;
        }
    }
    if (by.isEmpty()) return;
    QStringList columns;
    for (const schema::Guard& g : guards) {
        addDistinct(columns, g.key);
        addDistinct(columns, g.columns);
        addDistinct(columns, g.owner);
    }
    QStringList selected, where;
    for (const QString& c : columns) selected << schema::Catalog::ident(schema::Catalog::checkedName(c), engine_);
    for (const QString& k : by) where << schema::Catalog::ident(schema::Catalog::checkedName(k), engine_) + QStringLiteral(" = ?");
    const QString version = schema::versionColumnOf(table);
    if (!version.isEmpty()) where << schema::Catalog::ident(version, engine_) + QStringLiteral(" = -1");
    const QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                        schema::Catalog::ident(schema::Catalog::checkedName(table), engine_) + QStringLiteral(" WHERE ") +
                        where.join(QStringLiteral(" AND ")) + forUpdate();
    QSet<QString> done;
    std::vector<std::array<QString, 5>> copies;
    for (const QVariantList& row : rows.rows()) {
        Params keyValues;
        for (int i : byAt) keyValues << row.at(i);
        if (done.contains(rowKey(keyValues))) continue;
        done.insert(rowKey(keyValues));
        const Recordset stored = query(sql, keyValues);
        for (const schema::Guard& g : guards) {
            // A state that refuses and whose leaving is guarded (her "NEIN") is carried by its next
            // version freely; a copy grant of it would only let it leave with no version after it.
            if (g.onLeave) continue;
            QStringList values = g.columns;
            addDistinct(values, g.owner);
            // A locked current row may leave current in its unit, its new version following.
            const bool retires = g.gate == QLatin1String("version") && !version.isEmpty() &&
                                 g.columns.first().compare(version, Qt::CaseInsensitive) == 0;
            for (const QVariantList& s : stored.rows()) {
                QVariantList k, v;
                for (const QString& c : g.key) k << s.at(stored.indexOf(c));
                for (const QString& c : values) v << s.at(stored.indexOf(c));
                copies.push_back({QStringLiteral("copy"), table.toLower(), guard::rowText(k), QString(), guard::rowText(v)});
                if (retires) {
                    v[0] = 0;
                    copies.push_back({QStringLiteral("copy"), table.toLower(), guard::rowText(k), QString(), guard::rowText(v)});
                }
            }
        }
    }
    grantRows(copies);
}

Recordset lockStockForHistory(Database& db, const QStringList& stats, const QVariantList& key, const QString& stat)
{
    QStringList where;
    Params params;
    if (!key.isEmpty()) {
        where << QStringLiteral("knr = ?") << QStringLiteral("bart = ?");
        params << key.value(0) << key.value(1);
    }
    if (!stats.isEmpty()) {
        QStringList marks;
        for (const QString& s : stats) {
            marks << QStringLiteral("?");
            params << s;
        }
        where << QStringLiteral("stat IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    QString sql = QStringLiteral("SELECT * FROM blutban1");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    Recordset rs = db.query(sql + db.forUpdate(), params);
    db.grantHistoryCopies(rs, stat);
    return rs;
}

void Database::grantHistoryCopies(const Recordset& rows, const QString& stat)
{
    if (!inTransaction() || rows.BOF()) return;
    const std::vector<schema::Guard> guards = schema::guardsOf(QStringLiteral("ban1old"));
    const int statAt = rows.indexOf(QStringLiteral("stat"));
    std::vector<std::array<QString, 5>> copies;
    for (const schema::Guard& g : guards) {
        QStringList values = g.columns;
        addDistinct(values, g.owner);
        std::vector<int> keyAt, valueAt;
        for (const QString& c : g.key) keyAt.push_back(rows.indexOf(c));
        for (const QString& c : values) valueAt.push_back(rows.indexOf(c));
        // The history has the stock's columns: a guarded one the read lacks grants nothing.
        if (std::find(keyAt.begin(), keyAt.end(), -1) != keyAt.end() || std::find(valueAt.begin(), valueAt.end(), -1) != valueAt.end())
            continue;
        for (const QVariantList& r : rows.rows()) {
            QVariantList k, v;
            for (int i : keyAt) k << r.at(i);
            for (int i : valueAt) v << (i == statAt && !stat.isNull() ? QVariant(stat) : r.at(i));
            copies.push_back({QStringLiteral("copy"), QStringLiteral("ban1old"), guard::rowText(k), QString(), guard::rowText(v)});
        }
    }
    grantRows(copies);
}

}  // namespace hemora::db
