#include "reports/ReportsSchema.h"

#include "core/Schema.h"

namespace hemora::schema {

void addReportTables(Catalog& catalog)
{
    // Maintained outside the program; read by the report output. A row with workstation NULL, "-"
    // or empty holds for every workstation.
    Table d4r;
    d4r.name = QStringLiteral("DRUCKER4REPORT");
    d4r.columns = {col("ID", Type::Counter, true), text("reportname", 100), text("workstation", 50), text("drucker", 255),
                   text("druckOption1", 20), col("aktiv", Type::Bool)};
    d4r.primaryKey = {QStringLiteral("ID")};
    d4r.indexes = {{QStringLiteral("drucker4report_name"), {QStringLiteral("reportname")}, false}};
    catalog.add(d4r);

    Table alt;
    alt.name = QStringLiteral("DRUCK_ALTERNATIV_REPORT");
    alt.columns = {col("ID", Type::Counter, true), text("REPORTNAME", 50), text("WORKSTATION", 50), text("reportvorlage", 255),
                   text("drucker", 255), col("aktiv", Type::Bool)};
    alt.primaryKey = {QStringLiteral("ID")};
    catalog.add(alt);
}

}  // namespace hemora::schema
