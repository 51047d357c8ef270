// Tables of the analyser link kept by the site: the test-code mapping ASTMTESTS and the result
// definitions ASTMResultDef.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

// ASTMTESTS: a program test code and the analyser's two test codes.
Table astmTestsTable();
// ASTMResultDef: which result component fills which detail field of a program test code.
Table astmResultDefTable();
void addInstrumentTables(Catalog& catalog);

}  // namespace hemora::schema
