// The antibody status of a patient: the local antibody findings, screenings and stored status
// gathered into a scratch findings document, the archive asked for its rows where wanted, and the
// two status lines worded from what the document then holds.
#pragma once
#include <QString>

namespace hemora::db {
class Database;
}

namespace modLindgau4dll {

// sAKText: the antibody status line (may be empty); sLetzterAKS: "letzter AKS: ..." or "".
// iArchivAbfrage -1 asks the archive, 0 takes local data only. No error handling of its own: an
// error reaches the caller's handler. The header, its request row and the local rows are one unit
// (an error among them leaves none of them); after it the header keeps "WAIT" until the end.
void AKStatus4Patient(const QString& sPNR, QString& sAKText, QString& sLetzterAKS, const QString& sAZ, short iArchivAbfrage,
                      hemora::db::Database& db1);

}  // namespace modLindgau4dll
