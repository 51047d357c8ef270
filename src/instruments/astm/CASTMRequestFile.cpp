#include "instruments/astm/CASTMRequestFile.h"

#include "core/BesideFile.h"
#include "data/BloodGroupCheck.h"
#include "core/PeerFolders.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"
#include "platform/Platform.h"

#include <QFile>

using hemora::vb::rtrim;

namespace {
// A column read as empty is compared as the empty text, never as NULL.
QString value(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }
}  // namespace

namespace CASTMWork {

void WriteNewRequestfile(const QString& sSenderID, const QString& sFile, short& bSent, short bRepeat,
                         hemora::db::Database& db)
{
    bSent = 0;
    int running = 1;
    const bool framed = hemora::settings::integer(QStringLiteral("ASTM")) == 1;
    // The analyser takes the work file as it finds it: its old content, the header, the lines of the
    // orders whose "WAITR" row committed and the end go beside it, and over it in one rename. An
    // order whose lines did not go in waits "WAITR" for the repeat.
    hemora::BesideFile out(sFile);
    QFile earlier(sFile);
    if (earlier.open(QIODevice::ReadOnly)) out.write(earlier.readAll());
    if (framed) cDiamed::CreateHeader(sSenderID, out);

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
    } else {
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
            const cASTMSampleDetails lines = gw.QueryASTMSampleDetail(dw, CSQLOrderBys(), db);
            if (gw.IsError() || lines.Count() == 0) continue;
            const cASTMSampleDetail& first = *lines.Item(1);
            cASTMSamples waiting = order;
            waiting.ASTMStatus = QStringLiteral("WAITR");
            bool open = false, inserting = false;
            try {
                db.transaction([&] {
                    // The order as read, still current: a result or a new order of its key stored
                    // since the read is not retired by a "WAITR" row of the stale one.
                    open = inserting = false;
                    const QString sql = QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE PNR = ? AND AUFNAHME = ? AND "
                                                       "HEMORATEST = ? AND COALESCE(KNR, '') = ? AND ASTMSTATUS = ? AND "
                                                       "WANNEIN = ? AND AKTIV = -1") +
                                        db.forUpdate();
                    open = db.scalar(sql, {value(order.Pnr), value(order.AUFNAHME), value(order.HemoraTest), value(order.KNR),
                                           value(order.ASTMStatus), value(order.WANNEIN)})
                               .has_value();
                    if (!open) return;
                    inserting = true;
                    gw.InsertASTMSamples(waiting, db);
                    // Retiring compares stamps strictly: an order sent within the second it was made
                    // would stay "NEW" beside its "WAITR" row and be sent again with every file.
                    if (waiting.WANNEIN == order.WANNEIN && waiting.ASTMStatus != order.ASTMStatus)
                        db.execute(QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0 WHERE PNR = ? AND AUFNAHME = ? AND HEMORATEST = ? "
                                                  "AND COALESCE(KNR, '') = ? AND ASTMSTATUS = ? AND WANNEIN = ? AND AKTIV = -1"),
                                   {value(order.Pnr), value(order.AUFNAHME), value(order.HemoraTest), value(order.KNR),
                                    value(order.ASTMStatus), value(order.WANNEIN)});
                });
            } catch (const hemora::HemoraError&) {
                if (!inserting) throw;  // the work file: raised to the caller
                platform::MsgBox(QStringLiteral("Kann nicht nach ASTMSAmples schreiben"));
                continue;
            }
            if (!open) continue;
            WritePatient(first.ASTMP.left(2) + QString::number(running) + first.ASTMP.mid(3), out);
            WriteTestOrder(first.ASTMO, out);
            ++running;
            bSent = -1;
        }
    }
    if (framed) cDiamed::CreateEnd(out);
    out.replace(sFile);
}

}  // namespace CASTMWork

QString CASTMFile::CreateNextASTMExportFile()
{
    return hemora::peerFolder(hemora::PeerFolder::AstmComm) + hemora::settings::text(QStringLiteral("ASTM_OUTFILE"));
}
