#include "data/StatusTables.h"

namespace hemora::schema {

Table unitPapersDueTable()
{
    // A unit's papers (accompanying note, its label and SAP report, the delivery slip) its verdict
    // owes, written in the verdict's unit of work and ended once they went or because the verdict
    // no longer stands as filed. KROK: the verdict as filed; NACHKT: a release with its crossmatch
    // to follow; STATION: the ward the screen showed; DRUCKWER and DRUCKWANN: the workstation
    // printing them now; FEHLER: why the last try held them back.
    Table t;
    t.name = QStringLiteral("KonsBeglVorgemerkt");
    t.columns = {text("PNR", 20), text("AUFNAHME", 10), text("KNR", 30), text("BART", 10), text("KROK", 20), col("NACHKT", Type::Short),
                 text("STATION", 20), text("WANNEIN", 19), text("WEREIN", 20), text("DRUCKWER", 60), text("DRUCKWANN", 19),
                 text("FEHLER", 255)};
    t.indexes = {{QStringLiteral("konsbeglvorg_knr"), {QStringLiteral("KNR"), QStringLiteral("BART")}, false}};
    // Due papers end, or change what they owe, only by their gate.
    Guard g;
    g.gate = QStringLiteral("unitpapers");
    g.columns = {QStringLiteral("KROK"), QStringLiteral("NACHKT")};
    g.kind = Guard::Kind::Change;
    g.key = {QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("KNR"), QStringLiteral("BART")};
    g.onInsert = false;
    g.onDelete = true;
    t.guards.push_back(g);
    return t;
}

void addStatusTables(Catalog& catalog)
{
    catalog.add(unitPapersDueTable());
    // Lab values of an admission; written once per parameter and commit, never read back here.
    catalog.add({QStringLiteral("rb_daten"),
                 {text("Parameter", 50), text("Wert", 50), col("Werein", Type::Short), text("Wannein", 18),
                  col("Aktiv", Type::Short), text("Pnr", 20), text("Aufnahme", 10)},
                 {},
                 {{QStringLiteral("rb_daten_pnr"), {QStringLiteral("Pnr"), QStringLiteral("Aufnahme")}, false}}});
    // One line per unit of an outgoing delivery note; the next note number comes from the highest lsnr.
    catalog.add({QStringLiteral("liefer_daten"),
                 {text("lsnr", 20), text("KNR", 30), text("BART", 10), text("Pnr", 20), text("Aufnahme", 10),
                  text("PERSON", 100), text("Transportmittel", 50), text("Transport_nr", 50), text("Datum", 10),
                  text("TempTale_nr", 50), col("Werein", Type::Short), text("Wannein", 18), col("Aktiv", Type::Short)},
                 {},
                 {{QStringLiteral("liefer_daten_lsnr"), {QStringLiteral("lsnr")}, false}}});
}

Table extHausTable()
{
    Table t;
    t.name = QStringLiteral("ext_haus");
    t.columns = {text("ext_kurz", 10), text("ext_lang", 100), col("AKTIV", Type::Short)};
    t.indexes = {{QStringLiteral("ext_haus_kurz"), {QStringLiteral("ext_kurz")}, false}};
    return t;
}

}  // namespace hemora::schema
