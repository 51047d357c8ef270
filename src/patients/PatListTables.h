// Tables of the patient data window in the local database.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

// The access log of patients seen in another hospital's blood-bank database.
Table loglandTable();
void addPatListTables(Catalog& catalog);

}  // namespace hemora::schema
