// The outbox of units provided for a patient's SAP unit order (SAPKONSBE): one row per provision
// ("NEW") and one per withdrawal ("STO"). The program only appends; a sender outside reads the
// rows and passes them on to SAP.
#pragma once
#include "core/CDBGateway.h"
#include "core/Schema.h"

class CSAPKONSBE {
public:
    QString WEREIN, lfdnr, LFDDAY, AUFNAHME, Pnr, bart, SendeStatus, BlutStorn, BlutDeRH, BlutBarcod, BlutKoBGM,
        BlutKoAM, BlutKons, BlutKoUhr, BlutKoDat, BlutDeBG, OrderID, Einrichtung;
};

using CSAPKONSBENS = hemora::RecordCollection<CSAPKONSBE>;

class CDBSAPKONSBE : public hemora::CDBGateway {
public:
    // One row through the statement executor; LFDNR is always 0, WEREIN goes in as a number.
    void Insert(const CSAPKONSBE& rec, hemora::db::Database& db);
    CSAPKONSBENS Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
};

namespace SAPKonsbe {

// The admission's SAP unit order (TYP 'KON'): "NO", "NO", "000" when there is none or the read fails.
void CheckWrite2SAPKONSBE(const QString& sPnr, const QString& sAufnahme, QString& sEinrichtung, QString& sOrderID,
                          QString& sAM, hemora::db::Database& db1);
// Appends one row; a failed insert is shown to the user and the caller goes on.
void Write2SAPKONSBE(const QString& sPnr, const QString& sAufnahme, const QString& sWerein, const QString& sEinri,
                     const QString& sAnfID, const QString& sBlutDeBG, const QString& sBlutKons, const QString& sbart,
                     const QString& sBlutKoAM, const QString& sBlutKoBarcod, const QString& sBlutDeRH,
                     const QString& sBlutStorn, const QString& sSendeStatus, hemora::db::Database& db1);
// A cancellation row for every earlier row of the unit and admission that is neither "OKS" nor "STO".
void StornoSingle2SAPKONSBE(const QString& sPnr, const QString& sAufnahme, const QString& sbart, const QString& sknr,
                            hemora::db::Database& db1);

}  // namespace SAPKonsbe

namespace hemora::schema {
Table sapKonsbeTable();
void addSapKonsbeTables(Catalog& catalog);
}  // namespace hemora::schema
