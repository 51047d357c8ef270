// The codes on a unit's label as the goods-in screen's barcode frame takes them: the data
// identifier in front, the blood-group lookup's ten characters split into group, formula and
// Kell, and the expiry "cyyjjj" as a date. Pure functions, no database, no window.
#pragma once
#include <QString>

namespace hemora::unitbarcode {

// The code without its data identifier when its first two characters are the identifier.
QString withoutIdentifier(const QString& code, const QString& identifier);

// The blood-group lookup's answer split: the group without trailing blanks ("A +", "AB-"; "" for
// a code the table does not hold, "NOFOUND"), the six characters of the Rh formula ("" when the
// answer holds none) and the Kell sign ("" when none).
struct BloodGroupParts {
    QString group;
    QString formula;
    QString kell;
    bool operator==(const BloodGroupParts&) const = default;
};
BloodGroupParts splitBloodGroup(const QString& lookupAnswer);

// The expiry code as the box shows it (identifier removed, a time behind the six digits dropped)
// and its date "dd.mm.yyyy": 1 January of "2" + "cyy" plus the day of the year less one. A code
// that is not six digits, or a day outside the days of its year, gives no date ("").
struct Expiry {
    QString code;
    QString date;
    bool operator==(const Expiry&) const = default;
};
Expiry expiryFromCode(const QString& scanned, const QString& identifier);

}  // namespace hemora::unitbarcode
