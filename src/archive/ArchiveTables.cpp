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

void addArchiveTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("LINDGAUBefundKommunikation"))) catalog.add(kommunikationTable());
}

}  // namespace hemora::schema
