// The documents that travel with blood units and crossmatches: the crossmatch work sheet with its
// DiaMed labels, the unit accompanying note, the crossmatch finding (also for a unit crossmatched
// elsewhere, as a duplicate, as the archive copies and as the collective finding of a series) and
// the delivery notes. Each opens its template from the template folder, fills a fresh formula
// table and prints through report_out; only the work sheet writes rows (its work table and the
// print marks of its units), the note its SAP provision record and the collective finding the
// print marks of its finding rows. Beside them the crossmatch request work sheet (with its job rows
// in befuakan), the transfusion complication report, the list of units for antigen typing and the
// release list of returned units (which marks the returns it listed).
#pragma once
#include "core/Proc.h"

#include <QStringList>
#include <functional>

namespace hemora::db {
class Database;
}

namespace HMLOCREP_1 {

// The list of the units assigned for antigen typing to an admission ("antigen_konserven.rpt").
void antigen_konserven_druck(const QString& Pnr, const QString& AUFNAHME);

// The crossmatch request work sheet of an admission's unit request ("kt_arb.rpt"): this
// workstation's befuakan rows are replaced by the job's antibody and remark lines.
void kt_sammelanf_druck(const QString& Pnr, const QString& aufnahme, const QString& Konsanzahl, const QString& bart,
                        hemora::db::Database& db1);

// The transfusion complication report ("KONS_KOMPLIKATIONEN.rpt", parameter fields); appends its
// line to the workstation's findings-print log before the print.
void komplika_druck(const QString& knr, const QString& bart, const QString& Aufnahme, const QString& PNR,
                    const QString& verdat, const QString& gebdat, const QString& verend, const QString& indikation,
                    const QString& Arzt, short komplika, short st_verni, const QString& abdat, const QString& anmerkung,
                    const QString& name, hemora::db::Database& db1);

// The release list of the returns still pending ("FreigabeKonserven.rpt"); afterwards the returns
// that were pending before the print are marked listed.
void kons_retour_print(hemora::db::Database& db1);
// Tests: runs between the release list's print and its marking.
void setRetourMarkHookForTest(std::function<void()> hook);

// The work sheet of the units waiting for it (blutban1.druck 0, "RES" or "BER"), of one patient or,
// with a blank patient number, of every patient. Works on this workstation's rows of k_az_tmp and
// marks exactly the units on the sheet as printed.
void kreuz_dru(hemora::db::Database& db1, const QString& sPnr);

// The accompanying note of one unit for one admission; ends by setting gSapBookOnUnitSlip to -1.
void konsbegleitschein_bar(const QString& KNR, const QString& bart, const QString& Pnr, const QString& aufnahme,
                           const QString& ergebnis, short fk, hemora::db::Database& db1);

// The fifteen screen values of a crossmatch finding, in this order: Label7 (unit), Label9
// (patient), Label8 (product), Label23 (admission), Labldat (expiry), Label4 (unit group), Label1
// (surname), Label2 (first name), Label3 (birth date), Label28 (patient group), LGeschl (sex),
// Label26 (product name), LStation (ward), LKonto (account), Label10 (compatibility text).
using FindingLabels = QStringList;

// The crossmatch finding on "KONSBEF.rpt"; bText holds the finding lines 1..n (bText(1) is
// bText[0]), of which the first bTextAnzahl (at most six) are printed.
void kt_einzelbef_druck(const hemora::Released& r, const FindingLabels& labels, const QStringList& bText, short bTextAnzahl, hemora::db::Database& db1);
// The finding of a unit crossmatched elsewhere on "KONSBEF_FK.rpt" (only with KONSBEF_FK_JA 1), in
// the caller's release.
void PrintKonsBefFK(const hemora::Released& r, const FindingLabels& labels, hemora::db::Database& db1);

// The duplicate of a crossmatch finding on "KONSBEF.rpt", rebuilt from the stored result of the
// unit's product for the admission; opens a connection of its own. seldbf is not used.
void kt_duplikat_druck(const QString& bart, const QString& Pnr, const QString& aufnahme, const QString& KNR,
                       const QString& seldbf, const QString& abldat, const QString& bgr);

// The archive copies: the crossmatch finding ("KONSBEF.rpt") and the transfusion finding or its
// cancellation ("KONSVERAB.rpt"), printed as the settings say and written as the PDF sFileName
// through report_out_Lindgau. bText as for kt_einzelbef_druck; at most seven lines are printed.
void kt_einzelbef_druck_Lindgau(const FindingLabels& labels, const QStringList& bText, short bTextAnzahl,
                                const QString& sFileName, const QString& sPATAZ, hemora::db::Database& db1);
void kt_verabbef_druck_Lindgau(const FindingLabels& labels, const QStringList& bText, short bTextAnzahl,
                               const QString& sFileName, const QString& sVerabDatum, const QString& sVerabarzt,
                               const QString& sVerabkomplika, const QString& sVerabAnm, const QString& sKTDatum,
                               const QString& sPATAZ, short iStorno, hemora::db::Database& db1);

// The collective finding of a patient's crossmatched units on "KONSBEFn.rpt"; afterwards the
// patient number's unprinted ktstbef rows are marked printed.
void kt_sammel_bef(const QString& sPnr, const QString& sName, const QString& sVorname, hemora::db::Database& db1);

// The single-unit delivery note ("LS_EINZEL.RPT"); s_VonWo "AUSGABE", "KONSZU" or "KP".
void LS_EINZEL_DRUCK_START(const QString& s_VonWo, const QString& s_KNR, const QString& s_Bart, const QString& s_PNR,
                           const QString& s_Aufnahme, const QString& s_Station, const QString& s_Ext_Kurz,
                           hemora::db::Database& db1);
// The delivery note of a unit forwarded to another house ("LS_WTG.RPT").
void LS_WTG_DRUCK_START(const QString& s_KNR, const QString& s_Bart, const QString& s_BanmAll, const QString& s_Ext_Kurz,
                        const QString& s_UEBERNOMMEN, hemora::db::Database& db1);

}  // namespace HMLOCREP_1
