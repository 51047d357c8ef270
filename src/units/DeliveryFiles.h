// The readers of a supplier's delivery file: the NSTOB file, the ISBT 128 V2.2 file and the
// fixed-position file. Each is a pure function from the file's bytes (Windows-1252, CR LF) to the
// units it accepts and the messages the user is shown, in their order; the product, patient and
// unit-number rules they need are handed in, so nothing here opens a window or a database.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hemora::delivery {

struct Product {
    QString bart;        // blutart.Blutart, trimmed
    QString bezeichnun;  // as stored
};

struct KnrCheck {
    QString knr;
    bool tooShort = false;  // the warning of a number shorter than six characters
    QString refusal;        // a donation number its check character contradicts: the line is refused
};

struct Lookups {
    // The first active product whose bartcode equals the code (NSTOB, fixed position).
    std::function<std::optional<Product>(const QString& bartcode)> productByCode;
    // The product code of a supplier's code, "NOFOUND" without one (ISBT 128).
    std::function<QString(const QString& bartcode)> blutartOf;
    // The product name of a product code, "NOFOUND" without one (ISBT 128).
    std::function<QString(const QString& bart)> bezeichnungOf;
    // Whether a product code is an autologous product: a line that names no patient cannot bind one.
    std::function<bool(const QString& bart)> autologous;
    // The person gate's decision for a line's patient, nobody to ask: the one number it took, or
    // the numbers of every namesake of the birth date when it took nobody.
    std::function<QStringList(const QString& name, const QString& vorname, const QString& gebdat)> patients;
    // The stored form of a delivered unit number (NSTOB, ISBT 128).
    std::function<KnrCheck(const QString& knr)> normaliseKnr;
};

// One accepted unit: the values of a konsein row.
struct Unit {
    QString knr, bgr, abldat, prod2, lsnr, prod1, bart, bezeichnun;
    int position = 0;
    QString prod6;
};

struct Message {
    QString text;
    int buttons = 0;  // message box style (OK, or OK with the warning icon)
};

struct Reading {
    std::vector<Unit> units;
    std::vector<Message> messages;
    QString lsnr;        // header of the slash-separated formats
    short lineCount = 0;
};

// The slash-separated NSTOB file, read as comma-delimited items. A header line count beyond 32767
// raises error 6.
Reading NstobDeliveryFile(const QByteArray& file, const Lookups& lookups);
// The ISBT 128 V2.2 file, read in whole lines; the end line ends the reading.
Reading IsbtDeliveryFile(const QByteArray& file, const Lookups& lookups);
// The fixed-position file: one unit per item, an autologous unit's birth date on the next item.
Reading FixedPositionDeliveryFile(const QByteArray& file, const Lookups& lookups);

// The items of comma-delimited input: an item ends at a comma or a line end, blanks before it are
// skipped, a double quote at its start runs to the next one; an empty line is an empty item.
QStringList commaItems(const QString& text);
// Whole lines ended by CR or CR LF.
QStringList wholeLines(const QString& text);
// A line trimmed and cut at every "/", each field trimmed; a "/" at the end opens no field.
QStringList slashFields(const QString& line);
// "dd.mm.yyyy" of an expiry given as the digits yyyymmdd (its leading number with exactly eight
// digits), "" when it is none or no real calendar date.
QString expiryFromDigits(const QString& field);
// "dd.mm.yyyy" from day, month and year as they stand, "" when that is no real calendar date.
QString expiryFromParts(const QString& day, const QString& month, const QString& year);

}  // namespace hemora::delivery
