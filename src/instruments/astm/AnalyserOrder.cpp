#include "instruments/astm/AnalyserOrder.h"

#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/takeover/mod_astm.h"
#include "platform/Platform.h"

namespace hemora::astm {

namespace {
const QString kAstmError = QStringLiteral("ASTM-Fehler");
}

QString specimenId(const AnalyserOrder& order)
{
    if (vb::rtrim(order.knr).isEmpty()) return order.dayNumber;
    return order.dayNumber + QLatin1Char('^') + vb::rtrim(settings::text(QStringLiteral("ASTM_STARTCHAR4KONS"))) +
           vb::rtrim(order.knr) + vb::rtrim(settings::text(QStringLiteral("ASTM_PILOTID4KONS")));
}

OrderResult writeAnalyserOrder(const AnalyserOrder& order, db::Database& db)
{
    if (vb::rtrim(order.hemoraTest).isEmpty()) return OrderResult::NoTestCode;
    const QString sender = CASTMAllg::GetSenderID(QStringLiteral("1"), db);
    if (sender == QLatin1String("NOID")) {
        platform::MsgBox(QStringLiteral("Kann SenderID für Analysenautomaten nicht aus SYSPARA lesen"), platform::vbCritical,
                         kAstmError);
        return OrderResult::NoSender;
    }
    if (vb::rtrim(order.dayNumber).isEmpty() || order.dayNumber == QLatin1String("NOFOUND")) return OrderResult::NoDayNumber;

    cASTMSamples sample;
    cASTMSampleDetail detail;
    sample.Pnr = detail.Pnr = order.pnr;
    sample.AUFNAHME = detail.AUFNAHME = order.aufnahme;
    sample.HemoraTest = detail.HemoraTest = order.hemoraTest;
    sample.KNR = detail.KNR = order.knr;
    sample.bart = detail.bart = order.bart;
    sample.WEREIN = detail.WEREIN = order.userCode;
    sample.WANNEIN = detail.WANNEIN = mod_GenLibs::GetDateTime1();
    sample.SenderID = sender;
    sample.kisnr = order.dayNumber;
    sample.ASTMStatus = QStringLiteral("NEW");
    detail.DetailStatus = QStringLiteral("NEW");
    detail.SendeTyp = QStringLiteral("B_A");
    detail.AKTIV = QStringLiteral("-1");
    cDiamed::CreatePatient(QStringLiteral("1"), order.patientId, detail.ASTMP);
    cDiamed::CreateTestOrder(QStringLiteral("1"), specimenId(order), order.astmTest1, order.astmTest2, detail.ASTMO);

    CASTMDBWork gateway;
    gateway.InsertASTMSamples(sample, db);
    if (gateway.IsError()) {
        platform::MsgBox(QStringLiteral("Kann nicht nach ASTMSamples schreiben"), platform::vbCritical, kAstmError);
        platform::MsgBox(QStringLiteral("Fehler = ") + gateway.ErrorText(), platform::vbOKOnly);
        return OrderResult::SampleFailed;
    }
    gateway.InsertASTMSampleDetail(detail, db);
    if (gateway.IsError()) {
        platform::MsgBox(QStringLiteral("Kann nicht nach ASTMSampleDetail schreiben"), platform::vbCritical, kAstmError);
        return OrderResult::DetailFailed;
    }
    return OrderResult::Written;
}

OrderResult createAnalyserOrder(AnalyserOrder& order, db::Database& db)
{
    mod_astm::ReadASTMTest(order.hemoraTest, order.astmTest1, order.astmTest2, db);
    if (vb::rtrim(order.astmTest1).isEmpty()) return OrderResult::NoTestCode;
    return writeAnalyserOrder(order, db);
}

}  // namespace hemora::astm
