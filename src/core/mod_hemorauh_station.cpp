#include "core/mod_hemorauh.h"

#include "core/Db.h"
#include "core/Globals.h"
#include "core/Hooks.h"
#include "core/Module2.h"
#include "core/Proc.h"

using hemora::HemoraError;
using hemora::Proc;
namespace db = hemora::db;

namespace mod_hemorauh {

void StationsWechsel(const QString& Pnr, const QString& AUFNAHME, const QString& verdat, const QString& leist_datum,
                     const QString& VStat)
{
    Proc p("[mod_hemorauh] Public Sub StationsWechsel(Pnr As String, AUFNAHME As String, verdat As String, "
           "leist_datum As String, VStat As String)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"verdat", verdat}, {"leist_datum", leist_datum}, {"VStat", VStat}});
    db::Database db;
    bool change = false;
    p(1, [&] {
        db = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
        db::Recordset rs = db.query(QStringLiteral("select stat from pat_stat where pnr = ? and aufnahme = ? and aktiv = -1"),
                                    {Pnr, AUFNAHME});
        // The first current row decides; one without a ward counts as no change.
        if (rs.isEOF() || rs.isNull(QStringLiteral("stat"))) return;
        change = rs.text(QStringLiteral("stat")) != VStat;
    });
    if (!change || p.left()) return;
    p(2, [&] {
        const auto& writer = hemora::hooks::writeToPatStat();
        if (!writer) throw HemoraError(hemora::err::InternalError, QStringLiteral("Kein Schreiber für pat_stat eingerichtet"));
        // Closing the old ward and writing the new one stand or fall together: an admission must
        // never be left without a current ward.
        db.transaction([&] {
            Module2::DBExecute(QStringLiteral("update pat_stat set aktiv = 0, verdatum = ?, verdat = ? where pnr = ? and "
                                              "aufnahme = ? and aktiv = -1"),
                               db, {verdat, leist_datum, Pnr, AUFNAHME});
            writer(Pnr, AUFNAHME, VStat, db);
            // The writer reports its own failures and returns; without the new row nothing stands.
            const auto written = db.scalar(QStringLiteral("select count(*) from pat_stat where pnr = ? and aufnahme = ? "
                                                          "and aktiv = -1 and stat = ?"),
                                           {Pnr, AUFNAHME, VStat});
            if (!written || written->toInt() == 0)
                throw HemoraError(hemora::err::InternalError,
                                  QStringLiteral("Neue Station nicht geschrieben, Stationswechsel zurückgenommen"));
        });
    });
}

}  // namespace mod_hemorauh
