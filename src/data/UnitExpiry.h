// Whether a unit may still reach a patient by its expiry date.
#pragma once
#include <QDate>
#include <QString>

namespace hemora {

// The day a unit's `abldat` names: its stored form "dd.mm.yyyy", or "yyyy.mm.dd" as older rows hold
// it. An invalid date when the text names no day.
QDate unitExpiryDate(const QString& abldat);

// True when the unit's expiry day lies before today; a unit is usable on its expiry day. An expiry
// that names no day is no proof that the unit is usable, so it counts as expired.
bool unitExpired(const QString& abldat, const QDate& today);

}  // namespace hemora
