// The analyser test codes of a program test code, as the order writers need them, and the naming
// of a result's components by the site's result definitions.
#pragma once
#include "core/Db.h"
#include "instruments/astm/CASTMResultDetail.h"

#include <QString>

namespace mod_astm {

// The first and second analyser test code of the active ASTMTESTS row of sHemoraTest (the last
// one read wins); both empty when there is none or the table cannot be read.
void ReadASTMTest(const QString& sHemoraTest, QString& sASTMTest1, QString& sASTMTest2, hemora::db::Database& db1);

// Gives each component whose position an ASTMResultDef row of sHemoraTest names that row's detail
// name and appends the very object to HemoraResults, in the order of the definitions. okay is
// false, with a message, when the definitions cannot be read or one names a position beyond the
// result's components (the later definitions are then not looked at).
void ResultDetail2HemoraDetail(CASTMResultDetails& ResultCollection, CASTMResultDetails& HemoraResults,
                               const QString& sHemoraTest, bool& okay, hemora::db::Database& db1);

// Now as the 14 digits "YYYYMMDDHHNNSS" of a header line.
QString DateTime1();

}  // namespace mod_astm
