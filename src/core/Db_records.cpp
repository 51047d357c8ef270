/*
 * Holds query results in memory and lets a caller edit one table row by row on top of them. A
 * Recordset finds columns by name and reads values at its current position. A Dynaset loads its
 * rows through one SELECT, then collects changes in a buffer between AddNew or Edit and Update,
 * which turns the marked columns into an INSERT or UPDATE. Rows are addressed by their key
 * columns, using the key values as loaded. While a change is open, reads by name come from the
 * buffer instead of the loaded row.
 */
#include "core/Db.h"

#include "core/HemoraError.h"

namespace hemora::db {

// ---- Recordset ----

Recordset::Recordset(QStringList columns, std::vector<QVariantList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows))
{
}

// The comparison ignores case, and where a result has two columns of the same name the first one
// wins. Callers must check for -1 before indexing.
int Recordset::indexOf(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Recordset::field(int index) const
{
    // The position is checked before the index, so an empty result reports a missing record even
    // for a bad index.
    if (pos_ >= rows_.size()) throw HemoraError(err::NoCurrentRecord);
    if (index < 0 || index >= columns_.size()) throw HemoraError(err::ItemNotFound);
    return rows_[pos_][index];
}

QVariant Recordset::field(const QString& name) const
{
    // The name is resolved first: an unknown column reports itself even when there is no current
    // row.
    const int i = indexOf(name);
    if (i < 0) throw HemoraError(err::ItemNotFound, err::text(err::ItemNotFound) + QStringLiteral(" (") + name + QLatin1Char(')'));
    return field(i);
}

QString Recordset::text(const QString& name) const
{
    const QVariant v = field(name);
    return v.isNull() ? QString() : v.toString();
}

QString Recordset::text(int index) const
{
    if (pos_ >= rows_.size()) throw HemoraError(err::NoCurrentRecord);
    if (index < 0 || index >= columns_.size()) throw HemoraError(err::ItemNotFound);
    // The row's own value read in place (field() would copy it): a text is handed on shared.
    const QVariant& v = rows_[pos_][index];
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::QString) return *static_cast<const QString*>(v.constData());
    return v.toString();
}

// ---- Dynaset ----

Dynaset::Dynaset(Database& db, const QString& table, const QString& whereSql, const Params& params,
                 const QString& orderBy, const QStringList& keyColumns)
    : db_(db), table_(table), keys_(keyColumns)
{
    // Keys given by the caller take precedence; the site catalogue's primary key is only the
    // fallback. Without a key no single row could be addressed later, so construction fails.
    if (keys_.isEmpty()) {
        if (const auto* t = schema::site().table(table)) keys_ = t->primaryKey;
    }
    if (keys_.isEmpty())
        throw HemoraError(err::InternalError, QStringLiteral("Tabelle ohne Schlüssel: ") + table);
    QString sql = QStringLiteral("SELECT * FROM ") + schema::Catalog::ident(table, db.engine());
    if (!whereSql.isEmpty()) sql += QStringLiteral(" WHERE ") + whereSql;
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    rs_ = db.query(sql, params);
    // Update and Delete look their key columns up without a further check, so each must be among
    // the loaded columns.
    for (const auto& k : keys_)
        if (rs_.indexOf(k) < 0) throw HemoraError(err::ItemNotFound, err::text(err::ItemNotFound) + QStringLiteral(" (") + k + QLatin1Char(')'));
}

QVariant Dynaset::field(const QString& name) const
{
    // In Add mode a column not yet set reads as null; in Edit mode it reads as loaded.
    if (mode_ != Mode::None) {
        const int i = rs_.indexOf(name);
        if (i < 0) throw HemoraError(err::ItemNotFound, err::text(err::ItemNotFound) + QStringLiteral(" (") + name + QLatin1Char(')'));
        return buffer_[i];
    }
    return rs_.field(name);
}

QString Dynaset::text(const QString& name) const
{
    const QVariant v = field(name);
    return v.isNull() ? QString() : v.toString();
}

void Dynaset::AddNew()
{
    mode_ = Mode::Add;
    buffer_.clear();
    for (int i = 0; i < rs_.columns().size(); ++i) buffer_ << QVariant();
    // One flag per column separates a value set on purpose, even null, from one never touched.
    // Update leaves untouched columns out of the statement.
    changed_.assign(static_cast<size_t>(rs_.columns().size()), false);
}

void Dynaset::Edit()
{
    if (rs_.isEOF()) throw HemoraError(err::NoCurrentRecord);
    mode_ = Mode::Edit;
    // The buffer is a copy, so the loaded row keeps its old values, which Update needs to find the
    // row by its key.
    buffer_ = rs_.rows()[static_cast<size_t>(rs_.AbsolutePosition())];
    changed_.assign(static_cast<size_t>(rs_.columns().size()), false);
}

