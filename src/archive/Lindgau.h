// Lindgau: the association's archive and gateway lookups, and the validation marks of results.
#pragma once
#include "core/Proc.h"
#include "data/FiledResult.h"
#include <QString>
#include <QStringList>

namespace hemora::db {
class Database;
}

namespace Lindgau {

// "letzter DCT: <result> <dd.mm.yyyy>" of the patient's last direct Coombs test with a result (by
// admission, active or not); "" when there is none.
QString LastDCT4Patient(const QString& pnr, hemora::db::Database& db1);
// The right-trimmed day number of the patient's newest active admission that has one, or "". At
// the site LINDGAU_ZOK_KENNUNG the admissions entered by LINDGAU_ZOK_MIGUSER are left out.
QString LastTagesnummer4Patient(const QString& pnr, hemora::db::Database& db1);

// ---- validation marks (-10: open; a user code: validated by that user)

// With BEFUND_LINDGAU 1: marks the admission's rows of the result table that `filed` names (their
// keys, rowKeyColumn, as the commit filed them) as validated by the logged-on physician, or open (no
// physician code, LINDGAU_VIDIERUNG 1, no case number); each only while it is active and still holds
// the result the commit filed (PATBGR_A: BGR, AK_BEFUN: befund, the others: erg), read again under
// lock in the mark's unit of work; a row changed or withdrawn meanwhile keeps its mark and is named
// after the unit. PATBGR_A takes code3/wanncode3, the other result tables codeVI/wannVI; an unknown
// table is refused. `tabelle` comes back right-trimmed in upper case. Returns the rows marked.
QStringList SetVidierung4Tabelle(const hemora::Released& r, QString& tabelle, const QString& pnr, const QString& aufnahme,
                                 const hemora::FiledResult& filed, hemora::db::Database& db1);
// The admission's active screening rows `rows` names (INTAks): codevi := code (a whole number as
// text), each only while it still holds `result`, the result the commit filed or showed (read again
// under lock in the mark's unit of work); a row changed or withdrawn meanwhile keeps its mark and is
// named after the unit. Returns the rows marked.
QStringList SetCodeVI4AKScree(const hemora::Released& r, const QString& pnr, const QString& aufnahme, const QStringList& rows,
                              const QString& result, const QString& code, hemora::db::Database& db1);
// The key column of a result table's rows (upper-case name).
QString rowKeyColumn(const QString& upperName);
// Whether the admission has an open validation (a row in vw_offene_vidierungen).
bool OffeneVidierung4Aufnahme(const QString& pnr, const QString& aufnahme, hemora::db::Database& db1);
// WEREIN of the admission's active patdat row, right-trimmed (the last non-null one); "NO" without one.
QString GetWerein4Aufnahme(const QString& pnr, const QString& aufnahme, hemora::db::Database& db1);
// Every result mark of the admission back to open, the eight tables in one unit of work.
void ResetVidierung4Aufnahme(const QString& pnr, const QString& aufnahme, hemora::db::Database& db1);
// The tables whose validation marks the operations above write (upper case).
bool isValidatedTable(const QString& upperName);

}  // namespace Lindgau
