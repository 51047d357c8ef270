#include "InstrumentSimulator.h"

#include "core/HemoraError.h"
#include "instruments/astm/CASTMRecords.h"

namespace hemora::sim {

bool InstrumentSimulator::storeOrthoResult(const QString& pnr, const QString& hemoraTest, const QString& kisnr,
                                           const QString& rLine, db::Database& db, const QString& knr)
{
    // The test's own rows, as the Ortho intake writes them: outside a unit of work, so the fixture's
    // set-up lets them past the filing gate's guard, which no test row could pass otherwise.
    QString p, o;
    cDiamed::CreatePatient(QStringLiteral("1"), kisnr, p);
    cDiamed::CreateTestOrder(QStringLiteral("1"), kisnr, hemoraTest, QString(), o);
    const QString stamp = mod_GenLibs::GetDateTime1();
    const QString unit = knr.trimmed().isEmpty() ? QStringLiteral("-") : knr;
    try {
        db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, KISNR, "
                                  "AKTIV) VALUES (?, '', ?, 'RESULT', ?, ?, -9999, ?, ?, -1)"),
                   {pnr, hemoraTest, unit, sender(), stamp, kisnr});
        db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, KNR, WEREIN, WANNEIN, DETAILSTATUS, "
                                  "ASTMO, ASTMP, ASTMR, ASTMT, SENDETYP, AKTIV) VALUES (?, '', ?, ?, ?, -9999, ?, 'RESULT', ?, ?, ?, '', "
                                  "'A_B', -1)"),
                   {pnr, hemoraTest, kisnr, unit, stamp, o, p, rLine});
    } catch (const HemoraError& e) {
        lastError_ = e.description();
        return false;
    }
    return true;
}

}  // namespace hemora::sim
