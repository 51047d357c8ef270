#include "data/FindingRelease.h"

#include "core/Proc.h"
#include "data/LookupServices.h"
#include "platform/Platform.h"

namespace hemora::findings {

void holdBack(const QString& pnr, const QString& aufnahme, db::Database& db, const QString& caption, bool tell)
{
    Proc p("[findings] Public Sub holdBack(Pnr As String, AUFNAHME As String, db As Database)",
           {{"Pnr", pnr}, {"AUFNAHME", aufnahme}, {"db", objParam}});
    p(1, [&] {
        if (const auto& reset = lookupServices().ResetVidierung4Aufnahme) reset(pnr, aufnahme, db);
    });
    if (tell) p(2, [&] { platform::MsgBox(kHeldBackText, platform::vbOKOnly | platform::vbExclamation, caption); });
}

}  // namespace hemora::findings
