// The settings load of the start-up: built-in values, the rows of table syspara through the two
// key tables, the adjustments after loading and the analyser settings.
#pragma once
#include <QString>
#include <QVariant>
#include <vector>

namespace hemora::db {
class Database;
}

namespace Module10 {
// A row of syspara that holds a value: the key (Null stays Null) and the value as stored.
struct SysparaRow {
    QVariant bezeichnung;
    QString wert;
};
// The rows of syspara that hold a value, in the table's order: read once at start-up for the
// settings and the analyser settings.
std::vector<SysparaRow> ReadSyspara(hemora::db::Database& db);
// The start-up's settings load on its open database: syspara read once, then syspara_lesen and
// mod_ASTMGlob.LoadASTMSettings over those rows.
void LoadSettings(hemora::db::Database& db);

// Every setting and the start values of further program-wide values. Reads the registry values
// (gDbName, gDbConnect, gPwd) already set; no input or output.
void syspara_defaults();
// Reads syspara over the built-in values, hands the rows it does not know to
// Module2::SysparaKeys2, then runs Module2::SysparaPostProcess. A row whose value cannot be
// converted (overflow, type mismatch) or whose key is Null is reported through the error handler
// and skipped; the rows after it are still read.
void syspara_lesen(hemora::db::Database& db);
void syspara_lesen(const std::vector<SysparaRow>& rows);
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
void LoadASTMSettings(const std::vector<Module10::SysparaRow>& rows);
}  // namespace mod_ASTMGlob
