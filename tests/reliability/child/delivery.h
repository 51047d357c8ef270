// The delivery-file receipt of the reliability workstation.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QStringList>

namespace childdelivery {

// Writes the supplier's ISBT 128 file of the donation numbers into `folder`, imports it, takes every
// line over and saves the receipt; ends the program with a message when a step does not happen.
// With `blank`, the file also holds a unit without its group (refused and named at the import); with
// `inStock`, a unit another receipt stored meanwhile (its line closes, the receipt does not count it).
void receive(const QString& folder, const QStringList& dins, hemora::db::Database& db, const QString& blank = QString(),
             const QString& inStock = QString());

// A file of one good donation number and a line the import must refuse by name, of the kind
// `kind` picks (a special message, a directed, emergency or autologous-only code, another ABO than
// the label's group, an unknown code, check flags that contradict the number). Ends the program
// when the refused unit is not named or enters the stock, or the good one is not stored; gives
// what the refused line was.
QString receiveBesideARefusedLine(const QString& folder, const QString& good, const QString& bad, int kind, hemora::db::Database& db);

}  // namespace childdelivery
