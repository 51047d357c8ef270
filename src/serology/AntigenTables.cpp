#include "serology/AntigenTables.h"

#include "core/Schema.h"

namespace hemora::schema {

namespace {

// One row per admission with a unit waiting for its typing, with the patient as the rows hold it.
const char* const kOffeneAk4konsSelect =
    "SELECT pnr AS Pnr, aufnahme AS AUFNAHME, MAX(name) AS Name, MAX(vorname) AS vorname, MAX(gebdat) AS gebdat, "
    "MAX(bgr) AS BGR, MAX(geschlecht) AS GESCHLECHT FROM ak4kons WHERE aktiv = -1 AND stat = 'ANA' "
    "GROUP BY pnr, aufnahme ORDER BY pnr, aufnahme";

}  // namespace

Table ak4konsGesPrintTable()
{
    Table t;
    t.name = QStringLiteral("AK4KONSGESPRINT");
    t.columns = {text("Compname", 50), text("KNR", 30), text("BART", 10), text("ERGEBNIS", 255)};
    t.indexes = {{QStringLiteral("ak4konsgesprint_comp"), {QStringLiteral("Compname")}, false}};
    return t;
}

QStringList offeneAk4konsStatements(Engine engine)
{
    const QString select = QString::fromLatin1(kOffeneAk4konsSelect);
    if (engine == Engine::SQLite) return {QStringLiteral("CREATE VIEW IF NOT EXISTS offene_ak4kons AS ") + select};
    // A site's own definition (or a table of that name) stays.
    QString body = QStringLiteral("CREATE VIEW offene_ak4kons AS ") + select;
    body.replace(QLatin1Char('\''), QStringLiteral("''"));
    return {QStringLiteral("DO $$ BEGIN IF to_regclass('offene_ak4kons') IS NULL THEN EXECUTE '") + body +
            QStringLiteral("'; END IF; END $$")};
}

void addAntigenTables(Catalog& catalog)
{
    catalog.add(ak4konsGesPrintTable());
    catalog.addView({QStringLiteral("offene_ak4kons"), QString::fromLatin1(kOffeneAk4konsSelect)});
}

}  // namespace hemora::schema
