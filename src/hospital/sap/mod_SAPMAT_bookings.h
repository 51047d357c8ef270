// SAP goods movements of blood units: one row of SAPMAT_KOMMUNIKATION per booking, written with a
// key from the key table, a send-file name with the yearly counter and two journal lines; the
// fifteen writers by movement type; and the rules that choose the booking that follows a unit's
// receipt, deletion, return or destruction from its last booking. The SAP clearing program outside
// this system takes the rows to SAP. Nothing here registers with the error handler: a database
// error reaches the calling procedure's handler.
#pragma once
#include "core/Db.h"
#include "data/Module9.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>
#include <array>
#include <optional>

namespace mod_SAPMAT {

// The booking's own data, variable-length texts named after their columns.
struct SAPMATKopfdaten {
    enum Field {
        SENDKEY, KNR, BART, SAPMATERIALNUMMER, STATUS, WEREIN, WANNEIN, DATEINAME4SENDEN, SAPERRORCODE, SAPERRORTEXT,
        HMRERRORCODE, HMRERRORTEXT, Count
    };
    static const std::array<const char*, Count> names;
    std::array<QString, Count> values;
    QString& operator[](Field f) { return values[f]; }
    const QString& operator[](Field f) const { return values[f]; }
};

// The SAP movement data: 24 fields of fixed width (292 characters); a longer text keeps its first
// characters, a shorter one is padded with blanks.
struct SAPMATBuchungsdaten {
    enum Field {
        BELEGDATUM, BUCHUNGSDATUM, REFERENZ_BELEGNUMMER, BELEGKOPFTEXT, TRANSAKTIONSCODE, MATERIALNUMMER, WERK,
        WERKEMPFAENGER, CHB, BEWEGUNGSART, LIEFERANT, LSNUMMER, MENGE, MENGENEINHEIT, BEWEGUNGSKENNZEICHEN, ABLAUFDATUM,
        BESTELLNUMMER, BESTELLPOSITION, POSITIONSTEXT, KOSTENSTELLE_BELASTUNG, KOSTENSTELLE_ENTLASTUNG, DEBITOR,
        PATIENTENKENNUNG, KONSERVE_SPENDENNR, Count
    };
    static const std::array<const char*, Count> names;
    static const std::array<int, Count> widths;

