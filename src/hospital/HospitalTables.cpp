#include "hospital/HospitalTables.h"

namespace hemora::schema {

Table landxrbTable()
{
    // One row per hospital and kind of connection ('P' case lookup, 'W' PCS written to, 'L' PCS lab
    // results, 'B' other blood banks). The password stays in the site's rows and never leaves them.
    Table t;
    t.name = QStringLiteral("landxrb");
    t.columns = {col("pos", Type::Long),       text("KHNAME", 60),  text("KHNR", 20),     text("hemora_duko", 1),
                 text("dsn", 60),              text("database", 60), text("uid1", 60),   text("pwd", 60),
                 text("protocol", 30),         text("host", 60),     text("service", 30), col("aktiv", Type::Short)};
    t.indexes = {{QStringLiteral("landxrb_kind"), {QStringLiteral("hemora_duko"), QStringLiteral("aktiv")}, false}};
    return t;
}

View patViewSiteView()
{
    // The regional patient administration's cases are the site's own view; where a site has none, this
    // one has its columns over no rows, so the lookup finds no case instead of failing.
    const auto t = [](const char* name, int width) {
        return QStringLiteral("CAST(NULL AS VARCHAR(%1)) AS %2").arg(width).arg(QString::fromLatin1(name));
    };
    const auto n = [](const char* name) { return QStringLiteral("CAST(NULL AS INTEGER) AS %1").arg(QString::fromLatin1(name)); };
    const QStringList columns{t("KHS_KH_KZ", 20),     t("pat_ambk", 10),   t("pat_az", 20),      n("pat_jhdt"),
                              t("pat_name", 50),      t("pat_vorname", 50), t("pat_geb_name", 50), t("pat_geb_datum", 20),
                              t("pat_ges", 5),        t("pat_titel", 30),  t("pat_pid_nr", 30),  t("pat_auf_nr", 30),
                              t("pat_svnr_4", 20),    t("pat_last_lst", 20), n("pat_last_klasse")};
    return View{QStringLiteral("pat_view"), QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" WHERE 1 = 0"),
                true};
}

void addHospitalTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("landxrb"))) catalog.add(landxrbTable());
    // A catalogue that brings its own pat_view (a site's, a test's) keeps it.
    if (!catalog.table(QStringLiteral("pat_view")) && !catalog.view(QStringLiteral("pat_view"))) catalog.addView(patViewSiteView());
}

}  // namespace hemora::schema
