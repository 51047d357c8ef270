// The list of blood-group determinations whose single reactions are still to be entered. Sites may
// define their own; ours is a site object, created only where the database has none of that name.
#pragma once
#include <QStringList>

namespace hemora::schema {
class Catalog;
enum class Engine;
// offene_bgr_detail: pnr, aufnahme, name, vorname, gebdat, bgr, geschlecht.
void addBgrDetailView(Catalog& catalog);
// The statements that create the view on an existing site, leaving a site's own in place.
QStringList offeneBgrDetailStatements(Engine engine);
}  // namespace hemora::schema
