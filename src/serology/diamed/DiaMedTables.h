// The archive of transferred DiaMed gel cards (DIAE1OLD); the cards waiting for transfer stand in
// DiaErg (the table writers' catalogue).
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

Table diae1oldTable();
void addDiaMedTables(Catalog& catalog);

}  // namespace hemora::schema
