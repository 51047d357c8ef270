// Service booking: every workflow that performs a billable service books it here with its short
// code. The booking finds the catalogue's reference number, gathers the patient's and admission's
// billing data and creates or merges a row of patend by the site's settings. It shows no message
// of its own (only the ward check may) and leaves trace lines in the workstation's service log
// (gWorkstation + "_patend.txt") and failure log (gWorkstation + "_NO_patend.txt").
#pragma once
#include "core/Db.h"

#include <QString>
#include <functional>

namespace hemora {
// The unit number and administration date ("dd.mm.yyyy") the transfusion recording sets just
// around a per-unit booking; empty for every other booking.
inline QString gBillingUnitNr;
inline QString gBillingAdminDate;
}  // namespace hemora

namespace Mod_Write_and_Check_Leistung {

using hemora::db::Database;

// Books one service. konserve 1 for a service on a blood unit, 0 otherwise.
void Write_Leistung(const QString& Pnr, const QString& AUFNAHME, const QString& Kurzbez, long Anzahl,
                    const QString& leist_datum, const QString& leist_zeit, const QString& lsnr, short konserve,
                    Database& db1);

// The merge; true once the booking reached its decision (written, updated or dropped because an
// open row covers it), false when the patient or admission is missing or the unit is booked.
bool patend(QString Pnr, QString AUFNAHME, QString ref_nr, long Anzahl, const QString& WEREIN, QString leist_datum,
            QString leist_zeit, short konserve, Database& db1);

// The booking record the merge hands to the writer.
struct PatendRow {
    QString Pnr, AUFNAHME;
    long Anzahl = 0;
    QString ref_nr, WEREIN;
    short AKTIV = -1;
    QString WANNEIN, eindatum, STANDORT, Name, vorname, patbgr, gebdat, GESCHLECHT, konsbgr, veraanm, abldat, Klasse,
        kisnr, station, konto, lsnr, KNR, veradatum;
    long bestrahlt = 0;
};

// Creates one row of patend (nothing for a count below 1) and logs it.
void Write_to_Patend(const PatendRow& r, Database& db1);

// The ward and account where the patient lay at the administration, from the inbound patient table.
void check_station_bei_verabreichung(QString& konto, QString& station, const QString& Pnr, const QString& AUFNAHME,
                                     const QString& verab_dataum, Database& db1);

// The booking as the hook of the table writers calls it: no date, time or delivery note, not a unit.
void bookFromHook(const QString& Pnr, const QString& AUFNAHME, const QString& Kurzbez, long Anzahl, Database& db1);

// The statement with its values put in place of the markers, as the service log shows it.
QString statementWithValues(const QString& sql, const hemora::db::Params& params);

// The log files in the workstation folder.
QString serviceLogPath();
QString failureLogPath();

}  // namespace Mod_Write_and_Check_Leistung
