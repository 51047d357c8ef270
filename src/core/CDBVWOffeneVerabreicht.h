// Read-only gateway of the view Offene_Verabreicht: units issued to a patient whose
// administration is not yet recorded.
#pragma once
#include "core/CDBGateway.h"

class CVWOffeneVerabreicht {
public:
    QString VONWO;
    QString ALADAT;
    QString KNR;
    QString Name;
    QString Pnr;
    QString AUFNAHME;
    QString BGR;
    QString ABLDATUM;
    QString vorname;
    QString stat;
    QString BGR_KONS;
    QString gebdat;
    QString GESCHLECHT;
    QString AUSDATUM;
    QString ALADATUM;
    QString bart;
    QString AUSDAT;
    QString abldat;
};

using CVWOffeneVerabrechts = hemora::RecordCollection<CVWOffeneVerabreicht>;

class CDBVWOffeneVerabreicht : public hemora::CDBGateway {
public:
    CVWOffeneVerabrechts Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
};