void Dynaset::setField(const QString& name, const QVariant& value)
{
    if (mode_ == Mode::None) throw HemoraError(err::NoCurrentRecord, QStringLiteral("Aktualisieren ohne AddNew oder Edit."));
    const int i = rs_.indexOf(name);
    if (i < 0) throw HemoraError(err::ItemNotFound, err::text(err::ItemNotFound) + QStringLiteral(" (") + name + QLatin1Char(')'));
    buffer_[i] = value;
    // The flag is set even when the value equals the old one, so the column is still written.
    changed_[static_cast<size_t>(i)] = true;
}

void Dynaset::CancelUpdate()
{
    mode_ = Mode::None;
    buffer_.clear();
}

// If the statement throws, the mode and buffer stay as they are, so the caller can correct a field
// and call again, or call CancelUpdate.
void Dynaset::Update()
{
    const auto e = db_.engine();
    const QStringList& cols = rs_.columns();
    if (mode_ == Mode::Add) {
        QStringList names, marks;
        Params values;
        // Names, marks and values grow together, which keeps each ? aligned with its value.
        for (int i = 0; i < cols.size(); ++i) {
            if (!changed_[static_cast<size_t>(i)]) continue;
            names << schema::Catalog::ident(cols[i], e);
            marks << QStringLiteral("?");
            values << buffer_[i];
        }
        const QString sql = QStringLiteral("INSERT INTO ") + schema::Catalog::ident(table_, e) + QStringLiteral(" (") +
                            names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                            marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        db_.execute(sql, values);
        lastInsertId_ = QVariant();
        const auto* t = schema::site().table(table_);
        bool counter = false;
        if (t)
            for (const auto& c : t->columns) counter = counter || c.type == schema::Type::Counter;
        if (counter) {
            // Both queries answer for the current session's latest insert, so no other insert may
            // run on this connection in between.
            const auto id = db_.scalar(db_.isServer() ? QStringLiteral("SELECT lastval()")
                                                      : QStringLiteral("SELECT last_insert_rowid()"));
            if (id) lastInsertId_ = *id;
        }
    } else if (mode_ == Mode::Edit) {
        QStringList sets, where;
        Params values;
        for (int i = 0; i < cols.size(); ++i) {
            if (!changed_[static_cast<size_t>(i)]) continue;
            sets << schema::Catalog::ident(cols[i], e) + QStringLiteral(" = ?");
            values << buffer_[i];
        }
        // An edit that set no field ends without touching the database.
        if (sets.isEmpty()) {
            mode_ = Mode::None;
            return;
        }
        // The key comes from the loaded row, not the buffer. Changing a key from 7 to 9 binds 9
        // for SET and then 7 for WHERE.
        const auto& original = rs_.rows()[static_cast<size_t>(rs_.AbsolutePosition())];
        for (const auto& k : keys_) {
            const int i = rs_.indexOf(k);
            // In SQL a comparison with = NULL matches no row, so a null key part needs IS NULL and
            // binds no value.
            if (original[i].isNull()) {
                where << schema::Catalog::ident(k, e) + QStringLiteral(" IS NULL");
            } else {
                where << schema::Catalog::ident(k, e) + QStringLiteral(" = ?");
                values << original[i];
            }
        }
        const QString sql = QStringLiteral("UPDATE ") + schema::Catalog::ident(table_, e) + QStringLiteral(" SET ") +
                            sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        // No row matched, for example because it was deleted or its key changed elsewhere since
        // loading.
        if (db_.execute(sql, values) < 1) throw HemoraError(err::NoCurrentRecord);
        // The record set shows the edited row from now on.
        auto rows = rs_.rows();
        rows[static_cast<size_t>(rs_.AbsolutePosition())] = buffer_;
        // The position is saved before the record set is replaced, since the new one does not
        // carry it over. With the new row in place, a following Edit finds the record by its new
        // key.
        const int pos = rs_.AbsolutePosition();
        rs_ = Recordset(rs_.columns(), std::move(rows));
        rs_.setAbsolutePosition(pos);
    } else {
        throw HemoraError(err::NoCurrentRecord, QStringLiteral("Aktualisieren ohne AddNew oder Edit."));
    }
    mode_ = Mode::None;
}

void Dynaset::Delete()
{
    if (rs_.isEOF()) throw HemoraError(err::NoCurrentRecord);
    const auto e = db_.engine();
    QStringList where;
    Params values;
    for (const auto& k : keys_) {
        // Key values come from the loaded row even while an edit is open, so a buffered key change
        // does not affect which row is deleted.
        const QVariant v = rs_.field(k);
        if (v.isNull()) {
            where << schema::Catalog::ident(k, e) + QStringLiteral(" IS NULL");
        } else {
            where << schema::Catalog::ident(k, e) + QStringLiteral(" = ?");
            values << v;
        }
    }
    db_.execute(QStringLiteral("DELETE FROM ") + schema::Catalog::ident(table_, e) + QStringLiteral(" WHERE ") +
                    where.join(QStringLiteral(" AND ")),
                values);
}

}  // namespace hemora::db
