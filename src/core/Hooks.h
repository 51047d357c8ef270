// What the common helpers take from higher folders: a table writer of the data folder and the unit
// selection dialog of the controls.
// The higher folders fill these slots at start-up; the helpers never include their headers.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

// The open analyser results of the settings quick editor (ASTMSamples "RESULT" rows with AKTIV -1)
// through the exchange-table gateway: their count (nullopt when the read fails) and their
// cancellation, samples and details together (a failure is kept in the gateway, not shown). The
// analyser link fills it at start-up; without it the count reads as failed and nothing is cancelled.
struct OpenAnalyserResults {
    std::function<std::optional<long>(db::Database& db)> count;
    std::function<void(db::Database& db)> cancel;
};
void setOpenAnalyserResults(OpenAnalyserResults results);
const OpenAnalyserResults& openAnalyserResults();

}  // namespace hemora::hooks
