// The work-list views of the Coombs-type tests ("offene_" + the test's table). They are the site's
// own objects: the program creates its definition only where the database has none.
#pragma once
#include <QString>

namespace hemora::schema {
class Catalog;
// The open requests of one request table: the active row without a result with the patient's
// current master row (Pnr, AUFNAHME, Name, vorname, gebdat, BGR, GESCHLECHT).
QString openRequestsView(const QString& table);
void addCoombsViews(Catalog& catalog);
}  // namespace hemora::schema
