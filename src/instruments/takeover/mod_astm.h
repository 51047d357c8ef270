// The analyser test codes of a program test code, as the order writers need them.
#pragma once
#include "core/Db.h"

#include <QString>

namespace mod_astm {

// The first and second analyser test code of the active ASTMTESTS row of sHemoraTest (the last
// one read wins); both empty when there is none or the table cannot be read.
void ReadASTMTest(const QString& sHemoraTest, QString& sASTMTest1, QString& sASTMTest2, hemora::db::Database& db1);

}  // namespace mod_astm
