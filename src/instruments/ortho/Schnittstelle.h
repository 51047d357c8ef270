// The Ortho AutoVue order link: the tests and profiles of an admission become orders, written as
// order files into the analyser's order folder; the AutoVue settings (read from syspara at every
// use), the test dictionary AVTST and the field formats of the order files.
#pragma once
#include "core/Db.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace hemora {
struct OrthoPatient;
struct OrthoTest;
}  // namespace hemora

namespace Schnittstelle {

// One patient of an order.
struct PATIENT {
    QString Pnr;         // the analyser's patient identifier; ties orders to the patient
    QString PatNr;       // the local patient number the result import finds; empty on the order path
    QString Name;
    QString Vorname;
    QString GebDat;      // as stored, "DD.MM.YYYY" or "YYYY.MM.DD"
    QString Geschlecht;  // as stored
    QString KNR;         // unit number of the first unit of a unit workflow, else empty
    QString Aufnahme;
    QString Digest;      // the result import: RunDigest of this patient's records in the file read
};

// One ordered test or profile. Positions 2 to 4, 8 and 10 of the analyser's order record carry
// nothing that a file takes and are not kept.
struct Order {
    QString ProbenId;     // position 1: the number on the tube
    QString STUTestName;  // position 5: AVTST.STUTESTNAME (not written to the file)
    QString TestName;     // position 6: the analyser's test name
    QString Prioritaet;   // position 7
    QString KNR;          // position 9: the unit of a crossmatch order, else empty
};

struct Header {
    QDateTime Datum;
};

// One line of requested analyses. Flags hold -1 (set) or 0.
struct test {
    QString Pnr;
    QString KNR;
    short Spezial = 0;
    short AntiScr = 0;
    short PapAntiScr = 0;
    short BluGr = 0;
    short Serum = 0;
    short AutoPoly = 0;
    short DatPoly = 0;
    short rh = 0;
    short Kreuzprobe = 0;
};

// ---- settings and test dictionary

// The syspara value of bereich + "_" + Parameter (upper case, trimmed), trimmed; StdWert when the
// row is missing. For AUTOVUE / PATH a missing folder is replaced by ASTM_ALTERNATIV_DIR4AUFTRAG
// (unless "BLANK"), with a message. Objekt takes no part.
QString GetSettingAutoVue(const QString& Objekt, const QString& bereich, const QString& Parameter, const QString& StdWert,
                          hemora::db::Database& db1);
// The AutoVue order folder read, or ASTM_ALTERNATIV_DIR4AUFTRAG (unless "BLANK") with a message when
// it is missing.
QString AutoVueOrderFolderOrAlternative(const QString& folder);
// The analyser's names (STUTestName, TestName) of a program test code in the AUTOVUE_LANG
// language, else in any language; an empty TestType does not narrow.
Order GetTestText(const QString& TestCode, const QString& TestType, hemora::db::Database& db1);
// The program's test code (upper case) of the analyser's test identification "^^^STU^Name^...", or "".
QString GetTestCode(const QString& TestText, hemora::db::Database& db1);
// The hospital case number for a name and birth date: no source is connected, always "".
QString GetKisNr(const QString& PNName, const QString& PVName, const QString& PGebDat, hemora::db::Database& db1);

// ---- field formats: EingangsDatum is trimmed in place; anything but "dd.mm.yyyy" / "yyyy.mm.dd"
// (told by the dot at place 3 or 5) gives "".
void format_gebdat_m_d_yyyy(QString& EingangsDatum, QString& RetourDatum);
void format_gebdat_mm_dd_yyyy_punkt(QString& EingangsDatum, QString& RetourDatum);
void format_gebdat_yyyymmddhhnnss(QString& EingangsDatum, QString& RetourDatum);
// The O line of a unit (crossmatch) order, without line end. The second argument is not used.
QString Export_KonsOrder_to_Ortho(const Order& OrdData, const QString& index);

// ---- the order file
QString Export_Header_to_Ortho(const Header& HeaderData);
QString Export_Patient_to_Ortho(const PATIENT& PatData);
QString Export_Order_to_Ortho(const Order& OrdData);
// Deletes a closed order file whose first item does not begin with "H".
void DeleteFileWithoutHeader(const QString& path);
// Writes the patients' orders as order files into the AUTOVUE_PATH folder; true when at least one
// O record was written.
bool Export_to_Ortho(const Header& P_Header, const std::vector<PATIENT>& P_Patient, const std::vector<Order>& P_Order,
                     hemora::db::Database& db1);

// ---- the result file
// One R record of a result file.
struct OrthoResult {
    QString Pnr;       // GetNumber of the identifier of the patient before it
    short Pos = 0;     // R field 2
    QString TestText;  // R field 3
    QString Wert;      // R field 4
};
// The lists of the last result file read, used from index 1 (element 0 stays empty); every import
// replaces them. The screens fill PatNr of the patients.
extern std::vector<PATIENT> AV_Patient;
extern int AV_PatCount;
extern std::vector<OrthoResult> AV_Result;
extern int AV_ResCount;

// Reads a result file (".upl") into AV_Patient and AV_Result; true when the record that ended the
// reading is "L". Shows "Ungültige Datei!" when the first field is not "H" and reads on.
bool Import_from_Ortho(const QString& file);
// A run of a result file is known by what it says: the digest (SHA-256, base64) of the P, O and R
// records of the patient whose identifier (GetNumber of P field 3, of O field 3 under version 2)
// is `identifier` (every run of hers in the text), every field as written. "" when the text holds no such patient.
QString RunDigest(const QString& text, const QString& identifier);
// Field Count of the record being read from the open result file FileNum; reading field 1 starts a
// new record. "" when the record ends before.
QString ReadField(short Count, short FileNum);
// Component Count ("^") of Field; "" for an empty field or Count 0 or less.
QString GetPartofField(const QString& Field, short Count);
// The characters 0-9 and A-Z of str.
QString GetNumber(const QString& str);
// The patient number of an analyser identifier through InPat and patstamm: "" unless
// AUTOVUE_PATNRTYP is "2" or nothing is found, "-1" for a patient row without number.
QString get_from_duko_land_WXV(const QString& Tkisnr, hemora::db::Database& db1);
// The patient number that a result file's identifier stands for, as both screens take it: the
// cleaned identifier looked up, else the cleaned identifier itself only when AUTOVUE_PATNRTYP is
// "1" (then it is the patient number the export sent); otherwise "", which lists and fills nothing.
QString PatNrOfIdentifier(const QString& identifier, hemora::db::Database& db1);

// ---- the export
// Chooses the orders of the patients' lines and hands them to Export_to_Ortho. -1 when a patient
// is neither in patstamm nor in patein (nothing is written), else 0. May clear rh in P_Tests.
short Ortho_Export(std::vector<PATIENT>& P_Patient, std::vector<test>& P_Tests, hemora::db::Database& db1);
// The same for the records the workflows fill (the service slot Ortho_Export).
short Ortho_Export(std::vector<hemora::OrthoPatient>& patients, std::vector<hemora::OrthoTest>& tests,
                   hemora::db::Database& db1);

}  // namespace Schnittstelle
