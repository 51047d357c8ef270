#include "archive/Lindgau.h"

#include "core/Db.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"

namespace Lindgau {

using namespace hemora;

QString LastDCT4Patient(const QString& pnr, db::Database& db1)
{
    QString result;
    db::Recordset rs = db1.query(QStringLiteral("SELECT erg, Wannein FROM dCoombs WHERE pnr = ? ORDER BY aufnahme"),
                                 {vb::rtrim(pnr)});
    for (; !rs.isEOF(); rs.MoveNext()) {
        const QVariant erg = rs.field(0);
        const QVariant wannein = rs.field(1);
        if (erg.isNull() || wannein.isNull()) continue;
        const QString stamp = vb::rtrim(wannein.toString());
        const QString date = stamp.size() >= 10 ? Module8::ChangeDat2DDMMYYYY(stamp.left(10)) : stamp;
        result = QStringLiteral("letzter DCT: ") + vb::rtrim(erg.toString()) + QLatin1Char(' ') + date;
    }
    return result;
}

QString LastTagesnummer4Patient(const QString& pnr, db::Database& db1)
{
    // At the site that holds the migrated data, the migration user's admissions carry no real day number.
    const bool skipMigration =
        vb::rtrim(settings::text(QStringLiteral("LINDGAU_KHKUERZEL"))) == vb::rtrim(settings::text(QStringLiteral("LINDGAU_ZOK_KENNUNG")));
    const double migUser = settings::readNumber(settings::text(QStringLiteral("LINDGAU_ZOK_MIGUSER")));
    QString result;
    db1.forEachRow(QStringLiteral("SELECT tagesnumm, werein FROM Patdat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme DESC"),
                   {vb::trim(pnr)}, [&](const QVariantList& v) {
                       if (!result.isEmpty()) return;
                       // A row without its enterer was not entered by the migration user.
                       if (skipMigration && !v.at(1).isNull() && v.at(1).toDouble() == migUser) return;
                       result = v.at(0).isNull() ? QString() : vb::rtrim(v.at(0).toString());
                   });
    return result;
}

}  // namespace Lindgau
