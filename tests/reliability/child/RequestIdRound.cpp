#include "RequestIdRound.h"

#include "archive/RequestIds.h"
#include "core/VbStrings.h"

namespace hemora::reliability {

void requestIdRound(db::Database& db, const QString& window, const std::function<void(const QString&)>& ack)
{
    const QString id = archive::claimRequestId(db, QStringLiteral("LINDGAUBefundKommunikation"), QStringLiteral("CHKR00000010001"), window,
                                               [&](const QString& drawn) {
                                                   db.execute(QStringLiteral("INSERT INTO LINDGAUBefundKommunikation (BefundId, AZ, BGROK) "
                                                                             "VALUES (?, ?, ?)"),
                                                              {vb::rtrim(drawn), QStringLiteral("AZ1"), QStringLiteral("WAIT")});
                                               });
    ack(QStringLiteral("id ") + vb::rtrim(id));
}

}  // namespace hemora::reliability
