// A blood supplier's delivery files, written from the layouts of the three formats the receipt
// reads: the NSTOB file and the ISBT 128 V2.2 file (a header, one slash-separated line per unit,
// the end line) and the fixed-position file (one line per unit, an autologous unit's birth date on
// the line after it). Windows-1252 with CR LF, as the suppliers send them. Used by the tests, the
// fuzz seeds and the demo site.
#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <vector>

namespace hemora::test {

struct DeliveredUnit {
    QString knr;          // unit number as delivered
    QString productCode;  // the supplier's product code
    QString abo;          // "0", "A", "B", "AB"; NSTOB and ISBT may carry subgroups ("A1")
    QString rh;           // "+" or "-" (fixed position: "Du." allowed)
    QString formula;      // Rh formula such as "CcDee" or "ccddee"
    QString kell;         // "+", "-" or ""
    QDate expiry;
    QString isbtCode;     // ISBT 128 ABO/Rh(D) code; "" derives it from abo and rh
    // An autologous unit (fixed position): the donor's surname, first name and birth date text.
    QString surname, firstName, birthDate;
};

QByteArray nstobDeliveryFile(const QString& lsnr, const std::vector<DeliveredUnit>& units);
QByteArray isbtDeliveryFile(const QString& lsnr, const std::vector<DeliveredUnit>& units);
QByteArray fixedPositionDeliveryFile(const QString& lsnr, const std::vector<DeliveredUnit>& units);

// One fixed-position unit line (without its line end).
QString fixedPositionLine(const QString& lsnr, const DeliveredUnit& u);

}  // namespace hemora::test
