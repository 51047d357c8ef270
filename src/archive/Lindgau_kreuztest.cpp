// Lindgau: the crossmatch finding handed to the archive (LINDGAUKreuztest) and the wording of a
// crossmatch result code.
#include "archive/Lindgau_kreuztest.h"

#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"

namespace Lindgau {

void InsertKreuztest(const QStringList& values, hemora::db::Database& db1)
{
    static const char* const columns[] = {
        "BEFUNDID", "KH", "PNR", "AUFNAHME", "VALIDSTATUS", "HMRSTATUS", "HMRSTATUSWANN", "SENDESTATUS", "BEGINNWANNEIN",
        "ENDEWANNEIN", "ERRORTEXT", "ERRORNR", "WANNEIN", "VALIDWER", "VALIDNAME", "XMLVERSION", "HEMORAVERSION", "NAME",
        "VORNAME", "GEBDAT", "GESCHLECHT", "PID", "AZ", "STATION", "BART", "KNR", "KTERGEBNIS", "BEFUNDDATEI", "ANM",
        "ANMINT", "SVNR"};
    constexpr int n = int(sizeof(columns) / sizeof(columns[0]));
    if (values.size() != n) throw hemora::HemoraError(hemora::err::InvalidProcedureCall);
    const auto max = db1.scalar(QStringLiteral("SELECT MAX(LFDNR) FROM LINDGAUKreuztest WHERE RTRIM(BEFUNDID) = ?"),
                                {hemora::vb::rtrim(values.at(0))});
    const int lfdnr = (!max || max->isNull()) ? 1 : max->toInt() + 1;
    QStringList names{QStringLiteral("BEFUNDID"), QStringLiteral("LFDNR")};
    hemora::db::Params params{values.at(0), lfdnr};
    for (int i = 1; i < n; ++i) {
        names << QString::fromLatin1(columns[i]);
        params << values.at(i);
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    Module2::DBExecute(QStringLiteral("INSERT INTO LINDGAUKreuztest (%1) VALUES (%2)").arg(names.join(QStringLiteral(", ")),
                                                                                        marks.join(QStringLiteral(", "))),
                       db1, params);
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
