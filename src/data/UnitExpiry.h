// Whether a unit may still reach a patient by its expiry date.
#pragma once
#include <QDate>
#include <QString>

namespace hemora {

// The day a unit's expiry names: `abldat` holds it as "yyyy.mm.dd", `ABLDATUM` as "dd.mm.yyyy";
// either form is read. An invalid date when the text names no day.
QDate unitExpiryDate(const QString& abldat);

// True when the unit's expiry day lies before today; a unit is usable on its expiry day. An expiry
// that names no day is no proof that the unit is usable, so it counts as expired.
bool unitExpired(const QString& abldat, const QDate& today);

// The expiry as a person reads it: "dd.mm.yyyy", "fehlt" without one, else the text as stored.
QString unitExpiryShown(const QString& abldat);
// The refusal of a write that would bring an expired unit nearer a patient.
QString unitExpiredText(const QString& knr, const QString& bart, const QString& abldat);

}  // namespace hemora
