#include "units/TransfusionTables.h"

#include "core/Schema.h"

namespace hemora::schema {

Index inPatCaseKeyIndex() { return Index{QStringLiteral("inpat_mac_key"), {QStringLiteral("UPPER(TRIM(MAC))")}, false}; }
Index inPatNumberKeyIndex() { return Index{QStringLiteral("inpat_lic_key"), {QStringLiteral("UPPER(TRIM(LIC))")}, false}; }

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
    // One current row per hospital case.
    Index current{QStringLiteral("inpat_case"), {QStringLiteral("TRIM(MAC)")}, true};
    current.where = QStringLiteral("Aktiv = -1 AND TRIM(MAC) <> ''");
    current.identity = true;
    t.indexes.push_back(current);
    t.indexes.push_back(inPatCaseKeyIndex());
    t.indexes.push_back(inPatNumberKeyIndex());
    // Whose case it is and who she is, current or retired: only as the hospital's message says.
    Guard feed;
    feed.gate = QStringLiteral("feed");
    feed.columns = {QStringLiteral("MAC"), QStringLiteral("LIC"), QStringLiteral("Name"), QStringLiteral("vorname"),
                    QStringLiteral("GebDatJJJJMMTT"), QStringLiteral("GebDatTTMMJJJJ"), QStringLiteral("SVNR"), QStringLiteral("Geschlecht"),
                    QStringLiteral("aktiv")};
    feed.kind = Guard::Kind::Change;
    feed.key = {QStringLiteral("MAC")};
    feed.onDelete = true;
    t.guards.push_back(feed);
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

Table dueMessagesTable()
{
    // One row per message of a recorded administration still to go out (F1 to F6, EDI), written in
    // the record's unit and taken out once the message went; MARKE is the record's, ANGABEN what
    // the record collected. GENOMMEN/GENOMMENWANN: the workstation sending it now, and since when.
    Table t;
    t.name = QStringLiteral("KonsVerabMeldung");
    t.columns = {text("MARKE", 40), text("MELDUNG", 4), text("PNR", 20), text("AUFNAHME", 10), text("KNR", 30), text("BART", 10),
                 col("ANGABEN", Type::Memo), text("WANNEIN", 19), text("WEREIN", 50), text("GENOMMEN", 50), text("GENOMMENWANN", 19)};
    t.indexes = {{QStringLiteral("konsverabmeld_marke"), {QStringLiteral("MARKE"), QStringLiteral("MELDUNG")}, true}};
    // A due message ends only by its send or because its record no longer stands (the due gate).
    Guard end;
    end.gate = QStringLiteral("due");
    end.columns = {QStringLiteral("MARKE"), QStringLiteral("MELDUNG")};
    end.kind = Guard::Kind::Change;
    end.key = {QStringLiteral("MARKE"), QStringLiteral("MELDUNG")};
    end.onInsert = false;
    end.onDelete = true;
    t.guards.push_back(end);
    return t;
}

void addTransfusionTables(Catalog& catalog)
{
    catalog.add(inPatTable());
    catalog.add(inPatPKTable());
    catalog.add(transportTable());
    catalog.add(oebigTable());
    catalog.add(dueMessagesTable());
}

}  // namespace hemora::schema
