// The inbound patient table InPat as the hospital feeds write it and the SAP workbench reads it: one
// row per delivered message under a yearly running key from InPatPK, the newest row of a patient
// (LIC) active, the older ones kept as history.
#pragma once
#include "core/CDBGateway.h"

class CInPat {
public:
    QString AKTIV, WANNEIN, WEREIN, StatusUebernahme, Anmerkung, Diagnose, ArztAnf, ArztAbnahme, OPDatumJJJJMMTT,
        OPDatumTTMMJJJJ, Klasse, MAC, LIC, station, Titel, Geburtsname, GESCHLECHT, SVNRTTMMJJJJ, SVNR, GebDatTTMMJJJJ,
        GebDatJJJJMMTT, vorname, Name, IntPatPK;
};

using CInPats = hemora::RecordCollection<CInPat>;

class CDBInPat : public hemora::CDBGateway {
public:
    CInPats Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
    // Claims the next key of the year, writes the row active and deactivates the patient's older
    // rows; row and deactivation stand or fall together. A failure is kept, an earlier one stays.
    void Insert(const CInPat& rec, hemora::db::Database& db);

    // How often a key taken by another writer is claimed anew.
    static constexpr int kMaxKeyClaims = 20;
};
