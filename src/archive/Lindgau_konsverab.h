// The unit documents handed to the association's archive: the shared running number of their rows,
// the transfusion report (LINDGAUKonserveVerab) with its PDF, and the words of the archive's
// status codes.
#pragma once
#include "core/Proc.h"
#include <QString>
#include <QStringList>

#include <functional>

namespace hemora::db {
class Database;
}

namespace Lindgau {

enum class UnitDocument { Transfusion, Crossmatch };  // LINDGAUKonserveVerab, LINDGAUKreuztest

// LFDNR of a new row: 1 when no row of the table carries the right-trimmed BEFUNDID, else the
// greatest plus 1.
qint32 NextLfdNr4Dokument(UnitDocument table, const QString& befundId, hemora::db::Database& db1);
// Inserts one row: values are every column but LFDNR in column order, stored unchanged (not
// trimmed), every value bound; LFDNR by the rule above. A wrong count raises; errors reach the caller.
void InsertUnitDocument(UnitDocument table, const QStringList& values, hemora::db::Database& db1);

// One LINDGAUKonserveVerab row: values are columns 1 and 3 to 34 in column order (33 texts).
void InsertKonsVerab(const hemora::Released& r, const QStringList& values, hemora::db::Database& db1);

// What the transfusion report prints beyond what it reads itself.
struct KonsVerabDruck {
    QString pnr, aufnahme, knr, bart;
    QString ablDatum, konsBgr;                  // expiry date and blood group of the unit
    QString name, vorname, gebDat, patBgr, geschlecht;
    QString verabDatum, arzt, komplikationen, anm;  // the administration as typed
    QString datei;                               // full PDF name
    QString az;
    short storno = 0;                            // -1 prints the report marked as cancelled
    // The 17 texts in argument order (PNR .. AZ), as the lookup slot passes them.
    static KonsVerabDruck fromValues(const QStringList& values, short storno);
};
// Gathers ward, latest crossmatch result and its day, that day's remarks (at most 10), the ward's
// account, the result text and the product name, and prints the report as a PDF under `datei`.
// Writes no table; errors reach the caller.
void KonsVerabBefund(const KonsVerabDruck& d, hemora::db::Database& db1);
// Tests: receives the report's print instead of the report engine (labels, remark lines, their
// count, PDF, date of administration, physician, complications, remark, crossmatch date, case
// number, cancellation flag); empty gives the print back.
using KonsVerabPrint =
    std::function<void(const QStringList& labels, const QStringList& lines, short count, const QString& file, const QString& verabDatum,
                       const QString& arzt, const QString& komplikationen, const QString& anm, const QString& ktDatum,
                       const QString& az, short storno, hemora::db::Database& db1)>;
void setKonsVerabPrintForTest(KonsVerabPrint print);

// "FERTIG", "TEVA", "TVID", "VID", "STORNO" for 30, 33, 34, 35, 90; "Unbekannt" else. The code is
// compared right-trimmed and comes back right-trimmed.
QString StatusText4Code(QString& code);

// Puts the unit documents and the cancellation of a transfusion report into the lookup services;
// the program runs it once at start-up.
void installKonsVerabServices();

}  // namespace Lindgau
