#include "InstrumentSimulator.h"

#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"

namespace hemora::sim {

namespace {

const QString kServer = QStringLiteral("-9999");

// The active detail row of the order's key: its P and O lines.
cASTMSampleDetail orderLines(const cASTMSamples& order, db::Database& db, QString& error)
{
    CSQLWheres w;
    w.Add(QStringLiteral("PNR = ?"), QString(), {order.Pnr});
    w.Add(QStringLiteral("AUFNAHME = ?"), QString(), {order.AUFNAHME});
    w.Add(QStringLiteral("HEMORATEST = ?"), QString(), {order.HemoraTest});
    if (!vb::rtrim(order.KNR).isEmpty()) w.Add(QStringLiteral("KNR = ?"), QString(), {order.KNR});
    w.Add(QStringLiteral("AKTIV = -1"));
    CSQLOrderBys o;
    o.Add(QStringLiteral("WANNEIN"));
    CASTMDBWork gw;
    const cASTMSampleDetails rows = gw.QueryASTMSampleDetail(w, o, db);
    if (gw.IsError()) error = gw.ErrorText();
    cASTMSampleDetail last;
    for (const cASTMSampleDetail& d : rows) last = d;
    return last;
}

}  // namespace

std::vector<SentOrder> InstrumentSimulator::sendOpenOrders(db::Database& db)
{
    error_.clear();
    std::vector<SentOrder> sent;
    CSQLWheres w;
    w.Add(QStringLiteral("ASTMSTATUS = 'NEW'"));
    w.Add(QStringLiteral("AKTIV = -1"));
    w.Add(QStringLiteral("SENDERID = ?"), QString(), {sender_});
    CSQLOrderBys o;
    o.Add(QStringLiteral("WANNEIN"));
    CASTMDBWork gw;
    const cASTMSampless orders = gw.QueryASTMSamples(w, o, db);
    if (gw.IsError()) {
        error_ = gw.ErrorText();
        return sent;
    }
    for (const cASTMSamples& order : orders) {
        const cASTMSampleDetail lines = orderLines(order, db, error_);
        cASTMSamples waiting = order;
        waiting.ASTMStatus = QStringLiteral("WAITR");
        gw.InsertASTMSamples(waiting, db);
        if (gw.IsError()) {
            error_ = gw.ErrorText();
            continue;
        }
        sent.push_back({waiting, lines.ASTMP, lines.ASTMO});
    }
    return sent;
}

bool InstrumentSimulator::storeResult(const QString& kisnr, const QString& rLine, db::Database& db)
{
    error_.clear();
    CSQLWheres w;
    w.Add(QStringLiteral("ASTMSTATUS = 'WAITR'"));
    w.Add(QStringLiteral("AKTIV = -1"));
    w.Add(QStringLiteral("KISNR = ?"), QString(), {kisnr});
    CSQLOrderBys o;
    o.Add(QStringLiteral("WANNEIN"));
    CASTMDBWork gw;
    const cASTMSampless waiting = gw.QueryASTMSamples(w, o, db);
    if (gw.IsError()) {
        error_ = gw.ErrorText();
        return false;
    }
    if (waiting.Count() == 0) {
        error_ = QStringLiteral("no order waits for sample ") + kisnr;
        return false;
    }
    const cASTMSamples order = *waiting.Item(waiting.Count());
    const cASTMSampleDetail lines = orderLines(order, db, error_);

    cASTMSamples result = order;
    result.ASTMStatus = QStringLiteral("RESULT");
    result.SenderID = sender_;
    result.WEREIN = kServer;
    cASTMSampleDetail detail;
    detail.Pnr = order.Pnr;
    detail.AUFNAHME = order.AUFNAHME;
    detail.HemoraTest = order.HemoraTest;
    detail.KNR = order.KNR;
    detail.bart = order.bart;
    detail.WEREIN = kServer;
    detail.DetailStatus = QStringLiteral("RESULT");
    detail.SendeTyp = QStringLiteral("A_B");
    detail.ASTMP = lines.ASTMP;
    detail.ASTMO = lines.ASTMO;
    detail.ASTMR = rLine;
    detail.AKTIV = QStringLiteral("-1");
    try {
        // Both rows or neither: inside this unit the gateway raises its failure to it.
        db.transaction([&] {
            gw.InsertASTMSamples(result, db);
            gw.InsertASTMSampleDetail(detail, db);
        });
    } catch (const HemoraError& e) {
        error_ = e.description();
        return false;
    }
    return true;
}

bool InstrumentSimulator::storeOrthoResult(const QString& pnr, const QString& hemoraTest, const QString& kisnr,
                                           const QString& rLine, db::Database& db, const QString& knr)
{
    error_.clear();
    const QString stamp = mod_GenLibs::GetDateTime1();
    cASTMSamples result;
    result.Pnr = pnr;
    result.HemoraTest = hemoraTest;
    result.ASTMStatus = QStringLiteral("RESULT");
    result.KNR = vb::rtrim(knr).isEmpty() ? QStringLiteral("-") : knr;
    result.SenderID = sender_;
    result.WEREIN = kServer;
    result.kisnr = kisnr;
    cASTMSampleDetail detail;
    detail.Pnr = pnr;
    detail.HemoraTest = hemoraTest;
    detail.KNR = result.KNR;
    detail.kisnr = kisnr;
    detail.WEREIN = kServer;
    detail.DetailStatus = QStringLiteral("RESULT");
    detail.SendeTyp = QStringLiteral("A_B");
    cDiamed::CreatePatient(QStringLiteral("1"), kisnr, detail.ASTMP);
    cDiamed::CreateTestOrder(QStringLiteral("1"), kisnr, hemoraTest, QString(), detail.ASTMO);
    detail.ASTMR = rLine;
    detail.AKTIV = QStringLiteral("-1");
    CASTMDBWork gw;
    try {
        db.transaction([&] {
            gw.InsertASTMSamplesOrtho(result, stamp, db);
            gw.InsertASTMSampleDetailOrtho(detail, stamp, db);
        });
    } catch (const HemoraError& e) {
        error_ = e.description();
        return false;
    }
    return true;
}

}  // namespace hemora::sim
