/*
 * Registers a work-list view for each of five request tables, building the SELECT text from the
 * table name and joining open requests to the patient's active master row.
 */
#include "serology/coombs/CoombsViews.h"

#include "core/Schema.h"

namespace hemora::schema {

QString openRequestsView(const QString& table)
{
    // The name is spliced into the SQL text, so it goes through checkedName before any
    // concatenation.
    const QString t = Catalog::checkedName(table);
    return QStringLiteral("SELECT r.pnr AS Pnr, r.Aufnahme AS AUFNAHME, p.Name AS Name, p.Vorname AS vorname, p.Gebdat AS gebdat, "
                          "p.Bgr AS BGR, p.Geschlecht AS GESCHLECHT FROM ") +
           t +
           QStringLiteral(" r INNER JOIN patstamm p ON p.pnr = r.pnr AND p.aktiv = -1 "
                          "WHERE r.aktiv = -1 AND (r.erg IS NULL OR TRIM(r.erg) = '')");
}

void addCoombsViews(Catalog& catalog)
{
    for (const char* t : {"MCoombs", "Coombs", "IGGSUB", "DU_Such", "DU_BEST"}) {
        const QString table = QString::fromLatin1(t);
        catalog.addView(View{QStringLiteral("offene_") + table, openRequestsView(table), true});
    }
}

}  // namespace hemora::schema
