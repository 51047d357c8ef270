// The validation marks of an admission's results.
#include "archive/Lindgau.h"

#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"

#include <QStringList>

namespace Lindgau {

using namespace hemora;

namespace {

// The result tables in the order the reset walks them (patbgr_a first); the name goes into the
// statement text, so only these are accepted.
const QStringList& resultTables()
{
    // The spelling is binding: isValidatedTable compares exactly, so callers pass upper case. A
    // table added here is also reset by ResetVidierung4Aufnahme unless skipped there, and it needs
    // its own case in rowKeyColumn and resultColumn if its columns are not INTDC and erg.
    static const QStringList t = {QStringLiteral("PATBGR_A"), QStringLiteral("AK_SCREE"), QStringLiteral("AK_BEFUN"),
                                  QStringLiteral("COOMBS"),   QStringLiteral("MCOOMBS"),  QStringLiteral("DCOOMBS"),
                                  QStringLiteral("DU_SUCH"),  QStringLiteral("DU_BEST"),  QStringLiteral("IGGSUB")};
    return t;
}

}  // namespace

bool isValidatedTable(const QString& upperName) { return resultTables().contains(upperName); }

// The key column that markFiledRows puts into its statements. Any name not listed, even an unknown
// one, gets INTDC, so the table has to pass isValidatedTable first.
QString rowKeyColumn(const QString& upperName)
{
    if (upperName == QLatin1String("PATBGR_A")) return QStringLiteral("Intpatbgr");
    if (upperName == QLatin1String("AK_SCREE")) return QStringLiteral("INTAks");
    if (upperName == QLatin1String("AK_BEFUN")) return QStringLiteral("intak");
    return QStringLiteral("INTDC");
}

namespace {

// The column whose value a validation vouches for: the group reading of a determination, the
// finding of an antibody identification, the result of the others.
QString resultColumn(const QString& upperName)
{
    // markFiledRows compares this column with the filed result before it marks a row, so a wrong
    // column here would leave rows unmarked or mark them on the wrong value.
    if (upperName == QLatin1String("PATBGR_A")) return QStringLiteral("BGR");
    if (upperName == QLatin1String("AK_BEFUN")) return QStringLiteral("befund");
    return QStringLiteral("erg");
}

// Trimmed row ids in the order they were filed. Each filed row lands in one of the two lists:
// marked when its update was issued, changed when it was passed over.
struct Marked {
    QStringList marked, changed;
};

// One unit: each filed row read again under lock and marked only while it is active and still holds
// what the commit filed; one corrected or withdrawn since is not what is validated and keeps its mark.
Marked markFiledRows(const hemora::Released& r, const QString& table, const QString& sets, const db::Params& values, const QString& pnr,
                     const QString& aufnahme, const FiledResult& filed, db::Database& db1)
{
    Marked out;
    // Without rows there is no transaction and no grant, and both lists come back empty.
    if (filed.rows.isEmpty()) return out;
    const QString key = rowKeyColumn(table);
    const QString result = vb::trim(filed.result);
    const db::Params admission{vb::rtrim(pnr), vb::rtrim(aufnahme)};
    db1.transaction([&] {
        // Emptied inside the unit, so that a body run a second time would not list its rows twice.
        out = {};
        r.grant(db1, table, admission);
        for (const QString& row : filed.rows) {
            // The order follows the placeholders: row id, patient, admission. The update appends
            // the same three after its SET values.
            const db::Params rowKey = db::Params{vb::trim(row)} + admission;
            const auto held = db1.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE TRIM(%3) = ? AND pnr = ? AND aufnahme = ? AND aktiv = -1")
                                                 .arg(resultColumn(table), table, key) +
                                             db1.forUpdate(),
                                         rowKey);
            // An empty filed result vouches for nothing, so all its rows go to changed. So does a
            // row that is no longer active, holds NULL or reads differently: filed "A pos" against
            // a stored "A neg" is passed over, while surrounding blanks make no difference.
            if (result.isEmpty() || !held || held->isNull() || vb::trim(held->toString()) != result) {
                out.changed << vb::trim(row);
                continue;
            }
            // The row's own grant comes after the comparison and directly before its update, so a
            // row passed over gets none.
            r.grant(db1, table, {vb::trim(row)});
            // Table and column names cannot be bound and come from the fixed names in this file;
            // the values are bound. For PATBGR_A the SET part takes mark and stamp, then the WHERE
            // part takes row id, patient and admission.
            db1.execute(QStringLiteral("UPDATE %1 SET %2 WHERE TRIM(%3) = ? AND pnr = ? AND aufnahme = ? AND aktiv = -1").arg(table, sets, key),
                        values + rowKey);
            out.marked << vb::trim(row);
        }
    });
    return out;
}

// Each name ends in a blank because sayNotMarked appends the row ids directly, as in "Das Ergebnis
// (COOMBS) 12, 15".
QString resultName(const QString& upperName)
{
    if (upperName == QLatin1String("PATBGR_A")) return QStringLiteral("Die Blutgruppenbestimmung ");
    if (upperName == QLatin1String("AK_SCREE")) return QStringLiteral("Das Antikörper-Screening ");
    if (upperName == QLatin1String("AK_BEFUN")) return QStringLiteral("Die Antikörperdifferenzierung ");
    return QStringLiteral("Das Ergebnis (") + upperName + QStringLiteral(") ");
}

// Said after the unit: the rows left unmarked, by name.
void sayNotMarked(const QString& table, const QStringList& changed, const QString& pnr, const QString& aufnahme, const QString& result)
{
    if (changed.isEmpty()) return;
    platform::MsgBox(resultName(table) + changed.join(QStringLiteral(", ")) + QStringLiteral(" des Patienten ") + vb::trim(pnr) +
                         QStringLiteral(", Aufnahme ") + vb::trim(aufnahme) +
                         QStringLiteral(" wurde inzwischen geändert oder zurückgenommen und ist nicht vidiert (Ergebnis: ") +
                         vb::trim(result) + QStringLiteral(")."),
                     platform::vbExclamation, QStringLiteral("Vidierung"));
}

}  // namespace

