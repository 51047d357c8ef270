// The labels of the report module: day-number labels of an admission, unit labels, unit-request
// and accompanying labels, and the DiaMed gel-card label.
//
// Each label opens its template from the template folder, sets its fields (values trimmed,
// barcodes framed by "*" for Code 39) and prints through report_out on a copy of its label
// printer role: printer set 4 or 5, as DIAMED_ETIKDRUCKER chooses. Arguments are left unchanged;
// patient and admission numbers that a label does not print go to the error protocol only.
#pragma once
#include <QString>

namespace HMLOCREP_1 {

// The day-number label of an admission on "TAGETIK.rpt", anzahl copies (0: the template's own).
void tagesnummer_etikette(const QString& tagesnummer, const QString& Pnr, const QString& aufnahme, const QString& mac,
                          const QString& stat, const QString& n_name, const QString& n_vorname, const QString& n_gebdat,
                          const QString& n_geschl, short anzahl);
// The same label for an admission that requests units, on "TAGETIK_KONS.rpt", printer set 4,
// ANZAHL_TAGESETIKETTEN copies.
void tagesnummer_etikette_konserve(const QString& tagesnummer, const QString& Pnr, const QString& aufnahme,
                                   const QString& mac, const QString& stat, const QString& n_name,
                                   const QString& n_vorname, const QString& n_gebdat, const QString& n_geschl);

// The unit label of a unit in stock on "KONSETIK.rpt", KONSEINETIK_ANZAHL copies on printer set 4.
void kons_ein_etikette(const QString& KNR, const QString& bart, const QString& bgr, const QString& abldat);
// The unit-request labels of an admission on "KONSETIK_ANF.RPT", anzahl copies, on the label
// printer that the DiaMed labels do not use.
void print_KONS_ETIK_BEI_ANFORDERUNG(const QString& Pnr, const QString& AUFNAHME, short anzahl, const QString& name,
                                     const QString& vorname, const QString& gebdat, const QString& geschl);
// The accompanying label of a crossmatched unit on "kbegletk.rpt", KONS_BEGL_ETIKETT copies.
void KONS_BEGL_ETIKETT_DRUCK(const QString& s_KNR, const QString& s_bart, const QString& s_Label1,
                             const QString& s_Label2, const QString& s_Label3, const QString& s_LGeschl,
                             const QString& s_LStation);

// The DiaMed gel-card label on "DIAMEDETIK.RPT", or with ALTERNATIVDRUCK 1 on the workstation's
// alternative template and printer (table DRUCK_ALTERNATIV_REPORT) when both are recorded.
void DiaMed_etikette(const QString& DiaMedNr, const QString& Pnr, const QString& aufnahme, const QString& mac,
                     const QString& stat, const QString& n_name, const QString& n_vorname, const QString& n_gebdat,
                     const QString& n_geschl);

// Receipt labels of products received without individual numbers (types KNO and APO), one per
// counted unit of a receipt, on "KNO_EINGANG_ETIK.RPT" and "APO_EINGANG_ETIK.RPT": printer set 4,
// the template's own copies; with APO_EINGANG_ETIK_PRINTPDF 1 both print through an exported file.
void KNO_EINGANG_ETIKETTE(const QString& sbart, const QString& sknr, const QString& sLfdNr, const QString& sabldat,
                          const QString& sHersteller);
void APO_EINGANG_ETIKETTE(const QString& sbart, const QString& sknr, const QString& sLfdNr, const QString& sabldat,
                          const QString& sHersteller);

// The patient's autologous-blood label on "EBETIK.RPT", printer set 6, one print job.
void EIGENBLUT_ETIKETTE(const QString& n_name, const QString& n_vorname, const QString& n_gebdat, const QString& n_bgr);
// A donation split into red cells and plasma: the red-cell unit label on "EBETIK_1.RPT" (unit number
// + "-E", expiry collection + 49 days), then the plasma label. datum_abnahme is "yyyy.mm.dd"; a
// text that is no such date is error 13 and prints nothing.
void EIGENBLUT_ETIKETTE_ERY_PLASMA(const QString& n_name, const QString& n_vorname, const QString& n_gebdat,
                                   const QString& n_bgr, const QString& datum_abnahme, const QString& KNR);
// The plasma unit label alone ("-P", expiry collection + 365 days), printer set 4.
void EIGENBLUT_ETIKETTE_PLASMA(const QString& n_name, const QString& n_vorname, const QString& n_gebdat,
                               const QString& n_bgr, const QString& datum_abnahme, const QString& KNR);

}  // namespace HMLOCREP_1
