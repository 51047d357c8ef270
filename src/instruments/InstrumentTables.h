// Tables of the analyser link kept by the site: the test-code mapping ASTMTESTS.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

// ASTMTESTS: a program test code and the analyser's two test codes.
Table astmTestsTable();
void addInstrumentTables(Catalog& catalog);

}  // namespace hemora::schema
