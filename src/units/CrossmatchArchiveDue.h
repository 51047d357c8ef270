// The crossmatch document a verdict owes the archive: marked due in the verdict's unit of work and
// handed over (row and PDF) once her master and case number allow it, at the commit or at the
// crossmatch screen's next opening; a mark whose verdict no longer stands as filed ends.
#pragma once
#include "core/Db.h"
#include "core/Proc.h"

#include <QStringList>

namespace hemora::crossmatcharchive {

// What the verdict's screen showed: the document's values (the finding's fifteen, in print order)
// and lines, its remarks and the ward; the patient's head is never taken from here.
struct Filed {
    QString pnr, aufnahme, knr, bart, station, verdict;  // verdict: its caption ("JA", "OHNE BEFUND", ...)
    QStringList values, lines;
    QString anm, anmInt;
};

// In the verdict's open unit of work, after its finding row is written: the document is due, with
// the finding row and verdict as they now stand. An older mark of the unit and patient ends.
void markDue(db::Database& db, const Filed& filed);

struct Outcome {
    enum How { Nothing, Handed, Held, Ended } how = Nothing;
    QString text;  // what the person is told ("" when nothing happened)
};

// The due document of the unit and patient handed over: its row and PDF, the mark ended with the
// row. Held back (still due) without her master's name and birth date or a case number, or when
// the PDF was not made; ended when the finding no longer carries the verdict it was marked for.
Outcome handOver(const Released& r, db::Database& db, const QString& pnr, const QString& aufnahme, const QString& knr,
                 const QString& bart);

// Every due document in turn (the crossmatch screen's opening): what was not nothing.
QList<Outcome> handOverDue(const Released& r, db::Database& db);

}  // namespace hemora::crossmatcharchive
