#include "archive/ArchiveTables.h"

#include "core/Schema.h"

namespace hemora::schema {

Table kommunikationTable()
{
    Table t;
    t.name = QStringLiteral("LINDGAUBefundKommunikation");
    // The request key holds "CHK", patient, admission, date, time and the workstation name.
    t.columns = {text("BefundId", 120), text("AZ", 30), text("BGROK", 20), text("ANMerkung", 255)};
    t.indexes = {{QStringLiteral("lindgaubefkomm_id"), {QStringLiteral("BefundId"), QStringLiteral("AZ")}, false}};
    return t;
}

Table kreuztestTable()
{
    Table t;
    t.name = QStringLiteral("LINDGAUKreuztest");
    t.columns = {text("BEFUNDID", 120), col("LFDNR", Type::Long), text("KH", 20), text("PNR", 20), text("AUFNAHME", 10),
                 text("VALIDSTATUS", 20), text("HMRSTATUS", 20), text("HMRSTATUSWANN", 14), text("SENDESTATUS", 20),
                 text("BEGINNWANNEIN", 14), text("ENDEWANNEIN", 14), text("ERRORTEXT", 255), text("ERRORNR", 20),
                 text("WANNEIN", 18), text("VALIDWER", 20), text("VALIDNAME", 60), text("XMLVERSION", 10),
                 text("HEMORAVERSION", 20), text("NAME", 60), text("VORNAME", 60), text("GEBDAT", 10), text("GESCHLECHT", 10),
                 text("PID", 10), text("AZ", 30), text("STATION", 20), text("BART", 10), text("KNR", 30),
                 text("KTERGEBNIS", 20), text("BEFUNDDATEI", 255), col("ANM", Type::Memo), col("ANMINT", Type::Memo),
                 text("SVNR", 20)};
    t.indexes = {{QStringLiteral("lindgaukreuztest_id"), {QStringLiteral("BEFUNDID")}, false}};
    return t;
}

Table patientKommunikationTable()
{
    // The gateway's answers about a case, written only by the gateway program.
    Table t;
    t.name = QStringLiteral("LINDGAUPatientKommunikation");
    t.columns = {text("BefundId", 120), text("familienname", 60), text("vorname", 60), text("gebdat", 10), text("geschl", 10),
                 text("SVNR", 20), text("LIC", 20), text("az", 30), text("konto", 20), text("Klasse", 20),
                 text("korvadoc_j_n", 5), text("korvadocBGR", 30), text("korvadocBGRKH", 60)};
    t.indexes = {{QStringLiteral("lindgaupatkomm_id"), {QStringLiteral("BefundId")}, false}};
    return t;
}

void addArchiveTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("LINDGAUPatientKommunikation"))) catalog.add(patientKommunikationTable());
    if (!catalog.table(QStringLiteral("LINDGAUBefundKommunikation"))) catalog.add(kommunikationTable());
    if (!catalog.table(QStringLiteral("LINDGAUKreuztest"))) catalog.add(kreuztestTable());
}

}  // namespace hemora::schema
