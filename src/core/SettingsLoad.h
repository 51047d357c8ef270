// The settings load of the start-up: built-in values, the rows of table syspara through the two
// key tables, the adjustments after loading and the analyser settings.
#pragma once
#include <QString>

namespace hemora::db {
class Database;
}

namespace Module10 {
// Every setting and the start values of further program-wide values. Reads the registry values
// (gDbName, gDbConnect, gPwd) already set; no input or output.
void syspara_defaults();
// Reads syspara over the built-in values, hands the rows it does not know to
// Module2::SysparaKeys2, then runs Module2::SysparaPostProcess. A row whose value cannot be
// converted (overflow, type mismatch) or whose key is Null is reported through the error handler
// and skipped; the rows after it are still read.
void syspara_lesen(hemora::db::Database& db);
}  // namespace Module10

namespace Module2 {
// The second key table: a row the loader did not take, key and value as stored.
void SysparaKeys2(const QString& bezeichnung, const QString& wert);
// The adjustments after the load: stock control, report log-on, printer names.
void SysparaPostProcess();
}  // namespace Module2

namespace mod_ASTMGlob {
// The analyser settings, read from syspara after the settings load.
void LoadASTMSettings(hemora::db::Database& db);
}  // namespace mod_ASTMGlob
