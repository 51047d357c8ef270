#include "units/TransfusionMessages.h"
#include "core/UnitOfWork.h"

#include "core/PeerFolders.h"
#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/CDBVWOffeneVerabreicht.h"
#include "core/CSQLOrderBys.h"
#include "core/CSQLWheres.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/ArchiveDocumentFile.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "data/RequestIds.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/ReportEngine.h"
#include "units/cDBRedline.h"
#include "units/mod_SAPMAT.h"

#include <QFile>

namespace hemora::transfusion {

using vb::rtrim;
using vb::trim;

namespace {

short setting(const char* key) { return settings::integer(QString::fromLatin1(key)); }

QString textOf(const db::Recordset& rs, const char* column)
{
    return rs.isNull(QString::fromLatin1(column)) ? QString() : rs.text(QString::fromLatin1(column));
}

}  // namespace

bool supplierMessage(const Released& r, Proc& p, int step, const Administration& a, db::Database& db)
{
    bool went = true;
    p(step, [&] {
        if (!a.patientFound || a.destroyed) return;
        if (rtrim(a.surname) == QLatin1String("LKH")) return;
        if (!(setting("GET_FROM_DUKO") >= 1 || setting("PATDAT_SYSTEMA") == 0)) return;
        if (setting("GET_FROM_PCS") != 0 || setting("REDLINE_TRM") != 1) return;
        // A refused row is kept in the queue object only: the record stands and goes on, the
        // message stays due. The row and the end of its due mark stand together.
        struct Refused {};
        try {
            db.transaction([&] {
                cDBRedline redline;
                redline.InsertRedlineTRM(a.pnr, a.aufnahme, a.bart, a.knr, gUserCode, db);
                if (redline.IsError()) throw Refused{};
                clearDue(r, db, a, Message::Supplier);
            });
        } catch (const Refused&) {
            went = false;
        }
    });
    return went;
}

void findingsFile(const Released& r, Proc& p, int step, const Administration& a, db::Database& db)
{
    QString kisnr("");
    p(step, [&] { Module7::get_last_kisnr(a.pnr, kisnr, db); });
    bool send = false;
    p(step, [&] {
        send = !trim(kisnr).isEmpty() &&
               (setting("GET_FROM_DUKO") >= 1 || setting("GET_FROM_HL7") == 1 || setting("PATDAT_SYSTEMA") == 0) &&
               setting("GET_FROM_PCS") == 0 && peerFolderSet(PeerFolder::RepExport) &&
               !trim(settings::text(QStringLiteral("REP_EXPORT_FNAME"))).isEmpty() && !a.destroyed;
    });
    if (!send) return;
    QString bgr(""), rh(""), rhform(""), kell("");
    QString station(""), none("");
    // The file carries the group and ward it read: after a failed read it is not sent.
    const Proc::Outcome read = Proc::outcomeOf([&] {
        p(step, [&] { Module7::get_bgr_rh_rhform_kell(a.patBgr, bgr, rh, rhform, kell); });
        p(step, [&] { Module7::get_last_station(a.pnr, none, station, db); });
    });
    if (read != Proc::Completed) return;
    p(step, [&] {
        if (setting("BEFUND_TO_RFC") != 0) return;
        if (setting("BGRBEFUND_VARDEN_VERSION") == 1)
            reports::befundExports().befundschreiben_Varden(r, kisnr, bgr, rh, rhform, kell, station, a.pnr, QString(""), db);
        else
            reports::befundExports().befundschreiben(r, kisnr, bgr, rh, rhform, kell, station, a.pnr, QString(""), db);
    });
}

bool pcsExport(Proc& p, int step, const Administration& a, db::Database& db)
{
    if (setting("PCS_ANFORDERUNG") != 1) return true;
    CSQLWheres wheres;
    CSQLOrderBys orders;
    CDBVWOffeneVerabreicht view;
    CVWOffeneVerabrechts rows;
    bool read = false;
    p(step, [&] {
        wheres.Add(QStringLiteral("pnr = ? AND aufnahme = ?"), QString(), {a.pnr, a.aufnahme});
        rows = view.Query(wheres, orders, db);
        read = true;
    });
    if (!read) return false;
    if (view.IsError()) {
        db::afterUnit([] {
            platform::MsgBox(QStringLiteral("Fehler beim Lesen von View Offene Verabreicht"), platform::vbCritical,
                             QStringLiteral("frmKonsVerabreicht - Command1_click"));
        });
        return false;
    }
    // While another unit of the admission waits for its record nothing is sent: the export comes
    // with the admission's last open unit.
    p(step, [&] {
        if (rows.Count() != 0) return;
        service(lookupServices().write_konserven_to_pcs, "write_konserven_to_pcs")(a.pnr, a.aufnahme, a.bart, db);
    });
    return true;
}

void sapUnitFinding(Proc& p, int step, const Administration& a, db::Database& db)
{
    p(step, [&] {
        if (a.destroyed || setting("KONSBEFUND_TO_RFC") != 1) return;
        service(lookupServices().KonBefRFC, "KonBefRFC")(a.pnr, a.aufnahme, a.bart, a.knr, db);
    });
}

void sapGoodsMovement(Proc& p, int step, const Administration& a, db::Database& db)
{
    bool book = false;
    p(step, [&] { book = setting("BEFUND_LINDGAU") == 1 && mod_SAPMAT::GetBartTyp(a.bart, db) != QLatin1String("EBT1"); });
    if (!book) return;
    QString konto(""), ward(""), kisnr(""), anfDatum(""), anfZeit("");
    // The movement books on the account and case number it read: after a failed read it is not booked.
    const Proc::Outcome read = Proc::outcomeOf([&] {
        p(step, [&] { Module7::get_aktual_konto(a.pnr, a.aufnahme, konto, ward, db); });
        p(step, [&] { service(lookupServices().ReadPatDat, "ReadPatDat")(a.pnr, a.aufnahme, kisnr, anfDatum, anfZeit, db); });
    });
    if (read != Proc::Completed) return;
    p(step, [&] {
        if (!a.destroyed && a.status != QLatin1String("UBK"))
            service(lookupServices().Write2SAPMAT_WAIA, "Write2SAPMAT_WAIA")(a.bart, a.knr, a.lieferschein, a.instnr, a.unitBgr,
                                                                             konto, kisnr, db);
        else
            service(lookupServices().Write2SAPMAT_WAIC, "Write2SAPMAT_WAIC")(a.bart, a.knr, a.lieferschein, a.instnr, a.unitBgr,
                                                                             konto, kisnr, db);
    });
}

namespace {

// The archive's transfusion report: its reads, its PDF and, only when all of them completed, the row
// that hands it over.
bool archiveFindingOf(const Administration& a, db::Database& db)
{
    Proc p("[transfusion] Sub archiveFinding(Pnr As String, AUFNAHME As String, KNR As String, BART As String, db As Database)",
           {{"Pnr", a.pnr}, {"AUFNAHME", a.aufnahme}, {"KNR", a.knr}, {"BART", a.bart}, {"db", objParam}});
    const QDateTime now = clock::now();
    QString name(""), vorname(""), gebdat(""), geschlecht(""), svnr("");
    bool patientRead = false;
    p(1, [&] {
        const db::Recordset rs = db.query(
            QStringLiteral("SELECT name, vorname, gebdat, GESCHLECHT, SVNR FROM patstamm WHERE pnr = ? AND aktiv = -1"), {a.pnr});
        for (const QVariantList& row : rs.rows()) {
            QString* into[] = {&name, &vorname, &gebdat, &geschlecht, &svnr};
            for (int i = 0; i < 5; ++i)
                if (!row.at(i).isNull()) *into[i] = row.at(i).toString();
            patientRead = true;
        }
    });
    QString krOk(""), anadat("");
    p(2, [&] {
        const db::Recordset rs = db.query(QStringLiteral("SELECT kr_ok, anadat FROM kr_anal WHERE pnr = ? AND aufnahme = ? AND bart = ? "
                                                         "AND knr = ? AND aktiv = -1 ORDER BY wannein DESC"),
                                          {rtrim(a.pnr), rtrim(a.aufnahme), rtrim(a.bart), rtrim(a.knr)});
        if (rs.isEOF()) return;
        krOk = textOf(rs, "kr_ok");
        anadat = textOf(rs, "anadat");
    });
    const QString komplikationen = a.komplika ? QStringLiteral("JA") : QStringLiteral("NEIN");
    QString kisnr(""), anfDatum(""), anfZeit("");
    p(3, [&] { service(lookupServices().ReadPatDat, "ReadPatDat")(a.pnr, a.aufnahme, kisnr, anfDatum, anfZeit, db); });
    QString anm("");
    p(4, [&] {
        anm = a.remark + Module7::GetKTBefAnm(a.pnr, a.aufnahme, a.knr, a.bart, anadat, db);
        if (rtrim(anm).size() > 2000) anm = anm.left(2000);
    });
    // The archive files a document under name, birth date and case number: without them it is not
    // handed over, and stays due until the admission has its case number.
    if (p.whole() && (!patientRead || trim(name).isEmpty() || trim(gebdat).isEmpty() || trim(kisnr).isEmpty())) {
        const QString missing = !patientRead ? QStringLiteral("Patient nicht gefunden")
                                : trim(kisnr).isEmpty() ? QStringLiteral("keine Fallzahl (AZ) der Aufnahme ") + a.aufnahme
                                                        : QStringLiteral("Name oder Geburtsdatum fehlt");
        db::afterUnit([a, missing] {
            platform::MsgBox(kArchiveNotHandedOver + QStringLiteral("\r\nKonserve: ") + a.knr + QStringLiteral("  Patient: ") + a.pnr +
                                 QStringLiteral("\r\n") + missing,
                             platform::vbOKOnly | platform::vbExclamation);
        });
        return false;
    }
    // Made under a name of its own; the id and the PDF's name are drawn with the row.
    const QString made = provisionalDocumentFile(QStringLiteral("KVBEF"));
    const QString stamp14 = now.toString(QStringLiteral("yyyyMMdd")) + now.toString(QStringLiteral("HHmmss"));
    // The report and its PDF first; the row that hands it to the archive only once the PDF stands whole.
    // The print receives the typed remark only, as the finding always did.
    bool whole = false;
    p(5, [&] {
        whole = madeWhole(made, [&] {
            service(lookupServices().KonsVerabBefund, "KonsVerabBefund")(
                {a.pnr, a.aufnahme, a.knr, a.bart, a.ablDatum, a.statKey, name, vorname, gebdat, a.patBgr, geschlecht, a.adminDate, a.arzt,
                 komplikationen, a.remark, made, kisnr},
                0, db);
        });
    });
    if (!whole || !p.whole()) {
        QFile::remove(localPath(made));
        // Said once the message's unit has ended: nobody waits on a window while its locks are held.
        db::afterUnit([a] {
            platform::MsgBox(kArchiveNotHandedOver + QStringLiteral("\r\nKonserve: ") + a.knr + QStringLiteral("  Patient: ") + a.pnr,
                             platform::vbOKOnly | platform::vbExclamation);
        });
        return false;
    }
    bool handedOver = false;
    p.release(6, [&](const hemora::Released& r) {
        claimDocumentId(r, db, QStringLiteral("LINDGAUKonserveVerab"), a.pnr + a.aufnahme, trim(gWorkstation), made,
                        // Her patient and admission numbers name the file: one with path parts is refused.
                        [](const QString& id) { return archiveDocumentFile(QStringLiteral("KVBEF"), reports::fileNamePart(id)); },
                        [&](const QString& befundId, const QString& datei) {
            const QStringList values{befundId,
                                     settings::text(QStringLiteral("LINDGAU_KHKUERZEL")),
                                     a.pnr,
                                     a.aufnahme,
                                     QStringLiteral("FERTIG"),
                                     QStringLiteral("START"),
                                     stamp14,
                                     QStringLiteral("OPEN"),
                                     stamp14,
                                     QString(""),
                                     QString(""),
                                     QString(""),
                                     now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("HH:mm:ss")),
                                     trim(gUserCode),
                                     a.arzt,
                                     QStringLiteral("1.0"),
                                     gAppVersion,
                                     name,
                                     vorname,
                                     gebdat,
                                     geschlecht,
                                     QStringLiteral("PID"),
                                     kisnr,
                                     a.station,
                                     a.bart,
                                     a.knr,
                                     krOk,
                                     a.adminDate,
                                     komplikationen,
                                     datei,
                                     anm,
                                     QString(""),
                                     svnr};
            service(lookupServices().InsertKonsVerab, "InsertKonsVerab")(r, values, db);
            // The row and its due mark's end in one unit: a report never goes twice.
            clearDue(r, db, a, Message::Archive);
            handedOver = true;
        });
    });
    // A PDF the row did not take is nobody's.
    QFile::remove(localPath(made));
    return handedOver;
}

}  // namespace

bool archiveFinding(Proc& p, int step, const Administration& a, db::Database& db)
{
    if (a.destroyed || setting("BEFUND_LINDGAU") != 1 || a.status == QLatin1String("UBK")) return true;
    bool handedOver = false;
    p(step, [&] { handedOver = archiveFindingOf(a, db); });
    return handedOver;
}

}  // namespace hemora::transfusion
