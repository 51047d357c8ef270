/*
 * Looks up the day number in a patient's active bgr_arbeitsplatzliste rows and hands it back
 * through a by-reference string. Each lookup first sets that string to "NOFOUND" and then
 * overwrites it with every non-NULL lfdnr it reads, so the last one stays. The lookups differ in
 * the database they read and in whether the admission or today's date selects the rows.
 */
#include "instruments/takeover/mod_bgrtagesnum.h"

#include "core/Clock.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"

namespace mod_bgrtagesnum {

namespace {
// Leaves sBGRTagesNum as it was when no row matches or every lfdnr is NULL, so the caller must set
// its default first. Rows holding 17, NULL and 18 give 18, since NULL is skipped and a later value
// replaces an earlier one.
void readDayNumber(const QString& sPNR, const QString& sAufnahme, QString& sBGRTagesNum, hemora::db::Database& db)
{
    const hemora::db::Recordset rs =
        db.query(QStringLiteral("SELECT lfdnr FROM bgr_arbeitsplatzliste WHERE PNR = ? AND aufnahme = ? AND aktiv = -1"),
                 {sPNR, sAufnahme});
    for (const QVariantList& row : rs.rows())
        if (!row.at(0).isNull()) sBGRTagesNum = row.at(0).toString();
}
}  // namespace

void GetBGRTagesNum(const QString& sPNR, const QString& sAufnahme, QString& sBGRTagesNum, hemora::db::Database& db1)
{
    hemora::Proc p("[mod_bgrtagesnum] Sub GetBGRTagesNum(sPNR As String, sAufnahme As String, sBGRTagesNum As String, "
                   "db1 As Database)",
                   {{"sPNR", sPNR}, {"sAufnahme", sAufnahme}, {"sBGRTagesNum", sBGRTagesNum}, {"db1", hemora::objParam}});
    // Set in a step of its own before the query, so a read that throws also leaves "NOFOUND" and
    // not the caller's earlier value.
    p(1, [&] { sBGRTagesNum = QStringLiteral("NOFOUND"); });
    p(2, [&] { readDayNumber(sPNR, sAufnahme, sBGRTagesNum, db1); });
}

void GetBGRTagesNum4Heute(const QString& sPNR, QString& sBGRTagesNum, hemora::db::Database& db1)
{
    hemora::Proc p("[mod_bgrtagesnum] Sub GetBGRTagesNum4Heute(sPNR As String, sBGRTagesNum As String, db1 As Database)",
                   {{"sPNR", sPNR}, {"sBGRTagesNum", sBGRTagesNum}, {"db1", hemora::objParam}});
    p(1, [&] { sBGRTagesNum = QStringLiteral("NOFOUND"); });
    p(2, [&] {
        // Today's numbers begin with the date; the wildcard is the site's, bound with the pattern.
        const QString pattern = hemora::vb::rtrim(hemora::clock::today().toString(QStringLiteral("yyyyMMdd"))) +
                                hemora::vb::rtrim(hemora::settings::text(QStringLiteral("SQL_DELI1")));
        const hemora::db::Recordset rs = db1.query(
            QStringLiteral("SELECT lfdnr FROM bgr_arbeitsplatzliste WHERE PNR = ? AND lfdnr LIKE ? AND aktiv = -1 ORDER BY lfdnr"),
            {sPNR, pattern});
        // The query sorts ascending, so keeping the last non-NULL value gives the highest: of two
        // numbers ending in 001 and 002, the second stays.
        for (const QVariantList& row : rs.rows())
            if (!row.at(0).isNull()) sBGRTagesNum = row.at(0).toString();
    });
}

void GetBGRTagesNumTestbetrieb(const QString& sPNR, const QString& sAufnahme, QString& sBGRTagesNum,
                               hemora::db::Database& db1)
{
    Q_UNUSED(db1);
    hemora::Proc p("[mod_bgrtagesnum] Sub GetBGRTagesNumTestbetrieb(sPNR As String, sAufnahme As String, "
                   "sBGRTagesNum As String, db1 As Database)",
                   {{"sPNR", sPNR}, {"sAufnahme", sAufnahme}, {"sBGRTagesNum", sBGRTagesNum}, {"db1", hemora::objParam}});
    p(1, [&] { sBGRTagesNum = QStringLiteral("NOFOUND"); });
    p(2, [&] {
        // The workstation's DiaMed work-list file, as the work-list writer keeps it; it must exist.
        hemora::db::Database local = hemora::db::Database::openSqlite(Module5::diamedDatabasePath(), false);  // closed when it goes
        readDayNumber(sPNR, sAufnahme, sBGRTagesNum, local);
    });
}

}  // namespace mod_bgrtagesnum
