#include "instruments/takeover/mod_bgrtagesnum.h"

#include "core/Proc.h"
#include "data/Module5.h"
#include "platform/Platform.h"

namespace mod_bgrtagesnum {

namespace {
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
    p(1, [&] { sBGRTagesNum = QStringLiteral("NOFOUND"); });
    p(2, [&] { readDayNumber(sPNR, sAufnahme, sBGRTagesNum, db1); });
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
        const QString file = Module5::diamedDatabaseFile().isEmpty()
                                 ? platform::ProgramFile(QStringLiteral("DiaMed.mdb"))
                                 : Module5::diamedDatabaseFile();
        hemora::db::Database local = hemora::db::Database::openSqlite(file, false);  // closed when it goes
        readDayNumber(sPNR, sAufnahme, sBGRTagesNum, local);
    });
}

}  // namespace mod_bgrtagesnum
