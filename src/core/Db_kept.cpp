#include "core/Db_internal.h"

#include "core/HemoraError.h"

#include <QAtomicInt>
#include <QSqlResult>
#include <sqlite3.h>
#include <sql.h>
#include <sqlext.h>

// Statements kept prepared per connection while a KeepStatements scope lives.

namespace hemora::db {

using namespace detail;

namespace {

QMutex keptMutex;
QAtomicInt keptScopes;  // connections with a scope: none is the common case, read without the lock
quint64 keptSerial = 0;

std::map<QString, std::unique_ptr<Kept>>& keptByConnection()
{
    static std::map<QString, std::unique_ptr<Kept>> kept;
    return kept;
}

// Resets a kept SQLite statement after its run, so it holds no read of the file between runs.
struct ResetAfter {
    sqlite3_stmt* st;
    ~ResetAfter()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

// The server plans a kept statement anew against a changed table, but with the kinds its
// parameters took at its first prepare: a column whose kind an upgrade changed then refuses the
// text bound for it ("invalid input syntax for type smallint") or its comparison ("operator does
// not exist"), which a statement prepared now takes. A data or a statement's error (classes 22
// and 42) of a statement that ran before is tried prepared anew; the guard's refusals, keys and
// locks are none of these and stand as they are.
bool asPreparedBefore(const QString& states, const QSqlError& e)
{
    if (e.databaseText().contains(QLatin1String("HEMORA-3298")) || e.text().contains(QLatin1String("HEMORA-3298"))) return false;
    for (const QString& state : states.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (state.startsWith(QLatin1String("22")) || state.startsWith(QLatin1String("42"))) return true;
    return false;
}

}  // namespace

namespace detail {

Kept::~Kept()
{
    for (sqlite3_stmt* st : std::as_const(liteStatements)) sqlite3_finalize(st);
}

Kept* keptFor(const QString& connection)
{
    if (keptScopes.loadRelaxed() == 0) return nullptr;
    QMutexLocker lock(&keptMutex);
    const auto it = keptByConnection().find(connection);
    return it == keptByConnection().end() ? nullptr : it->second.get();
}

void dropKept(const QString& connection)
{
    std::unique_ptr<Kept> gone;
    {
        QMutexLocker lock(&keptMutex);
        const auto it = keptByConnection().find(connection);
        if (it == keptByConnection().end()) return;
        gone = std::move(it->second);
        keptByConnection().erase(it);
        keptScopes.fetchAndSubRelaxed(1);
    }
}

void dropKeptOfHandle(const QString& connection)
{
    {
        QMutexLocker lock(&keptMutex);
        const auto it = keptByConnection().find(connection);
        if (it == keptByConnection().end() || (it->second->whileOpen && it->second->depth == 0)) return;
    }
    dropKept(connection);
}

void forgetKeptStatements(const QString& connection)
{
    if (Kept* k = keptFor(connection)) {
        for (sqlite3_stmt* st : std::as_const(k->liteStatements)) sqlite3_finalize(st);
        k->liteStatements.clear();
        k->lastLite = nullptr;
        k->lastLiteText.clear();
        k->serverStatements.clear();
    }
}

sqlite3_stmt* Kept::liteStatement(const QString& text, int params)
{
    sqlite3_stmt* st = lastLite && lastLiteText == text ? lastLite : liteStatements.value(text);
    if (!st) {
        if (size() >= KeepStatements::kTexts) return nullptr;
        const void* tail = nullptr;
        if (sqlite3_prepare16_v3(lite, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_PREPARE_PERSISTENT, &st,
                                 &tail) != SQLITE_OK ||
            !st) {
            sqlite3_finalize(st);
            return nullptr;  // the plain way raises the error as it always did
        }
        const qsizetype rest = text.size() - (static_cast<const char16_t*>(tail) - reinterpret_cast<const char16_t*>(text.utf16()));
        if (!QStringView(text).right(rest).trimmed().isEmpty()) {
            sqlite3_finalize(st);
            return nullptr;
        }
        liteStatements.insert(text, st);
    }
    if (st != lastLite) {
        lastLite = st;
        lastLiteText = text;
        lastLiteText.detach();
    }
    // A count that does not match is the plain way's error; a statement running already is not reused.
    if (sqlite3_bind_parameter_count(st) != params || sqlite3_stmt_busy(st)) return nullptr;
    return st;
}

template <class Use>
auto Kept::onServer(const QSqlDatabase& db, const QString& text, const QString& sql, const Params& params, int timeout,
                    bool inTransaction, Use use) -> std::optional<decltype(use(std::declval<QSqlQuery&>()))>
{
    bool stale = false;
    for (;;) {
        std::shared_ptr<QSqlQuery> q = serverStatements.value(text);
        const bool fresh = !q;
        if (fresh) {
            if (size() >= KeepStatements::kTexts) return std::nullopt;
            q = std::make_shared<QSqlQuery>(db);
            q->setForwardOnly(true);
            // Raised here: a server that refused the text may have lost the unit of work with it.
            if (!q->prepare(text)) raise(q->lastError(), sql, true, odbcStates(q->result()->handle(), SQL_HANDLE_STMT));
            limitStatement(*q, timeout);
            serverStatements.insert(text, q);
        }
        for (int i = 0; i < params.size(); ++i) q->bindValue(i, bindValue(params[i]));
        if (q->exec()) {
            auto result = use(*q);
            q->finish();
            return result;
        }
        const QSqlError e = q->lastError();
        const QString states = odbcStates(q->result()->handle(), SQL_HANDLE_STMT);
        q->finish();
        // A statement that ran before meets a changed table ("cached plan must not change result
        // type"): prepared again it runs. Inside a unit of work the whole unit runs again: a driver
        // may have rolled back the unit's earlier statements with the refused one and gone on in a
        // transaction of its own.
        const bool changed = states.contains(QLatin1String("0A000"));
        if (!fresh && !stale && (changed || asPreparedBefore(states, e))) {
            // A value's own refusal keeps the session's other statements.
            if (changed) serverStatements.clear();
            else serverStatements.remove(text);
            if (inTransaction) throw StaleStatements{e, sql, states, changed};
            stale = true;
            continue;
        }
        raise(e, sql, true, states);
    }
}

std::optional<int> Kept::execute(const QSqlDatabase& db, const QString& text, const QString& sql, const Params& params,
                                 int timeout, bool inTransaction)
{
    if (!lite)
        return onServer(db, text, sql, params, timeout, inTransaction, [](QSqlQuery& q) { return q.numRowsAffected(); });
    sqlite3_stmt* st = liteStatement(text, static_cast<int>(params.size()));
    if (!st) return std::nullopt;
    LiteBinder bind(st);
    ResetAfter reset{st};
    for (int i = 0; i < params.size(); ++i) bind(i + 1, bindValue(params[i]));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) raiseLite(lite, sql);
    return sqlite3_changes(lite);
}

std::optional<Recordset> Kept::read(const QSqlDatabase& db, const QString& text, const QString& sql, const Params& params,
                                    int timeout, bool inTransaction)
{
    if (!lite) {
        return onServer(db, text, sql, params, timeout, inTransaction, [&](QSqlQuery& q) { return readAll(q, sql, true); });
    }
    sqlite3_stmt* st = liteStatement(text, static_cast<int>(params.size()));
    if (!st) return std::nullopt;
    LiteBinder bind(st);
    ResetAfter reset{st};
    for (int i = 0; i < params.size(); ++i) bind(i + 1, bindValue(params[i]));
    int rc = sqlite3_step(st);
    QStringList cols = liteColumnNames(st);
    const int n = int(cols.size());
    std::vector<QVariantList> rows = liteRows(st, rc, n);
    if (rc != SQLITE_DONE) raiseLite(lite, sql);
    return Recordset(std::move(cols), std::move(rows));
}

}  // namespace detail

namespace {
// The kept statements of `db`'s connection, made on its first keeping; the caller holds keptMutex.
Kept& keptSlot(Database& db, const QSqlDatabase& q)
{
    auto& slot = keptByConnection()[q.connectionName()];
    if (!slot) {
        slot = std::make_unique<Kept>();
        slot->serial = ++keptSerial;
        slot->lite = db.isServer() ? nullptr : sqliteHandle(q);
        keptScopes.fetchAndAddRelaxed(1);
    }
    return *slot;
}
}  // namespace

KeepStatements::KeepStatements(Database& db)
{
    db.settleTaken();  // the statements are kept on the session that answers
    const QSqlDatabase q = db.qt();
    connection_ = q.connectionName();
    QMutexLocker lock(&keptMutex);
    Kept& slot = keptSlot(db, q);
    ++slot.depth;
    serial_ = slot.serial;
}

KeepStatements::~KeepStatements()
{
    {
        QMutexLocker lock(&keptMutex);
        const auto it = keptByConnection().find(connection_);
        // The connection closed meanwhile (and may serve another handle with a scope of its own).
        if (it == keptByConnection().end() || it->second->serial != serial_ || --it->second->depth > 0 || it->second->whileOpen) return;
    }
    dropKept(connection_);
}

void KeepStatements::whileOpen(Database& db)
{
    if (!db.pooledOwnConnection()) return;
    const QSqlDatabase q = db.qt();
    QMutexLocker lock(&keptMutex);
    keptSlot(db, q).whileOpen = true;
}

int KeepStatements::kept(const Database& db)
{
    const Kept* k = db.isSet() && db.isOpen() ? keptFor(db.qt().connectionName()) : nullptr;
    return k ? k->size() : 0;
}

}  // namespace hemora::db
