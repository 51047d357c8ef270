// A unit moved to another product of the same unit number, as irradiation does: the stock rows take
// the new code, a key with the new code in front and a shelf life cut back to the product's remaining
// days, and the rows as they stood go into the history marked "CHG". The issue screen and the stock
// list both switch through it; each caller runs it inside its own unit of work, together with the
// rows that tie the unit to a patient.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace unitswitch {

struct Switched {
    QString abldat;    // expiry after the switch, "yyyy.mm.dd" ("" when the unit has none)
    QString abldatum;  // the same as "dd.mm.yyyy"
};

// The irradiated equivalent of a product and the days an irradiated unit keeps (RESTTAGE, null
// when the expiry stays).
struct Equivalent {
    QString bart;
    QVariant restTage;
};
// The equivalent of a product that may be irradiated; a product that may not, or has no
// equivalent, is named in a message and gives none.
std::optional<Equivalent> irradiatedEquivalent(const QString& bart, hemora::db::Database& db);

// The new row key: a key of the unit's form (old product, unit number, date and time) becomes the new
// product, the unit number and its date and time; any other key gets the new code in front, both
// trimmed. Cut to 47 characters when longer than 48.
QString newKey(const QString& newBart, const QString& knr, const QString& oldBart, const QString& oldKey);

// Moves unit knr from oldBart to newBart. restTage is the old product's RESTTAGE (null: the expiry
// stays). Only the rows copied now are marked "CHG" in the history: rows of an earlier stay keep
// their status. Raises when the unit has no active stock row under oldBart.
Switched switchUnitProduct(const QString& knr, const QString& oldBart, const QString& newBart, const QVariant& restTage,
                           hemora::db::Database& db);

}  // namespace unitswitch