    SAPMATBuchungsdaten() { clear(); }
    void set(Field f, const QString& value);
    const QString& get(Field f) const { return values_[f]; }
    // Every field all blanks.
    void clear();

private:
    std::array<QString, Count> values_;
};

// ---- the outbox
// Stores one booking: a new key, the row with AKTIV -1, the older rows of its chain (same SENDKEY)
// deactivated, the two journal lines; all or nothing. An empty SENDKEY becomes the new key.
// resultCode "0" when stored, "HMR_1" without a key, else the failing error's number and text.
void Insert2SAPMATKommunikation(const SAPMATBuchungsdaten& buchung, SAPMATKopfdaten& kopf, QString& resultCode,
                                QString& resultText);
// The same inside the caller's unit of work: key, file counter and row on its connection; a
// failure raises and undoes the unit with everything else it wrote.
void Insert2SAPMATKommunikation(const SAPMATBuchungsdaten& buchung, SAPMATKopfdaten& kopf, hemora::db::Database& db);
// A new row key (year and eight digits), taken on a connection of its own; none when no key could be
// allocated.
std::optional<QString> GetPK4SAPMATKommunikation();
// The next eight-digit counter of the current year; raises when none could be allocated.
QString GetLfdNr4Dateiname();
// "HM_SAP_IN_" + date and time + plant + counter + reference + product code + movement type + ".TXT".
// With `db` inside its unit of work the counter is drawn on that connection.
QString GetDateiname4Senden(const QString& werk, const QString& referenz, const QString& bart, const QString& bewegungsart,
                            hemora::db::Database* db = nullptr);
// The journal files of the day: the journal and its fallback.
QString JournalPath(bool fallback);

// A booking decided on the unit as it stands: a rule run as a plan does its reads, asks its
// question and shows its messages at once, before any unit of work (no window under a lock), and
// keeps the rows it would store. write() stores them, with their keys and file names drawn, on the
// caller's connection inside the unit of work whose locked re-read accepted the unit, so they
// stand or fall with the unit's own change.
struct PlannedBookings {
    struct Row {
        SAPMATBuchungsdaten buchung;
        SAPMATKopfdaten kopf;
        QStringList name;  // plant, reference, product, movement type of the send file; empty for none
    };
    std::vector<Row> rows_;
    bool empty() const { return rows_.empty(); }
    void write(hemora::db::Database& db) const;
};
PlannedBookings planBookings(const std::function<void()>& rule);

// ---- the writers, one per movement type
using Db = hemora::db::Database;
void Write2SAPMAT_WEE(const QString& bart, const QString& knr, const QString& lsWannein, const QString& lsNr,
                      const QString& instnr, const QString& abldat, const QString& bgr, const QString& barttyp,
                      const QString& bartcode, Db& db);
void Write2SAPMAT_WAID(const QString& bart, const QString& knr, const QString& lsWannein, const QString& lsNr,
                       const QString& instnr, const QString& abldat, const QString& bgr, const QString& barttyp,
                       const QString& bartcode, Db& db);
void Write2SAPMAT_WAIB(const QString& bart, const QString& knr, const QString& spendenNr, const QString& patient, Db& db);
void Write2SAPMAT_SWAIB(const QString& bart, const QString& knr, const QString& spendenNr, const QString& patient, Db& db);
void Write2SAPMAT_WAIC(const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr,
                       const QString& bgr, const QString& kostenstelle, const QString& patient, Db& db);
void Write2SAPMAT_SWAIC(const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr,
                        const QString& bgr, const QString& kostenstelle, const QString& patient, Db& db);
void Write2SAPMAT_WAIA(const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr,
                       const QString& bgr, const QString& kostenstelle, const QString& patient, Db& db);
void Write2SAPMAT_SWAIA(const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr,
                        const QString& bgr, const QString& kostenstelle, const QString& patient, Db& db);
void Write2SAPMAT_RWEE(SAPMATKopfdaten& kopf, SAPMATBuchungsdaten& buchung, const QString& instnr, Db& db);
void Write2SAPMAT_SWEE(SAPMATKopfdaten& kopf, SAPMATBuchungsdaten& buchung, Db& db);
void Write2SAPMAT_SRWEE(SAPMATKopfdaten& kopf, SAPMATBuchungsdaten& buchung, Db& db);
void Write2SAPMAT_SWAE(SAPMATKopfdaten& kopf, SAPMATBuchungsdaten& buchung, Db& db);
void Write2SAPMAT_RWAE(SAPMATKopfdaten& kopf, SAPMATBuchungsdaten& buchung, Db& db);
void Write2SAPMAT_SRWAE(SAPMATKopfdaten& kopf, SAPMATBuchungsdaten& buchung, Db& db);
void Write2SAPMAT_SWAID(SAPMATKopfdaten& kopf, SAPMATBuchungsdaten& buchung, Db& db);

// ---- the follow-up rules
// The choice of the dialogs frmSAPMAT1 and frmSAPMAT4VRN: "SWAE", "RWAE", "SWEE", "WAIB" or "".
inline QString gSAPMATAuswahl;

// The right-trimmed movement type of the unit's last active booking by SENDKEY; "-" without one.
QString GetLetzteBewegungsart(const QString& knr, const QString& bart, Db& db);
// Loads the unit's last active booking of the movement type into the records (emptied for every
// row read); without one they stay as passed in.
void ReadSAPMATBuchung(const QString& knr, const QString& bart, const QString& bewegungsart, SAPMATKopfdaten& kopf,
                       SAPMATBuchungsdaten& buchung, Db& db);
void ClearSAPMATBuchung(SAPMATKopfdaten& kopf, SAPMATBuchungsdaten& buchung);

void SAPMATBuchung4KonsEingang(const QString& bart, const QString& knr, const QString& lsWannein, const QString& lsNr,
                               const QString& instnr, const QString& abldat, const QString& bgr, const QString& barttyp,
                               const QString& bartcode, Db& db);
// The receipt rule as a plan: its question and messages now, its rows written by the receipt's
// unit of work once the unit's active bookings (RestingBookings) are found unchanged under its lock.
Module9::ReceiptBooking PlanBuchung4KonsEingang(const QString& bart, const QString& knr, const QString& lsWannein,
                                                const QString& lsNr, const QString& instnr, const QString& abldat,
                                                const QString& bgr, const QString& barttyp, const QString& bartcode, Db& db);
// The unit's active bookings, key and movement type each, in key order.
QString RestingBookings(const QString& knr, const QString& bart, Db& db);
void SAPMATBuchung4KonsLoeschen(const QString& bart, const QString& knr, Db& db);
void SAPMATBuchung4KonsRetour(const QString& bart, const QString& knr, Db& db);
void SAPMATBuchung4KonsVernichten(const QString& bart, const QString& knr, Db& db);

// Puts the receipt, return and destroy rules into the hooks of the receipt and the stock list.
void installBookingHooks();

}  // namespace mod_SAPMAT
