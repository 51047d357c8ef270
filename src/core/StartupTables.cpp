#include "core/StartupTables.h"

#include "core/Schema.h"

namespace hemora::schema {

void addStartupTables(Catalog& catalog)
{
    // Site settings; rows are made outside the program, which only updates WERT. A key may stand
    // in several rows, so the table has no key. KBEZREFLSTG: on the rows of the antibody test media,
    // the code of the service billed for that medium.
    catalog.add({QStringLiteral("syspara"),
                 {text("BEZEICHNUN", 50), text("WERT", 255), text("BESCHREIBU", 255), text("EINHEIT", 20),
                  text("GRENZEN", 50), col("AKTIV", Type::Bool), text("DATUM", 10), text("KBEZREFLSTG", 20)},
                 {},
                 {{QStringLiteral("syspara_bez"), {QStringLiteral("BEZEICHNUN")}, false}}});

    // Users. passwort holds the argon2id hash (PWDV "3") or, until the next log-on, an older form.
    catalog.add({QStringLiteral("pcode"),
                 {col("CODE", Type::Long, true), text("NAME", 20), text("passwort", 255), text("PWDV", 10),
                  col("aktiv", Type::Bool), col("LABEL", Type::Short), text("arztcode", 10), text("TITEL", 20),
                  text("VORNAME", 30),
                  // The user's number and name in the hospital information system.
                  text("kiscode1nr", 10), text("kiscode1name", 50), text("kiscode1vorname", 50)},
                 {QStringLiteral("CODE")},
                 {{QStringLiteral("pcode_name"), {QStringLiteral("NAME")}, false}}});

    // Menu rights: one row per menu caption, one column per access group.
    catalog.add({QStringLiteral("zber"),
                 {text("bez", 100), col("modul", Type::Long), text("MDINAME", 100), col("aktiv", Type::Bool),
                  col("C9", Type::Short), col("nacht", Type::Short), col("tag", Type::Short), col("chef", Type::Short),
                  col("C1", Type::Short), col("C2", Type::Short), col("C3", Type::Short), col("C4", Type::Short),
                  col("C5", Type::Short), col("C6", Type::Short), col("c7", Type::Short), col("c8", Type::Short)},
                 {},
                 {}});

    // The institution's header of the log-on window; the row in force has aktiv -1. Town, phone,
    // postcode and accreditation stand in the findings file for the hospital system.
    catalog.add({QStringLiteral("whoami"),
                 {text("INSTNAME", 80), text("ABTEILUNG", 80), text("GESLEITER", 80), text("ABTLEITER", 80),
                  col("aktiv", Type::Bool), text("ORT", 80), text("TEL", 40), text("PLZ", 20), text("ACC", 80),
                  text("RPKTONR", 20),  // the blood bank's cost centre in the hospital system (digits)
                  // The institution record of the supplier's transfusion message file.
                  text("strasse", 80), text("ctrcode", 20), text("instnr", 20)},
                 {},
                 {}});

    // The site's own tests.
    catalog.add({QStringLiteral("EXTRATEST_DEFINITION"),
                 {col("testnr", Type::Short, true), col("aktiv", Type::Bool), text("bez", 50, true), text("modus", 20, true),
                  text("bereichrohdata", 50), col("befunddruck", Type::Short, true), text("Tabelle", 50, true),
                  text("d1bez", 50), text("d2bez", 50), text("d3bez", 50), text("d4bez", 50), text("d5bez", 50),
                  text("d6bez", 50), text("bez_leistung", 50)},
                 {QStringLiteral("testnr")},
                 {}});

    // The daily control row; the daily-run check may have defined it already.
    if (!catalog.table(QStringLiteral("heute"))) {
        catalog.add({QStringLiteral("heute"),
                     {text("intheute", 20, true), text("datum", 10), col("lfdnr", Type::Short), col("okend", Type::Short),
                      text("DaylyEnd", 20)},
                     {QStringLiteral("intheute")},
                     {}});
    }
}

}  // namespace hemora::schema
