// What the admission workstation's group and person events must leave in the site, whatever moment
// it was killed at.
#pragma once
#include "core/Db.h"

namespace hemora::reliability {

// The takeovers onto a group corrected meanwhile ("TO…"): the master holds its own group, "A +"
// before the correction or "B +" after it, never the hospital's formula or Kell, in one row.
void expectNoHospitalGroupOverACorrection(db::Database& db);

// The acute issues under presets set at random (first name "AKUT-…", which keeps what was
// entered): their Kell and screening are what the person entered, or nothing; never a preset.
// The number of acute patients stored.
qint64 expectAcuteAsEntered(db::Database& db);

// The direct Coombs readings under presets ("Q…", first name "DCT-…", which keeps the clicks):
// a stored result is the one the clicks read, and every raw reading is a box the person set.
void expectCoombsAsRead(db::Database& db);

// The first readings under control-cell presets (first name "BGR-…"): no control cell and no
// Rh-formula cell, which their person never reads, is filed as a raw reading (the card with D's own
// controls, which she reads "-", aside).
void expectNoControlCellFiled(db::Database& db);

// The first readings of the cell rounds ("Z…"): no reading without the cells it rests on (where its
// person read ABO cells, first name other than "BGR-0") and no cells of a reading never filed.
void expectReadingsWithTheirCells(db::Database& db);

// The hospital takeovers ("W000…"): a namesake of another hospital number keeps its number, sex,
// SVNR and group and has no admission; her own row taken under a married name keeps hers, and its
// admissions stand under her hospital case alone. The number of her further admissions.
qint64 expectHospitalTakeoversWhole(db::Database& db);

// No order line of a cancelled SAP admission ("O-…-X…") stands in SAPORDER.
void expectNoCancelledSapOrders(db::Database& db);

// The analyser rounds whose answer named another person for patient A (sample numbers ending in
// 6, 16, …): none of A's results is filed.
void expectNoResultForAnother(db::Database& db);

}  // namespace hemora::reliability
