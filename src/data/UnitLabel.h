// One unit as its label says it: number, product, ABO, Rh D, formula, Kell and expiry, each with
// where it came from. The stock takes a unit from a Reading alone (f_write_to_kons), so no caller
// hands it a composed group text, a number not read by the one reader, or a site row's sign.
#pragma once
#include "core/Db.h"

#include <QString>

#include <optional>

namespace unitlabel {

enum class Source {
    None,
    Label,  // the bag's barcode
    Line,   // its delivery file's line
    Typed,  // chosen by a person for this number
};

struct Value {
    QString text;
    Source source = Source::None;
    bool operator==(const Value&) const = default;
};

struct Reading {
    Value knr, bart, abo, rhD, formula, kell, expiry;  // expiry as on the label or line; kell "+", "-" or ""
    // A line's group as its reader composed it (stored as it stands); otherwise composed here.
    QString lineGroup;

    // The stock's group text: ABO in two, the Rh D sign, the formula, the Kell sign last.
    QString group() const;
    bool operator==(const Reading&) const = default;
};

struct Made {
    std::optional<Reading> reading;
    QString refusal;  // the German text when no Reading stands
    explicit operator bool() const { return reading.has_value(); }
};

// The number as the one reader stores it (tstknr's form; a donation number by isbtDin under the
// ISBT setting, except for the product types KNO and APO): refused when its check contradicts it.
Made withNumber(Reading r, const QString& typed, Source source, const QString& productType);

// A delivery file's line, its group already held to its code by the line's reader.
Made fromLine(const QString& knr, const QString& bart, const QString& productType, const QString& bgr, const QString& expiry);

// Goods-in's barcode frame: the label's group code (behind the ISBT 128 identifier when
// `published`) and the site's BCCode2BGR answer split into group, formula and Kell. Behind the
// identifier ABO, Rh D, Kell and the formula are the published table's and the site's row refuses
// the unit where it says otherwise; a formula the code does not give is never the row's (the person
// chooses it from the label). Without the identifier the code is the site's own and its row gives all.
struct CodeGroup {
    QString group;    // ABO in two and the Rh D sign (or the ABO alone)
    QString formula;  // six characters or ""
    QString kell;     // "+", "-" or ""
    QString refusal;
};
CodeGroup fromCodes(const QString& code, bool published, const QString& siteGroup, const QString& siteFormula,
                    const QString& siteKell);

// Goods-in by hand: the entry controls set for this number. No group set: refused, for every
// product type but KNO and APO.
Made fromEntry(const QString& knr, const QString& bart, const QString& productType, const Value& abo, const Value& rhD,
               const Value& formula, const Value& kell, const QString& expiry);

// What the stock row of a reading holds: its number, its group text, the formula and Kell sign the
// text carries, its expiry in both forms (empty unless the reading gives a day of ten characters).
struct StockColumns {
    QString knr, bgr, rh, kell, abldat, abldatum;
};
StockColumns stockColumns(const Reading& reading);
// The expiry's two forms alone, as stockColumns gives them.
struct ExpiryColumns {
    QString abldat, abldatum;
};
ExpiryColumns expiryColumns(const Reading& reading);

// The label gate's grant, in the open unit of work: the stock row of the reading's unit may be
// written with its number and group as stockColumns gives them, and no other. Returns those
// columns: the row is written with exactly what was granted.
StockColumns openFor(hemora::db::Database& db, const Reading& reading);
// The same for a unit coming back from its own history: only when its current history row stands
// (read under lock), for the number and group its current history rows hold. False when there is none.
bool openFromHistory(hemora::db::Database& db, const QString& knr, const QString& bart);
// A unit switched to another product (its irradiated equivalent) keeps its label: its stock rows
// under the new product with exactly the number and group each carries (read under lock), only
// while its current row under the old one stands.
bool openForSwitch(hemora::db::Database& db, const QString& knr, const QString& fromBart, const QString& toBart);
// A delivery line as its file gives it (number, group, expiry in both forms, product): the import's
// line of the unit may be written with exactly these, and nothing else.
void openForDeliveryLine(hemora::db::Database& db, const QString& knr, const QString& bart, const QString& bgr, const QString& abldat,
                         const QString& abldatum);

}  // namespace unitlabel
