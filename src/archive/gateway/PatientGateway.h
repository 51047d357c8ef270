// The association's patient gateway: the gateway program is started with the case number and a
// request id, and its answer rows in LINDGAUPatientKommunikation fill the admission screen's
// hospital panel before the reconciliation lists the matching local patients.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QVariant>

namespace frmPateinneux1_gateway {

// The request id: date "yyyyMMdd", time "HHmmss" and the trimmed workstation name.
QString requestId();

// The request id for a new request: while the answer table still holds rows of the id (a request
// of this workstation earlier in the same second), the next second's id is taken, so an old
// answer is never read as the new one's.
QString freeRequestId(hemora::db::Database& db);

// Whether an answer row's case number (az) is the compact or the wide form of the case asked for.
bool answersCase(const QVariant& az, const QString& requested);

// Starts the gateway program from WIN7APP_PATH with the case number and the request id; does not
// wait. A program that cannot be started raises.
void startPatientGateway(const QString& az, const QString& id);

// frmPateinneux1.GetPatInfoLindgauPortwerk: sAZ leaves in its 20-character form when it came with
// 16 or 20 characters.
void GetPatInfoLindgauPortwerk(QString& sAZ);

// Fills the gateway's slot of the lookup services.
void installGatewayServices();

}  // namespace frmPateinneux1_gateway
