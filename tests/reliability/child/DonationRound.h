// The "donation" writes of the reliability child: an autologous donation collected for a new
// patient on the donation screen, stored and labelled.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::reliability {

// Every label the workstation printed, one line each into `home`/prints.log as it leaves:
// "label <name>|<first name>|<birth date>" and "unitlabel <unit>|<name>|<collection date>".
void logDonationLabels(const QString& home);

// Round i: a new patient (her name says the round) admitted from the admission screen with
// "Eigenblutspende" ticked, her bag typed as unit i of `argument`, stored with its labels
// ("stored <unit> <name>"). Every other round the donation's row first fails once ("go on") and
// the next "&Weiter" stores it. With `meetIn` (a folder two workstations share) both take the same
// unit for patients of their own and press "&Weiter" together: "stored …" or "refused <unit> <name>"
// (the donation screen still open, nothing stored for her).
void donationRound(db::Database& db, const QString& argument, long i, const QString& meetIn = {});

}  // namespace hemora::reliability
