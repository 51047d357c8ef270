// The delivery-file receipt of the reliability workstation.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QStringList>

namespace childdelivery {

// Writes the supplier's ISBT 128 file of the donation numbers into `folder`, imports it, takes every
// line over and saves the receipt; ends the program with a message when a step does not happen.
void receive(const QString& folder, const QStringList& dins, hemora::db::Database& db);

}  // namespace childdelivery
