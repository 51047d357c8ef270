/*
 * Stores a new version of a table row: the row is copied with some values changed, and the old one
 * can be set to aktiv 0. The public functions differ in their key columns, in how WANNEIN is
 * filled and in whether old rows are deactivated; they pass these choices to duplicate(). That
 * function reads the row under lock, lets buildCopy form the columns and values, and writes update
 * and insert in the same transaction. When no row is found, nothing is written.
 */
#include "core/mod_hemorauh.h"
#include "core/VbStrings.h"

#include "core/Db.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/mod_tools.h"
#include "core/CurrentRow.h"

#include <functional>


using hemora::HemoraError;
using hemora::Proc;
namespace db = hemora::db;

namespace mod_hemorauh {

namespace {

// A pair with an empty field name is unused. Names are compared in upper case, so the caller's
// spelling doesn't matter.
struct Pair {
    QString field;
    QString value;
};

// How the copy fills WANNEIN: New takes the value of CreateWannein(), Empty an empty text, and
// Source treats it like an ordinary column, from a pair or the source row.
enum class Stamp { New, Empty, Source };

using hemora::vb::rtrim;

// Table and key names come from the calling code; anything but a plain name is a program fault.
const QString& checkedName(const QString& name) { return hemora::schema::Catalog::checkedName(name); }

// The column's type decides, not its content: a text column holding "12" is no number. A NULL that
// still carries its type is recognised as well, so an empty number column can be given a number.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A text for a column in the column's own form: a number column gets the number (NULL for an
// empty text), any other column the text.
QVariant inColumnForm(const QString& text, const QVariant& source)
{
    // The text goes in unchanged here; blanks are trimmed only for number columns.
    if (!isNumber(source)) return text;
    if (text.trimmed().isEmpty()) return QVariant(source.metaType());
    bool ok = false;
    // Whole numbers are tried first, so long ones don't lose digits in a double. "12" gives 12 and
    // "1.5" gives 1.5, while "1,5" fails both ways and throws. That happens before the first
    // write.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (ok) return n;
    const double d = text.trimmed().toDouble(&ok);
    if (ok) return d;
    throw HemoraError(hemora::err::TypeMismatch, hemora::err::text(hemora::err::TypeMismatch));
}

// Both lists grow together: the value at a position belongs to the column at the same position,
// and the insert binds them in this order.
struct Copy {
    QStringList columns;
    QVariantList values;
};

// The copy of one source row (the current row of the record set).
Copy buildCopy(const db::Recordset& rs, const QList<Pair>& pairs, bool bAktiv, Stamp stamp, hemora::schema::Engine engine)
{
    Copy c;
    // The loop runs over the columns of the row read, so a pair naming a column the table doesn't
    // have changes nothing.
    for (int i = 0; i < rs.columns().size(); ++i) {
        const QString name = rtrim(rs.columns().at(i).toUpper());
        const QVariant value = rs.field(i);
        int named = -1;
        for (int k = 0; k < pairs.size(); ++k)
            if (!pairs[k].field.isEmpty() && pairs[k].field.toUpper() == name) {
                // If two pairs name the same column, the first one counts.
                named = k;
                break;
            }
        const bool empty = value.isNull() || rtrim(value.toString()).isEmpty();
        // Such a column is left out of the insert, and the database fills it with NULL or its
        // default. This comes before the special columns below, so they too are filled only if the
        // source row holds something or a pair names them. A pair with an empty value still gets
        // its column into the insert, which is how a value is cleared.
        if (named < 0 && empty) continue;

        QVariant out;
        // The order of the cases sets their rank. AKTIV (with bAktiv), WANNEIN (unless Source) and
        // WEREIN win over a pair of the same name. Without bAktiv, AKTIV comes from a pair or from
        // the source row.
        if (name == QLatin1String("AKTIV") && bAktiv) {
            out = -1;
        } else if (name == QLatin1String("WANNEIN") && stamp != Stamp::Source) {
            out = stamp == Stamp::New ? mod_tools::CreateWannein() : QString(QLatin1String(""));
        } else if (name == QLatin1String("WEREIN")) {
            out = inColumnForm(hemora::gUserCode, value);
        } else if (named >= 0) {
            out = inColumnForm(pairs[named].value, value);
        } else {
            // Numbers keep their type; anything else, dates included, is passed on as text without
            // trailing blanks.
            out = isNumber(value) ? value : QVariant(rtrim(value.toString()));
        }
        // The engine's quoting for reserved names such as END.
        c.columns << hemora::schema::Catalog::ident(name, engine);
        c.values << out;
    }
    return c;
}

// The column name becomes part of the statement text and has to pass checkedName; the value is
// only ever bound as a parameter.
struct Key {
    QString column;
    QVariant value;
};

// Sets the pairs' values from the current row as read under lock, or refuses the change (false).
using Derive = std::function<bool(const db::Recordset& current, QList<Pair>& pairs)>;

// True when the copy was stored.
bool duplicate(Proc& p, const QString& sTabelle, const QList<Key>& keys, bool bAktiv, bool replaceOld, Stamp stamp,
               const QList<Pair>& pairs, db::Database& db1, const Derive& derive = {}, const std::function<void()>& alsoWithin = {})
{
    bool stored = false;
    QString where;
    db::Params keyValues;
    Copy copy;
    bool found = false;
    // The names go into the statements of step 4: a failed check leaves, whatever the choice.
    p.guard(1, [&] {
        checkedName(sTabelle);
        // The keys PNR and AUFNAHME give "PNR = ? and AUFNAHME = ?". keyValues is filled in the
        // same order and serves the lock, the select and the update.
        QStringList conditions;
        for (const Key& k : keys) {
            conditions << checkedName(k.column) + QStringLiteral(" = ?");
            keyValues << k.value;
        }
        where = conditions.join(QStringLiteral(" and "));
    });
    // The row is read under its lock inside the unit of work that replaces it: a version another
    // workstation stored after a screen was filled is the one copied, never overwritten by an older one.
    p(4, [&] {
        // With bAktiv only active rows can be the source; without it any row of the key can,
        // including replaced ones.
        const QString select = QStringLiteral("select * from ") + sTabelle + QStringLiteral(" where ") + where +
                               (bAktiv ? QStringLiteral(" and aktiv = -1") : QString());
        // Set inside the transaction but handed to `stored` only after it has returned, so a
        // failure at its end doesn't count as stored.
        bool wrote = false;
        db1.transaction([&] {
            // Both flags start anew with the block, so nothing from an earlier run of it can
            // count.
            found = false;
            wrote = false;
            bool refused = false;
            // Several rows: the copy is made from the last one read.
            for (db::Recordset rs = db::readCurrentForUpdate(db1, sTabelle, keyValues, select, keyValues); !rs.isEOF(); rs.MoveNext()) {
                // Each row starts from the caller's pairs, so values derived for one row don't
                // reach the next. The refusal is overwritten along with the copy: the last row
                // read decides both.
                QList<Pair> values = pairs;
                refused = derive && !derive(rs, values);
                copy = buildCopy(rs, values, bAktiv, stamp, db1.engine());
                found = true;
            }
            // Leaves before the first write: the old row stays active and the function returns
            // false.
            if (!found || refused) return;
            QStringList marks;
            for (int i = 0; i < copy.columns.size(); ++i) marks << QStringLiteral("?");
            const QString insert = QStringLiteral("insert into ") + sTabelle + QStringLiteral(" (") +
                                   copy.columns.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                                   marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            // Old rows replaced and the copy inserted together: a failed insert must not leave the
            // key without a current row.
            if (replaceOld)
                Module2::DBExecute(QStringLiteral("update ") + sTabelle + QStringLiteral(" set aktiv = 0 where ") + where +
                                       QStringLiteral(" and aktiv = -1"),
                                   db1, keyValues);
            // The insert has to follow the update. An active copy under the same key would
            // otherwise meet the update's condition and be set to 0 together with the old rows.
            Module2::DBExecute(insert, db1, copy.values);
            // What depends on the new version is written with it, under the row's lock.
            if (alsoWithin) alsoWithin();
            wrote = true;
        });
        stored = wrote;
    });
    return stored && !p.left();
}

}  // namespace

// HEMORA_PAIR_PARAMS(1) becomes {"sEditField1", sEditField1}, {"sEditWert1", sEditWert1}: the
// names and values that Proc gets for one pair.
#define HEMORA_PAIR_PARAMS(n) {"sEditField" #n, sEditField##n}, {"sEditWert" #n, sEditWert##n}
// The field/value pairs 1..5 of the wrappers below.
#define HEMORA_EDIT_PAIRS_5 \
    {sEditField1, sEditWert1}, {sEditField2, sEditWert2}, {sEditField3, sEditWert3}, {sEditField4, sEditWert4}, \
        {sEditField5, sEditWert5}

void DuplicateDBRow(const QString& sTabelle, const QString& sPNR, const QString& sAUFNAHME, bool bAktiv,
                    const QString& sEditField1, const QString& sEditWert1, const QString& sEditField2,
                    const QString& sEditWert2, const QString& sEditField3, const QString& sEditWert3,
                    const QString& sEditField4, const QString& sEditWert4, const QString& sEditField5,
                    const QString& sEditWert5, db::Database& db1)
{
    Proc p("[mod_hemorauh] Sub DuplicateDBRow(sTabelle As String, sPNR As String, sAUFNAHME As String, bAktiv As "
           "Boolean, sEditField1 As String, sEditWert1 As String, sEditField2 As String, sEditWert2 As String, "
           "sEditField3 As String, sEditWert3 As String, sEditField4 As String, sEditWert4 As String, sEditField5 As "
           "String, sEditWert5 As String, db1 As Database)",
           {{"sTabelle", sTabelle}, {"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"bAktiv", bAktiv}, HEMORA_PAIR_PARAMS(1),
            HEMORA_PAIR_PARAMS(2), HEMORA_PAIR_PARAMS(3), HEMORA_PAIR_PARAMS(4), HEMORA_PAIR_PARAMS(5),
            {"db1", hemora::objParam}});
    // bAktiv is passed twice: it limits the source to active rows and also has them replaced. When
    // false, the old rows stay as they are and the copy is added beside them.
    duplicate(p, sTabelle, {{QStringLiteral("PNR"), rtrim(sPNR)}, {QStringLiteral("AUFNAHME"), sAUFNAHME}}, bAktiv,
              bAktiv, Stamp::New,
              {HEMORA_EDIT_PAIRS_5},
              db1);
}

void DuplicateDBRowWanneinLeer(const QString& sTabelle, const QString& sPNR, const QString& sAUFNAHME, bool bAktiv,
                               const QString& sEditField1, const QString& sEditWert1, const QString& sEditField2,
                               const QString& sEditWert2, const QString& sEditField3, const QString& sEditWert3,
                               const QString& sEditField4, const QString& sEditWert4, const QString& sEditField5,
                               const QString& sEditWert5, db::Database& db1)
{
    Proc p("[mod_hemorauh] Sub DuplicateDBRowWanneinLeer(sTabelle As String, sPNR As String, sAUFNAHME As String, "
           "bAktiv As Boolean, sEditField1 As String, sEditWert1 As String, sEditField2 As String, sEditWert2 As "
           "String, sEditField3 As String, sEditWert3 As String, sEditField4 As String, sEditWert4 As String, "
           "sEditField5 As String, sEditWert5 As String, db1 As Database)",
           {{"sTabelle", sTabelle}, {"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"bAktiv", bAktiv}, HEMORA_PAIR_PARAMS(1),
            HEMORA_PAIR_PARAMS(2), HEMORA_PAIR_PARAMS(3), HEMORA_PAIR_PARAMS(4), HEMORA_PAIR_PARAMS(5),
            {"db1", hemora::objParam}});
    // Differs from DuplicateDBRow only in the stamp: a WANNEIN filled in the source row is emptied
    // in the copy.
    duplicate(p, sTabelle, {{QStringLiteral("PNR"), rtrim(sPNR)}, {QStringLiteral("AUFNAHME"), sAUFNAHME}}, bAktiv,
              bAktiv, Stamp::Empty,
              {HEMORA_EDIT_PAIRS_5},
              db1);
}

void DuplicateDBRowOnlyPNR(const QString& sTabelle, const QString& sPNR, bool bAktiv, const QString& sEditField1,
                           const QString& sEditWert1, const QString& sEditField2, const QString& sEditWert2,
                           const QString& sEditField3, const QString& sEditWert3, const QString& sEditField4,
                           const QString& sEditWert4, const QString& sEditField5, const QString& sEditWert5,
                           db::Database& db1)
{
    Proc p("[mod_hemorauh] Sub DuplicateDBRowOnlyPNR(sTabelle As String, sPNR As String, bAktiv As Boolean, "
           "sEditField1 As String, sEditWert1 As String, sEditField2 As String, sEditWert2 As String, sEditField3 As "
           "String, sEditWert3 As String, sEditField4 As String, sEditWert4 As String, sEditField5 As String, "
           "sEditWert5 As String, db1 As Database)",
           {{"sTabelle", sTabelle}, {"sPNR", sPNR}, {"bAktiv", bAktiv}, HEMORA_PAIR_PARAMS(1), HEMORA_PAIR_PARAMS(2),
            HEMORA_PAIR_PARAMS(3), HEMORA_PAIR_PARAMS(4), HEMORA_PAIR_PARAMS(5), {"db1", hemora::objParam}});
    // The key is PNR alone. If three active rows share it, all three are set to 0 and one copy,
    // made from the last one read, takes their place.
    duplicate(p, sTabelle, {{QStringLiteral("PNR"), rtrim(sPNR)}}, bAktiv, bAktiv, Stamp::New,
              {HEMORA_EDIT_PAIRS_5},
              db1);
}

bool DuplicateDBRowOnlyPNRDerived(const QString& sTabelle, const QString& sPNR, const QStringList& fields,
                                  const DeriveValues& derive, db::Database& db1)
{
    // value() gives an empty text past the end of the list, so fewer than five fields are fine.
    // Proc gets the first five names with empty values, because the values are known only once the
    // row has been read; the copy uses all fields.
    const auto field = [&](int i) { return fields.value(i); };
    Proc p("[mod_hemorauh] Sub DuplicateDBRowOnlyPNR(sTabelle As String, sPNR As String, bAktiv As Boolean, "
           "sEditField1 As String, sEditWert1 As String, sEditField2 As String, sEditWert2 As String, sEditField3 As "
           "String, sEditWert3 As String, sEditField4 As String, sEditWert4 As String, sEditField5 As String, "
           "sEditWert5 As String, db1 As Database)",
           {{"sTabelle", sTabelle}, {"sPNR", sPNR}, {"bAktiv", true}, {"sEditField1", field(0)}, {"sEditWert1", QString()},
            {"sEditField2", field(1)}, {"sEditWert2", QString()}, {"sEditField3", field(2)}, {"sEditWert3", QString()},
            {"sEditField4", field(3)}, {"sEditWert4", QString()}, {"sEditField5", field(4)}, {"sEditWert5", QString()},
            {"db1", hemora::objParam}});
    QList<Pair> pairs;
    for (const QString& f : fields) pairs.append({f, QString()});
    return duplicate(p, sTabelle, {{QStringLiteral("PNR"), rtrim(sPNR)}}, true, true, Stamp::New, pairs, db1,
                     [&](const db::Recordset& current, QList<Pair>& values) {
                         QStringList derived;
                         if (!derive(current, derived)) return false;
                         // Values are matched by position. If derive gives fewer than there are
                         // fields, the rest become empty, which means NULL in a number column.
                         for (int i = 0; i < values.size(); ++i) values[i].value = derived.value(i);
                         return true;
                     });
}

void DuplicateDBRowKons(const QString& sTabelle, const QString& sknr, const QString& sbart, bool bAktiv,
                        const QString& sEditField1, const QString& sEditWert1, const QString& sEditField2,
                        const QString& sEditWert2, const QString& sEditField3, const QString& sEditWert3,
                        const QString& sEditField4, const QString& sEditWert4, const QString& sEditField5,
                        const QString& sEditWert5, const QString& sEditField6, const QString& sEditWert6,
                        db::Database& db1, const std::function<void()>& alsoWithin)
{
    Proc p("[mod_hemorauh] Sub DuplicateDBRowKons(sTabelle As String, sknr As String, sbart As String, bAktiv As "
           "Boolean, sEditField1 As String, sEditWert1 As String, sEditField2 As String, sEditWert2 As String, "
           "sEditField3 As String, sEditWert3 As String, sEditField4 As String, sEditWert4 As String, sEditField5 As "
           "String, sEditWert5 As String, sEditField6 As String, sEditWert6 As String, db1 As Database)",
           {{"sTabelle", sTabelle}, {"sknr", sknr}, {"sbart", sbart}, {"bAktiv", bAktiv}, HEMORA_PAIR_PARAMS(1),
            HEMORA_PAIR_PARAMS(2), HEMORA_PAIR_PARAMS(3), HEMORA_PAIR_PARAMS(4), HEMORA_PAIR_PARAMS(5),
            HEMORA_PAIR_PARAMS(6), {"db1", hemora::objParam}});
    // Source keeps the row's WANNEIN unless a pair sets another. alsoWithin runs after the insert
    // in the same transaction, so an exception from it keeps the copy from counting as stored.
    duplicate(p, sTabelle, {{QStringLiteral("KNR"), rtrim(sknr)}, {QStringLiteral("bart"), sbart}}, bAktiv, bAktiv,
              Stamp::Source,
              {HEMORA_EDIT_PAIRS_5, {sEditField6, sEditWert6}},
              db1, {}, alsoWithin);
}

// The caller names the key column, and the two flags are independent. With bAktiv true and
// bDeaktivieren false, the active row is copied and stays active, so the key then has two active
// rows. With bAktiv false and bDeaktivieren true, any row can be the source, and the active ones
// are set to 0.
void DuplicateDBRow4PK1(const QString& sTabelle, const QString& sPKWert, const QString& sPKField, bool bAktiv,
                        bool bDeaktivieren, const QString& sEditField1, const QString& sEditWert1,
                        const QString& sEditField2, const QString& sEditWert2, const QString& sEditField3,
                        const QString& sEditWert3, const QString& sEditField4, const QString& sEditWert4,
                        const QString& sEditField5, const QString& sEditWert5, db::Database& db1)
{
    Proc p("[mod_hemorauh] Sub DuplicateDBRow4PK1(sTabelle As String, sPKWert As String, sPKField As String, bAktiv "
           "As Boolean, bDeaktivieren As Boolean, sEditField1 As String, sEditWert1 As String, sEditField2 As String, "
           "sEditWert2 As String, sEditField3 As String, sEditWert3 As String, sEditField4 As String, sEditWert4 As "
           "String, sEditField5 As String, sEditWert5 As String, db1 As Database)",
           {{"sTabelle", sTabelle}, {"bAktiv", bAktiv}, HEMORA_PAIR_PARAMS(1), HEMORA_PAIR_PARAMS(2),
            HEMORA_PAIR_PARAMS(3), HEMORA_PAIR_PARAMS(4), HEMORA_PAIR_PARAMS(5), {"db1", hemora::objParam}});
    duplicate(p, sTabelle, {{rtrim(sPKField), rtrim(sPKWert)}}, bAktiv, bDeaktivieren, Stamp::New,
              {HEMORA_EDIT_PAIRS_5},
              db1);
}

}  // namespace mod_hemorauh

#undef HEMORA_EDIT_PAIRS_5
#undef HEMORA_PAIR_PARAMS
