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

bool frmKonsVerabreicht::sendMessage(Proc& p, int step, transfusion::Message m, const transfusion::Administration& a)
{
    using transfusion::Message;
    return transfusion::sendAndClear(p, step, m, a, mDb_, [&] {
        switch (m) {
        case Message::Supplier: return transfusion::supplierMessage(p, step, a, mDb_);
        case Message::FindingsFile:
            if (transfusion::findingsFileBranch()) transfusion::findingsFile(p, step, a, mDb_);
            break;
        case Message::Pcs: return transfusion::pcsExport(p, step, a, mDb_);
        case Message::SapUnitFinding: transfusion::sapUnitFinding(p, step, a, mDb_); break;
        case Message::SapGoodsMovement: transfusion::sapGoodsMovement(p, step, a, mDb_); break;
        case Message::Archive: return transfusion::archiveFinding(p, step, a, mDb_);
        case Message::Edi:
            // The supplier's transfusion message file, for a unit administered, where the site ships them.
            p(step, [&] {
                if (a.status == QLatin1String("VER") && peerFolderSet(PeerFolder::EdiTrx400)) ediMsg(a);
            });
            break;
        }
        return true;
    });
}

void frmKonsVerabreicht::sendDueMessages()
{
    Proc p("[frmKonsVerabreicht] Private Sub sendDueMessages()");
    QList<transfusion::DueMessage> taken;
    p(1, [&] { taken = transfusion::takeDue(mDb_, trim(gWorkstation)); });
    QList<transfusion::DueMessage> left;
    QString mark;
    transfusion::Administration a;
    bool read = false;
    for (const transfusion::DueMessage& d : taken) {
        if (d.administration.dueMark != mark && !p.left()) {
            // The reads the record made after its unit, made again: a message goes only with them.
            mark = d.administration.dueMark;
            a = d.administration;
            read = Proc::outcomeOf([&] {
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
        }
        if (p.left() || !read || !sendMessage(p, 3, d.message, a)) left << d;
    }
    // What did not go is due again for the next opening (else held until the hour passed).
    for (const transfusion::DueMessage& d : left) {
        Proc back("[frmKonsVerabreicht] Private Sub sendDueMessages()");
        back(4, [&] { transfusion::giveBack(mDb_, d.administration, d.message); });
    }
    QStringList due;
    Proc named("[frmKonsVerabreicht] Private Sub sendDueMessages()");
    named(5, [&] { due = transfusion::stillDue(mDb_, trim(gWorkstation)); });
    if (!due.isEmpty())
        named(6, [&] {
            platform::MsgBox(QStringLiteral("Transfusion mit fälliger Meldung:\r\n") + due.join(QStringLiteral("\r\n")),
                             platform::vbOKOnly | platform::vbExclamation, QString::fromLatin1(kCaption));
        });
}
