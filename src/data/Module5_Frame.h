// What every table writer shares: the clock and random source, the row key and time stamp forms,
// rows whose texts are checked against their column widths, and the statement executor.
#pragma once
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Schema.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/WriterTables.h"

#include <utility>
#include <vector>

namespace Module5::frame {

using hemora::db::Params;

QString today();         // yyyy.mm.dd
QString todayDisplay();  // dd.mm.yyyy
QString timeOfDay();     // hh:mm:ss
// The 18-character time stamp: yyyy.mm.ddhh:mm:ss.
QString stamp();
// A number drawn uniformly from [0, 1).
double rnd();
// The whole part of n times a random fraction: 0 to n-1.
int rndInt(int n);

// Digits with a sign position: a blank for zero and positive numbers, a minus sign otherwise.
QString signedText(long v);
QString userCodeText();    // the user code with its sign position
QString userCodeDigits();  // the user code as plain digits

// "yyyy.mm.dd" <-> "dd.mm.yyyy" by character positions only.
QString ymdToDmy(const QString& s);
QString dmyToYmd(const QString& s);

// The identifier as the engine of the handle needs it.
QString ident(const Database& db, const QString& name);

// The definition of a table the writers fill (or of the site catalogue); nullptr when unknown.
const hemora::schema::Table* tableDef(const QString& name);
// The value unchanged; a text longer than its text column raises 3163 ("field too small"), so
// nothing is stored cut. Where a value is meant to be cut, the writer cuts it itself.
QVariant fit(const QString& table, const QString& column, const QVariant& v);

// A row for one insert: columns in the order written.
class Row {
public:
    explicit Row(QString table) : table_(std::move(table)) {}
    Row& operator()(const char* column, const QVariant& value)
    {
        cols_.emplace_back(QString::fromLatin1(column), value);
        return *this;
    }
    // Builds INSERT INTO table (columns) VALUES (?, ...) and runs it through the executor.
    void insert(Database& db) const;
    QString sqlText(const Database& db) const;
    Params values() const;

private:
    QString table_;
    std::vector<std::pair<QString, QVariant>> cols_;
};

// Runs one action statement through the executor.
void exec(Database& db, const QString& sql, const Params& params = {});
// Runs `head` followed by "(?, ?, ...)" over the keys, at most 500 keys to a statement.
void execForKeys(Database& db, const QString& head, const QStringList& keys);
// True when the read returns at least one row.
bool exists(Database& db, const QString& sql, const Params& params = {});

// Appends a line (Windows-1252, CR LF) to a file in the workstation folder; the name may carry a
// leading backslash as the log names from the registry do. Raises when the file cannot be written.
// Inside a unit of work the line is written once the unit has ended (db::afterUnit).
void appendLog(const QString& name, const QString& line);

// While one lives on this thread, appendLog keeps each file it opens open until the outermost
// scope ends (a receipt logs each of its units). Each line still reaches the file at once.
class KeepLogsOpen {
public:
    KeepLogsOpen();
    ~KeepLogsOpen();
    KeepLogsOpen(const KeepLogsOpen&) = delete;
    KeepLogsOpen& operator=(const KeepLogsOpen&) = delete;
};

// The logged-on user code as a number (gUserCode holds its text).
inline int userCode() { return hemora::gUserCode.trimmed().toInt(); }

}  // namespace Module5::frame

namespace Module5::frame {
// A number held in a text (trimmed; a decimal point, never a comma); raises 13 when it holds none.
double number(const QString& text);
// A 16-bit whole number from a text; raises 13 for no number and 6 beyond the 16-bit range.
short shortNumber(const QString& text);
}  // namespace Module5::frame
