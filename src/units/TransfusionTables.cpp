#include "units/TransfusionTables.h"

#include "core/Schema.h"

namespace hemora::schema {

Table inPatTable()
{
    // Patients delivered by the hospital-system feed; older rows stay.
    Table t;
    t.name = QStringLiteral("InPat");
    t.columns = {text("MAC", 30), text("LIC", 30), text("station", 20), text("wannein", 18), col("aktiv", Type::Short),
                 text("Name", 50), text("vorname", 50), text("GebDatTTMMJJJJ", 10), text("IntPatPK", 14),
                 text("GebDatJJJJMMTT", 10), text("SVNR", 30), text("SVNRTTMMJJJJ", 30), text("Geschlecht", 10),
                 text("Geburtsname", 50), text("Titel", 30), text("Klasse", 10), text("OPDatumJJJJMMTT", 10),
                 text("OPDatumTTMMJJJJ", 10), text("ArztAbnahme", 50), text("ArztAnf", 50), text("Diagnose", 255),
                 text("Anmerkung", 255), text("StatusUebernahme", 10), col("Werein", Type::Long)};
    t.indexes = {{QStringLiteral("inpat_mac"), {QStringLiteral("MAC")}, false},
                 {QStringLiteral("inpat_lic"), {QStringLiteral("LIC")}, false}};
    return t;
}

Table inPatPKTable()
{
    // The keys handed out for InPat: the unique key makes claiming one safe between writers.
    Table t;
    t.name = QStringLiteral("InPatPK");
    t.columns = {text("IntPatPK", 14, true)};
    t.primaryKey = {QStringLiteral("IntPatPK")};
    return t;
}

Table transportTable()
{
    Table t;
    t.name = QStringLiteral("transport");
    t.columns = {text("transportart", 50), col("pos", Type::Short)};
    return t;
}

Table oebigTable()
{
    Table t;
    t.name = QStringLiteral("oebig");
    t.columns = {text("abkuerzung", 20), text("opleistung", 100), col("aktiv", Type::Short)};
    return t;
}

void addTransfusionTables(Catalog& catalog)
{
    catalog.add(inPatTable());
    catalog.add(inPatPKTable());
    catalog.add(transportTable());
    catalog.add(oebigTable());
}

}  // namespace hemora::schema
