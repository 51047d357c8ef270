// Lindgau: cancellations of archived documents.
#include "archive/Lindgau_storno.h"

#include "archive/Lindgau_konsverab.h"
#include "archive/exchange/Exchange.h"
#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/TableLock.h"
#include "core/UnitOfWork.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/ArchiveDocumentFile.h"
#include "data/CaseNumbers.h"
#include "data/PendingCancellation.h"
#include "data/RequestIds.h"
#include "platform/Platform.h"
#include "reports/ReportEngine.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace Lindgau {

using namespace hemora;

namespace {

QString stornoStamp14(const QDateTime& at) { return at.toString(QStringLiteral("yyyyMMdd")) + at.toString(QStringLiteral("HHmmss")); }

// Right-trimmed text of a field, "" for NULL.
QString stornoField(const db::Recordset& rs, const char* column) { return vb::rtrim(rs.text(QString::fromLatin1(column))); }

const QString kStornoTitle = QStringLiteral("Befundstorno Korvadoc");

}  // namespace

void StartStornoBef(const QString& befundId, QString& az, const QString& mode, const QString& dokId)
{
    if (vb::rtrim(az).isEmpty()) {
        platform::MsgBox(QStringLiteral("Ohne AZ ist keine Korvadoc Abfrage möglich!"), platform::vbCritical, QStringLiteral("Korvadoc"));
        return;
    }
    if (vb::rtrim(az).size() == 20) az = compactCaseNumber(az);
    QString folder = vb::rtrim(settings::text(QStringLiteral("WIN7APP_PATH")));
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('\\');
    // The configured folder only, no shell: a blank or a quote in a value stays inside its argument.
    const QString dir = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString program = dir + QStringLiteral("LDGAStornobef.exe");
    if (!platform::StartProgram(program, {vb::rtrim(az), vb::rtrim(befundId), vb::rtrim(mode), vb::rtrim(dokId)}, dir))
        throw HemoraError(err::FileNotFound, QStringLiteral("%1 konnte nicht gestartet werden").arg(program));
}

