// The reagent lots of table produkt: the statements of the lists and views, the configured order,
// the row texts of the lists, and the changes a lot goes through (start, used up, activation, print
// flag for the daily run, extension, expiry).
#pragma once
#include "core/Db.h"

#include <QString>
#include <QStringList>

namespace hemora::reagents {

// The views of the reagent list and the lists' own selections, without their ORDER BY.
enum class Selection {
    Aktuell,         // active, not used up, not expired
    Gestartet,       // ... and started
    NichtGestartet,  // ... and not started
    Deaktiviert,     // deactivated, not expired, not used up
    Abgelaufen,      // active, expired, not used up
    Verbraucht,      // active, not expired, used up
    AlleAktiven,     // every active lot
    AktuellErste,    // the current lots of the first fill with the start or extension step in use
    KurzListe,       // the used-up list and the start list
    Verlaengern,     // the extension list: active, not used up, expired ones included
};
QString selectionSql(Selection s);
// The values a selection's statement binds: the day of the current-lot condition, if it has one.
hemora::db::Params selectionParams(const QString& sql);

// The ORDER BY of every list: REAGENZIEN_SORT parsed into columns of produkt, each with ASC or DESC.
// Any other value gives the built-in order "ORDER BY hersteller" and sets *refused.
QString sortClause(bool* refused = nullptr);
// Tells the user through the error dialog that the sort setting is not used.
void reportRefusedSort();

// Row texts of the lists, cells joined by "|". The reagent list has 15 cells (the print flag only in
// the mode "AKTUELL"); the short lists 10 cells and aktiv behind them.
// The cells of the current row; the lists add them as cells, so a "|" typed into a value cannot
// shift the cells behind it.
QStringList reagentCells(const db::Recordset& rs, bool aktuell);
QStringList shortCells(const db::Recordset& rs);
QString reagentRowText(const db::Recordset& rs, bool aktuell);
QString shortRowText(const db::Recordset& rs);

// "dd.mm.yyyy" -> "yyyy.mm.dd"; today in that form.
QString ymd(const QString& dmy);
QString todayYmd();

// Start of use of the lot with that running number (the date "yyyy.mm.dd"), whatever its state.
void startLot(db::Database& db, long lfdnr, const QString& sdatum);
// The lot reported as used up on that day. False when that row is no longer the lot's current one
// or the lot is used up already (another workstation extended, deactivated or used it up since the
// list showed it): nothing is written.
bool reportUsedUp(db::Database& db, long lfdnr, const QString& vdatum);
// The message for a lot that changed on another workstation since the list showed it.
QString lotChangedMessage();
// aktiv as the list shows it: 0 becomes -1, anything else 0.
void switchActive(db::Database& db, long lfdnr, const QString& shownAktiv);
// The list's "Druck bei Dayly": "JA" becomes 0, anything else -1.
void switchPrintFlag(db::Database& db, long lfdnr, const QString& shownFlag);
// Replaces the active row of the lot by a copy with the new expiry date ("yyyy.mm.dd"), in one unit
// of work under the table's lock. Returns the copy's running number; 0 when the lot has no active,
// not used-up row (nothing written: a used-up lot never comes back) or the unit failed (nothing
// written either).
long extendLot(db::Database& db, long lfdnr, const QString& neuesAdatum);
// Marks the active, not used-up lots whose expiry date lies before today as expired; returns how many.
int markExpired(db::Database& db);

}  // namespace hemora::reagents
