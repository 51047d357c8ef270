// Shared routines of the unit and patient screens: versioned row copies, the unit-number check
// and unit lookups, the blood-group comparison with outside systems and the ward change.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class QComboBox;

namespace hemora::db {
class Database;
class Recordset;
}

namespace mod_hemorauh {

// Versioned row copies: the current row(s) of a key are copied into one new row carrying the
// changed values (pairs of column name and value; an empty name changes nothing). Replacing the
// old rows and inserting the copy stand or fall together, with the row read under lock in the same
// unit of work: the copy carries every change another workstation stored before it.
void DuplicateDBRow(const QString& sTabelle, const QString& sPNR, const QString& sAUFNAHME, bool bAktiv,
                    const QString& sEditField1, const QString& sEditWert1, const QString& sEditField2,
                    const QString& sEditWert2, const QString& sEditField3, const QString& sEditWert3,
                    const QString& sEditField4, const QString& sEditWert4, const QString& sEditField5,
                    const QString& sEditWert5, hemora::db::Database& db1);
void DuplicateDBRowWanneinLeer(const QString& sTabelle, const QString& sPNR, const QString& sAUFNAHME, bool bAktiv,
                               const QString& sEditField1, const QString& sEditWert1, const QString& sEditField2,
                               const QString& sEditWert2, const QString& sEditField3, const QString& sEditWert3,
                               const QString& sEditField4, const QString& sEditWert4, const QString& sEditField5,
                               const QString& sEditWert5, hemora::db::Database& db1);
void DuplicateDBRowOnlyPNR(const QString& sTabelle, const QString& sPNR, bool bAktiv, const QString& sEditField1,
                           const QString& sEditWert1, const QString& sEditField2, const QString& sEditWert2,
                           const QString& sEditField3, const QString& sEditWert3, const QString& sEditField4,
                           const QString& sEditWert4, const QString& sEditField5, const QString& sEditWert5,
                           hemora::db::Database& db1);
// DuplicateDBRowOnlyPNR with changed values that depend on the current row: `derive` gets that
// row as read under lock in the copy's unit of work and gives the values of `fields` in order, or
// refuses (false) when the change no longer fits it; then nothing is stored. True when stored.
using DeriveValues = std::function<bool(const hemora::db::Recordset& current, QStringList& values)>;
bool DuplicateDBRowOnlyPNRDerived(const QString& sTabelle, const QString& sPNR, const QStringList& fields,
                                  const DeriveValues& derive, hemora::db::Database& db1);
void DuplicateDBRowKons(const QString& sTabelle, const QString& sknr, const QString& sbart, bool bAktiv,
                        const QString& sEditField1, const QString& sEditWert1, const QString& sEditField2,
                        const QString& sEditWert2, const QString& sEditField3, const QString& sEditWert3,
                        const QString& sEditField4, const QString& sEditWert4, const QString& sEditField5,
                        const QString& sEditWert5, const QString& sEditField6, const QString& sEditWert6,
                        hemora::db::Database& db1, const std::function<void()>& alsoWithin = {});
void DuplicateDBRow4PK1(const QString& sTabelle, const QString& sPKWert, const QString& sPKField, bool bAktiv,
                        bool bDeaktivieren, const QString& sEditField1, const QString& sEditWert1,
                        const QString& sEditField2, const QString& sEditWert2, const QString& sEditField3,
                        const QString& sEditWert3, const QString& sEditField4, const QString& sEditWert4,
                        const QString& sEditField5, const QString& sEditWert5, hemora::db::Database& db1);

// Unit-number check of the unit screens: the number must exist in blutban1 and the product field
// must name one of its products (filled, confirmed or chosen in frmKonserven4Auswahl).
// withHistory: units only in the history (transfused, destroyed) count too, for the windows that
// trace or correct them.
bool CheckKonserve4Maske(QLineEdit* txtKNR, QComboBox* cmbBART, bool withHistory = false);
QString GetBartBezeichnung(const QString& bart);
QString GetKonsZuweiser(const QString& sPNR, const QString& sAUFNAHME, const QString& sknr, const QString& sbart,
                        hemora::db::Database& db1);
bool CheckAnzPat4Mehrfachkreuzen(const QString& SKNr, const QString& sBART, hemora::db::Database& db1);
// The bedside test's current lot: active, not used up, not marked expired and its expiry `adatum`
// ("yyyy.mm.dd") today or later, the earliest first; "" without one, "-" for a lot without number.
QString GetBSTCHB(hemora::db::Database& db1);
// The condition of a current reagent lot on `produkt`, its one parameter currentLotDay().
QString currentLotCondition();
QString currentLotDay();
QString GetLastHemoraAufnahme(const QString& sPNR, hemora::db::Database& db1);
QString RemoveBlank(const QString& sText);
QString RemovePoint(const QString& sText);

// Blood-group comparison with the hospital system and the findings archive.
QString GetRHFormel(const QString& sBGR);
QString GetKell(const QString& sBGR);
bool CheckBGR_KIS2HMR_V1(const QString& sBGRKIS, const QString& sBGRHMR, bool& bNB);
short CheckBGR_KIS2HMR_4MOREKISDATEN(const QString& sBGRKIS, const QString& sBGRHMR);

// Ward change of an admission: closes the current pat_stat rows and writes the new one.
void StationsWechsel(const QString& Pnr, const QString& AUFNAHME, const QString& verdat, const QString& leist_datum,
                     const QString& VStat);

}  // namespace mod_hemorauh
