// The link to the separate autologous-blood program ("Eigenblutmodul"), which keeps its own units
// and an inbox of admissions in the site database (its views and tables, made by that program).
#pragma once
#include "core/Db.h"

#include <QString>

namespace mLindgauEigenblut {

// Whether the autologous-blood program holds a usable unit of the patient: a current unit in
// FRV, OKY, NEU or OUT, or a current or closed unit in END not yet expired.
bool EigenblutVorhanden4Patient(const QString& pnr, hemora::db::Database& db);

// Hands a stored admission to the autologous-blood program: one inbox row (every value
// right-trimmed) under the id "HEMORA" + pnr + aufnahme + yyyymmddhhnnss, and the checksum of each
// inbox row of that id.
void Aufnahme2EBZwischenspeicher(const QString& pnr, const QString& aufnahme, const QString& dvnr1, const QString& kisnr,
                                 const QString& name, const QString& vorname, const QString& gdat, const QString& bgr,
                                 const QString& gebdat, const QString& geschlecht, const QString& rh, const QString& kell,
                                 const QString& svnr, const QString& infektioes, const QString& instnr,
                                 hemora::db::Database& db);

// Our checksum of an inbox row (the columns as written, in insert order): a signed 32-bit FNV-1a
// hash. Servers that offer BINARY_CHECKSUM compute theirs instead.
qint32 RowChecksum(const QStringList& values);

}  // namespace mLindgauEigenblut
