// The table-gateway pattern: Query reads rows into record objects of a collection, Insert writes
// one record as a new row, CDBUpdate runs one UPDATE. Gateways never show a message and never
// raise: a failure is kept in IsError / ErrorText for the caller to test right after the call.
#pragma once
#include "core/CSQLOrderBys.h"
#include "core/CSQLWheres.h"
#include "core/Db.h"
#include "core/HemoraError.h"

#include <functional>

namespace hemora {

// The collection class of a record class (CBlutban1 -> cBlutban1s).
template <class T>
class RecordCollection : public KeyedCollection<T> {
public:
    std::shared_ptr<T> Add(std::shared_ptr<T> record, const QString& sKey = QString()) { return this->list_.add(record, sKey); }
    std::shared_ptr<T> Add(const T& record, const QString& sKey = QString())
    {
        return this->list_.add(std::make_shared<T>(record), sKey);
    }
};

// Error state and the shared read/write steps of every gateway.
class CDBGateway {
public:
    const QString& ErrorText() const { return error_.description(); }
    bool IsError() const { return error_.number() != 0; }
    long ErrorNumber() const { return error_.number(); }
    // The failure as it was raised (number, driver text, state code, statement), so that a caller
    // inside a unit of work can pass it on and a busy or conflicting write is retried.
    const HemoraError& Error() const { return error_; }
    // Raises the kept failure again, its description preceded by `context`; nothing when none.
    void RaiseError(const QString& context = QString()) const;

    enum class Trim { Both, Right, None };
    // The column of the current row as text: numbers in plain decimal form; "" when the column is
    // missing, NULL or cannot be read.
    static QString cell(const db::Recordset& rs, const QString& column, Trim trim = Trim::Both);

protected:
    // Runs the read; perRow is called for each row in server order. A failure is stored.
    void readRows(db::Database& db, const QString& head, const CSQLWheres& wheres, const CSQLOrderBys& orderBys,
                  const std::function<void(const db::Recordset&)>& perRow);
    // One insert with one bound value per column, the columns and values made by `build` (which
    // may raise, for a property that is no number); a failure is stored.
    void insertRow(db::Database& db, const QString& table,
                   const std::function<void(QStringList& columns, QVariantList& values)>& build);
    // The text of that insert for fixed columns, for a gateway that keeps it between its rows.
    static QString insertRow(const QString& table, const QStringList& columns);
    // Runs a text made by insertRow with the values `build` makes (it may raise); a failure is stored.
    void insertText(db::Database& db, const QString& text, const std::function<void(QVariantList& values)>& build);
    void clearError();
    void storeError(const HemoraError& error);
    // A property as a number for a numeric column; raises 13 when it is not one.
    static QVariant number(const QString& property);

private:
    // No error, made once: a gateway made for each row (a receipt's 500) shares its texts.
    static const HemoraError& noError();
    HemoraError error_ = noError();
};

// One UPDATE with a condition list: "UPDATE " + sTable + " SET " + sUpdate + CWheres.Where().
// The assignment values are bound first, then the conditions' values.
class CDBUpdate : public CDBGateway {
public:
    void Update(const QString& sUpdate, const QString& sTable, const CSQLWheres& CWheres, db::Database& db,
                const QVariantList& assignmentValues = {});
};

}  // namespace hemora
