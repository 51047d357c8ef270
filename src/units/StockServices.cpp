/*
 * Reads a unit's supplier number from its active stock row, and keeps one shared set of hooks that
 * starts with only the delivery-note print filled.
 */
#include "units/StockServices.h"

#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/Proc.h"
#include "core/VbStrings.h"

namespace mod_SAPMAT {

QString GetInstNr4Kons(const QString& knr, const QString& bart, hemora::db::Database& db)
{
    hemora::Proc p("[mod_SAPMAT] Public Function GetInstNr4Kons(sKNR As String, sBart As String, db As Database) As String",
                   {{"sKNR", knr}, {"sBart", bart}, {"db", hemora::objParam}});
    QString nr("");
    p(1, [&] {
        const auto rs = db.query(QStringLiteral("SELECT instnr FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"),
                                 {hemora::vb::trim(knr), hemora::vb::trim(bart)});
        // Leading blanks survive: " 12 " comes back as " 12".
        if (!rs.isEOF()) nr = hemora::vb::rtrim(rs.text(QStringLiteral("instnr")));
    });
    return nr;
}

}  // namespace mod_SAPMAT

namespace hemora::stock {

namespace {

StockHooks defaults()
{
    // The booking hooks stay empty here, and calling an empty std::function throws
    // std::bad_function_call.
    StockHooks h;
    h.LS_WTG_DRUCK_START = HMLOCREP_1::LS_WTG_DRUCK_START;
    return h;
}

}  // namespace

StockHooks& stockHooks()
{
    static StockHooks hooks = defaults();
    return hooks;
}

// Assigns into the same object, so references taken earlier stay valid and see the replaced hooks.
void resetStockHooks() { stockHooks() = defaults(); }

}  // namespace hemora::stock
