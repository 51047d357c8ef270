// Gateway of the product table blutart: Query reads product rows into CBlutart records, Insert
// writes one product row.
#pragma once
#include "core/CDBGateway.h"

class CBlutart {
public:
    QString BARTTYP;
    QString KONSBEN;
    QString CHB;
    QString pos;
    QString bartcode;
    QString KMAX;
    QString KMIN;
    QString EIGENBLUT;
    QString RETOUR;
    QString slen;
    QString AKTIV;
    QString KR_TEST;
    QString WANNEIN;
    QString BEZEICHNUN;
    QString HALTBAR;
    QString WEREIN;
    QString instnr;
    QString blutart;
};

using CBlutarts = hemora::RecordCollection<CBlutart>;

class CDBBlutart : public hemora::CDBGateway {
public:
    CBlutarts Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
    void Insert(const CBlutart& TBLBLUTart, hemora::db::Database& db);
};
