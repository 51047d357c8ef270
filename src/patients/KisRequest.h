// The hospital-system case search of the admission screen as plain functions: the reply file of the
// request program, the preparation of a case number and the choice of lookup.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hemora::kis {

// The values of a file in the delimited-text syntax (Windows-1252): values separated by commas or line
// ends, blanks before a value skipped, a value in double quotes may hold commas. At most `max` values.
QStringList readDelimited(const QByteArray& bytes, int max = 11);

// What a reply of the request program says.
enum class Reply { Short, Error, Data };
// Short: fewer values than the tick reads (a failed try); Error: value 2 begins with "FEHLER".
Reply classify(const QStringList& values);

// A number in the signed form of the traces and texts: " 1", " 0", "-1" (a blank for the plus).
QString signedNumber(long n);
// A 16-character number as the request program expects it: first 8, four blanks, last 8.
QString widened(const QString& trimmed);
// Whether a case number names a reply file inside the workstation folder (no path of its own).
bool plainReplyName(const QString& trimmed);

// A regional case number prepared for the lookup.
struct CaseNumber {
    QString number;        // written back into the search field (a 7-character number widened to 8)
    bool classLetter = false;
    QString prefix;        // everything but the last 8 characters
    QString casePart;      // the last 8 characters, or 2000000000 + their value when below 30000000
    // The case part holds something but digits and blanks: no number of it names this case (every
    // such part would read as one case), so nothing is looked up.
    bool refused = false;
};
CaseNumber prepareRegional(const QString& trimmed);

// Which lookup a case number goes to.
enum class Lookup { Request, Duko, Systema, Pcs, PcsMerant, Sap, Hl7, None };
struct LookupSettings {
    int duko = 0, systema = 0, pcs = 0, sap = 0, hl7 = 0;
};
Lookup chooseLookup(const QString& trimmed, const LookupSettings& s);

}  // namespace hemora::kis
