// The blood-group finding (bgrbef_dru) and the findings lookups of the report module.
//
// bgrbef_dru runs on the caller's database: it gathers the patient's data, writes the serology
// history as print rows of a job (table befuakan), prints the job through the findings template and
// hands the finding to the findings exports of the hospital systems. The exports and the archive
// findings report live in higher folders and register here; until they do, a switched-on export
// says once per findings print that it is not available and writes nothing.
#pragma once
#include "core/Db.h"
#include "core/Proc.h"
#include "core/ErrDesk.h"

#include <QString>
#include <functional>
#include <memory>

namespace hemora::reports {

// The findings exports to the hospital systems (implemented by the hospital interfaces).
class BefundExports {
public:
    virtual ~BefundExports() = default;
    // A findings print is about to call its exports.
    virtual void beginFindingsPrint() {}
    // Findings text file for the hospital system, standard and customer version. The standard
    // version may replace the Rh text and Rh formula, which the print passes on to the PCS export.
    virtual void befundschreiben(const Released& r, const QString& kisnr, const QString& BGR, QString& rh, QString& rhform,
                                 const QString& Kell, const QString& station, const QString& Pnr, const QString& jobnr,
                                 db::Database& db1) = 0;
    // The customer version may also shorten the Kell text; the PCS export afterwards receives all three.
    virtual void befundschreiben_Varden(const Released& r, const QString& kisnr, const QString& BGR, QString& rh, QString& rhform,
                                        QString& Kell, const QString& station, const QString& Pnr,
                                        const QString& jobnr, db::Database& db1) = 0;
    // HL7 outbox tables.
    virtual void befundschreiben_HL7(const Released& r, const QString& kisnr, const QString& BGR, const QString& rh, const QString& rhform,
                                     const QString& kell, const QString& station, const QString& konto,
                                     const QString& Pnr, const QString& Aufnahme, const QString& name,
                                     const QString& vorname, const QString& gebdat, const QString& geschlecht,
                                     const QString& jobnr, db::Database& db1) = 0;
    // Findings queue of the PCS hospital system.
    virtual void befundschreiben_BGR_PCS(const Released& r, const QString& kisnr, const QString& bgr, const QString& rh,
                                         const QString& rhform, const QString& Kell, const QString& station, long konto,
                                         const QString& Pnr, const QString& aufnahme, const QString& name,
                                         const QString& vorname, const QString& gebdat, const QString& geschlecht,
                                         const QString& jobnr, db::Database& db1) = 0;
    // Archive index file of the archive copy.
    virtual void befundschreiben_MPA(const Released& r, const QString& kisnr, const QString& befundId) = 0;
};

// The exports in force; setBefundExports(nullptr) restores the default, whose every export raises
// an internal error (the start installs the hospital exports).
BefundExports& befundExports();
void setBefundExports(std::shared_ptr<BefundExports> exports);
bool befundExportsInstalled();

// The archive findings report (LINDGAU_bgrbef_dru), which takes over the whole findings print
// when BEFUND_LINDGAU is 1. Without one the findings print says so and prints nothing.
using LindgauBefund = std::function<void(const QString& Pnr, QString& aufnahme, QString& jobnr, short duplikat,
                                         short sendestufe, short ausgabe, short, short, short, db::Database& db1)>;
void setLindgauBefund(LindgauBefund handover);
// The archive findings report in force (empty until one registers).
const LindgauBefund& lindgauBefund();

// The name of an export in the internal error of a missing one ("Befund an den HL7-Ausgang").
QString befundExportCaption(const char* exportName);

}  // namespace hemora::reports

namespace HMLOCREP_1 {

using hemora::db::Database;

// The blood-group finding. ausgabe: 0 nothing, 1 print and export, 2 export only, 3 print only.
// aufnahme comes back as the patient's highest active admission; a job number of fewer than two
// characters is replaced by a new one.
void bgrbef_dru(const QString& Pnr, QString& aufnahme, QString& jobnr, short duplikat, short sendestufe, short ausgabe,
                Database& db);

// The association's finding of an admission (the archive findings report); with duplikat -1 the
// third argument carries the case number. Without the report it says so and prints nothing.
void LINDGAU_bgrbef_dru(const QString& Pnr, QString& aufnahme, QString& az, short duplikat, short vorbefund,
                        short ausgabe, short vorlaeufig, short flag1, short flag2, Database& db);

// A new findings job number: date "yyyy.mm.dd", time "hh:mm:ss" and a random 1 to 32000.
QString neueBefundJobNr();

// The Rh formula as printed: with a weak-D long text, the D pair of a 6- or 7-character formula is
// replaced by the text between blanks (not for "dd" or a blank text).
QString rhformMitDWLang(const QString& rhform, const QString& dwLang);

// Findings lookups.
QString GetRHPosNeg(const QString& sPNR, Database& db1);
QString GetDWLang(const QString& sPNR, Database& db1);
QString GetWannEin4PatDat(const QString& sPNR, const QString& sAUFNAHME, Database& db1);
QString GetBGRFreigeber4Varden(const QString& sCode, Database& db1);

}  // namespace HMLOCREP_1
