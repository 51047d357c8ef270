// Gateway of the unit stock table blutban1: Query reads units into CBlutban1 records, Insert
// stores a newly received unit as a new current row.
#pragma once
#include "core/CDBGateway.h"

class CBlutban1 {
public:
    QString lfdnr;
    QString KNR;
    QString INTB1OLD;
    QString Pnr;
    QString AUFNAHME;
    QString BGR;
    QString ABLDATUM;
    QString STANDORT;
    QString stat;
    QString AKTIV;
    QString WANNEIN;
    QString abldat;
    QString WEREIN;
    QString NAUFN;
    QString druck;
    QString bart;
    QString NPNR;
    QString rh;
    QString KELL;
    QString instnr;
    QString LIEFERSCHEIN_NR;
    QString WANNEIN_LS;
    QString status;
    QString LIEFERUNG;
    QString bartcode;
    QString TTKontrolle;
    QString SAPMATNR;
};

using cBlutban1s = hemora::RecordCollection<CBlutban1>;

class CDBTblBkutban1 : public hemora::CDBGateway {
public:
    cBlutban1s Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
    // The row goes in with the print mark Druck 0 (waiting for the next work sheet), or -1 when
    // `printed` (a receipt's unit that waits for none); the record's own druck is not taken.
    void Insert(const CBlutban1& TBLBLUTBAN1, hemora::db::Database& db, bool printed = false);
    // The settings that choose the optional columns (barcode, SAP material number), as read now.
    struct Columns {
        bool barcode = false, sap = false;
    };
    static Columns columnsNow();
    // As above with the settings a caller read once for all the rows it stores in one go.
    void Insert(const CBlutban1& TBLBLUTBAN1, hemora::db::Database& db, bool printed, const Columns& columns);

private:
    // The insert's text for the optional columns present, made once a process.
    static const QString& insertStatement(bool barcode, bool ttk, bool sap);
};
