// Tables that only the shared lookups and checks read or write (stations and accounts, product
// types, the daily running-number counter, the service catalogue).
#pragma once
#include "core/Schema.h"

namespace hemora::schema {
void addLookupTables(Catalog& catalog);
}
