// The AutoVue run read by two persons on two workstations: the run is known by its records, not
// by its file's name or time.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::reliability {

// Round i's first reading: patient "V<tag><i>" (admission 0001, no group yet) read "A +" by this
// workstation's person from her AutoVue run in the folder the workstations share ("autovue/",
// written there first): "first <pnr>".
void autoVueFirstReading(db::Database& db, const QString& shared, const QString& tag, int i);

// Round i's second reading by this workstation's person, once the other workstation's first
// reading of the patient stands: by turns the run's file touched (its time moved), appended with
// the next patient's run, or copied under another name, read again and taken: refused, nothing
// stored ("refused <pnr>"); every fourth round the file holds a new run with its own completion
// times, which is taken ("took <pnr>"). Ends the workstation otherwise.
void autoVueSecondReading(db::Database& db, const QString& shared, const QString& tag, int i);

// Round i of two workstations taking one AutoVue run's crossmatch "JA" at once, each for a unit of
// its own (patient "X<tag><i>", each from its own copy of the file): one takes it ("took <pnr>
// <knr>"), the other is refused as the run was taken for the first's unit ("refused <pnr> <knr>").
void autoVueCrossmatchRace(db::Database& db, const QString& shared, const QString& tag, int i);

// The random road's AutoVue event on the admitted patient `pnr` (no group yet): her first reading
// from her run, then another person's second reading from it after its file was touched (odd
// rounds) or appended with the next patient's run (even ones): refused, nothing stored; then from a
// new run with its own completion time: stored. Ends the workstation otherwise.
void autoVueRunMoved(db::Database& db, const QString& pnr, const QString& aufnahme, long round);

}  // namespace hemora::reliability
