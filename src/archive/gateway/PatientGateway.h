// The association's patient gateway: the gateway program is started with the case number and a
// request id, and its answer rows in LINDGAUPatientKommunikation fill the admission screen's
// hospital panel before the reconciliation lists the matching local patients.
#pragma once
#include <QString>

namespace frmPateinneux1_gateway {

// The request id: date "yyyyMMdd", time "HHmmss" and the trimmed workstation name.
QString requestId();

// Starts the gateway program from WIN7APP_PATH with the case number and the request id; does not
// wait. A program that cannot be started raises.
void startPatientGateway(const QString& az, const QString& id);

// frmPateinneux1.GetPatInfoLindgauPortwerk: sAZ leaves in its 20-character form when it came with
// 16 or 20 characters.
void GetPatInfoLindgauPortwerk(QString& sAZ);

// Fills the gateway's slot of the lookup services.
void installGatewayServices();

}  // namespace frmPateinneux1_gateway
