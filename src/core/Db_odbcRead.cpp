// The server's rows read straight from the statement Qt's driver executed. Qt's driver asks each
// text for its length with an empty buffer first, and the driver manager's bookkeeping of the
// warning that answer brings costs about five times the value's own read. Every value comes as
// Qt's driver gives it: the same type, the same null, the same text or bytes; a statement with a
// column of another kind is read through Qt's driver as before.
#include "core/Db_internal.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlext.h>
#include <functional>
#include <iterator>

namespace hemora::db::detail {

namespace {

enum class Kind { Text, Int, BigInt, Double, Date, Time, DateTime, Bytes };

// How Qt's driver reads a column of its record, or none where the layer leaves it to Qt's driver.
// A driver that is not Unicode (the server's ANSI one) has its texts read as its own bytes by Qt's
// driver, and refuses UTF-16.
std::optional<Kind> kindOf(const QSqlField& f, QSql::NumericalPrecisionPolicy policy, bool unicode)
{
    switch (f.metaType().id()) {
    case QMetaType::QString:
        if (unicode) return Kind::Text;
        return std::nullopt;
    case QMetaType::Int:
    case QMetaType::Short: return Kind::Int;
    case QMetaType::LongLong: return Kind::BigInt;
    case QMetaType::Double:
        if (policy == QSql::LowPrecisionDouble) return Kind::Double;
        return std::nullopt;
    case QMetaType::QDate: return Kind::Date;
    case QMetaType::QTime: return Kind::Time;
    case QMetaType::QDateTime: return Kind::DateTime;
    case QMetaType::QByteArray: return Kind::Bytes;
    default: return std::nullopt;
    }
}

[[noreturn]] void fail(SQLHANDLE h, const QString& what)
{
    const OdbcDiagnostics d = odbcDiagnostics(h, SQL_HANDLE_STMT);
    throw OdbcFailure{QSqlError(what, d.text, QSqlError::StatementError, d.states)};
}

class Reader {
public:
    explicit Reader(SQLHANDLE h) : h_(h) {}

    QVariant value(SQLUSMALLINT col, Kind kind)
    {
        SQLLEN ind = 0;
        switch (kind) {
        case Kind::Text: return text(col);
        case Kind::Int: {
            SQLINTEGER v = 0;
            get(col, SQL_C_SLONG, &v, sizeof v, ind);
            return ind == SQL_NULL_DATA ? QVariant(QMetaType::fromType<int>()) : QVariant(int(v));
        }
        case Kind::BigInt: {
            SQLBIGINT v = 0;
            get(col, SQL_C_SBIGINT, &v, sizeof v, ind);
            return ind == SQL_NULL_DATA ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(v));
        }
        case Kind::Double: {
            SQLDOUBLE v = 0;
            get(col, SQL_C_DOUBLE, &v, sizeof v, ind);
            return ind == SQL_NULL_DATA ? QVariant(QMetaType::fromType<double>()) : QVariant(double(v));
        }
        case Kind::Date: {
            DATE_STRUCT d{};
            get(col, SQL_C_DATE, &d, sizeof d, ind);
            return ind == SQL_NULL_DATA ? QVariant(QMetaType::fromType<QDate>()) : QVariant(QDate(d.year, d.month, d.day));
        }
        case Kind::Time: {
            TIME_STRUCT t{};
            get(col, SQL_C_TIME, &t, sizeof t, ind);
            return ind == SQL_NULL_DATA ? QVariant(QMetaType::fromType<QTime>()) : QVariant(QTime(t.hour, t.minute, t.second));
        }
        case Kind::DateTime: {
            TIMESTAMP_STRUCT t{};
            get(col, SQL_C_TIMESTAMP, &t, sizeof t, ind);
            if (ind == SQL_NULL_DATA) return QVariant(QMetaType::fromType<QDateTime>());
            return QVariant(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000))));
        }
        case Kind::Bytes: return bytes(col);
        }
        return {};
    }

private:
    // One value's read; a warning is only ever the truncation a longer text or blob gives.
    SQLRETURN get(SQLUSMALLINT col, SQLSMALLINT type, SQLPOINTER to, SQLLEN size, SQLLEN& ind)
    {
        const SQLRETURN r = SQLGetData(h_, col, type, to, size, &ind);
        if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO || r == SQL_NO_DATA) return r;
        fail(h_, QStringLiteral("Unable to read a value"));
    }

    QVariant text(SQLUSMALLINT col)
    {
        constexpr SQLLEN kBytes = SQLLEN(sizeof buf_);
        QString s = QStringLiteral("");  // an empty text is no null one
        for (;;) {
            SQLLEN ind = 0;
            if (get(col, SQL_C_WCHAR, buf_, kBytes, ind) == SQL_NO_DATA) break;
            // Qt's driver gives a missing text as a value of no type.
            if (ind == SQL_NULL_DATA) return QVariant();
            const bool more = ind == SQL_NO_TOTAL || ind >= kBytes - SQLLEN(sizeof(SQLWCHAR));
            const qsizetype got = more ? qsizetype(std::size(buf_)) - 1 : qsizetype(ind / SQLLEN(sizeof(SQLWCHAR)));
            s.append(QStringView(reinterpret_cast<const char16_t*>(buf_), got));
            if (!more) break;
        }
        return s;
    }

    QVariant bytes(SQLUSMALLINT col)
    {
        QByteArray b;
        for (;;) {
            SQLLEN ind = 0;
            const qsizetype at = b.size();
            b.resize(at + qsizetype(sizeof buf_));
            if (get(col, SQL_C_BINARY, b.data() + at, SQLLEN(sizeof buf_), ind) == SQL_NO_DATA) {
                b.resize(at);
                break;
            }
            if (ind == SQL_NULL_DATA) return QVariant(QMetaType::fromType<QByteArray>());
            const bool more = ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof buf_);
            b.resize(at + (more ? qsizetype(sizeof buf_) : qsizetype(ind)));
            if (!more) break;
        }
        return b;
    }

    SQLHANDLE h_;
    SQLWCHAR buf_[1024];
};

}  // namespace

bool odbcRows(QSqlQuery& q, const std::function<void(const QVariantList&)>& row)
{
    if (!q.isActive() || !q.isSelect() || q.at() != QSql::BeforeFirstRow) return false;
    if (q.driver() == nullptr || q.driver()->dbmsType() != QSqlDriver::PostgreSQL) return false;
    SQLHANDLE h = q.result() ? odbcHandle(q.result()->handle()) : nullptr;
    if (!h) return false;
    const QSqlRecord rec = q.record();
    if (rec.isEmpty()) return false;
    const bool unicode = q.driver()->hasFeature(QSqlDriver::Unicode);
    std::vector<Kind> kinds;
    kinds.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        const std::optional<Kind> k = kindOf(rec.field(i), q.numericalPrecisionPolicy(), unicode);
        if (!k) return false;
        kinds.push_back(*k);
    }
    Reader reader(h);
    QVariantList values(rec.count());
    for (;;) {
        const SQLRETURN r = SQLFetch(h);
        if (r == SQL_NO_DATA) break;
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) fail(h, QStringLiteral("Unable to fetch next"));
        for (int i = 0; i < rec.count(); ++i) values[i] = reader.value(SQLUSMALLINT(i + 1), kinds[size_t(i)]);
        row(values);
    }
    return true;
}

}  // namespace hemora::db::detail
