// What the database layer's files share among themselves; not for the rest of the program.
#pragma once
#include "core/Db.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <sql.h>

namespace hemora::db::detail {

// ---- engines (Db_engines.cpp) ----
sqlite3* sqliteHandle(const QSqlDatabase& db);
// The original dialect's functions (ucase, len, mid, nz, ...) on a local connection.
void registerSqliteFunctions(sqlite3* h);
// The SQLSTATEs of the last call on an ODBC handle (Qt reports only the driver's native number).
QString odbcStates(const QVariant& handle, SQLSMALLINT type);
[[noreturn]] void raise(const QSqlError& e, const QString& sql, bool server, const QString& states = {});
[[noreturn]] void raiseLite(sqlite3* h, const QString& sql);
bool isTransient(long number);
// A column's value as the Qt driver gives it, without its per-value bookkeeping.
QVariant liteValue(sqlite3_stmt* st, int i);
void liteBind(sqlite3_stmt* st, int i, const QVariant& v);

// ---- connections (Db_connections.cpp) ----
// The local file's own forward-only reader, per connection: each statement is prepared once and
// its rows are read without the Qt driver's per-value bookkeeping.
struct LiteReader {
    sqlite3* handle = nullptr;
    QHash<QString, sqlite3_stmt*> statements;
    ~LiteReader()
    {
        for (sqlite3_stmt* st : std::as_const(statements)) sqlite3_finalize(st);
    }
};

extern QMutex liteMutex;
std::map<QString, std::unique_ptr<LiteReader>>& liteReaders();
LiteReader* liteReader(const QString& connection);
// The time limit of a prepared ODBC statement; a driver that cannot limit runs it without one.
void limitStatement(const QSqlQuery& query, int seconds);

}  // namespace hemora::db::detail
