// A unit's papers (the accompanying note with its label and SAP report, the delivery slip) its
// crossmatch verdict owes: marked due in the verdict's unit of work, claimed under lock by the one
// workstation that prints them, and ended once they went or because the verdict no longer stands
// as filed. Papers left due go at the crossmatch screen's next opening.
#pragma once
#include "core/Db.h"
#include "data/UnitGate.h"

namespace hemora::unitpapers {

struct Due {
    QString pnr, aufnahme, knr, bart;
    QString verdict;  // kr_anal's KR_OK as the verdict's unit filed it
    bool followUp = false;
    QString station;  // the ward the screen showed
    // The claim this print holds: the mark's time and the claiming workstation and time. The mark
    // ends or goes back to due only while it still is this claim (not a fresh verdict's mark).
    QString markedAt, claimedBy, claimedAt;
};

// In the verdict's open unit of work, after its result row is written: the unit's papers are due
// with her word as the gate takes it. An older mark of the unit and patient ends. Throws where her
// word is "NEIN", none, or in doubt (two words of one stamp).
void markDue(db::Database& db, const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart, bool followUp,
             const QString& station);
// The same for the verdict its gate decided in this unit of work: her result row was written under
// that permit's grant, which lets the row take that verdict alone, so it is not read back.
void markDue(db::Database& db, const unitgate::Permit& verdict, bool followUp, const QString& station);

struct Claim {
    enum How { None, Taken, Ended, Busy } how = None;
    Due due;       // Taken: what the papers stand on
    QString text;  // Ended, Busy: what the person is told
};

// The mark of the unit and patient, locked: taken for this workstation's print while its verdict
// stands as filed and no other print holds it; ended (said) when her word, as the gate takes it,
// is no longer the one filed, is "NEIN", or is in doubt.
Claim claim(db::Database& db, const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart);

// The papers of a taken mark went: the mark ends, if it still is the one claimed.
void went(db::Database& db, const Due& due);
// They did not go whole: the claimed mark stays due for the next try, with why.
void heldBack(db::Database& db, const Due& due, const QString& why);

// The keys (pnr, aufnahme, knr, bart) of every due mark, oldest first.
QList<QStringList> dueKeys(db::Database& db);

}  // namespace hemora::unitpapers
