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
    static const QStringList t = {QStringLiteral("PATBGR_A"), QStringLiteral("AK_SCREE"), QStringLiteral("AK_BEFUN"),
                                  QStringLiteral("COOMBS"),   QStringLiteral("MCOOMBS"),  QStringLiteral("DCOOMBS"),
                                  QStringLiteral("DU_SUCH"),  QStringLiteral("DU_BEST"),  QStringLiteral("IGGSUB")};
    return t;
}

}  // namespace

bool isValidatedTable(const QString& upperName) { return resultTables().contains(upperName); }

QString rowKeyColumn(const QString& upperName)
{
    if (upperName == QLatin1String("PATBGR_A")) return QStringLiteral("Intpatbgr");
    if (upperName == QLatin1String("AK_SCREE")) return QStringLiteral("INTAks");
    if (upperName == QLatin1String("AK_BEFUN")) return QStringLiteral("intak");
    return QStringLiteral("INTDC");
}

namespace {

// One unit: the admission's grant and each named row's, then exactly those rows; a row of the
// admission the commit did not file keeps its mark.
void markRows(const hemora::Released& r, const QString& table, const QString& sets, const db::Params& values, const QString& pnr,
              const QString& aufnahme, const QStringList& rows, db::Database& db1)
{
    if (rows.isEmpty()) return;
    const QString key = rowKeyColumn(table);
    db1.transaction([&] {
        r.grant(db1, table, {vb::rtrim(pnr), vb::rtrim(aufnahme)});
        for (const QString& row : rows) {
            r.grant(db1, table, {vb::trim(row)});
            db1.execute(QStringLiteral("UPDATE %1 SET %2 WHERE TRIM(%3) = ? AND pnr = ? AND aufnahme = ? AND aktiv = -1").arg(table, sets, key),
                        values + db::Params{vb::trim(row), vb::rtrim(pnr), vb::rtrim(aufnahme)});
        }
    });
}

}  // namespace

void SetVidierung4Tabelle(const hemora::Released& r, QString& tabelle, const QString& pnr, const QString& aufnahme, const QStringList& rows,
                          db::Database& db1)
{
    Proc p("[Lindgau] Public Sub SetVidierung4Tabelle(sTabelle As String, sPNR As String, sAUFNAHME As String, db As Database)",
           {{"sTabelle", tabelle}, {"sPNR", pnr}, {"sAUFNAHME", aufnahme}, {"rows", rows.join(QLatin1Char(','))}, {"db", objParam}});
    if (settings::integer("BEFUND_LINDGAU") != 1) return;
    p.guard(1, [&] {
        r.require();
        tabelle = vb::rtrim(tabelle).toUpper();
        if (!isValidatedTable(tabelle))
            throw HemoraError(err::InternalError, QStringLiteral("Unbekannte Ergebnistabelle: %1").arg(tabelle));
    });
    if (rows.isEmpty()) return;
    QVariant mark;
    p(2, [&] {
        const bool open = vb::trim(gUserArztCode).isEmpty() || settings::integer("LINDGAU_VIDIERUNG") == 1 ||
                          vb::trim(Module7::GetAZ(pnr, aufnahme, db1)).isEmpty();
        mark = open ? QVariant(-10) : QVariant(vb::trim(gUserCode).toInt());
    });
    p(3, [&] {
        r.require();
        const QString stamp = clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
        const bool bgr = tabelle == QLatin1String("PATBGR_A");
        const QString sets = bgr ? QStringLiteral("code3 = ?, wanncode3 = ?") : QStringLiteral("codeVI = ?, wannVI = ?");
        markRows(r, tabelle, sets, {mark, stamp}, pnr, aufnahme, rows, db1);
    });
}

QStringList SetCodeVI4AKScree(const hemora::Released& r, const QString& pnr, const QString& aufnahme, const QStringList& rows,
                              const QString& result, const QString& code, db::Database& db1)
{
    Proc p("[Lindgau] Public Sub SetCodeVI4AKScree(sPNR As String, sAUFNAHME As String, sCodeVI As String, db As Database)",
           {{"sPNR", pnr}, {"sAUFNAHME", aufnahme}, {"rows", rows.join(QLatin1Char(','))}, {"result", result}, {"sCodeVI", code}, {"db", objParam}});
    QVariant value;
    p.guard(1, [&] {
        bool ok = false;
        const int n = vb::trim(code).toInt(&ok);
        if (!ok) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
        value = n;
    });
    QStringList marked, changed;
    p(2, [&] {
        r.require();
        if (rows.isEmpty()) return;
        const db::Params admission{vb::rtrim(pnr), vb::rtrim(aufnahme)};
        db1.transaction([&] {
            marked.clear();
            changed.clear();
            r.grant(db1, QStringLiteral("AK_SCREE"), admission);
            for (const QString& row : rows) {
                const db::Params key = db::Params{vb::trim(row)} + admission;
                // A row corrected or withdrawn since the commit filed or showed it is not what the
                // physician validates.
                const auto held = db1.scalar(QStringLiteral("SELECT erg FROM AK_SCREE WHERE TRIM(INTAks) = ? AND pnr = ? AND aufnahme = ? "
                                                            "AND aktiv = -1") +
                                                 db1.forUpdate(),
                                             key);
                if (vb::trim(result).isEmpty() || !held || held->isNull() || vb::trim(held->toString()) != vb::trim(result)) {
                    changed << vb::trim(row);
                    continue;
                }
                r.grant(db1, QStringLiteral("AK_SCREE"), {vb::trim(row)});
                db1.execute(QStringLiteral("UPDATE AK_SCREE SET codevi = ? WHERE TRIM(INTAks) = ? AND pnr = ? AND aufnahme = ? AND aktiv = -1"),
                            db::Params{value} + key);
                marked << vb::trim(row);
            }
        });
    });
    p(3, [&] {
        if (changed.isEmpty()) return;
        platform::MsgBox(QStringLiteral("Das Antikörper-Screening ") + changed.join(QStringLiteral(", ")) + QStringLiteral(" des Patienten ") +
                             vb::trim(pnr) + QStringLiteral(", Aufnahme ") + vb::trim(aufnahme) +
                             QStringLiteral(" wurde inzwischen geändert oder zurückgenommen und ist nicht vidiert (Ergebnis: ") +
                             vb::trim(result) + QStringLiteral(")."),
                         platform::vbExclamation, QStringLiteral("Vidierung"));
    });
    return marked;
}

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
                const QString column = t == QLatin1String("PATBGR_A") ? QStringLiteral("code3") : QStringLiteral("codevi");
                db1.execute(QStringLiteral("UPDATE %1 SET %2 = -10 WHERE pnr = ? AND aufnahme = ? AND aktiv = -1").arg(t, column), key);
            }
        });
    });
}

bool OffeneVidierung4Aufnahme(const QString& pnr, const QString& aufnahme, db::Database& db1)
{
    return db1.scalar(QStringLiteral("SELECT 1 FROM vw_offene_vidierungen WHERE pnr = ? AND aufnahme = ?"),
                      {vb::rtrim(pnr), vb::rtrim(aufnahme)})
        .has_value();
}

QString GetWerein4Aufnahme(const QString& pnr, const QString& aufnahme, db::Database& db1)
{
    QString result = QStringLiteral("NO");
    db1.forEachRow(QStringLiteral("SELECT WEREIN FROM Patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                   {vb::rtrim(pnr), vb::rtrim(aufnahme)}, [&](const QVariantList& v) {
                       if (!v.at(0).isNull()) result = vb::rtrim(v.at(0).toString());
                   });
    return result;
}

}  // namespace Lindgau
