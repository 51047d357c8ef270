// What every write of the reliability workstation uses: its acknowledgement, its end on a failed
// step, a screen's controls by name, the flags a refused step sets, and the recording printers.
#pragma once
#include "core/Db.h"
#include "core/Guard.h"
#include "reports/Printers.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

namespace hemora::reliability {

// Acknowledged only after the write returned: the line reaches the pipe at once.
void ack(const QString& line);

// Ends the workstation with `why` and the messages it was shown, on its error output.
[[noreturn]] void fail(const QString& why);

// A screen's control by its object name; the workstation ends when there is none.
template <class T = QWidget>
T* control(QWidget* screen, const char* name)
{
    T* found = screen->findChild<T*>(QString::fromLatin1(name));
    if (!found) fail(QStringLiteral("no control ") + QString::fromLatin1(name));
    return found;
}

// The world's own rows (a patient who was there before, another person's reading), written past the
// gates as a site's set-up; what the workstation then does passes its gates.
template <class F>
void asSiteSetUp(db::Database& db, F&& write)
{
    const guard::SetUp setUp(db);
    write();
}

// Her stored group corrected on another workstation, as the blood-group gate lets it.
void correctGroupElsewhere(db::Database& db, const QString& pnr, const QString& group);

// How this workstation reached the site ("--sqlite <file>" or "--odbc <connect>"): a process it
// starts itself reaches the same site.
QStringList& siteArguments();

// Every rule of a consistent site holds at this moment for what this workstation's step touched
// (a broken rule whose example names one of `touched`: her patient number, the unit); ends the
// workstation naming them after `step` otherwise. Other workstations' events may hold a state the
// rules name on purpose meanwhile (a stored group corrected under an issued unit).
// With HEMORA_RELIABILITY_CHECK_SHARE=<percent> the check comes once the work since the last one
// outweighs it by that share, judging each step since; a broken rule of `anyRules` fails a step
// whatever its example names.
void siteRulesHold(db::Database& db, const QString& step, const QStringList& touched, const QStringList& anyRules = {});

// The check of the steps still waiting for one: at the workstation's end.
void siteRulesHoldForTheRest(db::Database& db);

// The statement watcher the workstation runs under (none, or its timer); a step watching for a while
// of its own puts it back.
db::StatementWatcher& workstationWatcher();

// HEMORA_RELIABILITY_TIMES: where the workstation's time goes, a minute at a time, into `file`.
// Each statement is charged the time since the statement before it ended (its own run and the
// program's work before it); the minute's costliest statement texts and the site checks' whole
// time are written.
void timeStatements(const QString& file);

// A write no gate granted, at a step of a unit that would otherwise stand, spelt one of three ways by
// `round`: refused by the database, the whole unit undone.
void strayWrite(db::Database& db, const QString& knr, const QString& pnr, long round);

// Another road's column or value in the unit of a group gate that let her group through: after a
// tail's gate another group in the master, after the kept group's another Kell, by `round`.
// Refused by the database, the unit undone and her master as it was; ends the workstation otherwise.
void groupGrantOverreach(db::Database& db, const QString& pnr, long round);

// Now and then (one time in three) the next run of one of `reads` ("procedure", step) fails, the
// person answering "go on" or "leave" at random; disarmed when it ends. fired(): its error window
// was shown, so the run it fell in must have put out nothing that vouches for what it read.
class RandomFailedRead {
public:
    explicit RandomFailedRead(const std::vector<std::pair<const char*, int>>& reads);
    ~RandomFailedRead();
    RandomFailedRead(const RandomFailedRead&) = delete;
    RandomFailedRead& operator=(const RandomFailedRead&) = delete;
    bool fired() const;
    // It fired and the person left the procedure.
    bool left() const { return fired() && leaves_; }
    QString what() const { return what_; }

private:
    int shownBefore_ = 0;
    bool leaves_ = false;
    QString what_;
};

// Set when this workstation's antibody commit found its request taken by another one.
bool& lostCommit();
// Units whose issue booking this workstation met refused: another workstation issued them first.
QSet<QString>& refusedIssues();

// Set when this workstation's heparin or platelet-function commit found no open row.
bool& heparinRefused();

// A recording printer that, for an order letter, writes the order numbers it printed into the
// shared folder before the print returns, so a kill test can tell an order marked sent by a letter
// from one marked sent and never sent.
class LetterPrinters : public reports::RecordingPrinters {
public:
    using reports::RecordingPrinters::RecordingPrinters;
    QString letters;
    void print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies) override;
};

// The printers the workstation prints to (a LetterPrinters).
std::shared_ptr<reports::RecordingPrinters>& printers();

}  // namespace hemora::reliability
