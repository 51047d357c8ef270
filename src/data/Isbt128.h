// ISBT 128 as a unit's label carries it: the check character of a donation identification number
// and the published meaning of an ABO/RhD code. Pure functions, no database.
#pragma once
#include <QString>

namespace isbt {

// ISO/IEC 7064 mod 37-2 over the 13 characters of a donation identification number (0–9 count
// 0–9, A–Z 10–35): 0–36, or -1 when the text is not 13 such characters.
int checkValue(const QString& din);
// The printed check character of a value: 0–9, A–Z, "*" for 36; a null QChar outside 0–36.
QChar checkCharacter(int value);

// What an ABO/RhD code says a unit may be used for.
enum class Use {
    General,              // intended use not specified
    GroupOnly,            // ABO without Rh D
    Directed,             // for one named recipient
    Emergency,            // for emergency use only
    DirectedBiohazard,
    DirectedCrossover,
    AutologousCrossover,
    Autologous,           // for the donor alone
    AutologousBiohazard,
    Special,              // a special message instead of a group (discard, quarantine, …)
    Unknown,              // not in the published table
};

struct AboRh {
    Use use = Use::Unknown;
    QString code;  // the four characters as read (trimmed)
    QString abo;   // "0", "A", "B", "AB"; "" for a special message or an unknown code
    QString rhD;   // "+", "-", or "" (group only, special, unknown)
    QString kell;  // "+", "-", or "" from the third character (no information)
    bool rhPhenotype = false;  // the third character gives the C/c and E/e antigens (1–9, A–R)
    QString ce;                // those antigens as the formula's outer pairs ("Ccee"), "" when not given
    // The Rh formula in the stock's pairs ("CcD.ee", "ccddee"): the C/c, E/e of the third character
    // around the D of the group; "" unless both are given.
    QString formula() const;
    QString name;  // German, for a message: what the code says
};

// A four-character ABO/RhD code (data structure 002 without its "=%" identifier): two characters of
// group and intended use or a special message, one of Rh/Kell phenotype, one reserved "0".
AboRh aboRh(const QString& code);

// Only these enter free stock: nothing of the program binds a unit to a directed recipient, and a
// unit for emergencies, an autologous or a biohazardous one must not reach anyone from there.
inline bool freeStock(const AboRh& a) { return a.use == Use::General || a.use == Use::GroupOnly; }
inline bool autologousOnly(const AboRh& a) { return a.use == Use::Autologous || a.use == Use::AutologousCrossover; }

}  // namespace isbt
