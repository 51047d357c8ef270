// The site's full schema catalogue: every folder's tables in schema::site().
#pragma once

namespace hemora {

// Fills schema::site() with the tables of every folder; later calls do nothing.
void fillSiteSchema();

}  // namespace hemora
