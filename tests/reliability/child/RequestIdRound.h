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

// One transfusion report of R0000001's admission 0001 handed over as workstation "WSD": its PDF
// made under a name of its own in `folder`, then the id drawn with the row and the PDF moved under
// its name: "doc <id>".
void documentIdRound(db::Database& db, const QString& folder, const std::function<void(const QString&)>& ack);

}  // namespace hemora::reliability
