#include "archive/Lindgau.h"

#include "core/Db.h"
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

}  // namespace Lindgau
