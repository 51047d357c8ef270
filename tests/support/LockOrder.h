// The tables a unit of work takes locks on, in the order it first takes each: a locked read, a
// write or a table lock. Two units that take the same tables in one order never wait for each other.
#pragma once
#include "core/Db.h"

#include <QRegularExpression>
#include <QStringList>

namespace hemora::test {

inline QStringList& lockedTables()
{
    static QStringList tables;
    return tables;
}

// Records from now until stopWatchingLocks(); only statements inside a unit of work count.
inline void watchLocks()
{
    lockedTables().clear();
    db::setStatementWatcher([](const db::Database& db, const QString& sql) {
        if (!db.inTransaction()) return;
        static const QRegularExpression locking(
            QStringLiteral(R"(^\s*(?:UPDATE\s+(\w+)|INSERT\s+INTO\s+(\w+)|DELETE\s+FROM\s+(\w+)|LOCK\s+TABLE\s+(\w+)))"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression lockedRead(QStringLiteral(R"(\bFROM\s+(\w+).*\bFOR\s+UPDATE\b)"),
                                                   QRegularExpression::CaseInsensitiveOption |
                                                       QRegularExpression::DotMatchesEverythingOption);
        QString table;
        if (const auto m = locking.match(sql); m.hasMatch())
            for (int i = 1; i <= 4 && table.isEmpty(); ++i) table = m.captured(i);
        if (table.isEmpty())
            if (const auto m = lockedRead.match(sql); m.hasMatch()) table = m.captured(1);
        table = table.toLower();
        if (!table.isEmpty() && !lockedTables().contains(table)) lockedTables() << table;
    });
}

inline QStringList stopWatchingLocks()
{
    db::setStatementWatcher(nullptr);
    return lockedTables();
}

}  // namespace hemora::test
