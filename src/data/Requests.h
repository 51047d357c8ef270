// The request a unit serves and its count. A unit of an alternative product counts on the request
// it was chosen for, never on a row guessed from its product or read first; requests::count is the
// one writer of a unit's change to a request's k_rest/kanz.
#pragma once
#include "core/Db.h"

#include <QString>

namespace requests {

// The request a unit's reservation serves, as served() found it under lock.
struct Served {
    QString knr, bart, pnr, aufnahme;
    QString anfbart;   // the request's product; empty: not one request found
    QString refusal;   // with candidates but none or several: the text said after the unit
    explicit operator bool() const { return !anfbart.isEmpty(); }
};

// Reads under lock, in the open unit of work, the unit's konszu row (its anfbart, recorded when the
// unit was chosen) and the active request it names. For a row from before anfbart: the request of
// the unit's own product, else the one request whose product accepts it (aequv, or the same type
// with KONSERVEN_EQUIVALENT_TYP 1). No active request of the admission at all: nothing, in silence.
Served served(hemora::db::Database& db, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme);

enum class Change {
    Served,     // one unit less to provide (k_rest - 1, never below 0)
    Assigned,   // as Served; with none left to provide the request grows by the unit (kanz + 1)
    Freed,      // one unit more to provide (k_rest + 1, never above kanz)
    Returned,   // back from the ward into free stock: as Freed, an ended request (k_rest 0) stays ended
    Withdrawn,  // taken back: the request shrinks by the unit (k_rest - 1, kanz - 1, never below 0)
};

// Changes the served request's count as it stands (another workstation's change kept) under the
// count gate's grant for that row. A Served without a request changes nothing and says its refusal
// once the unit has ended.
void count(hemora::db::Database& db, const Served& served, Change change);

// The count grant of a request row for the request's own writes (its assignment, its analysis).
void grantOwnRow(hemora::db::Database& db, const QString& pnr, const QString& aufnahme, const QString& bart);

}  // namespace requests
