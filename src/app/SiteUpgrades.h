// The steps that bring a site database made by an earlier version to the catalogue's version.
#pragma once

namespace hemora::schema {
class Catalog;
// Adds every step; the catalogue's version becomes the last step's.
void addSiteUpgrades(Catalog& catalog);
}  // namespace hemora::schema
