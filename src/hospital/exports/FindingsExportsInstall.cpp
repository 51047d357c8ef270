// The findings print reaches the findings exports of the hospital systems through its exports
// interface.
#include "hospital/exports/FindingsExports.h"

#include "reports/HMLOCREP_1_befund.h"

namespace hemora::findings {

namespace {

// Passes each export call of the findings print on to the function of the same name in HMLOCREP_1.
// The class has no fields and catches nothing, so results travel back only through reference
// parameters and an exception from an export goes straight on to the print. installFindingsExports
// hands one instance to the print's side, which then calls it through the BefundExports interface.
class HospitalExports : public reports::BefundExports {
public:
    void befundschreiben(const Released& r, const QString& kisnr, const QString& BGR, QString& rh, QString& rhform, const QString& Kell,
                         const QString& station, const QString& Pnr, const QString& jobnr, db::Database& db1) override
    {
        // The HMLOCREP_1 qualifier is essential: inside the class the bare name finds this method
        // first, which would call itself without end. rh and rhform are passed by reference, so
        // replaced texts reach the print.
        HMLOCREP_1::befundschreiben(r, kisnr, BGR, rh, rhform, Kell, station, Pnr, jobnr, db1);
    }
    void befundschreiben_Varden(const Released& r, const QString& kisnr, const QString& BGR, QString& rh, QString& rhform, QString& Kell,
                                const QString& station, const QString& Pnr, const QString& jobnr, db::Database& db1) override
    {
        // Unlike in the standard layout, Kell is also writable here, so the print gets back the
        // text as the export leaves it.
        HMLOCREP_1::befundschreiben_Varden(r, kisnr, BGR, rh, rhform, Kell, station, Pnr, jobnr, db1);
    }
    void befundschreiben_HL7(const Released& r, const QString& kisnr, const QString& BGR, const QString& rh, const QString& rhform,
                             const QString& kell, const QString& station, const QString& konto, const QString& Pnr,
                             const QString& Aufnahme, const QString& name, const QString& vorname, const QString& gebdat,
                             const QString& geschlecht, const QString& jobnr, db::Database& db1) override
    {
        // Nearly all arguments are strings, so a swapped pair still compiles: Pnr and Aufnahme
        // exchanged would land in each other's header columns.
        HMLOCREP_1::befundschreiben_HL7(r, kisnr, BGR, rh, rhform, kell, station, konto, Pnr, Aufnahme, name, vorname, gebdat,
                                        geschlecht, jobnr, db1);
    }
    void befundschreiben_BGR_PCS(const Released& r, const QString& kisnr, const QString& bgr, const QString& rh, const QString& rhform,
                                 const QString& Kell, const QString& station, long konto, const QString& Pnr,
                                 const QString& aufnahme, const QString& name, const QString& vorname,
                                 const QString& gebdat, const QString& geschlecht, const QString& jobnr,
                                 db::Database& db1) override
    {
        QString group = bgr;  // comes back as group and Rh text; the print does not use it
        // Needs the local copy because the export takes the group as a non-const reference, which
        // the const bgr cannot bind to.
        HMLOCREP_1::befundschreiben_BGR_PCS(r, kisnr, group, rh, rhform, Kell, station, konto, Pnr, aufnahme, name, vorname,
                                            gebdat, geschlecht, jobnr, db1);
    }
    void befundschreiben_MPA(const Released& r, const QString& kisnr, const QString& befundId) override
    {
        HMLOCREP_1::befundschreiben_MPA(r, kisnr, befundId);
    }
};

}  // namespace

void installFindingsExports() { reports::setBefundExports(std::make_shared<HospitalExports>()); }

}  // namespace hemora::findings
