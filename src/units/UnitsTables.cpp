#include "units/UnitsTables.h"

#include "core/Schema.h"
#include "units/mTempTale.h"

namespace hemora::schema {

namespace {
Column shortNum(const char* name) { return col(name, Type::Short); }

Table lieferTtDatenTable()
{
    Table t;
    t.name = QStringLiteral("LIEFER_TT_DATEN");
    t.columns = {text("transport_nr", 20), text("wannein", 18), col("tt_daten", Type::Binary)};
    t.indexes = {{QStringLiteral("liefer_tt_daten_key"), {QStringLiteral("transport_nr"), QStringLiteral("wannein")}, false}};
    return t;
}

Table instTable()
{
    Table t;
    t.name = QStringLiteral("inst");
    t.columns = {text("INSTNR", 10), text("INSTNAME", 60), shortNum("Aktiv"), shortNum("pos"), shortNum("extern"),
                 text("SAPMAT_LIEFERANTNR", 20), text("refinst", 10),
                 // The SAP cost centre and plant of the institution (SAP goods movements).
                 text("SAPMAT_KOSTENSTELLE", 10), text("SAPMAT_SAPWERK", 4),
                 // The supplier's address on the demand screen's supplier list.
                 text("ORT", 50), text("STRASSE", 50)};
    t.indexes = {{QStringLiteral("inst_instnr"), {QStringLiteral("INSTNR")}, false}};
    return t;
}

Table instnrbartTable()
{
    Table t;
    t.name = QStringLiteral("instnrbart");
    t.columns = {text("instnr", 10), text("bart", 10), shortNum("aktiv")};
    t.indexes = {{QStringLiteral("instnrbart_bart"), {QStringLiteral("bart")}, false}};
    return t;
}

Table aequvTable()
{
    Table t;
    t.name = QStringLiteral("aequv");
    t.columns = {text("bart", 10), text("BAEQUV", 10), shortNum("aktiv")};
    t.indexes = {{QStringLiteral("aequv_bart"), {QStringLiteral("bart")}, false}};
    return t;
}

Table sapmatBartTable()
{
    Table t;
    t.name = QStringLiteral("SAPMAT_BART_LIEFERANT_SAPMATNR");
    t.columns = {text("BLUTART", 10), text("SAPLIEFERANTNR", 20), text("sapmaterialnr", 30), shortNum("aktiv")};
    t.indexes = {{QStringLiteral("sapmat_bart_blutart"), {QStringLiteral("BLUTART")}, false}};
    return t;
}

// Remarks of units that left the stock by forwarding, return or destruction; written only.
Table konsAnmTable()
{
    Table t;
    t.name = QStringLiteral("kons_anm");
    t.columns = {text("intb1old", 90), col("anmerkung", Type::Memo)};
    return t;
}

// Minimum stock per product and blood group ("A", "AB", "0 +" ...); the site maintains its rows.
Table kmindestTable()
{
    Table t;
    t.name = QStringLiteral("kmindest");
    t.columns = {text("bart", 10), text("bgr", 20), shortNum("bestand")};
    t.indexes = {{QStringLiteral("kmindest_bart"), {QStringLiteral("bart")}, false}};
    return t;
}

// The EDI order file's tables, maintained by the site: the supplier's blood-group codes, its Rh
// formula and Kell codes, and the addresses of the file's header records (first row).
Table edibestBgrcodeTable()
{
    Table t;
    t.name = QStringLiteral("edibest_bgrcode");
    t.columns = {text("bgr", 20), text("ab0d2", 20)};
    return t;
}

Table edibestRhkellcodeTable()
{
    Table t;
    t.name = QStringLiteral("edibest_rhkellcode");
    t.columns = {text("rhc", 10), text("rhe", 10), text("kell", 10), text("abod3", 20)};
    return t;
}

Table edibestAdresseTable()
{
    Table t;
    t.name = QStringLiteral("edibest_adresse");
    for (const char* c : {"instname", "abteilung", "pob", "strasse", "plz", "ort", "land", "tel", "fax", "ctrcode", "instnr", "acc",
                          "bank", "bankcode", "lainstname", "laabt", "lastrasse", "laplz", "laort", "laland", "latel", "lafax",
                          "rpversich", "rpinstname", "rpabt", "rpstrasse", "rpplz", "rport", "rpland", "rptel", "rpfax", "rpktonr",
                          "rpbankbez", "rpblz", "rtversich", "rtinstname", "rtabt", "rtstrasse", "rtplz", "rtort", "rtland", "rttel",
                          "rtfax", "rtktonr", "rtbankbez", "rtblz", "tname", "tabt", "tstrasse", "tplz", "tort", "tland", "ttel",
                          "tfax", "tart", "tincoterm"})
        t.columns.push_back(text(c, 60));
    return t;
}

// A table of the supplier's code mapping: every column text, the supplier-code column indexed.
Table redlineMapping(const char* name, std::initializer_list<Column> columns, const char* codeColumn)
{
    Table t;
    t.name = QString::fromLatin1(name);
    t.columns = columns;
    t.indexes = {{t.name.toLower() + QStringLiteral("_code"), {QString::fromLatin1(codeColumn)}, false}};
    return t;
}

}  // namespace

std::vector<Table> redlineTables()
{
    std::vector<Table> tables;
    const auto simple = [&tables](const char* name, const char* hmr, const char* rk) {
        tables.push_back(redlineMapping(name, {text(hmr, 20), text(rk, 20), text("BEST", 20), text("LIEF", 20), text("werein", 10)}, rk));
    };
    simple("RK2HMRAK", "HMRAK", "RKAK");
    simple("RK2HMRBGR", "HMRBGR", "RKBGR");
    simple("RK2HMRKell", "HMRKell", "RKKell");
    simple("RK2HMRPHAENOTYP", "HMRTyp", "RKTyp");
    simple("RK2HMRRHFaktor", "HMRRHFak", "RKRHFak");
    tables.push_back(redlineMapping("RK2HMRProdukt",
                                    {text("HMRProdukt", 20), text("RKProdukt", 20), text("Characteristics", 50), text("BEST", 20),
                                     text("LIEF", 20), text("werein", 10)},
                                    "RKProdukt"));
    tables.push_back(redlineMapping("RKCharacteristics", {text("RKCharacteristic", 50), text("werein", 10)}, "RKCharacteristic"));
    tables.push_back(redlineMapping("RKProdukte", {text("RKProdukt", 20), text("werein", 10)}, "RKProdukt"));
    // The queue of transfusion messages for the supplier; a second message for the same unit
    // within one second has the same key and is refused.
    Table trm;
    trm.name = QStringLiteral("REDLINETRM");
    trm.columns = {text("PKInt", 120, true), text("PNR", 20),        text("AUFNAHME", 10),       text("BART", 10),
                   text("KNR", 30),          text("STATUS", 10),     text("NEUDATUM", 14),       text("SENDEDATUM", 14),
                   col("NEUWEREIN", Type::Long), col("SENDEWEREIN", Type::Long), col("AKTIV", Type::Short)};
    trm.primaryKey = {QStringLiteral("PKInt")};
    tables.push_back(trm);
    return tables;
}

void addUnitsTables(Catalog& catalog)
{
    for (Table& t : redlineTables()) catalog.add(std::move(t));
    catalog.add(lieferTtDatenTable());
    catalog.add(instTable());
    catalog.add(instnrbartTable());
    catalog.add(aequvTable());
    catalog.add(sapmatBartTable());
    catalog.add(konsAnmTable());
    catalog.add(kmindestTable());
    catalog.add(edibestBgrcodeTable());
    catalog.add(edibestRhkellcodeTable());
    catalog.add(edibestAdresseTable());
    catalog.add(mTempTale::temptaleTable());
}

}  // namespace hemora::schema
