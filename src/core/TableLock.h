// Rows that may not exist yet are decided under a lock of their table: a locked read of a row not
// there locks nothing, so two workstations would both insert it.
#pragma once
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Schema.h"

#include <QStringList>
#include <QVariantList>

#include <vector>

namespace hemora::db {

// The order in which a unit of work takes shared rows, so that two units never wait for each
// other's locks (a deadlock is retried whole, but each costs the depot a wait):
//   1. current rows of versioned tables (readCurrentForUpdate, keyed by lockKey);
//   2. stock rows (blutban1; several in one read by key; a unit not yet in stock: its lockKey);
//   3. konszu (then the unit's crossmatch finding, ktstbef, as the verdict and the release read it);
//   4. blutaust;
//   5. patkr_a;
//   6. drawing locks of number tables (lockTables; tables locked together in their given orders).
//   7. an owed archive cancellation's key (LINDGAUStornoVorgemerkt), taken last.
// A unit takes a later kind only after the earlier ones it needs, never the other way round.

// A key as its lock is named: the trimmed values (NULL apart from every text); with its table, as the
// unit notes it held.
inline QString keyText(const QVariantList& keyValues)
{
    QStringList key;
    for (const QVariant& v : keyValues) key << (v.isNull() ? QStringLiteral("\x01") : v.toString().trimmed());
    return key.join(QChar(0x1f));
}
inline QString heldKeyName(const QString& table, const QString& text) { return table + QChar(0x1e) + text; }

// One key of a table, locked until the caller's unit of work ends: workstations deciding the same
// key (a row that may not exist yet, the current row of a versioned table) queue here and nothing
// else waits. The key is the table and the trimmed values, so "4711 " and "4711" are one key.
// On the server an advisory lock; SQLite's BEGIN IMMEDIATE already serialises every writer.
inline void lockKey(Database& db, const QString& table, const QVariantList& keyValues)
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Schlüsselsperre außerhalb einer Transaktion: ") + table);
    if (db.engine() != schema::Engine::PostgreSQL) return;
    const QString name = table.trimmed().toLower(), text = keyText(keyValues);
    // Held until the unit ends: a second read of the same current row in it needs no second round trip.
    if (db.holdsKey(heldKeyName(name, text))) return;
    db.query(QStringLiteral("SELECT 1 FROM (SELECT pg_advisory_xact_lock(hashtext(CAST(? AS text)), hashtext(CAST(? AS text)))) AS k"),
             {name, text});
    db.noteKeyHeld(heldKeyName(name, text));
}

// Several keys of one table as lockKey locks each (the same locks), in one statement and in the
// order of their texts: two units taking overlapping sets this way never wait on each other
// crosswise. The caller then needs no lockKey of its own for these keys in this unit.
inline void lockKeys(Database& db, const QString& table, const std::vector<QVariantList>& keys)
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Schlüsselsperre außerhalb einer Transaktion: ") + table);
    if (db.engine() != schema::Engine::PostgreSQL || keys.empty()) return;
    QStringList texts;
    for (const QVariantList& keyValues : keys) texts << keyText(keyValues);
    texts.sort();
    texts.removeDuplicates();
    const QString name = table.trimmed().toLower();
    texts.removeIf([&](const QString& t) { return db.holdsKey(heldKeyName(name, t)); });
    constexpr qsizetype kPerStatement = 200;
    for (qsizetype from = 0; from < texts.size(); from += kPerStatement) {
        const QStringList part = texts.mid(from, kPerStatement);
        Params params{name};
        QStringList rows;
        for (qsizetype i = 0; i < part.size(); ++i) {
            rows << QStringLiteral("(%1, CAST(? AS text))").arg(i);
            params << part.at(i);
        }
        // Taken row by row as the ordered keys come.
        db.query(QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_advisory_xact_lock(hashtext(CAST(? AS text)), hashtext(s.k)) FROM "
                                "(SELECT v.k FROM (VALUES ") +
                     rows.join(QStringLiteral(", ")) + QStringLiteral(") AS v(i, k) ORDER BY v.i) AS s) AS l"),
                 params);
        for (const QString& t : part) db.noteKeyHeld(heldKeyName(name, t));
    }
}

// Inside the caller's unit of work. On the server the tables are held until the unit ends
// (SHARE ROW EXCLUSIVE: readers go on, a second writer waits). SQLite's BEGIN IMMEDIATE already
// serialises every writer of the file, so nothing more is taken there.
inline void lockTables(Database& db, const QStringList& tables)
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Tabellensperre außerhalb einer Transaktion: ") + tables.join(QStringLiteral(", ")));
    if (db.engine() != schema::Engine::PostgreSQL || tables.isEmpty()) return;
    QStringList names;
    for (const QString& t : tables) names << schema::Catalog::ident(t.trimmed(), db.engine());
    db.executePassThrough(QStringLiteral("LOCK TABLE ") + names.join(QStringLiteral(", ")) + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
}

inline void lockTables(Database& db, const QString& table) { lockTables(db, QStringList{table}); }

}  // namespace hemora::db
