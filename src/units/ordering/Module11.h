// Module11: the stock count of the unit demand screen. `konsbest` holds, per blood-group string and
// product code, how many units of the stock are free; it is rebuilt whole by one unit of work, so a
// second workstation's rebuild waits and the table never holds two counts mixed.
#pragma once
#include <QString>
#include <functional>

namespace hemora::db {
class Database;
}

namespace Module11 {

// Empties `konsbest` and counts it anew from the free active units of `blutban1` (status Null,
// empty or blanks). Each row carries its own product's `bartcode`; `bartcode` is taken for a
// product that has none. A failure leaves the previous count as it was.
void bestand_fuellen(QString& bartcode, hemora::db::Database& db);

// On a server, locks a work table until the unit of work ends: a second rebuild waits for the first
// and then sees its rows (the local file serialises writers already).
// Inside a unit of work: runs a writer and raises when it did not complete (its error was shown),
// so the unit rolls back instead of committing a half-written table.
void stored(hemora::db::Database& db, const std::function<void()>& writer);

}  // namespace Module11
