// The work-list views of the antibody-screening screen. Sites may define their own; ours are
// site objects, created only where the database has none of that name.
#pragma once

namespace hemora::schema {
class Catalog;
// offene_ak_sc and offene_ak_sc_astm3 (the analyser sample tables must be in the catalogue).
void addScreeningViews(Catalog& catalog);
}  // namespace hemora::schema
