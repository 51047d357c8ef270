// Module7: the small shared lookups (blood group and first reading, antibody screening, identity,
// admissions and case numbers, stations and accounts, products and unit remarks, running numbers,
// crossmatch remarks and services). Each reads through the caller's database unless it says
// otherwise; out-parameters are references, as the callers pass them.
#pragma once
#include "core/Db.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace Module7 {

using hemora::db::Database;

// ---- blood group
bool BGRErsteingabe(const QString& sPNR, const QString& sAUFNAHME, Database& db1);
bool BGREingabeID4ASTM_bei_0001(const QString& sPNR, const QString& sAUFNAHME, Database& db1);
// Not instrumented: a database error reaches the caller.
bool IsDoppelbestimmung(const QString& pnr, const QString& aufnahme, Database& db1);
bool HasSerumGP(const QString& pnr, Database& db1);
void get_patstamm_bgr(const QString& Pnr, QString& patbgr, Database& db1, short& erfolglos);
void get_rh_and_kell(const QString& BGR, QString& rhesus, QString& KELL);
void get_bgr_rh_rhform_kell(const QString& bg, QString& BGR, QString& rh, QString& rhform, QString& KELLtext);

}  // namespace Module7

namespace Module7 {

// ---- antibody screening and identification requests
void get_ak_scre_anf(const QString& Pnr, const QString& AUFNAHME, short& anf, Database& db1);
// `rows`, when given: the keys of the admission's rows holding the result read, as read with it.
void get_ak_scre_vid(const QString& Pnr, const QString& AUFNAHME, short& anf, QString& sAKSErg, Database& db1,
                     QStringList* rows = nullptr);
void get_ak_anf(const QString& Pnr, const QString& AUFNAHME, short& anf, Database& db1);
QString GetLastAKSErg(const QString& sPNR, const QString& sAUFNAHME, Database& db1);

}  // namespace Module7

namespace Module7 {

// ---- patient identity
// Outside "ORACLE" sites the caller's database is closed and reopened into db1 first.
void get_patstamm_info(const QString& Pnr, QString& Name, QString& vorname, QString& gebdat_gdat, QString& gebdat_gebdat,
                       QString& GESCHLECHT, QString& patbgr, QString& SVNR, QString& dvnr1, QString& intpst,
                       Database& db1, short& erfolglos);
void GET_PRENAME(const QString& intpst, QString& prename, Database& db1);
void GET_TITEL(const QString& intpst, QString& Titel, Database& db1);
void get_from_eigspend(const QString& Pnr, const QString& AUFNAHME, QString& AbnahmeD, QString& sknr, short& menge,
                       QString& Zeit, short& Geschwind, short& ZWFall, QString& AbPerson, short& MengeEry,
                       short& MengePlasma, Database& db1);

}  // namespace Module7

namespace Module6 {
void get_intpst(const QString& Pnr, QString& intpst, hemora::db::Database& db1);
}

namespace Module7 {

// ---- admissions, case and day numbers
void get_Patdat_TagesnummerOrtho(const QString& Pnr, const QString& AUFNAHME, QString& tagesnummer, Database& db1);
void get_patdat_tagesnummer(const QString& Pnr, const QString& AUFNAHME, QString& tagesnummer, Database& db1);
// The day number get_patdat_tagesnummer finds in the admission's current rows (Tagesnumm, kisnr of
// each, in the read's order), for a caller that read them with others.
QString patdatTagesnummer(const std::vector<std::pair<QVariant, QVariant>>& rows);
void get_patdat_tagesnummer4KONSAL_AZ_TAGESNUMMER(const QString& Pnr, const QString& AUFNAHME, QString& tagesnummer,
                                                  Database& db1);
QString GetAZ(const QString& sPNR, const QString& sAUFNAHME, Database& db1);
// These two open the site database themselves, with the site's configured connection.
QString GetAZ2(const QString& sPNR, const QString& sAUFNAHME);
QString GetAZkurz(const QString& sPNR, const QString& sAUFNAHME);
// GetAZ2 and GetAZkurz of every admission of a patient in one read: by admission number, the case
// number and the short case number of its current rows, the last row deciding as there.
struct CaseNumbers {
    QString kisnr, intnummer;
};
QHash<QString, CaseNumbers> caseNumbersOfPatient(const QString& sPNR, Database& db1);
void get_last_kisnr(const QString& Pnr, QString& kisnr, Database& db1);
void get_last_aufnahme(const QString& Pnr, QString& AUFNAHME, Database& db1);
// The admission range of a case as two values: the patient's lowest admission number and the
// highest admission carrying the case number ("" when none carries it); both "" without admissions.
void get_aufnahme_max_min(const QString& kisnr, const QString& Pnr, QString& AUFNAHME_von, QString& AUFNAHME_bis,
                          Database& db1);
// The condition on a column holding the admission number for those bounds, with placeholders:
// "(col >= ? and col <= ?)", "(col >= ?)" or "" (no admission); the values are appended to params.
QString aufnahmeRangeCondition(const QString& column, const QString& von, const QString& bis,
                               hemora::db::Params& params);

}  // namespace Module7

