// The person gate's events on the workstation's admissions: what another workstation or the feed
// does to a hospital patient while this one admits them.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora {
class IAdmissionScreen;
}

namespace hemora::reliability {

// The admission screen with a new patient `name` entered by hand: first name, birth date, sex, the
// ward STAT1 and a blood-group determination.
IAdmissionScreen& newPatientEntered(const QString& name);

// A hospital patient admitted as new on the admission screen while `other` (another workstation's
// connection) gives a master row the patient's hospital number (event 0) or the feed moves the
// case to another number (event 1): the store must be refused, and neither the admission nor a
// second row carrying the number may stand. The screen is left cancelled, ready for the next.
void refusedHospitalAdmission(db::Database& other, const QString& name, const QString& tag, int event);

}  // namespace hemora::reliability