namespace {
// The unit's finished reports, of those named when given.
QString finishedReports(const QString& columns, const std::optional<QStringList>& only, db::Params& params)
{
    QString sql = QStringLiteral("SELECT ") + columns +
                  QStringLiteral(" FROM LINDGAUKonserveVerab WHERE RTRIM(PNR) = ? AND RTRIM(AUFNAHME) = ? AND RTRIM(KNR) = ? "
                                 "AND RTRIM(BART) = ? AND VALIDSTATUS = 'FERTIG'");
    if (only) {
        if (only->isEmpty()) return sql + QStringLiteral(" AND 1 = 0");
        QStringList marks;
        for (const QString& id : *only) {
            marks << QStringLiteral("?");
            params << vb::rtrim(id);
        }
        sql += QStringLiteral(" AND RTRIM(BEFUNDID) IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return sql;
}
}  // namespace

void StornoKonsVerab(const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart, db::Database& db1,
                     const std::optional<QStringList>& only)
{
    // The unit's keys, then the ids of the reports named.
    db::Params chosen{vb::rtrim(pnr), vb::rtrim(aufnahme), vb::rtrim(knr), vb::rtrim(bart)};
    // Reports with an archive id first: one without keeps "FERTIG" and would be chosen again by
    // every call, leaving a newer report with an id uncancelled when its owed mark ends.
    const QString reports =
        finishedReports(QStringLiteral("BEFUNDID, VALIDNAME, NAME, VORNAME, GEBDAT, GESCHLECHT, KOMPLIKATIONEN, VERABDATUM, STATION, AZ, "
                                       "ANM, KTERGEBNIS, SVNR, PORTWERKDOKID"),
                        only, chosen) +
        QStringLiteral(" ORDER BY CASE WHEN COALESCE(RTRIM(PORTWERKDOKID), '') = '' THEN 1 ELSE 0 END, BEGINNWANNEIN");
    if (db1.query(reports, chosen).isEOF()) return;

    const QDateTime now = clock::now();

    // The unit's expiry and group from the stock, else from its history; the patient's group.
    QString ablDatum, konsBgr, patBgr;
    const auto last = [&](const char* table) {
        bool found = false;
        db1.forEachRow(QStringLiteral("SELECT ABLDATUM, BGR FROM %1 WHERE bart = ? AND KNR = ? AND aktiv = -1 ORDER BY WANNEIN")
                           .arg(QString::fromLatin1(table)),
                       {bart, knr}, [&](const QVariantList& r) {
                           found = true;
                           ablDatum = vb::rtrim(r.at(0).toString());
                           konsBgr = vb::rtrim(r.at(1).toString());
                       });
        return found;
    };
    if (!last("blutban1")) last("ban1old");
    db1.forEachRow(QStringLiteral("SELECT BGR FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}, [&](const QVariantList& r) {
        if (!r.at(0).isNull()) patBgr = vb::rtrim(r.at(0).toString());
    });

    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    KonsVerabDruck d;
    QString datei;
    bool made = false;
    // Made under a name no row holds and moved to its row's name last in the unit, under the
    // table's lock: the row never stands without its PDF, a stop after the commit leaves nothing to
    // move, and a name no row holds carries at most a PDF whose unit was undone, which the next
    // document drawing that id writes over.
    const QString beside = provisionalDocumentFile(QStringLiteral("KVBEF"));
    const auto committed = std::make_shared<bool>(false);
    // The report is chosen again under its lock: a report that another workstation cancelled
    // meanwhile is not cancelled twice, and the row, the report's mark and the cancellation's PDF
    // stand or fall together: a PDF that is not made leaves neither the row nor the mark.
    // Its own release: the row is handed over only by a step that vouches for it; an error goes on
    // to the caller, which keeps the cancellation pending.
    Proc p("[Lindgau] Sub StornoKonsVerab(sPNR As String, sAUFNAHME As String, sKNR As String, sBART As String, db As Database)",
           {{"sPNR", pnr}, {"sAUFNAHME", aufnahme}, {"sKNR", knr}, {"sBART", bart}, {"db", objParam}});
    std::exception_ptr failure;
    p.release(1, [&](const hemora::Released& r) {
    try {
        own.transaction([&] {
            made = false;
            const db::Recordset rs = own.query(reports + own.forUpdate(), chosen);
            if (rs.isEOF()) return;
            const QString oldId = stornoField(rs, "BEFUNDID"), dokId = stornoField(rs, "PORTWERKDOKID");
            d = KonsVerabDruck{};
            d.pnr = pnr;
            d.aufnahme = aufnahme;
            d.knr = knr;
            d.bart = bart;
            d.name = stornoField(rs, "NAME");
            d.vorname = stornoField(rs, "VORNAME");
            d.gebDat = stornoField(rs, "GEBDAT");
            d.geschlecht = stornoField(rs, "GESCHLECHT");
            d.verabDatum = stornoField(rs, "VERABDATUM");
            d.arzt = stornoField(rs, "VALIDNAME");
            d.komplikationen = stornoField(rs, "KOMPLIKATIONEN");
            d.anm = stornoField(rs, "ANM");
            d.az = stornoField(rs, "AZ");
            d.storno = -1;
            d.ablDatum = ablDatum;
            d.konsBgr = konsBgr;
            d.patBgr = patBgr;
            // A free id drawn under the table's lock: no other document, nor its PDF, shares it.
            const QString newId = claimRequestId(own, QStringLiteral("LINDGAUKonserveVerab"), pnr + aufnahme, vb::trim(gWorkstation),
                                                 [&](const QString& id) {
                // Her patient and admission numbers name the file: one with path parts is refused.
                const QString file = archiveDocumentFile(QStringLiteral("KVBEF"), reports::fileNamePart(id));
                InsertKonsVerab(r, {id,
                                 settings::text(QStringLiteral("LINDGAU_KHKUERZEL")),
                                 pnr,
                                 aufnahme,
                                 QStringLiteral("STORNO"),
                                 QStringLiteral("START"),
                                 stornoStamp14(now),
                                 QStringLiteral("OPEN"),
                                 stornoStamp14(now),
                                 QString(),
                                 // A report without archive id: the row is written marked.
                                 dokId.isEmpty() ? QStringLiteral("KEINE DOKID ZUM STORNIEREN") : dokId,
                                 dokId.isEmpty() ? QStringLiteral("JA") : QString(),
                                 mod_tools::CreateWannein(),
                                 vb::trim(gUserCode),
                                 d.arzt,
                                 QStringLiteral("1.0"),
                                 gAppVersion,
                                 d.name,
                                 d.vorname,
                                 d.gebDat,
                                 d.geschlecht,
                                 QStringLiteral("PID"),
                                 d.az,
                                 stornoField(rs, "STATION"),
                                 bart,
                                 knr,
                                 stornoField(rs, "KTERGEBNIS"),
                                 d.verabDatum,
                                 d.komplikationen,
                                 file,
                                 d.anm,
                                 QString(),
                                 stornoField(rs, "SVNR")},
                                own);
            });
            datei = archiveDocumentFile(QStringLiteral("KVBEF"), reports::fileNamePart(newId));
            d.datei = beside;
            if (dokId.isEmpty()) return;
            own.execute(QStringLiteral("UPDATE LINDGAUKonserveVerab SET VALIDSTATUS = 'FERTIGS' WHERE RTRIM(BEFUNDID) = ? AND VALIDSTATUS = 'FERTIG'"),
                        {oldId});
            made = madeWhole(beside, [&] { KonsVerabBefund(d, own); });
            if (!made) throw HemoraError(err::PathFileAccess, kArchiveNotHandedOver);
            db::afterCommit([committed] { *committed = true; });
            db::afterUnit([committed, beside] {
                if (!*committed) QFile::remove(localPath(beside));
            });
            // A name that cannot take it undoes the cancellation: it stays owed, its PDF beside goes.
            moveWholeIn(r, beside, datei);
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // Undone, the PDF made beside goes.
    if (!*committed && !db::unitOpen()) QFile::remove(localPath(beside));
    });
    own.close();
    if (failure) std::rethrow_exception(failure);
}

void StornoKonsVerabOrKeep(const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart, db::Database& db1)
{
    const db::Params unit{vb::rtrim(pnr), vb::rtrim(aufnahme), vb::rtrim(knr), vb::rtrim(bart)};
    const QString key = QStringLiteral(" WHERE RTRIM(PNR) = ? AND RTRIM(AUFNAHME) = ? AND RTRIM(KNR) = ? AND RTRIM(BART) = ?");
    const QString owed = QStringLiteral("SELECT WANNEIN, WEREIN, FEHLER, ERNEUERT, BEFUNDIDS FROM LINDGAUStornoVorgemerkt") + key;
    // The owed cancellation as it stood before these cancellations: only that version ends with
    // them. One renewed meanwhile (another workstation's correction or failed try) stays owed, by
    // its renewal count even when it reads the same second, user and error, and one ended and
    // written anew (its count from none again) by the reports it names.
    const auto version = [](const db::Recordset& rs) {
        QStringList v;
        for (const char* c : {"WANNEIN", "WEREIN", "FEHLER", "ERNEUERT", "BEFUNDIDS"})
            v << (rs.isNull(QString::fromLatin1(c)) ? QStringLiteral("\x01") : vb::rtrim(rs.text(QString::fromLatin1(c))));
        return v;
    };
    std::optional<QStringList> read;
    // The reports owed: those the row names; a row naming none owes every finished one. Without a
    // row nothing is owed: the correction owing a report wrote one in its unit, and one gone went
    // through; a report finished since is a later administration's.
    std::optional<QStringList> only;
    QStringList tried;
    if (const db::Recordset rs = db1.query(owed, unit); !rs.isEOF()) {
        read = version(rs);
        only = owedReports(rs.field(QStringLiteral("BEFUNDIDS")));
    }
    if (!read) return;
    if (only) {
        tried = *only;
    } else {
        db::Params params = unit;
        const db::Recordset rs = db1.query(finishedReports(QStringLiteral("BEFUNDID"), std::nullopt, params), params);
        for (const QVariantList& r : rs.rows()) tried << vb::rtrim(r.at(0).toString());
        // A row naming none cannot tell the report it owes from a standing administration's (the
        // unit transfused to her again): it cancels nothing then and waits for a person. Asked
        // after the reports were read, so a report finished since is not among those cancelled.
        if (db1.scalar(QStringLiteral("SELECT 1 FROM verabr_k WHERE RTRIM(knr) = ? AND RTRIM(bart) = ? AND RTRIM(pnr) = ? "
                                      "AND RTRIM(aufnahme) = ? AND aktiv = -1"),
                       {unit.at(2), unit.at(3), unit.at(0), unit.at(1)})) {
            const QString why = QStringLiteral("Konserve %1 %2 ist Patient %3 (Aufnahme %4) erneut verabreicht, die offene Stornierung "
                                               "nennt ihre Berichte nicht: bitte von Hand prüfen.")
                                    .arg(unit.at(2).toString(), unit.at(3).toString(), unit.at(0).toString(), unit.at(1).toString());
            db1.transaction([&] { keepCancellationPending(db1, unit, why, {}); });
            throw HemoraError(err::PermissionDenied, why);
        }
        only = tried;
    }
    try {
        // Each owed finished report by its id: one without archive id stays "FERTIG" and would be
        // chosen again in place of the next.
        db::Params params = unit;
        QStringList owedNow;
        const db::Recordset rs = db1.query(finishedReports(QStringLiteral("BEFUNDID"), only, params) + QStringLiteral(" ORDER BY BEGINNWANNEIN"),
                                           params);
        for (const QVariantList& r : rs.rows()) owedNow << vb::rtrim(r.at(0).toString());
        for (const QString& id : owedNow) StornoKonsVerab(pnr, aufnahme, knr, bart, db1, QStringList{id});
    } catch (const std::exception& e) {
        // The correction stands; the cancellation it owes the archive is not lost with the error.
        const QString why = dynamic_cast<const HemoraError*>(&e) ? static_cast<const HemoraError&>(e).description()
                                                                : QString::fromLocal8Bit(e.what());
        db1.transaction([&] { keepCancellationPending(db1, unit, why, tried); });
        throw;
    }
    // Every report cancelled (or none left): the owed cancellation, as read before them, ends under
    // the release of this call, whose cancellations all went through.
    Proc p("[Lindgau] StornoKonsVerabOrKeep");
    p.release(1, [&](const hemora::Released& r) {
        db1.transaction([&] {
            db::lockKey(db1, QStringLiteral("LINDGAUStornoVorgemerkt"), unit);
            const db::Recordset now = db1.query(owed + db1.forUpdate(), unit);
            if (now.isEOF() || version(now) != *read) return;
            r.grant(db1, QStringLiteral("LINDGAUStornoVorgemerkt"), unit);
            db1.execute(QStringLiteral("DELETE FROM LINDGAUStornoVorgemerkt") + key, unit);
        });
    });
}

QList<PendingCancellation> pendingCancellations(db::Database& db1, const QString& knr, const QString& bart)
{
    QString sql = QStringLiteral("SELECT PNR, AUFNAHME, KNR, BART, WANNEIN, FEHLER FROM LINDGAUStornoVorgemerkt");
    db::Params params;
    if (!vb::trim(knr).isEmpty()) {
        sql += QStringLiteral(" WHERE RTRIM(KNR) = ? AND RTRIM(BART) = ?");
        params << vb::rtrim(knr) << vb::rtrim(bart);
    }
    QList<PendingCancellation> out;
    db1.forEachRow(sql + QStringLiteral(" ORDER BY WANNEIN, KNR"), params, [&](const QVariantList& r) {
        out.push_back({vb::rtrim(r.at(0).toString()), vb::rtrim(r.at(1).toString()), vb::rtrim(r.at(2).toString()),
                       vb::rtrim(r.at(3).toString()), vb::rtrim(r.at(4).toString()), vb::rtrim(r.at(5).toString())});
    });
    return out;
}

QList<PendingCancellation> retryPendingCancellations(db::Database& db1)
{
    for (const PendingCancellation& c : pendingCancellations(db1)) {
        try {
            StornoKonsVerabOrKeep(c.pnr, c.aufnahme, c.knr, c.bart, db1);
        } catch (const std::exception&) {
            // Kept with its new error; the others are tried all the same.
        }
    }
    return pendingCancellations(db1);
}

QString GetUserName4Code(const QString& code)
{
    bool number = false;
    const qlonglong n = vb::trim(code).toLongLong(&number);
    if (!number) return QString();
    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    const db::Recordset rs = own.query(QStringLiteral("SELECT TITEL, NAME, VORNAME FROM pcode WHERE aktiv = -1 AND CODE = ?"), {n});
    own.close();
    if (rs.isEOF()) return QString();
    QString name = vb::trim(rs.text(QStringLiteral("NAME")));
    if (!rs.isNull(QStringLiteral("VORNAME"))) name += QLatin1Char(' ') + vb::trim(rs.text(QStringLiteral("VORNAME")));
    if (!rs.isNull(QStringLiteral("TITEL"))) name = vb::rtrim(rs.text(QStringLiteral("TITEL"))) + QLatin1Char(' ') + name;
    return name;
}

void StornoBefund4DokID(const hemora::Released& r, const QString& az, const QString& dokId, const QString& validStatus, const QString& pnr,
                        db::Database& db1)
{
    r.require();
    const QString validWer = vb::trim(gUserCode);
    // A cancellation carries the cancelled document's ids as well; it is no finding to cancel.
    const QString columns = QStringLiteral("SELECT AUFNAHME, NAME, VORNAME, GEBDAT, GESCHLECHT, STATION, SVNR, PORTWERKDOKIDT, "
                                           "VALIDSTATUS FROM LINDGAUBefundHeader WHERE (VALIDSTATUS IS NULL OR VALIDSTATUS <> 'STORNO') AND ");
    const auto write = [&](const db::Recordset& h, const QString& dokIdT) {
        const QDateTime now = clock::now();
        modLindgau4dll::BefundHeader c;
        c.AUFNAHME = stornoField(h, "AUFNAHME");
        c.KH = settings::text(QStringLiteral("LINDGAU_KHKUERZEL"));
        c.PNR = pnr;
        c.VALIDSTATUS = QStringLiteral("STORNO");
        c.HMRSTATUS = QStringLiteral("START");
        c.SENDESTATUS = QStringLiteral("OPEN");
        c.HMRSTATUSWANN = c.BEGINNWANNEIN = stornoStamp14(now);
        c.WANNEIN = mod_tools::CreateWannein();
        c.VALIDWER = validWer;
        c.VALIDNAME = GetUserName4Code(validWer);
        c.XMLVERSION = QStringLiteral("1.0");
        c.HEMORAVERSION = gAppVersion;
        c.PID = QStringLiteral("PID");
        c.NAME = stornoField(h, "NAME");
        c.VORNAME = stornoField(h, "VORNAME");
        c.GEBDAT = stornoField(h, "GEBDAT");
        c.GESCHLECHT = stornoField(h, "GESCHLECHT");
        c.STATION = stornoField(h, "STATION");
        c.SVNR = stornoField(h, "SVNR");
        c.AZ = az;
        QString sendeNr;
        // A free id under the header table's lock: a finding of this admission written in the same
        // second keeps its own.
        claimRequestId(db1, QStringLiteral("LINDGAUBefundHeader"), pnr + c.AUFNAHME, vb::trim(gWorkstation), [&](const QString& id) {
            c.BEFUNDID = id;
            r.grant(db1, QStringLiteral("LINDGAUBefundHeader"), {vb::rtrim(id)});
            InsertBefundHeader4DokID(c, sendeNr, dokId, dokIdT, db1);
        });
        platform::MsgBox(QStringLiteral("Stornierung an korvadoc-Schnittstelle gesendet"), platform::vbInformation,
                         QStringLiteral("Korvadoc Befundstorno"));
    };

    // The document's headers, newest first: the status word only chooses among several.
    db::Recordset byDok = db1.query(columns + QStringLiteral("RTRIM(PORTWERKDOKID) = ? AND RTRIM(PNR) = ? ORDER BY BEGINNWANNEIN DESC"),
                                    {vb::rtrim(dokId), vb::rtrim(pnr)});
    if (!byDok.isEOF()) {
        int chosen = 0;
        for (int i = byDok.RecordCount() - 1; i >= 0; --i) {
            byDok.setAbsolutePosition(i);
            if (stornoField(byDok, "VALIDSTATUS") == vb::rtrim(validStatus)) chosen = i;
        }
        byDok.setAbsolutePosition(chosen);
        write(byDok, stornoField(byDok, "PORTWERKDOKIDT"));
        return;
    }
    if (platform::MsgBox(QStringLiteral("Für die DokID vom Korvadoc gibt es keinen Eintrag in Hemora\r\nWollen sie trotzdem stornieren "
                                        "(es wird kein Technischer Record storniert sondern nur der pdf-Befund) ?"),
                         platform::vbYesNo | platform::vbQuestion, kStornoTitle) != platform::vbYes)
        return;
    const db::Recordset byAz = db1.query(columns + QStringLiteral("RTRIM(AZ) = ? AND RTRIM(PNR) = ? ORDER BY BEGINNWANNEIN DESC"),
                                         {vb::rtrim(az), vb::rtrim(pnr)});
    if (byAz.isEOF()) {
        platform::MsgBox(QStringLiteral("Keine Stornierung möglich"), platform::vbCritical, kStornoTitle);
        return;
    }
    write(byAz, QString());
}

}  // namespace Lindgau
