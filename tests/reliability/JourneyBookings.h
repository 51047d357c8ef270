// The unit journeys' SAP goods movements: every other pair of units is received and destroyed with
// the association's bookings on, the rest without, so one site holds units of both kinds.
#pragma once
#include <QString>

namespace hemora::reliability {

inline bool journeyBooksSap(const QString& knr) { return (knr.mid(1).toLongLong() / 2) % 2 == 0; }

}  // namespace hemora::reliability
