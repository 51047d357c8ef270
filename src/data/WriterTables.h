#pragma once
#include "core/Schema.h"

namespace hemora::schema {
// The tables the table writers fill.
void addWriterTables(Catalog& catalog);
// The patients' name search (admission screen, patient window): `Name LIKE 'prefix%'` over every
// master row of the site.
Index patientNameIndex();
// The person gate's search for another patient's current admission under a short case number.
Index shortCaseIndex();
}  // namespace hemora::schema
