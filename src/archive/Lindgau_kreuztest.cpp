// Lindgau: the crossmatch finding handed to the archive (LINDGAUKreuztest) and the wording of a
// crossmatch result code.
#include "archive/Lindgau_kreuztest.h"

#include "archive/Lindgau_konsverab.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"

namespace Lindgau {

void InsertKreuztest(const hemora::Released& r, const QStringList& values, hemora::db::Database& db1)
{
    r.require();
    // Outside a unit of work the row's trigger refuses it anyway (a fixture's set-up aside).
    if (db1.inTransaction() && !values.isEmpty()) r.grant(db1, QStringLiteral("LINDGAUKreuztest"), {values.at(0)});
    InsertUnitDocument(UnitDocument::Crossmatch, values, db1);
}

QString KTErgebnisText(QString& code)
{
    code = hemora::vb::rtrim(code);
    if (code == QLatin1String("JA")) return QStringLiteral("VERTRÄGLICH");
    if (code == QLatin1String("NEIN")) return QStringLiteral("UNVERTRÄGLICH");
    if (code == QLatin1String("OB")) return QStringLiteral("OHNE BEFUND");
    return QStringLiteral("OHNE KREUZTEST");
}

void installKreuztestServices()
{
    hemora::LookupServices& s = hemora::lookupServices();
    s.InsertKreuztest = InsertKreuztest;
    s.KTErgebnisText = KTErgebnisText;
}

}  // namespace Lindgau
