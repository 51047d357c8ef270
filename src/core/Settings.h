// The running values of the site settings. Every key of the catalogue has one program-wide value
// of its kind; Module10.syspara_defaults gives each its built-in value, Module10.syspara_lesen
// overrides them from table syspara once per program start. Readers take the running value when
// they use it; a few screens replace it for the rest of the run.
//
//     if (settings::integer("MAX_HEMORA") < count) ...
//     const QString order = settings::text("SORT_AK_SCREE");
//
// Reading an unknown key, or a key as the wrong kind, is a fault of the program: it raises error 51.
#pragma once
#include "core/SettingsCatalog.h"

#include <QString>
#include <array>

namespace hemora {

// Values the settings load sets beside the settings.
inline QString gAppVersion;                 // "major.minor.revision"
inline short gAnzahlTagesetikettenInTable = 0;  // -1 when syspara holds ANZAHL_TAGESETIKETTEN
inline short gAldruckStopInTable = 0;       // -1 when syspara holds ALDRUCK_STOP
inline short gAldruckKpStopInTable = 0;     // -1 when syspara holds ALDRUCKKP_STOP

// Start values of further program-wide values (Module10.syspara_defaults).
inline QString gKisPatNr, gKisSvNr, gKisName, gKisVorname, gKisGebDat, gKisGeschlecht;
inline QString gDbConnectCopy, gDbNameCopy;
inline QString gEdiFieldSep;
inline QString gAstmFieldDelim, gAstmComponentDelim;
inline short gPrintUnitSlipReport = -1;
inline QString gMpaFileName;
inline short gReprintForMpa = 0;
inline QString gDesktopWindowTitle;
inline short gDiaProfileCount = 0;
inline std::array<QString, 10> gDiaProfileCode;
inline std::array<std::array<QString, 10>, 10> gDiaProfileCaption;

// The header of the log-on window.
inline QString gInstName;
inline QString gDeptName;

namespace settings {

// The catalogue entry of a key (exact, upper case), or nullptr.
const Def* find(const QString& key);
// Number of keys in the catalogue.
int count();

// Running values. Int and Long keys are read with integer()/longValue(), the text kinds with text().
short integer(const QString& key);
qint32 longValue(const QString& key);
QString text(const QString& key);
// The same for a catalogue entry in hand, for a reader that asks at every line (its entry looked
// up once): no key is hashed.
short integer(const Def& def);
QString text(const Def& def);
// Element n (from 1) of one of the six text lists (AK_SCR_NAME, KT_ERG, ...).
QString listText(const QString& list, int n);
// The saved copy of the five detail switches that keep one.
short saved(const QString& key);

void setInteger(const QString& key, short value);
void setLong(const QString& key, qint32 value);
void setText(const QString& key, const QString& value);
void setSaved(const QString& key, short value);
// The same for a catalogue entry in hand (the settings load), without looking its key up again.
void setInteger(const Def& def, short value);
void setLong(const Def& def, qint32 value);
void setText(const Def& def, const QString& value);
void setSaved(const Def& def, short value);

// Every setting to its built-in value (the settings part of Module10.syspara_defaults).
void applyBuiltIns();

// Conversions of the settings load.
// The number at the start of a text: blanks, tabs and line feeds are skipped wherever they stand;
// sign, digits, one decimal point, exponent E or D; &H and &O read hexadecimal and octal; a text
// without a number is 0.
double readNumber(const QString& text);
// Nearest whole number, a half to the even neighbour; outside the range raises error 6.
short toInt16(double value);
qint32 toInt32(double value);
// A number in the workstation's locale format (blanks around allowed), else error 13.
short strictInt16(const QString& text);
// The number written back as text in the locale's general number format.
QString numberText(double value);

}  // namespace settings
}  // namespace hemora
