#include "core/Db_internal.h"

#include <QDateTime>
#include <QSqlError>
#include <QTime>
#include <QUuid>
#include <sqlite3.h>

// A read on the local file through the connection's own prepared statements: the Qt driver parses
// each statement again at every read and copies every value twice, which on a screen that reads a
// few hundred stock rows costs more than the read itself. Values and column names are the ones the
// driver gives; parameters are bound as the driver binds them.

namespace hemora::db::detail {

// A null of any kind the driver binds as NULL: an invalid or null variant, and a null text,
// byte array, date or time.
bool boundAsNull(const QVariant& v)
{
    if (v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate: return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime*>(v.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime*>(v.constData())->isNull();
    case QMetaType::QUuid: return static_cast<const QUuid*>(v.constData())->isNull();
    default: return false;
    }
}

namespace {

// Reads of many different texts (literal lists, built filters) would keep statements without end.
constexpr int kKeptReads = 256;

int bindText(sqlite3_stmt* st, int i, const QString& t)
{
    return sqlite3_bind_text16(st, i, t.utf16(), static_cast<int>(t.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

int bindAsDriver(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (boundAsNull(v)) return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray* b = static_cast<const QByteArray*>(v.constData());
        return sqlite3_bind_blob(st, i, b->constData(), static_cast<int>(b->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool: return sqlite3_bind_int(st, i, v.toInt());
    case QMetaType::Double: return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong: return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::QDateTime: return bindText(st, i, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime: return bindText(st, i, v.toTime().toString(u"hh:mm:ss.zzz"));
    case QMetaType::QString: return bindText(st, i, *static_cast<const QString*>(v.constData()));
    default: return bindText(st, i, v.toString());
    }
}

}  // namespace

Recordset readLite(LiteReader& lite, const QString& sql, const QString& text, const Params& params)
{
    sqlite3* h = lite.handle;
    sqlite3_stmt* st = lite.statements.value(sql);
    bool own = false;  // busy (read from inside its own rows), or beyond the kept ones
    if (!st || sqlite3_stmt_busy(st)) {
        own = st != nullptr || lite.statements.size() >= kKeptReads;
        sqlite3_stmt* fresh = nullptr;
        const void* tail = nullptr;
        if (sqlite3_prepare16_v3(h, text.utf16(), static_cast<int>(text.size() * sizeof(QChar)), own ? 0 : SQLITE_PREPARE_PERSISTENT,
                                 &fresh, &tail) != SQLITE_OK) {
            sqlite3_finalize(fresh);
            raiseLite(h, sql);
        }
        // As the driver: one statement per call.
        if (tail && !QString::fromUtf16(static_cast<const char16_t*>(tail)).trimmed().isEmpty()) {
            sqlite3_finalize(fresh);
            raise(QSqlError(QStringLiteral("Unable to execute multiple statements at a time"),
                            QStringLiteral("Unable to execute multiple statements at a time"), QSqlError::StatementError,
                            QString::number(SQLITE_MISUSE)),
                  sql, false);
        }
        if (!own) lite.statements.insert(sql, fresh);
        st = fresh;
    }
    LiteRunDone done{st, own};
    if (sqlite3_bind_parameter_count(st) != params.size()) {
        // The driver's own wording for a count that does not fit.
        raise(QSqlError(QStringLiteral("Parameter count mismatch"), QStringLiteral("Parameter count mismatch"),
                        QSqlError::StatementError, QString()),
              sql, false);
    }
    for (int i = 0; i < params.size(); ++i)
        if (bindAsDriver(st, i + 1, bindValue(params[i])) != SQLITE_OK) raiseLite(h, sql);
    int rc = sqlite3_step(st);
    QStringList names = liteColumnNames(st);
    const int columns = int(names.size());
    std::vector<QVariantList> rows = liteRows(st, rc, columns);
    if (rc != SQLITE_DONE) raiseLite(h, sql);
    return Recordset(std::move(names), std::move(rows));
}

}  // namespace hemora::db::detail
