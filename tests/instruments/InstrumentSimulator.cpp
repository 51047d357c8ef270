#include "InstrumentSimulator.h"

#include "instruments/astm/CASTMRecords.h"
#include "instruments/astm/CASTMResultIntake.h"

namespace hemora::sim {

bool InstrumentSimulator::storeOrthoResult(const QString& pnr, const QString& hemoraTest, const QString& kisnr,
                                           const QString& rLine, db::Database& db, const QString& knr)
{
    QString p, o, patient = pnr, aufnahme;
    cDiamed::CreatePatient(QStringLiteral("1"), kisnr, p);
    cDiamed::CreateTestOrder(QStringLiteral("1"), kisnr, hemoraTest, QString(), o);
    return CASTMWork::WriteFinalResult2HemoraOrtho(patient, aufnahme, hemoraTest, sender(), kisnr, o, p, rLine, QString(), knr,
                                                   QString(), QString(), db);
}

}  // namespace hemora::sim
