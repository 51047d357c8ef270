#include "core/Db_internal.h"

#include "core/ErrDesk.h"
#include "core/HemoraError.h"
#include "core/UnitOfWork.h"
#include "platform/Platform.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>
#include <sqlite3.h>
#include <sql.h>
#include <sqlext.h>
#include <atomic>
#include <exception>
#include <utility>
#include <vector>

// Running statements and units of work.

#include <atomic>

namespace hemora::db {

using namespace detail;

namespace detail {

Recordset readAll(QSqlQuery& query, const QString& sql, bool server)
{
    QStringList cols;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i) cols << rec.fieldName(i);
    std::vector<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        row.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i) row << query.value(i);
        rows.push_back(std::move(row));
    }
    if (query.lastError().isValid()) raise(query.lastError(), sql, server);
    return Recordset(std::move(cols), std::move(rows));
}

}  // namespace detail

namespace {

StatementWatcher gWatcher = nullptr;

// Units of work open on this thread, on any connection.
thread_local int tOpenUnits = 0;

// Each unit of work of the process has a serial of its own.
std::atomic<quint64> gUnitSerial{0};

void refuseDialogInUnit(const QString& kind, const QString& text)
{
    if (tOpenUnits > 0)
        throw HemoraError(err::DialogInUnit, err::text(err::DialogInUnit) + QLatin1Char(' ') + kind + QStringLiteral(": ") + text);
}

bool eventsHeld() { return tOpenUnits > 0; }

// What the thread's outermost unit does when it has ended (true: only when committed).
thread_local std::vector<std::pair<bool, std::function<void()>>> tAfterUnit;

// Every action runs, one failing or not; the unit's own error, else the first action's, goes on.
void runAfterUnit(std::exception_ptr& failed)
{
    const bool committed = !failed;
    auto actions = std::move(tAfterUnit);
    tAfterUnit.clear();
    for (auto& [onlyCommitted, action] : actions) {
        if (onlyCommitted && !committed) continue;
        try {
            action();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
}

[[maybe_unused]] const bool kUnitHooks = (platform::setUnitHooks(&refuseDialogInUnit, &eventsHeld), true);

}  // namespace

bool unitOpen() { return tOpenUnits > 0; }

void afterUnit(std::function<void()> action)
{
    if (tOpenUnits == 0) action();
    else tAfterUnit.emplace_back(false, std::move(action));
}

void afterCommit(std::function<void()> action)
{
    if (tOpenUnits == 0) action();
    else tAfterUnit.emplace_back(true, std::move(action));
}

void setStatementWatcher(StatementWatcher watcher) { gWatcher = watcher; }

void Database::checkUsable() const
{
    if (closed_) throw HemoraError(err::ObjectInvalid);
    if (connectionName_.isEmpty()) throw HemoraError(err::ObjectNotSet);
}

QString Database::prepareLocal(const QString& sql) const
{
    // LEFT and RIGHT are keywords of the local engine; as functions they become hm_left / hm_right.
    if (sql.indexOf(QLatin1String("left"), 0, Qt::CaseInsensitive) < 0 &&
        sql.indexOf(QLatin1String("right"), 0, Qt::CaseInsensitive) < 0)
        return sql;
    QString out;
    out.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (close != QLatin1Char(']') && j + 1 < n && sql[j + 1] == close) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_'))) ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            qsizetype k = j;
            while (k < n && sql[k].isSpace()) ++k;
            const bool call = k < n && sql[k] == QLatin1Char('(');
            if (call && word.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0) out += QLatin1String("hm_left");
            else if (call && word.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0) out += QLatin1String("hm_right");
            else out += word;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

int Database::run(const QString& sql, const Params& params, bool local)
{
    checkUsable();
    QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
    if (!q.isOpen()) throw HemoraError(err::ObjectInvalid);
    const QString text = local && !server_ ? prepareLocal(sql) : sql;
    if (Kept* kept = keptFor(connectionName_))
        if (const auto n = kept->execute(q, text, sql, params, statementTimeout_, inTransaction())) {
            if (gWatcher) gWatcher(*this, sql);
            return *n;
        }
    QSqlQuery query(q);
    bool ok;
    if (params.isEmpty() && statementTimeout_ <= 0) {
        ok = query.exec(text);
    } else {
        ok = query.prepare(text);
        if (ok) {
            limitStatement(query, statementTimeout_);
            for (int i = 0; i < params.size(); ++i) query.bindValue(i, bindValue(params[i]));
            ok = query.exec();
        }
    }
    if (!ok) raise(query.lastError(), sql, server_, server_ ? odbcStates(query.result()->handle(), SQL_HANDLE_STMT) : QString());
    if (gWatcher) gWatcher(*this, sql);
    return query.numRowsAffected();
}

int Database::execute(const QString& sql, const Params& params) { return run(sql, params, true); }

int Database::executePassThrough(const QString& sql, const Params& params) { return run(sql, params, false); }

QSqlQuery Database::runRead(const QString& sql, const Params& params)
{
    checkUsable();
    QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
    if (!q.isOpen()) throw HemoraError(err::ObjectInvalid);
    const QString text = server_ ? sql : prepareLocal(sql);
    QSqlQuery query(q);
    query.setForwardOnly(true);
    bool ok = query.prepare(text);
    if (ok) {
        limitStatement(query, statementTimeout_);
        for (int i = 0; i < params.size(); ++i) query.bindValue(i, bindValue(params[i]));
        ok = query.exec();
    }
    if (!ok) raise(query.lastError(), sql, server_, server_ ? odbcStates(query.result()->handle(), SQL_HANDLE_STMT) : QString());
    if (gWatcher) gWatcher(*this, sql);
    return query;
}

Recordset Database::query(const QString& sql, const Params& params)
{
    if (Kept* kept = keptFor(connectionName_)) {
        checkUsable();
        QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
        if (!q.isOpen()) throw HemoraError(err::ObjectInvalid);
        if (auto rs = kept->read(q, server_ ? sql : prepareLocal(sql), sql, params, statementTimeout_, inTransaction())) {
            if (gWatcher) gWatcher(*this, sql);
            return std::move(*rs);
        }
    }
    checkUsable();
    if (LiteReader* lite = server_ ? nullptr : liteReader(connectionName_)) {
        Recordset rs = readLite(*lite, sql, prepareLocal(sql), params);
        if (gWatcher) gWatcher(*this, sql);
        return rs;
    }
    QSqlQuery query = runRead(sql, params);
    return readAll(query, sql, server_);
}

void Database::forEachRow(const QString& sql, const Params& params, const std::function<void(const QVariantList& values)>& row)
{
    checkUsable();
    if (LiteReader* lite = server_ ? nullptr : liteReader(connectionName_)) {
        sqlite3* h = lite->handle;
        sqlite3_stmt* st = lite->statements.value(sql);
        sqlite3_stmt* own = nullptr;  // a statement read again from inside its own rows is prepared apart
        if (!st || sqlite3_stmt_busy(st)) {
            const QString text = prepareLocal(sql);
            sqlite3_stmt* fresh = nullptr;
            if (sqlite3_prepare16_v3(h, text.utf16(), static_cast<int>(text.size() * 2), st ? 0 : SQLITE_PREPARE_PERSISTENT,
                                     &fresh, nullptr) != SQLITE_OK) {
                sqlite3_finalize(fresh);
                raiseLite(h, sql);
            }
            if (st) own = fresh;
            else lite->statements.insert(sql, fresh);
            st = fresh;
        }
        detail::LiteRunDone done{st, own != nullptr};
        for (int i = 0; i < params.size(); ++i) liteBind(st, i + 1, bindValue(params[i]));
        int rc = sqlite3_step(st);
        // The columns only after the first step: a kept statement whose table changed is prepared
        // again there, with its new columns.
        const int columns = sqlite3_column_count(st);
        QVariantList values(columns);
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            for (int i = 0; i < columns; ++i) values[i] = liteValue(st, i);
            row(values);
        }
        if (rc != SQLITE_DONE) raiseLite(h, sql);
        if (gWatcher) gWatcher(*this, sql);
        return;
    }
    QSqlQuery query = runRead(sql, params);
    const int columns = query.record().count();
    QVariantList values(columns);
    while (query.next()) {
        for (int i = 0; i < columns; ++i) values[i] = query.value(i);
        row(values);
    }
    if (query.lastError().isValid()) raise(query.lastError(), sql, server_);
}

std::optional<QVariant> Database::scalar(const QString& sql, const Params& params)
{
    Recordset rs = query(sql, params);
    if (rs.isEOF() || rs.columns().isEmpty()) return std::nullopt;
    return rs.field(0);
}

void Database::transaction(const std::function<void()>& body, int attempts)
{
    checkUsable();
    if (txDepth_ > 0) {
        body();
        return;
    }
    // Only the thread's outermost unit reruns: a unit on another connection inside it would rerun
    // on its own while the outer one keeps the locks it waited for.
    const bool outermost = tOpenUnits == 0;
    struct Open {
        Open() { ++tOpenUnits; }
        ~Open() { --tOpenUnits; }
    };
    // A unit's grants end with it, committed or undone (the server's go with its transaction).
    const auto endGrants = [this] {
        if (server_ || !isSet() || closed_) return;
        if (LiteGrants* grants = liteGrants(sqliteHandle(QSqlDatabase::database(connectionName_, false)))) grants->grants.clear();
    };
    const auto rollback = [this, &endGrants] {
        txDepth_ = 0;
        endGrants();
        if (!isSet() || closed_) return;
        QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
        if (server_) {
            q.rollback();
        } else {
            QSqlQuery rb(q);
            rb.exec(QStringLiteral("ROLLBACK"));
        }
    };
    const auto tries = [&] {
        const Open open;
        for (int attempt = 1;; ++attempt) {
            // A report noted, or an action queued, by a try that was undone and run again is not this unit's.
            if (outermost) {
                ErrDesk::DropNotedInUnit();
                tAfterUnit.clear();
            }
            QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
            try {
                if (server_) {
                    if (!q.transaction()) raise(q.lastError(), QStringLiteral("BEGIN"), true);
                } else {
                    executePassThrough(QStringLiteral("BEGIN IMMEDIATE"));
                }
                txDepth_ = 1;
                unitSerial_ = ++gUnitSerial;
                endGrants();
                // A fixture's set-up lets its own rows in, never the writes of the code under test.
                if (server_ && setUp_ == SetUp::OutsideUnits)
                    executePassThrough(QStringLiteral("SELECT set_config('hemora.setup', '', true)"));
                body();
                txDepth_ = 0;
                if (server_) {
                    if (!q.commit())
                        raise(q.lastError(), QStringLiteral("COMMIT"), true, odbcStates(q.driver()->handle(), SQL_HANDLE_DBC));
                } else {
                    executePassThrough(QStringLiteral("COMMIT"));
                }
                endGrants();
                return;
            } catch (const StaleStatements& stale) {
                rollback();
                forgetKeptStatements(connectionName_);
                if (!outermost || attempt >= attempts) raise(stale.error, stale.sql, true, stale.states);
            } catch (const HemoraError& e) {
                rollback();
                if (!outermost || !isTransient(e.number()) || attempt >= attempts) throw;
                QThread::msleep(static_cast<unsigned long>(25 * attempt * attempt));
            } catch (...) {
                rollback();
                throw;
            }
        }
    };
    if (!outermost) {
        tries();
        return;
    }
    // The unit has ended, its locks are gone: now its messages, log lines and prints.
    std::exception_ptr failed;
    try {
        tries();
    } catch (...) {
        failed = std::current_exception();
    }
    runAfterUnit(failed);
    if (failed) std::rethrow_exception(failed);
}

void Database::setReadOnly()
{
    poolKey_.clear();  // a session that only reads is no connection for the next open
    executePassThrough(server_ ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")
                               : QStringLiteral("PRAGMA query_only = ON"));
}

}  // namespace hemora::db
