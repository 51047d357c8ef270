// What the database layer's files share among themselves; not for the rest of the program.
#pragma once
#include "core/Db.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <sqlite3.h>
#include <sql.h>

namespace hemora::db::detail {

// ---- engines (Db_engines.cpp) ----
// The grants of a local connection's open unit of work, which its row triggers ask through the
// function hemora_guard; emptied when the unit ends.
struct LiteGrants {
    struct Grant {
        QString gate, table, key, owner, vals;
        quint64 row = 0;  // the hash of its table and key (tableHash, then the key folded in)
    };
    enum SetUp { None, SetUpAll, SetUpOutsideUnits };
    SetUp setUp = None;

    // A text's UTF-16 units folded into a row's hash (FNV-1a): the trigger's check folds the
    // same units from the row's own bytes, without making a text of them.
    static constexpr quint64 kHashStart = 14695981039346656037ull;
    static quint64 fold(quint64 h, char16_t unit) { return (h ^ unit) * 1099511628211ull; }
    static quint64 fold(quint64 h, QStringView s)
    {
        for (const QChar c : s) h = fold(h, c.unicode());
        return h;
    }
    // A table's part of its rows' hashes: the key's units follow it.
    static quint64 tableHash(QStringView table) { return fold(fold(kHashStart, table), char16_t(30)); }

    void add(Grant g)
    {
        g.row = fold(tableHash(g.table), g.key);
        if ((grants_.size() + 1) * 2 > slots_.size()) grow();
        place(static_cast<quint32>(grants_.size()), g.row);
        grants_.push_back(std::move(g));
    }
    void clear()
    {
        if (grants_.empty()) return;
        grants_.clear();
        std::fill(slots_.begin(), slots_.end(), kEmpty);
    }
    // The grants of one row of one table: a trigger asks for its own row only, so a unit that
    // granted many rows costs no more a row than one that granted a few. `row` is the row's hash,
    // `sameKey` compares a grant's key text with the row's key; a grant matches only by both its
    // table and its key, never by the hash alone.
    template <class Key, class F>
    bool anyOf(const QString& table, quint64 row, Key&& sameKey, F&& matches) const
    {
        if (slots_.empty()) return false;
        const size_t mask = slots_.size() - 1;
        for (size_t i = row & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
            const Grant& g = grants_[slots_[i]];
            if (g.row == row && g.table == table && sameKey(g.key) && matches(g)) return true;
        }
        return false;
    }

private:
    static constexpr quint32 kEmpty = 0xffffffffu;
    void place(quint32 index, quint64 row)
    {
        const size_t mask = slots_.size() - 1;
        size_t i = row & mask;
        while (slots_[i] != kEmpty) i = (i + 1) & mask;
        slots_[i] = index;
    }
    void grow()
    {
        slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, kEmpty);
        for (size_t i = 0; i < grants_.size(); ++i) place(static_cast<quint32>(i), grants_[i].row);
    }
    std::vector<Grant> grants_;
    // Open addressing over grants_ (a unit's grants are only added, and all end together).
    std::vector<quint32> slots_;
};
// The grants of a connection the layer opened (nullptr for another's).
LiteGrants* liteGrants(sqlite3* h);
sqlite3* sqliteHandle(const QSqlDatabase& db);
// The original dialect's functions (ucase, len, mid, nz, ...) on a local connection.
void registerSqliteFunctions(sqlite3* h);
// The ODBC handle Qt's driver or result holds (nullptr for none).
SQLHANDLE odbcHandle(const QVariant& handle);
// The last call's diagnostics on an ODBC handle: its SQLSTATEs (';' between) and the driver's words.
struct OdbcDiagnostics {
    QString states, text;
};
OdbcDiagnostics odbcDiagnostics(SQLHANDLE h, SQLSMALLINT type);
// The SQLSTATEs of the last call on an ODBC handle (Qt reports only the driver's native number).
QString odbcStates(const QVariant& handle, SQLSMALLINT type);
[[noreturn]] void raise(const QSqlError& e, const QString& sql, bool server, const QString& states = {});
// The rows of an executed server read, each value as Qt's driver gives it, straight from the
// statement (Db_odbcRead.cpp); false, with nothing read, where a column is left to Qt's driver.
// The driver's refusal of a fetch or value comes as OdbcFailure, for the caller to raise.
struct OdbcFailure {
    QSqlError error;  // its native code the SQLSTATEs
};
bool odbcRows(QSqlQuery& q, const std::function<void(const QVariantList&)>& row);
[[noreturn]] void raiseLite(sqlite3* h, const QString& sql);
bool isTransient(long number);
// A column's value as the Qt driver gives it, without its per-value bookkeeping.
QVariant liteValue(sqlite3_stmt* st, int i);
// The rows from a step that gave `rc` on, each value as liteValue gives it; `rc` ends as the last
// step's result (SQLITE_DONE when every row was read).
std::vector<QVariantList> liteRows(sqlite3_stmt* st, int& rc, int columns);
// The statement's column names as Qt's driver gives them. Read after the first step: a kept
// statement whose table changed is prepared again there, with its new columns.
QStringList liteColumnNames(sqlite3_stmt* st);
// A null of any kind the drivers bind as NULL (Qt 6's QVariant::isNull no longer asks the value).
bool boundAsNull(const QVariant& v);
void liteBind(sqlite3_stmt* st, int i, const QVariant& v);
// Binds one run's values: short ASCII texts as bytes this binder keeps, which SQLite then reads
// in place instead of copying each. It must outlive the run: declared before what resets the
// statement, it ends after it.
class LiteBinder {
public:
    explicit LiteBinder(sqlite3_stmt* st) : st_(st) {}
    LiteBinder(const LiteBinder&) = delete;
    LiteBinder& operator=(const LiteBinder&) = delete;
    void operator()(int i, const QVariant& v);

private:
    sqlite3_stmt* st_;
    qsizetype used_ = 0;
    char bytes_[4096];
};

