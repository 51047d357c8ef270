// Whether a unit may still reach a patient by its expiry date.
#pragma once
#include <QDate>
#include <QString>

namespace unitlabel {
struct Reading;
}

namespace hemora {

namespace db {
class Database;
}

// The day a unit's expiry names: `abldat` holds it as "yyyy.mm.dd", `ABLDATUM` as "dd.mm.yyyy";
// either form is read. An invalid date when the text names no day.
QDate unitExpiryDate(const QString& abldat);

// True when the unit's expiry day lies before today; a unit is usable on its expiry day. An expiry
// that names no day is no proof that the unit is usable, so it counts as expired.
bool unitExpired(const QString& abldat, const QDate& today);

// The expiry as a person reads it: "dd.mm.yyyy", "fehlt" without one, else the text as stored.
QString unitExpiryShown(const QString& abldat);
// The refusal of a write that would bring an expired unit nearer a patient.
QString unitExpiredText(const QString& knr, const QString& bart, const QString& abldat);

// The unit's expiry copied onto its reservations (`konszu.abldat`), its crossmatch findings
// (`ktstbef.Abldat`) and the issue list (`blutaust.Abldatum`), each in the form the row holds
// ("dd.mm.yyyy" or "yyyy.mm.dd"). Called in the unit of work that writes the unit's new stock
// version, under that row's lock: the copies are all old or all new.
void writeUnitExpiryCopies(db::Database& db, const QString& knr, const QString& bart, const QDate& expiry);

// The copies of an expiry, as table and column, for the readers and checks that compare them.
struct ExpiryCopy {
    const char* table;
    const char* knr;
    const char* bart;
    const char* expiry;
    const char* current;  // condition of a current row, "" when every row is current
};
const ExpiryCopy* unitExpiryCopies(int& count);

// The expiry gate of a unit's corrected expiry: a new day never passes the unit's receipt (its
// stored WANNEIN, or `receiptDay` where the same correction changes it) plus its product's shelf
// life (blutart.HALTBAR). A day after today, after the present expiry and after that bound is
// refused, never asked; an earlier day is not refused here (a day before today is confirmed by the
// person before the write).
namespace expirygate {
struct Decision {
    bool allowed = false;
    QString refusal;  // the German text when not allowed
    explicit operator bool() const { return allowed; }
};
// Reads the unit's current stock row and its product under lock in the open unit of work (raises
// outside one); only when allowed opens the expiry's grant for that unit and that day.
Decision decide(db::Database& db, const QString& knr, const QString& bart, const QDate& expiry, const QDate& receiptDay,
                const QDate& today);
// The same decision read without lock and without grant, before a person is asked anything.
Decision ahead(db::Database& db, const QString& knr, const QString& bart, const QDate& expiry, const QDate& receiptDay,
               const QDate& today);
// A unit moved to another product (its irradiated equivalent) keeps its expiry or a shorter one:
// read under lock from its current row under `fromBart`, the grant for it under `toBart` is opened
// only for `expiry` (shown as `expiryShown`) no later than the present day, and for no other day.
// False (no grant) otherwise or without the row.
bool openForSwitch(db::Database& db, const QString& knr, const QString& fromBart, const QString& toBart, const QString& expiry,
                   const QString& expiryShown);
// A unit received: its stock row may carry the expiry its reading gives (stockColumns), in both
// forms, and no other day.
void openForReceipt(db::Database& db, const unitlabel::Reading& reading);
// A unit coming back from its own history keeps the expiry its current history rows hold (read
// under lock), and no other day. False when there is none.
bool openFromHistory(db::Database& db, const QString& knr, const QString& bart);
}  // namespace expirygate

}  // namespace hemora
