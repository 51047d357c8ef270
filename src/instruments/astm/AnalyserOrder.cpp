/*
 * Places one order with the analyser by filling a sample record and a detail record and storing
 * both through CASTMDBWork. createAnalyserOrder looks up the analyser codes and then takes the
 * same path as writeAnalyserOrder: test code, sender id, day number, insert. A check that fails
 * ends the path early with its own OrderResult. Errors of the sender lookup pass through to the
 * caller, while errors of the inserts become messages and results unless a transaction was already
 * open.
 */
#include "instruments/astm/AnalyserOrder.h"

#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/takeover/mod_astm.h"
#include "platform/Platform.h"

namespace hemora::astm {

namespace {
const QString kAstmError = QStringLiteral("ASTM-Fehler");
}

// With day number "4711", unit "123 " and the two settings holding "A" and "B", the result is
// "4711^A123B"; with a blank unit it is just "4711".
QString specimenId(const AnalyserOrder& order)
{
    if (vb::rtrim(order.knr).isEmpty()) return order.dayNumber;
    return order.dayNumber + QLatin1Char('^') + vb::rtrim(settings::text(QStringLiteral("ASTM_STARTCHAR4KONS"))) +
           vb::rtrim(order.knr) + vb::rtrim(settings::text(QStringLiteral("ASTM_PILOTID4KONS")));
}

namespace {

bool noDayNumber(const QString& day) { return vb::rtrim(day).isEmpty() || day == QLatin1String("NOFOUND"); }

// Writes the settled order: the sample row and its detail row.
OrderResult insertOrder(const AnalyserOrder& order, const QString& sender, db::Database& db)
{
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
    // InsertASTMSampleDetail stores AKTIV as the record holds it, so it is set here;
    // InsertASTMSamples sets it for the sample row itself.
    detail.AKTIV = QStringLiteral("-1");
    cDiamed::CreatePatient(QStringLiteral("1"), order.patientId, detail.ASTMP);
    cDiamed::CreateTestOrder(QStringLiteral("1"), specimenId(order), order.astmTest1, order.astmTest2, detail.ASTMO);

    CASTMDBWork gateway;
    if (db.inTransaction()) {
        // The caller's unit of work decides: a failure raises to it.
        gateway.InsertASTMSamples(sample, db);
        gateway.InsertASTMSampleDetail(detail, db);
        return OrderResult::Written;
    }
    // The sample row and its detail row stand or fall together: a sample row alone could never be
    // sent and would block the next order of its key. The failing row is named after the rollback.
    bool detailRow = false;
    try {
        db.transaction([&] {
            // Set back inside the body, so that a body run again would still name the row that
            // failed.
            detailRow = false;
            // Within this transaction the gateway raises a failure instead of keeping it in its
            // error state, which is how it reaches the catch below.
            gateway.InsertASTMSamples(sample, db);
            detailRow = true;
            gateway.InsertASTMSampleDetail(detail, db);
        });
    } catch (const HemoraError& e) {
        if (detailRow) {
            platform::MsgBox(QStringLiteral("Kann nicht nach ASTMSampleDetail schreiben"), platform::vbCritical, kAstmError);
            return OrderResult::DetailFailed;
        }
        platform::MsgBox(QStringLiteral("Kann nicht nach ASTMSamples schreiben"), platform::vbCritical, kAstmError);
        platform::MsgBox(QStringLiteral("Fehler = ") + e.description(), platform::vbOKOnly);
        return OrderResult::SampleFailed;
    }
    return OrderResult::Written;
}

OrderResult writeSettled(AnalyserOrder& order, db::Database& db, const DayNumberSource& dayNumber)
{
    if (vb::rtrim(order.hemoraTest).isEmpty()) return OrderResult::NoTestCode;
    const QString sender = CASTMAllg::GetSenderID(QStringLiteral("1"), db);
    if (sender == QLatin1String("NOID")) {
        platform::MsgBox(QStringLiteral("Kann SenderID für Analysenautomaten nicht aus SYSPARA lesen"), platform::vbCritical,
                         kAstmError);
        return OrderResult::NoSender;
    }
    // Runs after the checks above, so nobody is asked for a number when the order cannot go out.
    // Without a callback the number already in the order counts.
    if (dayNumber) order.dayNumber = dayNumber();
    if (noDayNumber(order.dayNumber)) return OrderResult::NoDayNumber;
    return insertOrder(order, sender, db);
}

}  // namespace

OrderResult writeAnalyserOrder(const AnalyserOrder& order, db::Database& db, const DayNumberSource& dayNumber)
{
    // The settled day number goes into a copy; the caller's order stays as it was.
    AnalyserOrder o = order;
    return writeSettled(o, db, dayNumber);
}

OrderResult createAnalyserOrder(AnalyserOrder& order, db::Database& db, const DayNumberSource& dayNumber)
{
    mod_astm::ReadASTMTest(order.hemoraTest, order.astmTest1, order.astmTest2, db);
    // Only the first code is required: a blank astmTest2 does not stop the order.
    if (vb::rtrim(order.astmTest1).isEmpty()) return OrderResult::NoTestCode;
    return writeSettled(order, db, dayNumber);
}

}  // namespace hemora::astm