// Ends one run of a statement: a statement made for this call only is finalized, a kept one is
// reset and its bindings cleared for the next call.
struct LiteRunDone {
    sqlite3_stmt* st;
    bool own;
    ~LiteRunDone()
    {
        if (own) {
            sqlite3_finalize(st);
            return;
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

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
// A whole read through the reader's statements (Db_liteRead.cpp): `text` is `sql` made ready for
// the local engine; the same rows, values and column names as through the Qt driver.
Recordset readLite(LiteReader& lite, const QString& sql, const QString& text, const Params& params);

extern QMutex liteMutex;
std::map<QString, std::unique_ptr<LiteReader>>& liteReaders();
LiteReader* liteReader(const QString& connection);
// The time limit of a prepared ODBC statement; a driver that cannot limit runs it without one.
void limitStatement(const QSqlQuery& query, int seconds);

// ---- statements (Db.cpp) ----
// Every row of a read that ran, with its columns' names; raises a failure met while reading.
Recordset readAll(QSqlQuery& query, const QString& sql, bool server);

// ---- kept statements (Db_kept.cpp) ----
// A server's kept statement found its table changed inside a unit of work, whose transaction is
// lost with it. Not a std::exception, so each step's error handling lets it pass to the unit of
// work, which drops the kept statements and runs again.
struct StaleStatements {
    QSqlError error;
    QString sql;
    QString states;
    // The server said the table changed; otherwise its refusal may be the value's own, which the
    // unit's rerun with statements prepared anew gives again.
    bool tableChanged = true;
};

// The statements one connection keeps while a KeepStatements scope lives.
struct Kept {
    quint64 serial = 0;
    int depth = 0;
    bool whileOpen = false;  // kept until the connection closes, not when the last scope ends
    sqlite3* lite = nullptr;
    QHash<QString, sqlite3_stmt*> liteStatements;
    QHash<QString, std::shared_ptr<QSqlQuery>> serverStatements;
    // The text run last and its statement: a receipt runs one insert for each of its units.
    QString lastLiteText;
    sqlite3_stmt* lastLite = nullptr;
    ~Kept();
    int size() const { return static_cast<int>(liteStatements.size() + serverStatements.size()); }

    // Run `text` on a kept statement; nothing when it is not kept (too many texts, more than one
    // statement, a text the plain way must prepare and judge), so the caller runs it the plain way.
    std::optional<int> execute(const QSqlDatabase& db, const QString& text, const QString& sql, const Params& params,
                               int timeout, bool inTransaction);
    std::optional<Recordset> read(const QSqlDatabase& db, const QString& text, const QString& sql, const Params& params,
                                  int timeout, bool inTransaction);

private:
    sqlite3_stmt* liteStatement(const QString& text, int params);
    template <class Use>
    auto onServer(const QSqlDatabase& db, const QString& text, const QString& sql, const Params& params, int timeout,
                  bool inTransaction, Use use) -> std::optional<decltype(use(std::declval<QSqlQuery&>()))>;
};

// The kept statements of `connection` while a scope lives; nullptr otherwise.
Kept* keptFor(const QString& connection);
// The connection closes: its kept statements go first.
void dropKept(const QString& connection);
// A handle lets go of its connection: kept statements go but for a session's kept while it is open.
void dropKeptOfHandle(const QString& connection);
// A unit of work is run again: its kept statements are prepared again.
void forgetKeptStatements(const QString& connection);

}  // namespace hemora::db::detail
