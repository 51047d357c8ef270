// The findings-print context: set by the blood-group findings print before it prints, read by the
// report output (archive copy, HL7 findings files), cleared by the findings print at its end.
// gMpaFileName and gReprintForMpa are held with the settings (core/Settings.h).
#pragma once
#include <QString>

namespace hemora {

inline QString gHl7BefundPnr;
inline QString gHl7BefundAufnahme;
inline QString gHl7BefundPatId;
inline QString gHl7BefundName;      // PID-5 as written: hl7Name(surname, first name)
inline QString gHl7BefundGebdat;    // as stored: "yyyy.mm.dd" (older rows "dd.mm.yyyy")
inline QString gHl7BefundGeschlecht;
inline QString gHl7BefundKisNr;
inline QString gHl7BefundBgr;       // ABO in characters 1-2, Rh sign in character 3
inline short gHl7BefundDuplikat = 0;  // -1 for a duplicate
// The finding's confirmation value (above 0: confirmed by a second person). A provisional finding
// is never sent as a final HL7 result. The findings print sets it to 0 when it starts (together
// with emptying gHl7BefundBgr) and to the final value after its provisional rules, before it prints.
inline short gHl7BefundBestaetigung = 0;

// A value as HL7 text: the separators | ^ & ~ and the escape character \ become \F\ \S\ \T\ \R\ \E\,
// line breaks are dropped, so no value can add a field or a component.
QString hl7Escape(const QString& value);
// PID-5: surname and first name each escaped, then joined "surname^first name^^^^".
QString hl7Name(const QString& surname, const QString& firstName);

}  // namespace hemora
