// The "requestid" write of the reliability child: an archive request drawn and filed as the
// crossmatch's archive check files it.
#pragma once
#include "core/Db.h"

#include <QString>
#include <functional>

namespace hemora::reliability {

// One request of patient R0000001's admission 0001 to the archive, its id drawn and its waiting row
// filed, as a window of the workstation `window` names (two windows of one workstation share its
// name and so the id's tail): "id <request id>".
void requestIdRound(db::Database& db, const QString& window, const std::function<void(const QString&)>& ack);

}  // namespace hemora::reliability
