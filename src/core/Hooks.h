// What the common helpers take from higher folders: a table writer of the data folder and the unit
// selection dialog of the controls.
// The higher folders fill these slots at start-up; the helpers never include their headers.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace hemora::db {
class Database;
}

namespace hemora::hooks {

// Module5.write_to_Pat_stat (the table writer of pat_stat): the new current ward row of an admission.
// The table writers fill it at start-up.
using WritePatStat = std::function<void(const QString& pnr, const QString& aufnahme, const QString& stat, db::Database& db)>;
void setWriteToPatStat(WritePatStat writer);
const WritePatStat& writeToPatStat();

// The unit selection dialog frmKonserven4Auswahl (a grid screen of the controls): shows the
// products of one unit number, each "code TAB name", modally; loading it empties gPickedUnitNr,
// a pick puts the code there. The controls fill it at start-up.
using ShowUnitChoice = std::function<void(const QStringList& products)>;
void setShowUnitChoice(ShowUnitChoice show);
const ShowUnitChoice& showUnitChoice();

}  // namespace hemora::hooks
