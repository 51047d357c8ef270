// The analyser's newest word on a crossmatch and the units that go with no group known, as the
// reliability workstation meets them: two workstations meeting on her run, her order or her group,
// the road's adversarial events on them, and a verdict taken from its run and a return killed midway.
//   olderja:<first unit>:<pnr>     the reserved unit of the round: a compatible run filed, taken on
//                                  the crossmatch screen's analyser view; once shown ("shown-") the
//                                  workstation doing "newerrun" files a newer incompatible run, and
//                                  the "JA" is committed after ("filed-"): "refused <unit>" (the newer
//                                  run named) or "judged <unit>"
//   newerrun:<first unit>:<pnr>    between the other workstation's takeover and its commit, the
//                                  analyser's newer "Inkompatibel" of the unit: "filed <unit>"
//   handjaheld:<first unit>:<pnr>  the reserved unit of the round answered "Inkompatibel"; its entry
//                                  opened by hand on the crossmatch screen ("entered-"), the "JA"
//                                  set by hand and committed once the other workstation ordered the
//                                  crossmatch anew ("ordered-"): "refused <unit>" or "judged <unit>"
//   reorderbetween:<first unit>:<pnr>  between the other's entry and its commit, the unit's
//                                  crossmatch ordered again for the analyser: "ordered <unit>"
//   plasmaheld:<first unit>:<pnr>  her ready plasma of the round marked on the issue list ("listed-"),
//                                  booked once the other workstation withdrew her group ("withdrawn-"):
//                                  "refused <unit>" or "issued <unit>" (the issue's own words)
//   withdrawbetween:<pnr>          between the other's list and its booking her stored group withdrawn,
//                                  put back to "A +" after the booking: "withdrawn <round>"
//   xmreturn:<first unit>:<pnr>    a unit received, assigned to her, answered compatible by the analyser,
//                                  the run taken over with the "JA" ("taken"), issued and given back,
//                                  by turns ready for her again ("returnedready") or into the free
//                                  stock ("returned")
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::reliability::xmword {

// Whether `write` is one of these.
bool handles(const QString& write);

// Round `i` of `write`.
void round(const QString& write, const QString& argument, const QString& second, long i, db::Database& db);

// The road's adversarial events on the analyser's word, her red cells `knr` (received here, assigned
// to `pnr`, A + like her): re-ordered or cancelled after its "Inkompatibel", a hand "JA" over "+"
// cells, an older compatible run taken while a newer incompatible one is filed, by `turn`. Nothing
// stores "JA", the unit stays reserved for her and never issues; the site's rules hold after each.
void analyserWordEvent(db::Database& db, const QString& pnr, const QString& knr, long turn);

// The road's events on an uncertain or missing group: by `turn` her stored group read "A N" or
// "NB+" under a "JA" of her A + red cells `knr`, her plasma `ffp` (A) ready for her when her group
// is withdrawn elsewhere, or her reserved red cells released "OHNE KREUZTEST" after it was; none
// goes to her; her group is put back to "A +" after.
void uncertainGroupEvent(db::Database& db, const QString& pnr, const QString& knr, const QString& ffp, long turn);

// The road's return under several crossmatches (MEHRFACHKREUZEN 1): her crossmatched red cells
// `knr` issued and given back into the free stock: free, no movement of hers left open, never
// booked back as issued.
void multipleCrossmatchReturn(db::Database& db, const QString& pnr, const QString& knr);

// The road's returns ready for her, for a patient of its own (a return recounts her request), by
// `turn`: red cells released "OHNE KREUZTEST" with no crossmatch to follow, issued, given back
// ready and asked for again the next day (refused: the release held for its own day only); or red
// cells crossmatched elsewhere (assigned as such), issued, given back ready: her new movement keeps
// the mark, and the unit goes out again on it.
void returnedReadyEvent(db::Database& db, const QString& pnr, const QString& knr, long turn);

}  // namespace hemora::reliability::xmword
