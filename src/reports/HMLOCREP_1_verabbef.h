// The transfusion finding of one administered unit as the archive's PDF ("KONSVERAB.rpt").
//
// Its print is not built yet: the procedure records each call in verabbefRecord(), one line per
// call, the arguments joined by "|" in their order (the lines as their count says, the flag as a
// number).
#pragma once
#include <QStringList>

namespace hemora::db {
class Database;
}

namespace HMLOCREP_1 {

// labels: the fifteen values of a finding (unit, patient, product, admission, expiry, unit group,
// surname, first name, birth date, patient group, sex, product name, ward, account, result text);
// bText the remark lines 1..n, of which the first bTextAnzahl count; iStorno -1 marks a cancellation.
void kt_verabbef_druck_Lindgau(const QStringList& labels, const QStringList& bText, short bTextAnzahl, const QString& sFileName,
                               const QString& sVerabDatum, const QString& sVerabarzt, const QString& sVerabkomplika,
                               const QString& sVerabAnm, const QString& sKTDatum, const QString& sPATAZ, short iStorno,
                               hemora::db::Database& db1);
QStringList& verabbefRecord();

}  // namespace HMLOCREP_1
