#include "hospital/exports/ExportTables.h"

#include "hospital/CDBSAPANF.h"

namespace hemora::schema {

Table hl7AnalHeaderTable()
{
    // One row per hand-over; STATUS "START" while its value rows are written, then "OK".
    Table t;
    t.name = QStringLiteral("HL7_ANAL_HEADER");
    t.columns = {text("INTHL7HEADER", 120, true), text("KISNR", 30), text("PNR", 20),    text("AUFNAHME", 20),
                 col("AKTIV", Type::Short),       text("WANNEIN", 14), text("WEREIN", 20), text("STATUS", 10)};
    t.primaryKey = {QStringLiteral("INTHL7HEADER")};
    return t;
}

Table hl7AnalObTable()
{
    // One row per reported value of a hand-over; values and remarks go in as they are.
    Table t;
    t.name = QStringLiteral("HL7_ANAL_OB");
    t.columns = {text("INTHL7OB", 120, true), text("INTHL7HEADER", 120), text("INTHL7NR", 30), col("WERT", Type::Memo),
                 col("AKTIV", Type::Short),   col("LFDNR", Type::Long),  col("ANMERKUNG", Type::Memo),
                 text("LAST_VALUE", 2)};
    t.primaryKey = {QStringLiteral("INTHL7OB")};
    t.indexes = {{QStringLiteral("hl7_anal_ob_header"), {QStringLiteral("INTHL7HEADER")}, false}};
    return t;
}

void addFindingsExportTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("HL7_ANAL_HEADER"))) catalog.add(hl7AnalHeaderTable());
    if (!catalog.table(QStringLiteral("HL7_ANAL_OB"))) catalog.add(hl7AnalObTable());
    // The analysis catalogue it reads is the SAP request workbench's.
    if (!catalog.table(QStringLiteral("hl7_anal_nr"))) catalog.add(hl7AnalNrTable());
}

}  // namespace hemora::schema
