// The one check of a unit's blood group as it is delivered, typed or scanned: its statements of the
// group must agree before the unit may enter the stock.
#pragma once
#include <QString>

#include "data/Isbt128.h"

namespace hemora::delivery {

// The contradiction among a unit's statements of its group, "" when there is none. abo: the ABO
// group ("0", "A", "B", "AB", subgroup digits allowed); rhSign: "+", "-" or "" when none is given;
// formula: the Rh formula ("ccD.ee", blanks allowed, "" when none); isbtCode: the four characters of an
// ISBT 128 ABO/Rh(D) code or "" (read by isbt::aboRh). The code's ABO part must be the delivered ABO group, its Rh D
// the sign; a sign "-" stands only with the D pair "dd", a "+" never with it ("D.", "Du", "Dw" and
// the like are D positive in a donor unit). The text goes on after "Konserve Nr.: <number> ".
QString groupContradiction(const QString& abo, const QString& rhSign, const QString& formula, const QString& isbtCode);

// A delivered Rh formula (blanks allowed) in the stock's form of three pairs: "CcD.ee" for the
// five letters "CcDee", "ccddee" as it stands; a formula already in that form ("ccD.ee", "CcDwee")
// is kept. "" for a text of neither form: that unit's formula is not taken.
QString stockFormula(const QString& delivered);

// The refusal of a unit by its ABO/RhD code: "trägt den Blutgruppencode <code> (<name>)".
QString codeRefusal(const isbt::AboRh& code);

// The whole refusal of a unit: "Bei dem Blutprodukt <bart> Konserve Nr.: <knr> <contradiction>!
// Die Konserve wird nicht aufgenommen."
QString groupRefusal(const QString& bart, const QString& knr, const QString& contradiction);

}  // namespace hemora::delivery
