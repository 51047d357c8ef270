// The crossmatch finding for the association's archive: its document row and the wording of a
// crossmatch result code.
#pragma once
#include "core/Proc.h"
#include <QString>
#include <QStringList>

namespace hemora::db {
class Database;
}

namespace Lindgau {

// Inserts one LINDGAUKreuztest row: values are columns 1 and 3 to 32 in column order (31 texts,
// stored unchanged); LFDNR is the highest of the BEFUNDID plus 1, else 1. Errors reach the caller.
void InsertKreuztest(const hemora::Released& r, const QStringList& values, hemora::db::Database& db1);
// "VERTRÄGLICH", "UNVERTRÄGLICH", "OHNE BEFUND" or "OHNE KREUZTEST" for JA, NEIN, OB and anything
// else; the code comes back right-trimmed.
QString KTErgebnisText(QString& code);
// Puts the two into the lookup services; the program runs it once at start-up.
void installKreuztestServices();

}  // namespace Lindgau