// Checks the table, works out the mark, writes it through markFiledRows, then reports the rows
// passed over. The caller gets back only the ids marked; filed.result is the one value all filed
// rows must still hold.
QStringList SetVidierung4Tabelle(const hemora::Released& r, QString& tabelle, const QString& pnr, const QString& aufnahme,
                                 const FiledResult& filed, db::Database& db1)
{
    Proc p("[Lindgau] Public Sub SetVidierung4Tabelle(sTabelle As String, sPNR As String, sAUFNAHME As String, db As Database)",
           {{"sTabelle", tabelle}, {"sPNR", pnr}, {"sAUFNAHME", aufnahme}, {"rows", filed.rows.join(QLatin1Char(','))}, {"result", filed.result},
            {"db", objParam}});
    // With the setting off nothing is checked or written, and `tabelle` keeps its spelling.
    if (settings::integer("BEFUND_LINDGAU") != 1) return {};
    p.guard(1, [&] {
        r.require();
        // The caller's variable is changed too: "patbgr_a " becomes "PATBGR_A". A leading blank
        // stays and the name is refused.
        tabelle = vb::rtrim(tabelle).toUpper();
        if (!isValidatedTable(tabelle))
            throw HemoraError(err::InternalError, QStringLiteral("Unbekannte Ergebnistabelle: %1").arg(tabelle));
    });
    // Placed after the check, so an unknown table raises even when no rows were filed.
    if (filed.rows.isEmpty()) return {};
    QVariant mark;
    p(2, [&] {
        // The case number is looked up only when the first two conditions are false.
        const bool open = vb::trim(gUserArztCode).isEmpty() || settings::integer("LINDGAU_VIDIERUNG") == 1 ||
                          vb::trim(Module7::GetAZ(pnr, aufnahme, db1)).isEmpty();
        // -10 is the value the reset writes as well, so such a row stays open although it goes
        // through the update; otherwise user code "417" is stored as 417.
        mark = open ? QVariant(-10) : QVariant(vb::trim(gUserCode).toInt());
    });
    Marked done;
    p(3, [&] {
        r.require();
        // Taken once, so all rows of the call carry the same time. Day and hour stand without a
        // blank between them: day 05, hour 14 reads "0514".
        const QString stamp = clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
        const bool bgr = tabelle == QLatin1String("PATBGR_A");
        // Both variants take two values in the same order, mark then stamp, as passed to
        // markFiledRows.
        const QString sets = bgr ? QStringLiteral("code3 = ?, wanncode3 = ?") : QStringLiteral("codeVI = ?, wannVI = ?");
        done = markFiledRows(r, tabelle, sets, {mark, stamp}, pnr, aufnahme, filed, db1);
    });
    p(4, [&] { sayNotMarked(tabelle, done.changed, pnr, aufnahme, filed.result); });
    return done.marked;
}

