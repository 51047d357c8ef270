/*
 * Describes the outbox tables as data: columns with their widths, indexes and, for message
 * headers, a guard on the status. `addSapOutboxTables` enters the descriptions in a catalogue and
 * passes over names it already holds. The two message headers share one builder, as do the two
 * detail tables, and the name decides the differences. Widths belong with the code that fills the
 * columns, such as the 18 characters of a message stamp.
 */
#include "hospital/sap/SapOutboxTables.h"

#include "data/WriterTables.h"

namespace hemora::schema {

namespace {
Column num(const char* name) { return col(name, Type::Long); }
// Not unique unless asked for; only the key table and the file counter ask.
Index index(const char* name, QStringList columns, bool unique = false)
{
    return {QString::fromLatin1(name), std::move(columns), unique};
}
}  // namespace

Table rfcMainTable(const char* name)
{
    Table t;
    t.name = QString::fromLatin1(name);
    t.columns = {text("compname", 50), text("wannein", 18), text("pnr", 20),   text("aufnahme", 10), text("mac", 30),
                 num("getrfcdlc"),     num("sendestatus"),  text("wannsende", 20), num("werein")};
    // The findings outbox also carries the sender's marks of superseded findings.
    if (t.name == QLatin1String("RFCBefMain")) t.columns.insert(t.columns.end(), {text("RfcKillNr", 50), text("RfcKill", 50)});
    // `QByteArray` makes this a comparison of characters; two bare `const char*` would compare
    // addresses. A name other than RFCBefMain gets the unit findings' index name. The index covers
    // the four columns `freeStamp` searches by, but does not itself refuse a duplicate.
    t.indexes = {index(name == QByteArray("RFCBefMain") ? "rfcbefmain_key" : "rfckonbefmain_key",
                       {QStringLiteral("compname"), QStringLiteral("wannein"), QStringLiteral("pnr"), QStringLiteral("aufnahme")})};
    // A message is complete (0: the sender takes it) only by its writer's release; it is inserted
    // as being built (-1).
    Guard complete = releaseMark(QStringLiteral("sendestatus"),
                                 {QStringLiteral("compname"), QStringLiteral("wannein"), QStringLiteral("pnr"), QStringLiteral("aufnahme")},
                                 Guard::Kind::Values, {QStringLiteral("0")});
    // Set before the guard is pushed, because the list takes a copy. `openingHeader` starts a
    // message at -1, which is not the guarded value 0.
    complete.onInsert = true;
    t.guards.push_back(complete);
    return t;
}

Table rfcDetailTable(const char* name)
{
    Table t;
    t.name = QString::fromLatin1(name);
    t.columns = {text("compname", 50), text("wannein", 18), text("pnr", 20),  text("aufnahme", 10), num("lfdnr"),
                 text("RFCTDLS", 30),  text("RFCWERT", 255), text("GRUPPE", 10), num("werein")};
    // The field rows of one message share these four values, so this index cannot be unique.
    // Unlike the header, the rows carry no status and get no guard.
    t.indexes = {index(name == QByteArray("RFCBefDetail") ? "rfcbefdetail_key" : "rfckonbefdetail_key",
                       {QStringLiteral("compname"), QStringLiteral("wannein"), QStringLiteral("pnr"), QStringLiteral("aufnahme")})};
    return t;
}

Table sapmatKommunikationTable()
{
    Table t;
    t.name = QStringLiteral("SAPMAT_KOMMUNIKATION");
    t.columns = {text("PK", 12, true),
                 // The booking's own data.
                 text("SENDKEY", 20), text("KNR", 30), text("BART", 20), text("SAPMATERIALNUMMER", 30), text("STATUS", 10),
                 text("WEREIN", 10), text("WANNEIN", 30), text("DATEINAME4SENDEN", 120), text("SAPERRORCODE", 20),
                 text("SAPERRORTEXT", 255), text("HMRERRORCODE", 20), text("HMRERRORTEXT", 255), col("AKTIV", Type::Short),
                 // The SAP movement data, each as wide as its fixed field.
                 text("BELEGDATUM", 8), text("BUCHUNGSDATUM", 8), text("REFERENZ_BELEGNUMMER", 16), text("BELEGKOPFTEXT", 25),
                 text("TRANSAKTIONSCODE", 5), text("MATERIALNUMMER", 18), text("WERK", 4), text("WERKEMPFAENGER", 4),
                 text("CHB", 10), text("BEWEGUNGSART", 5), text("LIEFERANT", 10), text("LSNUMMER", 16), text("MENGE", 10),
                 text("MENGENEINHEIT", 3), text("BEWEGUNGSKENNZEICHEN", 1), text("ABLAUFDATUM", 8), text("BESTELLNUMMER", 10),
                 text("BESTELLPOSITION", 5), text("POSITIONSTEXT", 50), text("KOSTENSTELLE_BELASTUNG", 10),
                 text("KOSTENSTELLE_ENTLASTUNG", 10), text("DEBITOR", 10), text("PATIENTENKENNUNG", 20),
                 text("KONSERVE_SPENDENNR", 26)};
    t.primaryKey = {QStringLiteral("PK")};
    // Neither index is unique: bookings may agree in `KNR`, `BART` and `AKTIV`, or in `SENDKEY`.
    // Only `PK` identifies a row.
    t.indexes = {index("sapmat_komm_unit", {QStringLiteral("KNR"), QStringLiteral("BART"), QStringLiteral("AKTIV")}),
                 index("sapmat_komm_sendkey", {QStringLiteral("SENDKEY")})};
    return t;
}

Table sapmatKommunikationPkTable()
{
    Table t;
    t.name = QStringLiteral("SAPMAT_KOMMUNIKATION_PK");
    // Same width as `PK` in SAPMAT_KOMMUNIKATION, so that a key taken here fits there; change both
    // together.
    t.columns = {text("PK", 12, true)};
    // Concurrent allocation relies on the refusal of a second row with the same key.
    t.indexes = {index("sapmat_komm_pk_pk", {QStringLiteral("PK")}, true)};
    return t;
}

Table sapmatLfdNrTable()
{
    Table t;
    t.name = QStringLiteral("SAPMAT_LFDNR4DATEINAME");
    t.columns = {text("JAHR", 4, true), text("LFDNR", 8, true)};
    // The pair is unique: a number may come again in another year but not twice in one. Both
    // columns are text, so "7" and "07" are different numbers to the index.
    t.indexes = {index("sapmat_lfdnr_jahr", {QStringLiteral("JAHR"), QStringLiteral("LFDNR")}, true)};
    return t;
}

Table sapmatBestellPosTable()
{
    Table t;
    t.name = QStringLiteral("SAPMAT_LIEFERANT_BESTELLPOS");
    t.columns = {text("jahr", 4),       text("INSTNR", 10),        text("SAPMATERIALNR", 30),   text("bestellnr", 10),
                 text("bestellpos", 5), text("bestellretournr", 10), text("bestellretourpos", 5), col("aktiv", Type::Short)};
    // Serves lookups only: a second row for the same year, `INSTNR` and material is not refused.
    t.indexes = {index("sapmat_bestellpos_key", {QStringLiteral("jahr"), QStringLiteral("INSTNR"), QStringLiteral("SAPMATERIALNR")})};
    return t;
}

// Columns without a table: `addSapOutboxTables` does not add them, so the caller has to put them
// into a table itself. The widths equal those of `KOSTENSTELLE_BELASTUNG` and `WERK` in the
// bookings.
std::vector<Column> instSapColumns() { return {text("SAPMAT_KOSTENSTELLE", 10), text("SAPMAT_SAPWERK", 4)}; }

void addSapOutboxTables(Catalog& catalog)
{
    // A table already in the catalogue wins, even if its columns differ, so a second call adds
    // nothing. A changed description here does not reach a catalogue that already has the name.
    for (const char* m : {"RFCBefMain", "RFCKonBefMain"})
        if (!catalog.table(QString::fromLatin1(m))) catalog.add(rfcMainTable(m));
    for (const char* d : {"RFCBefDetail", "RFCKonBefDetail"})
        if (!catalog.table(QString::fromLatin1(d))) catalog.add(rfcDetailTable(d));
    if (!catalog.table(QStringLiteral("SAPMAT_KOMMUNIKATION"))) catalog.add(sapmatKommunikationTable());
    if (!catalog.table(QStringLiteral("SAPMAT_KOMMUNIKATION_PK"))) catalog.add(sapmatKommunikationPkTable());
    if (!catalog.table(QStringLiteral("SAPMAT_LFDNR4DATEINAME"))) catalog.add(sapmatLfdNrTable());
    if (!catalog.table(QStringLiteral("SAPMAT_LIEFERANT_BESTELLPOS"))) catalog.add(sapmatBestellPosTable());
}

}  // namespace hemora::schema
