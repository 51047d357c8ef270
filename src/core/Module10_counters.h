// Running patient numbers and the monthly analysis counters in the shared database. Each call
// claims its counter row inside one unit of work, so two workstations never get the same number
// and never lose a count.
#pragma once
#include <QString>

namespace hemora::db {
class Database;
}

namespace Module10 {

// search_key in: the key letter; out: the new patient number (key, YYMM, three-digit running
// number). Unchanged when no number could be allocated.
void patient_nr_new(QString& search_key, hemora::db::Database& db);

// Counts one analysis of kind vonwo ("AK", "BGR", "EIG", "AKSCR") for this month and ward.
void ana_anz(const QString& vonwo, short akerg, const QString& station, hemora::db::Database& db1);

}  // namespace Module10
