// The "orderfiles" write of the reliability child: analyser orders put into the ASTM work file.
#pragma once
#include "core/Db.h"

#include <QString>
#include <functional>

namespace hemora::reliability {

// Round i: two new orders of patient "O<first + i>" (sender S) stored, then the sender's work file
// written in the workstation's order folder (<home>/orders/S.WRK) and an AutoVue order file of them
// beside it (*.dnl): "sent <patient>"; then an order of number <first + i> released to the EDI
// file of <home>/edisend/: "ordered <number>".
void orderFilesRound(db::Database& db, const QString& home, const QString& first, long i, const std::function<void(const QString&)>& ack);

}  // namespace hemora::reliability
