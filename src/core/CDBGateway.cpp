#include "core/CDBGateway.h"

#include "core/HemoraError.h"
#include "core/Schema.h"
#include "core/VbStrings.h"

namespace hemora {

namespace {
QString plainText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    default: return v.toString();
    }
}
}  // namespace

QString CDBGateway::cell(const db::Recordset& rs, const QString& column, Trim trim)
{
    try {
        const int i = rs.indexOf(column);
        if (i < 0) return {};
        const QVariant v = rs.field(i);
        if (v.isNull()) return {};
        const QString s = plainText(v);
        switch (trim) {
        case Trim::Both: return vb::trim(s);
        case Trim::Right: return vb::rtrim(s);
        case Trim::None: return s;
        }
        return s;
    } catch (...) {
        return {};
    }
}

const HemoraError& CDBGateway::noError()
{
    static const HemoraError none(0, QString());
    return none;
}

void CDBGateway::clearError()
{
    // Only a stored error is ever non-zero: a clear gateway stays as it is.
    if (error_.number() != 0) error_ = noError();
}

void CDBGateway::storeError(const HemoraError& error)
{
    error_ = error.number() == 0 ? HemoraError(err::InternalError, error.description(), error.sqlState(), error.where())
                                 : error;
}

void CDBGateway::RaiseError(const QString& context) const
{
    if (!IsError()) return;
    throw HemoraError(error_.number(), context + error_.description(), error_.sqlState(), error_.where());
}

QVariant CDBGateway::number(const QString& property)
{
    const QString t = property.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok) return n;
    const double d = t.toDouble(&ok);
    if (ok) return d;
    throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
}

void CDBGateway::readRows(db::Database& db, const QString& head, const CSQLWheres& wheres,
                          const CSQLOrderBys& orderBys, const std::function<void(const db::Recordset&)>& perRow)
{
    try {
        db::Recordset rs = db.query(head + wheres.Where() + orderBys.OrderBy(), wheres.Parameters());
        while (!rs.isEOF()) {
            perRow(rs);
            rs.MoveNext();
        }
        clearError();
    } catch (const HemoraError& e) {
        storeError(e);
    } catch (const std::exception& e) {
        storeError(HemoraError(err::InternalError, QString::fromLocal8Bit(e.what())));
    }
}

void CDBGateway::insertRow(db::Database& db, const QString& table,
                           const std::function<void(QStringList& columns, QVariantList& values)>& build)
{
    try {
        QStringList columns;
        QVariantList values;
        build(columns, values);
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        db.executePassThrough(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                                  QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                              values);
        clearError();
    } catch (const HemoraError& e) {
        storeError(e);
    } catch (const std::exception& e) {
        storeError(HemoraError(err::InternalError, QString::fromLocal8Bit(e.what())));
    }
}

QString CDBGateway::insertRow(const QString& table, const QStringList& columns)
{
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
}

void CDBGateway::insertText(db::Database& db, const QString& text, const std::function<void(QVariantList& values)>& build)
{
    try {
        QVariantList values;
        build(values);
        db.executePassThrough(text, values);
        clearError();
    } catch (const HemoraError& e) {
        storeError(e);
    } catch (const std::exception& e) {
        storeError(HemoraError(err::InternalError, QString::fromLocal8Bit(e.what())));
    }
}

void CDBUpdate::Update(const QString& sUpdate, const QString& sTable, const CSQLWheres& CWheres, db::Database& db,
                       const QVariantList& assignmentValues)
{
    try {
        // The table name is the only text taken into the statement; values are bound.
        db.executePassThrough(QStringLiteral("UPDATE ") + schema::Catalog::checkedName(sTable) + QStringLiteral(" SET ") + sUpdate + CWheres.Where(),
                              assignmentValues + CWheres.Parameters());
        clearError();
    } catch (const HemoraError& e) {
        storeError(e);
    } catch (const std::exception& e) {
        storeError(HemoraError(err::InternalError, QString::fromLocal8Bit(e.what())));
    }
}

}  // namespace hemora