namespace Module7 {

// ---- stations and accounts
void get_aktual_station(const QString& Pnr, const QString& AUFNAHME, QString& station, Database& db1);
void get_aktual_konto(const QString& Pnr, const QString& AUFNAHME, QString& konto, QString& station, Database& db1);
QString GetStation(const QString& sPNR, const QString& sAUFNAHME, Database& db1);
// Station of the patient's highest-numbered admission; AUFNAHME is not used and comes back unchanged.
void get_station(const QString& Pnr, QString& AUFNAHME, QString& station, Database& db1);
void get_last_station(const QString& Pnr, QString& AUFNAHME, QString& station, Database& db1);
// The patient's current ward rows (every admission's) in one read, for a unit of work that asks both
// get_station and get_aktual_station: the two below pick from these rows what their own reads pick.
hemora::db::Recordset patientWardRows(const QString& Pnr, Database& db1);
void get_station(const QString& Pnr, QString& AUFNAHME, QString& station, const hemora::db::Recordset& wardRows);
void get_aktual_station(const QString& AUFNAHME, QString& station, const hemora::db::Recordset& wardRows);
QString GetKonto4Station(const QString& sStation, Database& db1);
void GET_KONTO_F_KONTEN(const QString& station, QString& konto, QString& Abtname, Database& db1);
void GET_STATION_FROM_KONTO(const QString& konto, QString& station, Database& db1);
void get_station_extern(const QString& station, QString& ext_kurz, Database& db1);

}  // namespace Module7

namespace Module7 {

// ---- products and unit remarks ("NOFOUND" where the callers test for it)
QString GetBlutartBezeichnung(const QString& sBlutart, Database& db1);
QString GetBlutart(const QString& sBartCode, Database& db1);
QString GetBlutartFromBlutartBartCode(const QString& sBartCode, Database& db1);
void get_blutart_langbezeichnung(const QString& bart, QString& BEZEICHNUN, Database& db1);
void Get_Blutart_Kreuzprobe(const QString& bart, bool& bKreuzprobe, QString& bart_langtext, Database& db1);
// Also appends the line "Nach G_GET_FROM_DUKO" to the workstation's "<name>_patend.txt".
void GET_BARTTYP_F_BLUTART(QString& verrtyp, const QString& bart, Database& db1);
// Not instrumented: a database error reaches the caller.
QString GetBartCode4Blutart(const QString& bart, Database& db1);
QString GetKonsAnmerkung(const QString& bart, const QString& knr, Database& db1);
// The active remarks of one unit, oldest first: those whose key is the product code, the unit number
// and a date "yyyy.mm.dd" (the key of another unit whose number merely begins alike is not its).
QStringList GetKonsAnmerkungen(const QString& bart, const QString& knr, Database& db1);
bool IsUnitRemarkKey(const QString& key, const QString& bart, const QString& knr);

inline const QString kNoFound = QStringLiteral("NOFOUND");

}  // namespace Module7

namespace Module7 {

// ---- running numbers
// The next daily running number "yyyymmdd" + three digits; drawn in one unit of work, so two
// workstations never receive the same number. After the 999th of a day it raises error 6.
void get_new_lfdnr(QString& nr, Database& db1);
// The number of the next outgoing delivery note ("yyyy/00001" first of a year, then "yyyy00002").
void Get_LIEFERSCHEIN_Nr_Neu(QString& s_LSNR, Database& db1);

}  // namespace Module7

namespace Module7 {

// ---- crossmatch remarks and services
void get_krtest_eblut(const QString& bart, short& krtest, short& eblut, Database& db1);
// Remark lines of a crossmatch finding into positions 1..iz (at most 10) of bTest; a date
// "dd.mm.yyyy" in sAnaDatum comes back as "yyyy.mm.dd".
void GetKTBefAnmBTest(const QString& sPNR, const QString& sAUFNAHME, const QString& sknr, const QString& sBART,
                      QString& sAnaDatum, QStringList& bTest, short& iz, Database& db1);
QString GetKTBefAnm(const QString& sPNR, const QString& sAUFNAHME, const QString& sknr, const QString& sBART,
                    QString& sAnaDatum, Database& db1);
// Not instrumented: a database error reaches the caller.
QString GetRefNr4Leistung(const QString& kurzbez, Database& db1);
QString GetIntPaEnd4Patend(const QString& pnr, const QString& aufnahme, const QString& knr, const QString& indikation,
                           Database& db1);

}  // namespace Module7
