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

// The three boxes of the frame. A box holds one code: its own identifier at most in front, no
// other identifier and no blank inside; a product code of the ISBT 128 shape (a letter and four
// digits) at most its eight characters, a blood-group code at most four, an expiry at most date
// and time (ten characters). The refusal names the box; "" when it holds one code or none.
enum class Box { Product, BloodGroup, Expiry };
struct Identifiers {
    QString product, bloodGroup, expiry;
};
QString moreThanOneCode(Box box, const QString& text, const Identifiers& identifiers);

}  // namespace hemora::unitbarcode
