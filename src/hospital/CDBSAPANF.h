// The SAP request positions (SAPANF) as the receiving program writes them and the request workbench
// reads and moves them through their statuses, and the view VW_SAPAnf1 that names a case's patient.
// Status codes of hmrstatus: "NEW" open, "STO" cancelled by SAP and waiting for confirmation, "STE"
// cancellation confirmed or rejected from the overview, "ENTLNEW" set aside with its whole case,
// "ZU" assigned, "AB" rejected, "OK" done, "ST" rejected with the whole request.
#pragma once
#include "core/CDBGateway.h"
#include "core/Schema.h"

class cSAPANF {
public:
    QString Erbringer;  // no column
    QString WEREIN, WANNEIN, HmrStatus, HmrMenge, Prefdate, OrdentID, ActQuant, Demandunip, ActivityTx, ActivityID,
        Anamnesis, AnfArzt, OrderStaTx, OrderSta, OrderPri, OrderID, Einrichtung, Fallnummer, PatId;
};

using CSAPANFs = hemora::RecordCollection<cSAPANF>;

// Statements go straight to the database with their values bound; failures are kept, never shown.
// The status operations and Insert never clear an earlier failure: use a fresh object per action.
class CDBSAPANF : public hemora::CDBGateway {
public:
    // "ENTLNEW" -> "NEW" for every row of the case.
    void BackStorno4Entl(const QString& fallnummer, hemora::db::Database& db);
    // "NEW" -> "ENTLNEW" for every row of the case.
    void Storno4Entl(const QString& fallnummer, hemora::db::Database& db);
    // "STO" -> "STE" for the rows of the record's order ID.
    void AnfStornoSTE(const cSAPANF& rec, hemora::db::Database& db);
    // "NEW" -> "STE" for the rows of the record's order ID.
    void AnfStornoNew(const cSAPANF& rec, hemora::db::Database& db);
    CSAPANFs Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
    // Cleans AnfArzt and Anamnesis and fills an empty ActivityID with "000000" in the given record.
    void Insert(cSAPANF& rec, hemora::db::Database& db);
    // Upper case, trimmed, only A-Z, the three umlauts, "ß", blank and "-" kept.
    static void namencheck(QString& ntext);
    // Without trailing blanks and without apostrophes; leading blanks stay.
    static QString CheckTxt(const QString& text);
};

class cVWSAPANF1 {
public:
    QString Fallnummer, gebdat, vorname, Name;
};

using CVWSAPANF1s = hemora::RecordCollection<cVWSAPANF1>;

class CDBVWSAPANF1 : public hemora::CDBGateway {
public:
    // Name, vorname and gebdat (GebDatJJJJMMTT) of the view's rows; Fallnummer stays empty.
    CVWSAPANF1s Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
};

namespace hemora::schema {
// The HL7 analysis numbers, maintained outside the program.
Table hl7AnalNrTable();
// VW_SAPAnf1 over the inbound patient table, for sites without a definition of their own.
View vwSapAnf1View();
QStringList vwSapAnf1Statements(Engine engine);
void addSapRequestTables(Catalog& catalog);
}  // namespace hemora::schema
