// Two workstations meeting on one patient's blood group between the units of one of its roads: each
// acknowledges what its own step left, so the test can tell which of the two stood.
//   singleroad:<prefix>       a new patient "<prefix><round>" a round (master "A +" confirmed at
//                             admission 0001, admission 0002)
//                             read "A +" on a one-reading site: the reading recorded, then, once the
//                             workstation doing "intosingle" has been between the two units, its
//                             confirmation alone: "confirmed <pnr>" or "refused <pnr>"
//   intosingle:<prefix>       between those units the reading withdrawn by this workstation's person,
//                             every other round also her own first reading "A +" recorded:
//                             "withdrawn <pnr>" or "reread <pnr>"
//   formulaasked:<pnr>        her Rh formula "A +ccD.EE-" for admission 0001 as the analysis screen's
//                             Rh-formula commit stores it: the master read for its questions, then,
//                             once "formulabetween" stored another one, stored on what the questions
//                             showed: "stored <round>" or "refused <round> <refusal>"
//   formulabetween:<pnr>      between the questions and the store her formula stored, by turns
//                             another Kell and another formula: "formula <round> <group>"
//   withdrawdecided:<prefix>  a new patient "<prefix><round>" a round whose master holds another
//                             person's unconfirmed first reading "A +" (admission 0002), withdrawn:
//                             even rounds with the workstation doing "confirmdecided" let in once
//                             the withdrawal decided to empty the master, odd rounds after its
//                             confirmation: "withdrawn <pnr>"
//   confirmdecided:<prefix>   the first reading confirmed by this workstation's person: "confirmed
//                             <pnr>" or "refused <pnr>"
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::reliability::groupraces {

// Whether `write` is one of these.
bool handles(const QString& write);

// Round `i` of `write`, as `workstation`.
void round(const QString& write, const QString& argument, const QString& workstation, long i, db::Database& db);

// The patient of round `i`.
inline QString patient(const QString& prefix, long i) { return prefix + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }

}  // namespace hemora::reliability::groupraces
