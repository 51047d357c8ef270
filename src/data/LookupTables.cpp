#include "data/LookupTables.h"

namespace hemora::schema {

namespace {
Column yesNo(const char* name) { return col(name, Type::Bool); }
}  // namespace

void addLookupTables(Catalog& catalog)
{
    {
        // Stations and their accounts; maintained outside the program.
        Table t;
        t.name = QStringLiteral("konten");
        t.columns = {text("stat", 10), text("konto", 20), text("AbtName", 60), text("ext_kurz", 10), yesNo("extern"),
                     text("MAILADRESSE", 120), yesNo("aktiv")};
        t.indexes = {{QStringLiteral("konten_stat"), {QStringLiteral("stat")}, false},
                     {QStringLiteral("konten_konto"), {QStringLiteral("konto")}, false}};
        catalog.add(t);
    }
    {
        // Product types; maintained outside the program.
        Table t;
        t.name = QStringLiteral("blutart");
        t.columns = {text("blutart", 10), text("BEZEICHNUN", 60), text("BARTCODE", 30), yesNo("KR_TEST"),
                     text("BARTTYP", 10), yesNo("EIGENBLUT"), yesNo("aktiv"),
                     // Read and written by the product table gateway.
                     text("KONSBEN", 50), col("CHB", Type::Long), col("pos", Type::Short), col("KMAX", Type::Short),
                     col("KMIN", Type::Short), col("RETOUR", Type::Short), col("slen", Type::Short), text("WANNEIN", 18),
                     col("HALTBAR", Type::Short), col("WEREIN", Type::Short), text("instnr", 20),
                     // Minimum and target stock of a pharmacy product (the stock check).
                     col("mindestmenge", Type::Double), col("sollmenge", Type::Double),
                     // Irradiation: allowed (-1), the irradiated equivalent and the days a unit keeps once irradiated.
                     yesNo("bestrahlt"), text("BAEQUV", 10), col("RESTTAGE", Type::Short)};
        t.indexes = {{QStringLiteral("blutart_blutart"), {QStringLiteral("blutart")}, false},
                     {QStringLiteral("blutart_bartcode_ix"), {QStringLiteral("BARTCODE")}, false}};
        catalog.add(t);
    }
    {
        // Manufacturers' product numbers and the product type each stands for.
        Table t;
        t.name = QStringLiteral("blutart_bartcode");
        t.columns = {text("BARTCODE", 30), text("blutart", 10)};
        t.indexes = {{QStringLiteral("blutart_bartcode_code"), {QStringLiteral("BARTCODE")}, false}};
        catalog.add(t);
    }
    {
        // The counter of the daily running number; one current row.
        Table t;
        t.name = QStringLiteral("lfdnr");
        t.columns = {text("INTLFDNR", 40, true), text("DATUM", 8), text("LFDNR", 11), yesNo("Aktiv")};
        t.primaryKey = {QStringLiteral("INTLFDNR")};
        // The counter is one row: a second current row from a simultaneous first draw is refused.
        t.indexes = {{QStringLiteral("lfdnr_aktiv"), {QStringLiteral("Aktiv")}, true}};
        catalog.add(t);
    }
    {
        // Catalogue of billable services.
        Table t;
        t.name = QStringLiteral("ref_leistung");
        t.columns = {text("kurzbez", 20), text("ref_nr", 20), text("bezeichnung", 80), yesNo("aktiv")};
        t.indexes = {{QStringLiteral("ref_leistung_kurzbez"), {QStringLiteral("kurzbez")}, false}};
        catalog.add(t);
    }
    {
        // Transfusion and service records of the units; the lookups find a record's key, the patient
        // data window updates the patient columns of rows not yet exported (komplika empty).
        Table t;
        t.name = QStringLiteral("patend");
        t.columns = {text("INTPAEND", 90), text("pnr", 20), text("aufnahme", 10), text("knr", 30), text("indikation", 255),
                     col("komplika", Type::Short), text("sendkey", 50), text("name", 50), text("vorname", 50),
                     text("geschlecht", 10), text("gebdat", 10), col("werein", Type::Short), text("wannein", 18),
                     yesNo("aktiv"),
                     // The service booking's columns (count, service, booking user, patient and case data).
                     col("akut", Type::Long), text("veraarzt", 20), text("eindatum", 20), text("standort", 20),
                     text("Patbgr", 20), text("konsbgr", 50), text("veraanm", 50), text("abldat", 10), text("Klasse", 10),
                     text("kisnr", 30), text("station", 20), text("konto", 20), text("anm", 50), text("veradat", 10),
                     col("bestrahlt", Type::Long)};
        t.indexes = {{QStringLiteral("patend_pnr"), {QStringLiteral("pnr"), QStringLiteral("aufnahme"), QStringLiteral("knr")}, false}};
        catalog.add(t);
    }
    // Autologous units still to be considered for their patient (in stock, not issued), with the
    // patient's master data; only where the stock and master tables are in the catalogue.
    if (catalog.table(QStringLiteral("blutban1")) && catalog.table(QStringLiteral("patstamm")) &&
        !catalog.view(QStringLiteral("vw_eb4patient2check"))) {
        catalog.addView({QStringLiteral("vw_eb4patient2check"),
                         QStringLiteral("select b.Pnr as Pnr, p.name as name, p.vorname as vorname, p.gebdat as gebdat, "
                                        "b.bart as bart, b.KNR as KNR from blutban1 b "
                                        "inner join patstamm p on p.pnr = b.Pnr and p.aktiv = -1 "
                                        "where b.AKTIV = -1 and (b.stat is null or b.stat <> 'AUS') "
                                        "and exists (select 1 from blutart a where a.blutart = b.bart "
                                        "and a.EIGENBLUT = -1 and a.aktiv = -1)")});
    }
}

}  // namespace hemora::schema
