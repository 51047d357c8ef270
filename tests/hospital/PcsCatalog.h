// The tables of the stand-in PCS hospital database as this system reads and writes them: dates as
// text, so a test sees the exact text written. Shared by the hospital suites and the kill test.
#pragma once
#include "core/Schema.h"

namespace hemora::test {

inline schema::Catalog pcsCatalog()
{
    using schema::Type;
    using schema::col;
    using schema::text;
    schema::Catalog c;
    const auto table = [&](const char* name, std::vector<schema::Column> columns) {
        schema::Table t;
        t.name = QString::fromLatin1(name);
        t.columns = std::move(columns);
        c.add(t);
    };
    table("ka_fall", {col("fall_zahl", Type::Long), text("i_nummer", 20), col("kf_aktiv", Type::Short),
                      text("kf_status", 5), col("pcs_mand", Type::Short)});
    table("hist_main", {text("hist_tab", 30), text("uidx", 20), text("hist_log", 60), col("pcs_mand", Type::Short)});
    table("bau_fall", {col("fall_zahl", Type::Long), col("bf_klasse", Type::Short), text("bf_lstelle", 20),
                       col("bf_aktiv", Type::Short), col("pcs_mand", Type::Short)});
    table("fach_fall", {col("fall_zahl", Type::Long), text("ff_lstelle", 20), col("ff_aktiv", Type::Short),
                        col("pcs_mand", Type::Short)});
    table("pat_dat", {text("i_nummer", 20), text("p_name", 40), text("p_vnam", 40), text("p_gebdat", 20), text("p_anr", 20),
                      text("p_gname", 40), text("p_vernum", 20), col("pcs_mand", Type::Short)});
    // The case number of a request head as the PCS delivers it (also "12345678.00").
    table("ordmain", {text("medi_zahl", 20), col("in_lfdnr", Type::Short), col("in_dringlich", Type::Short),
                      text("ch_status", 2), text("da_orderdate", 20), text("in_von_kost", 20), col("in_arzt", Type::Long),
                      col("in_ordertime", Type::Long), col("in_kostnum", Type::Long), col("pcs_mand", Type::Short)});
    table("ordleist", {col("medi_zahl", Type::Long), col("in_lfdnrord", Type::Short), col("in_lfdnrleist", Type::Short),
                       text("ch_kmlcode", 20), col("in_kmlanz", Type::Short), text("ch_status", 2), text("ch_info", 60),
                       col("pcs_mand", Type::Short)});
    table("pat_arzt", {text("arzt_num", 4), text("arzt_nam", 40), col("pcs_mand", Type::Short)});
    table("la_bkopf", {text("auftragsnummer", 20), text("i_nummer", 20), col("fall_zahl", Type::Long), col("pcs_mand", Type::Short)});
    table("la_befun", {text("auftragsnummer", 20), text("analysecode_kis", 10), text("uebertrag_dat", 10),
                       text("uebertrag_zeit", 8), text("wert", 20), col("lfd_nr", Type::Long), col("pcs_mand", Type::Short)});
    table("order_main", {col("medi_zahl", Type::Long), col("in_lfdnr", Type::Short), text("ch_status", 5),
                         col("pcs_mand", Type::Short), col("erledigt", Type::Short), text("erstellt_am", 20),
                         text("erledigt_am", 20)});
    table("order_leist", {col("medi_zahl", Type::Long), col("in_lfdnrord", Type::Short), col("in_lfdnrleist", Type::Short),
                          col("in_mode", Type::Short), text("kml_code", 20), col("kml_anz", Type::Short), text("kml_datum", 20),
                          text("kml_vzeit", 4), text("kml_bzeit", 4), text("befund", 255), col("pcs_mand", Type::Short),
                          col("erledigt", Type::Short), text("erstellt_am", 10)});
    return c;
}

}  // namespace hemora::test
