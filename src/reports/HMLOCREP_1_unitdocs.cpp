/*
 * Appends one text line per antigen typing list asked for to a function-local static list, which
 * unitDocsRecord() returns by reference, so entries accumulate until a caller clears them.
 */
#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/Proc.h"

namespace HMLOCREP_1 {

QStringList& unitDocsRecord()
{
    static QStringList r;
    return r;
}

void antigen_konserven_druck(const QString& Pnr, const QString& AUFNAHME)
{
    hemora::Proc p("[HMLOCREP_1] Sub antigen_konserven_druck(Pnr As String, AUFNAHME As String)",
                   {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}});
    p(1, [&] { unitDocsRecord() << QStringLiteral("antigen_konserven_druck|%1|%2").arg(Pnr, AUFNAHME); });
}

}  // namespace HMLOCREP_1
