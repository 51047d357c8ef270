// The site's unit history table kons_gesamt_info rebuilt from the stock, the crossmatches, the
// issue list, the stations, the accounts and the patients, for the report "konservenbericht.rpt".
// The passes run in this order on the stock list's connection, all in one unit of work under the
// table's lock (rebuild): the history is rebuilt whole or not at all, one rebuild at a time.
//
// Empty text counts as NULL in their conditions (both engines keep the two apart): a row without
// a patient or without a crossmatch date is never taken for one with them. A unit's crossmatch is
// copied only for its own patient and admission, each compared apart; among several crossmatch
// rows the newest (by wannein) prevails.
#pragma once
#include "core/Db.h"

#include <functional>

namespace hemora::stock {

// One row per active stock unit.
void fill_blutban1(db::Database& db1);
// The crossmatch of the patient and admission a unit is held for.
void fill_kr_anal(db::Database& db1);
// The issue list: the operation date of a unit's own row, a further row for any other patient.
void fill_blutaust(db::Database& db1);
// The crossmatch of the rows with status BER or BEE.
void fill_kr_anal_from_gesinfo(db::Database& db1);
// The station of each row's admission.
void fill_pat_stat(db::Database& db1);
// Department and account of the station; then rows of expired crossmatches and issued units leave.
void fill_konten(db::Database& db1);
// The patient's master data.
void fill_patstamm(db::Database& db1);

// The whole rebuild: the table emptied and every pass, in one unit of work that first locks the
// table, so a second rebuild waits. A pass that failed (whatever the user answered) undoes it all
// and raises. `onPass` hears each pass's caption before it runs.
void rebuild(db::Database& db1, const std::function<void(const QString& caption)>& onPass = {});

}  // namespace hemora::stock
