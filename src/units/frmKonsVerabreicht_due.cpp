// The messages after a record (F1 to F6, EDI), each due from the record's unit of work until it
// went: after a crash or "leave" the screen's next opening sends those still due and names what
// is left.
#include "units/frmKonsVerabreicht.h"

#include "core/Globals.h"
#include "core/Module10_files.h"
#include "core/PeerFolders.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"

using namespace hemora;
using hemora::vb::trim;

transfusion::SendResult frmKonsVerabreicht::sendMessage(const Proc& record, bool readsWhole, int step, transfusion::Message m,
                                                        const transfusion::Administration& a)
{
    using transfusion::Message;
    transfusion::SendResult sent = transfusion::SendResult::NotSent;
    // A message goes only with the reads it carries; it stays due otherwise. Each has a procedure of
    // its own: one that failed keeps none of the others back.
    // It stands apart from the record's other steps: what it carries is the record's unit and the
    // reads named by `readsWhole`, each message due in the database until it went.
    if (record.left() || !readsWhole) return sent;
    Proc::apart([&] {
    Proc p("[frmKonsVerabreicht] Private Sub sendMessage(step As Integer, m As Integer)", {{"step", step}, {"m", static_cast<int>(m)}});
    p.release(step, [&](const Released& r) {
        sent = transfusion::sendAndClear(r, m, a, mDb_, [&] {
            switch (m) {
            case Message::Supplier: return transfusion::supplierMessage(r, p, step, a, mDb_);
            case Message::FindingsFile:
                if (transfusion::findingsFileBranch()) transfusion::findingsFile(r, p, step, a, mDb_);
                break;
            case Message::Pcs: return transfusion::pcsExport(p, step, a, mDb_);
            case Message::SapUnitFinding: transfusion::sapUnitFinding(p, step, a, mDb_); break;
            case Message::SapGoodsMovement: transfusion::sapGoodsMovement(p, step, a, mDb_); break;
            case Message::Archive: return transfusion::archiveFinding(p, step, a, mDb_);
            case Message::Edi:
                // The supplier's transfusion message file, for a unit administered, where the site ships them.
                p(step, [&] {
                    if (a.status == QLatin1String("VER") && peerFolderSet(PeerFolder::EdiTrx400)) ediMsg(r, a);
                });
                break;
            }
            return true;
        });
    });
    });
    return sent;
}

void frmKonsVerabreicht::sendDueMessages()
{
    QList<transfusion::DueMessage> due;
    {
        Proc p("[frmKonsVerabreicht] Private Sub sendDueMessages()");
        p(1, [&] { due = transfusion::dueMessages(mDb_); });
        if (!p.whole()) return;
    }
    // Record by record: each message decides in its own unit whether it is still due and its record
    // stands; a record's messages stop at the first that did not go.
    QStringList stopped;
    for (const transfusion::DueMessage& d : due) {
        if (stopped.contains(d.administration.dueMark)) continue;
        Proc p("[frmKonsVerabreicht] Private Sub sendDueMessages()");
        transfusion::Administration a = d.administration;
        // The reads the record made after its unit, made again: a message goes only with them.
        const bool read = Proc::outcomeOf([&] {
        p(2, [&] {
            if (a.destroyed) return;
            const db::Recordset rs = mDb_.query(QStringLiteral("SELECT BGR, name FROM patstamm WHERE pnr = ? AND aktiv = -1"), {a.pnr});
            if (rs.isEOF()) return;
            a.patientFound = true;
            a.patBgr = rs.isNull(QStringLiteral("BGR")) ? QString("") : rs.text(QStringLiteral("BGR"));
            a.surname = rs.isNull(QStringLiteral("name")) ? QString("") : rs.text(QStringLiteral("name"));
        });
        p(2, [&] {
            QString station("");
            Module10::read_station(a.pnr, a.aufnahme, station, mDb_);
            a.station = station;
        });
        }) == Proc::Completed;
        // Another workstation sends this record's messages now: the rest of them wait for it.
        const transfusion::SendResult sent = sendMessage(p, read, 3, d.message, a);
        if (sent == transfusion::SendResult::Held || sent == transfusion::SendResult::RecordGone) stopped << d.administration.dueMark;
    }
    QStringList left;
    Proc named("[frmKonsVerabreicht] Private Sub sendDueMessages()");
    named(5, [&] { left = transfusion::stillDue(mDb_); });
    if (!left.isEmpty())
        named(6, [&] {
            platform::MsgBox(QStringLiteral("Transfusion mit fälliger Meldung:\r\n") + left.join(QStringLiteral("\r\n")),
                             platform::vbOKOnly | platform::vbExclamation, QString::fromLatin1(kCaption));
        });
}
