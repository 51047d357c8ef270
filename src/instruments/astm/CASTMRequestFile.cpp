#include "instruments/astm/CASTMRequestFile.h"

#include "core/BesideFile.h"
#include "data/BloodGroupCheck.h"
#include "core/PeerFolders.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"
#include "platform/Platform.h"

#include <QFile>
#include <functional>
#include <memory>
#include <vector>

using hemora::vb::rtrim;

namespace {
// A column read as empty is compared as the empty text, never as NULL.
QString value(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }
}  // namespace

namespace CASTMWork {

void WriteNewRequestfile(const hemora::Released& r, const QString& sSenderID, const QString& sFile, short& bSent, short bRepeat,
                         hemora::db::Database& db)
{
    bSent = 0;
    const bool framed = hemora::settings::integer(QStringLiteral("ASTM")) == 1;
    // The analyser takes the work file as it finds it: its old content, the header, the lines of the
    // orders sent and the end go beside it, whole, before their "WAITR" rows commit, and over it in
    // one rename after: a work file that cannot be written leaves every order as it was.
    const auto besideFile = [&](const std::function<void(hemora::BesideFile&)>& orders) {
        auto out = std::make_unique<hemora::BesideFile>(sFile);
        QFile earlier(sFile);
        if (earlier.open(QIODevice::ReadOnly)) out->write(earlier.readAll());
        if (framed) cDiamed::CreateHeader(sSenderID, *out);
        orders(*out);
        if (framed) cDiamed::CreateEnd(*out);
        out->file().flush();
        if (out->file().error() != QFileDevice::NoError)
            throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Arbeitsdatei nicht geschrieben: ") + sFile);
        return out;
    };
    const auto workFile = [&](const std::function<void(hemora::BesideFile&)>& orders) { besideFile(orders)->replace(r, sFile); };

    CASTMDBWork gw;
    CSQLWheres w;
    if (bRepeat == 0) w.Add(QStringLiteral("SENDERID = ?"), QString(), {sSenderID});
    w.Add(bRepeat == 0 ? QStringLiteral("ASTMSTATUS = 'NEW'") : QStringLiteral("ASTMSTATUS = 'WAITR'"));
    w.Add(QStringLiteral("AKTIV = -1"));
    CSQLOrderBys o;
    o.Add(QStringLiteral("wannein"));
    const cASTMSampless orders = gw.QueryASTMSamples(w, o, db);
    if (gw.IsError()) {
        platform::MsgBox(QStringLiteral("Fehler beim Lesen aus Tabelle ASTMSAmples"));
        workFile([](hemora::BesideFile&) {});
        return;
    }
    // Each order with the lines it was made with: its newest active "NEW" detail row.
    struct Sending {
        cASTMSamples order;
        QString p, o;
    };
    std::vector<Sending> sending;
    for (const cASTMSamples& order : orders) {
        // A determination done or withdrawn meanwhile is not asked of the analyser again.
        if (bloodgroup::groupTests().contains(rtrim(order.HemoraTest)) && bloodgroup::determinationClosed(db, order.Pnr, order.AUFNAHME))
            continue;
        CSQLWheres dw;
        dw.Add(QStringLiteral("PNR = ?"), QString(), {order.Pnr});
        dw.Add(QStringLiteral("AUFNAHME = ?"), QString(), {order.AUFNAHME});
        dw.Add(QStringLiteral("HEMORATEST = ?"), QString(), {order.HemoraTest});
        if (order.HemoraTest == QLatin1String("KP")) dw.Add(QStringLiteral("KNR = ?"), QString(), {rtrim(order.KNR)});
        dw.Add(QStringLiteral("DETAILSTATUS = 'NEW'"));
        dw.Add(QStringLiteral("AKTIV = -1"));
        CSQLOrderBys newest;
        newest.Add(QStringLiteral("WANNEIN DESC"));
        const cASTMSampleDetails lines = gw.QueryASTMSampleDetail(dw, newest, db);
        if (gw.IsError() || lines.Count() == 0) continue;
        sending.push_back({order, lines.Item(1)->ASTMP, lines.Item(1)->ASTMO});
    }
    bool inserting = false;
    std::unique_ptr<hemora::BesideFile> made;
    try {
        db.transaction([&] {
            short sent = 0;
            inserting = false;
            made = besideFile([&](hemora::BesideFile& out) {
                int running = 1;
                for (const Sending& x : sending) {
                    const cASTMSamples& order = x.order;
                    // The order as read, still current: a result or a new order of its key stored
                    // since the read is not retired by a "WAITR" row of the stale one.
                    const QString sql = QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE PNR = ? AND AUFNAHME = ? AND "
                                                       "HEMORATEST = ? AND COALESCE(KNR, '') = ? AND ASTMSTATUS = ? AND "
                                                       "WANNEIN = ? AND AKTIV = -1") +
                                        db.forUpdate();
                    if (!db.scalar(sql, {value(order.Pnr), value(order.AUFNAHME), value(order.HemoraTest), value(order.KNR),
                                         value(order.ASTMStatus), value(order.WANNEIN)}))
                        continue;
                    cASTMSamples waiting = order;
                    waiting.ASTMStatus = QStringLiteral("WAITR");
                    inserting = true;
                    gw.InsertASTMSamples(waiting, db);
                    // Retiring compares stamps strictly: an order sent within the second it was made
                    // would stay "NEW" beside its "WAITR" row and be sent again with every file.
                    if (waiting.WANNEIN == order.WANNEIN && waiting.ASTMStatus != order.ASTMStatus)
                        db.execute(QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0 WHERE PNR = ? AND AUFNAHME = ? AND HEMORATEST = ? "
                                                  "AND COALESCE(KNR, '') = ? AND ASTMSTATUS = ? AND WANNEIN = ? AND AKTIV = -1"),
                                   {value(order.Pnr), value(order.AUFNAHME), value(order.HemoraTest), value(order.KNR),
                                    value(order.ASTMStatus), value(order.WANNEIN)});
                    inserting = false;
                    WritePatient(x.p.left(2) + QString::number(running) + x.p.mid(3), out);
                    WriteTestOrder(x.o, out);
                    ++running;
                    sent = -1;
                }
            });
            bSent = sent;
        });
        made->replace(r, sFile);
    } catch (const hemora::HemoraError&) {
        bSent = 0;
        if (!inserting) throw;  // the work file: raised to the caller
        platform::MsgBox(QStringLiteral("Kann nicht nach ASTMSAmples schreiben"));
        // Every order waits as it was; the work file still ends.
        workFile([](hemora::BesideFile&) {});
    }
}

}  // namespace CASTMWork

QString CASTMFile::CreateNextASTMExportFile()
{
    return hemora::peerFolder(hemora::PeerFolder::AstmComm) + hemora::settings::text(QStringLiteral("ASTM_OUTFILE"));
}
