#include "instruments/astm/CASTMResultIntake.h"

#include "core/HemoraError.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/astm/CDBHemoraASTMTest.h"
#include "instruments/astm/mod_ASTMGlob.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

using hemora::vb::rtrim;

namespace CASTMWork {

namespace {

const QString kServer = QStringLiteral("-9999");
const QString kCaption = QStringLiteral("Write Final Result");
const QString kCrLf = QStringLiteral("\r\n");

bool blank(const QString& s) { return rtrim(s).isEmpty(); }
// An empty text as a value, never NULL: a missing second code still asks for the empty one.
QString value(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

// Both rows in one unit of work; which insert failed when it raises.
enum class Failed { None, Sample, Detail };
struct Outcome {
    Failed failed = Failed::None;
    QString text;
};

template <class SampleInsert, class DetailInsert>
Outcome storeBoth(hemora::db::Database& db, SampleInsert sample, DetailInsert detail)
{
    Outcome out;
    try {
        db.transaction([&] {
            out.failed = Failed::Sample;
            sample();
            out.failed = Failed::Detail;
            detail();
            out.failed = Failed::None;
        });
    } catch (const hemora::HemoraError& e) {
        out.text = e.description();
        if (out.failed == Failed::None) out.failed = Failed::Sample;  // the commit itself
    }
    return out;
}

// The result's sample row and its detail row, as both intakes write them.
struct ResultRows {
    cASTMSamples sample;
    cASTMSampleDetail detail;
};
ResultRows resultRows(const QString& pnr, const QString& aufnahme, const QString& hemoraTest, const QString& senderId,
                      const QString& kisnr, const QString& knr, const QString& bart, const QString& astmO,
                      const QString& astmP, const QString& astmR, const QString& astmT)
{
    ResultRows r;
    cASTMSamples& s = r.sample;
    s.Pnr = pnr;
    s.AUFNAHME = aufnahme;
    s.HemoraTest = hemoraTest;
    s.ASTMStatus = QStringLiteral("RESULT");
    s.SenderID = senderId;
    s.kisnr = kisnr;
    s.WEREIN = kServer;
    s.KNR = knr;
    s.bart = bart;

    cASTMSampleDetail& d = r.detail;
    d.Pnr = pnr;
    d.AUFNAHME = aufnahme;
    d.HemoraTest = hemoraTest;
    d.DetailStatus = QStringLiteral("RESULT");
    d.WEREIN = kServer;
    d.ASTMO = astmO;
    d.ASTMP = astmP;
    d.ASTMR = astmR;
    d.ASTMT = astmT;
    d.SendeTyp = QStringLiteral("A_B");
    d.KNR = knr;
    d.bart = bart;
    d.AKTIV = QStringLiteral("-1");
    return r;
}

}  // namespace

QString HemoraTestFor(const QString& sTestID, hemora::db::Database& db)
{
    QString test1, test2;
    AnalyseTestID(sTestID, test1, test2);
    CSQLWheres tw;
    if (!blank(test1)) tw.Add(QStringLiteral("ASTMTEST1 = ?"), QString(), {test1});
    tw.Add(QStringLiteral("ASTMTEST2 = ?"), QString(), {value(test2)});
    tw.Add(QStringLiteral("aktiv = -1"));
    CDBHemoraASTMTest tests;
    const CHemoraASTMTests codes = tests.Query(tw, CSQLOrderBys(), db);
    tests.RaiseError();  // a failed read is no missing mapping
    return codes.Count() == 1 ? codes.Item(1)->HemoraTest : QString();
}

std::optional<cASTMSamples> waitingOrderFor(const QString& kisnr, const QString& hemoraTest, const QString& knr,
                                            hemora::db::Database& db)
{
    if (blank(kisnr) || blank(hemoraTest)) return std::nullopt;
    CSQLWheres w;
    w.Add(QStringLiteral("KISNR = ?"), QString(), {rtrim(kisnr)});
    w.Add(QStringLiteral("HEMORATEST = ?"), QString(), {rtrim(hemoraTest)});
    w.Add(QStringLiteral("ASTMSTATUS = 'WAITR'"));
    const QString unit = rtrim(knr);
    if (!unit.isEmpty() && unit != QLatin1String("-")) w.Add(QStringLiteral("KNR = ?"), QString(), {unit});
    w.Add(QStringLiteral("aktiv = -1"));
    CASTMDBWork gw;
    const cASTMSampless rows = gw.QueryASTMSamples(w, CSQLOrderBys(), db);
    // A failed read is no "no order": the caller must not take the result as unfiled.
    gw.RaiseError();
    if (rows.Count() != 1) return std::nullopt;
    return *rows.Item(1);
}

QString noOrderText(const QString& kisnr, const QString& hemoraTest, const QString& knr)
{
    const QString unit = rtrim(knr) == QLatin1String("-") ? QString() : rtrim(knr);
    return QStringLiteral("Kein eindeutiger Auftrag für AZ: ") + rtrim(kisnr) + QStringLiteral(" Test: ") + rtrim(hemoraTest) +
           QStringLiteral(" Konserve: ") + unit;
}

bool WriteFinalResult2Hemora(QString& PNR, QString& AUFNAHME, const QString& sTestID, const QString& sSenderID,
                             const QString& sKISNR, const QString& sKNR, QString& sBART, const QString& sASTMO,
                             const QString& sASTMP, const QString& sASTMR, const QString& sASTMT,
                             hemora::db::Database& db)
{
    const QString hemoraTest = HemoraTestFor(sTestID, db);
    if (hemoraTest.isEmpty()) {
        // A result nobody can file must not vanish unseen.
        mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Keine eindeutige Testzuordnung für: ") + sTestID, QString());
        return false;
    }

    if (blank(PNR)) {
        CSQLWheres ow;
        ow.Add(QStringLiteral("KISNR = ?"), QString(), {rtrim(sKISNR)});
        ow.Add(QStringLiteral("ASTMSTATUS = 'WAITR'"));
        if (!blank(sKNR)) ow.Add(QStringLiteral("KNR = ?"), QString(), {rtrim(sKNR)});
        if (!blank(sBART)) ow.Add(QStringLiteral("BART = ?"), QString(), {rtrim(sBART)});
        ow.Add(QStringLiteral("aktiv = -1"));
        CASTMDBWork gw;
        const cASTMSampless orders = gw.QueryASTMSamples(ow, CSQLOrderBys(), db);
        if (orders.Count() == 1) {
            const cASTMSamples& order = *orders.Item(1);
            PNR = order.Pnr;
            AUFNAHME = order.AUFNAHME;
            if (!blank(sKNR) && blank(sBART) && !blank(order.bart)) sBART = order.bart;
        }
    }
    if (blank(PNR)) {
        mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Keine Patienten für AZ: ") + sKISNR, QString());
        return false;
    }

    // A blank KNR or BART stays unset.
    ResultRows r = resultRows(PNR, AUFNAHME, hemoraTest, sSenderID, sKISNR, blank(sKNR) ? QString() : rtrim(sKNR),
                                    blank(sBART) ? QString() : rtrim(sBART), sASTMO, sASTMP, sASTMR, sASTMT);
    cASTMSamples& s = r.sample;
    cASTMSampleDetail& d = r.detail;

    CASTMDBWork gw;
    const Outcome out = storeBoth(
        db, [&] { gw.InsertASTMSamples(s, db); }, [&] { gw.InsertASTMSampleDetail(d, db); });
    // Reported after the rollback (of the result's own unit and any it runs in): the order still
    // waits and the result can be sent again.
    if (out.failed == Failed::Sample)
        hemora::db::afterUnit([] { platform::MsgBox(QStringLiteral("Fehler beim Schreiben nach ASTMSample"), platform::vbCritical, kCaption); });
    else if (out.failed == Failed::Detail)
        hemora::db::afterUnit(
            [] { platform::MsgBox(QStringLiteral("Fehler beim Schreiben nach ASTMSampleDetail"), platform::vbCritical, kCaption); });
    return out.failed == Failed::None;
}

bool WriteFinalResult2HemoraOrtho(QString& PNR, QString& AUFNAHME, const QString& sHemoraTest, const QString& sSenderID,
                                  const QString& sKISNR, const QString& sASTMO, const QString& sASTMP,
                                  const QString& sASTMR, const QString& sASTMT, const QString& sKNR,
                                  const QString& sBART, const QString& PNRCheck, hemora::db::Database& db)
{
    AUFNAHME = QString(QLatin1String(""));
    if (!blank(PNRCheck) && rtrim(PNRCheck) != rtrim(PNR)) PNR = QString(QLatin1String(""));
    if (blank(PNR)) {
        if (blank(PNRCheck)) mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Keine Patienten für AZ: ") + sKISNR, QString());
        return false;
    }
    const QString stamp = mod_GenLibs::GetDateTime1();
    const QString knr = blank(sKNR) ? QStringLiteral("-") : sKNR;

    ResultRows r = resultRows(PNR, AUFNAHME, sHemoraTest, sSenderID, sKISNR, knr, sBART, sASTMO, sASTMP, sASTMR, sASTMT);
    r.detail.kisnr = sKISNR;
    cASTMSamples& s = r.sample;
    cASTMSampleDetail& d = r.detail;

    CASTMDBWork gw;
    const Outcome out = storeBoth(
        db, [&] { gw.InsertASTMSamplesOrtho(s, stamp, db); }, [&] { gw.InsertASTMSampleDetailOrtho(d, stamp, db); });
    if (out.failed == Failed::None) return true;
    const QString text = (out.failed == Failed::Sample ? QStringLiteral("Fehler beim Schreiben nach ASTMSamples")
                                                       : QStringLiteral("Fehler beim Schreiben nach ASTMSampleDetail")) +
                         kCrLf + out.text;
    if (mod_ASTMGlob::gAstmShowErrorBox == -1) hemora::db::afterUnit([text] { platform::MsgBox(text, platform::vbCritical, kCaption); });
    mod_ASTMGlob::WriteASTMErrLog(text, PNR);
    return false;
}

}  // namespace CASTMWork
