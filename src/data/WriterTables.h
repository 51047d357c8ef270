#pragma once
#include "core/Schema.h"

namespace hemora::schema {
// The tables the table writers fill.
void addWriterTables(Catalog& catalog);
// The patients' name search (admission screen, patient window): `Name LIKE 'prefix%'` over every
// master row of the site.
Index patientNameIndex();
}  // namespace hemora::schema
