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
// A mark set by a release step only, under its grant for the row's key (Released::grant); a copy of a
// marked row keeps its mark.
Guard releaseMark(const QString& column, QStringList key, Guard::Kind kind, QStringList values);
}  // namespace hemora::schema
