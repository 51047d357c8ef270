// What the common helpers take from higher folders: the site settings and a few table writers.
// The higher folders fill these slots at start-up; the helpers never include their headers.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace hemora::db {
class Database;
}

namespace hemora::hooks {

// The value of a site setting as text, or nothing when the settings do not hold the key.
using SettingLookup = std::function<std::optional<QString>(const QString& key)>;
void setSettingLookup(SettingLookup lookup);
// A setting as integer / text; the built-in value when unset or not a whole number.
int settingInt(const QString& key, int builtIn);
QString settingText(const QString& key, const QString& builtIn);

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

// The clock of time stamps and counters; tests fix it.
QDateTime now();
void setClockForTest(std::function<QDateTime()> clock);

}  // namespace hemora::hooks
