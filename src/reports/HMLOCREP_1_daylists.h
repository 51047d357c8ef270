// The lists of the blood bank's routine that print from their templates: the day overview, the
// unit and reagent lists (order letter, stock list, unit history, sub-depot, reagent status), the
// autologous-blood donor list and the blood-group validation list.
//
// Each opens its template from the template folder, hands it a few formula values (or parameter
// values) and passes it to report_out on a copy of printer set 1; what a list shows is selected by
// its template's own query.
#pragma once
#include <QString>

namespace HMLOCREP_1 {

// The day overview "daylist.RPT" for the date text as typed (formula tagesdatum); destination 1
// prints, anything else opens the preview. Report name "DayList.RPT".
void PrintDaylist(short destination, const QString& sDatum);

// The order letter "konsbest.rpt" (report name "KonsBest.rpt"): parameter bestell_nr; an empty
// number lists every unsent order. Always printed.
void kons_best_druck(const QString& bestell_nr);
// The stock list "Blutbank.rpt", or the KOMP_BB_REPORT template when the caller's check box
// "Komprimierte Liste freier Bestand" has the value 1; to `ziel`.
void kons_lager_druck(short ziel, int komprimiert);
// The unit history report "konservenbericht.rpt" (formula tage = TAGE). Always printed.
void LONG_DEPOTREPORT_druck();
// The sub-depot list "Subdepot.rpt", to `ziel`.
void kons_subdepot_druck(short ziel);
// The reagent status of a day "reagenzien.RPT" (formula pruefdatum), to `destination`.
void reagenz_status(const QString& testdatum, short destination);

// The autologous-blood donor list "EB_LISTE_32.RPT" of a collection date "yyyy.mm.dd"; printed,
// with CONN_DRUCK_EB as the report's second log-on.
void eigenblut_liste(const QString& abnahmedatum);

// The blood-group validation list "tagesliste_vidierung.rpt": the parameters Datum_Von and
// Datum_Bis (names compared exactly) receive the two texts as they are. Printed.
void vidierungs_liste_druck(const QString& anfangsdatum, const QString& enddatum);

}  // namespace HMLOCREP_1