// Works like SetVidierung4Tabelle but for AK_SCREE alone, with the caller's code as the mark and
// without asking the settings. Only codevi is written; wannVI stays as it was.
QStringList SetCodeVI4AKScree(const hemora::Released& r, const QString& pnr, const QString& aufnahme, const QStringList& rows,
                              const QString& result, const QString& code, db::Database& db1)
{
    Proc p("[Lindgau] Public Sub SetCodeVI4AKScree(sPNR As String, sAUFNAHME As String, sCodeVI As String, db As Database)",
           {{"sPNR", pnr}, {"sAUFNAHME", aufnahme}, {"rows", rows.join(QLatin1Char(','))}, {"result", result}, {"sCodeVI", code}, {"db", objParam}});
    QVariant value;
    p.guard(1, [&] {
        bool ok = false;
        // Converted before any row is touched: " 12 " gives 12 and "-10" is accepted, while an
        // empty code or "12a" raises a type mismatch.
        const int n = vb::trim(code).toInt(&ok);
        if (!ok) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
        value = n;
    });
    const QString table = QStringLiteral("AK_SCREE");
    Marked done;
    p(2, [&] {
        r.require();
        done = markFiledRows(r, table, QStringLiteral("codevi = ?"), {value}, pnr, aufnahme, {rows, result}, db1);
    });
    p(3, [&] { sayNotMarked(table, done.changed, pnr, aufnahme, result); });
    return done.marked;
}

// Reopens the admission's active rows whatever result they hold, unlike the marking above, which
// compares first. The time columns are not touched.
void ResetVidierung4Aufnahme(const QString& pnr, const QString& aufnahme, db::Database& db1)
{
    Proc p("[Lindgau] Public Sub ResetVidierung4Aufnahme(sPNR As String, sAUFNAHME As String, db As Database)",
           {{"sPNR", pnr}, {"sAUFNAHME", aufnahme}, {"db", objParam}});
    const db::Params key{vb::rtrim(pnr), vb::rtrim(aufnahme)};
    // All eight marks or none: a finding must never go out with some results still marked validated.
    p(1, [&] {
        db1.transaction([&] {
            for (const QString& t : resultTables()) {
                if (t == QLatin1String("IGGSUB")) continue;  // not one of the reset's tables
                // The blood group table keeps its mark in code3, the same column
                // SetVidierung4Tabelle writes.
                const QString column = t == QLatin1String("PATBGR_A") ? QStringLiteral("code3") : QStringLiteral("codevi");
                db1.execute(QStringLiteral("UPDATE %1 SET %2 = -10 WHERE pnr = ? AND aufnahme = ? AND aktiv = -1").arg(t, column), key);
            }
        });
    });
}

bool OffeneVidierung4Aufnahme(const QString& pnr, const QString& aufnahme, db::Database& db1)
{
    // What counts as open is decided by the view; a single row is enough for true.
    return db1.scalar(QStringLiteral("SELECT 1 FROM vw_offene_vidierungen WHERE pnr = ? AND aufnahme = ?"),
                      {vb::rtrim(pnr), vb::rtrim(aufnahme)})
        .has_value();
}

QString GetWerein4Aufnahme(const QString& pnr, const QString& aufnahme, db::Database& db1)
{
    // "NO" stands for no active row or a NULL WEREIN. A blank WEREIN gives "" instead, and among
    // several active rows the last one read that is not NULL counts.
    QString result = QStringLiteral("NO");
    db1.forEachRow(QStringLiteral("SELECT WEREIN FROM Patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                   {vb::rtrim(pnr), vb::rtrim(aufnahme)}, [&](const QVariantList& v) {
                       if (!v.at(0).isNull()) result = vb::rtrim(v.at(0).toString());
                   });
    return result;
}

}  // namespace Lindgau
