#include "units/CrossmatchArchiveDue.h"

#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Guard.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/ArchiveDocumentFile.h"
#include "data/HeldPatientRow.h"
#include "data/LookupServices.h"
#include "data/RequestIds.h"
#include "reports/FindingHead.h"
#include "reports/ReportEngine.h"
#include "units/frmKrtst_documents.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>

namespace hemora::crossmatcharchive {

namespace {

// A due document ends only here: with its row, or because its verdict no longer stands as filed.
struct DuePass {
    static constexpr const char* kGate = "archivedue";
};

const QString kTable = QStringLiteral("LINDGAUKreuztestVorgemerkt");
const QString kKey = QStringLiteral("RTRIM(PNR) = ? AND RTRIM(AUFNAHME) = ? AND RTRIM(KNR) = ? AND RTRIM(BART) = ?");

QString packed(const QStringList& list) { return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact)); }

QStringList unpacked(const QString& text)
{
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array()) out << v.toString();
    return out;
}

db::Params keyOf(const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart)
{
    return {vb::trim(pnr), vb::trim(aufnahme), vb::trim(knr), vb::trim(bart)};
}

void endMarks(db::Database& db, const db::Params& key)
{
    guard::grant(guard::GatePass<DuePass>::make(), db, kTable, key);
    db.execute(QStringLiteral("DELETE FROM LINDGAUKreuztestVorgemerkt WHERE ") + kKey, key);
}

// The finding row the mark names, locked: its verdict as it stands, "" when the row is gone.
QString verdictNow(db::Database& db, const QString& ktKey, const db::Params& key)
{
    const db::Recordset rs = db.query(QStringLiteral("SELECT K_BEF FROM ktstbef WHERE INTktstbef = ? AND RTRIM(PNR) = ? AND RTRIM(AUFNAHME) = ? "
                                                     "AND RTRIM(KNR) = ? AND RTRIM(BART) = ?") +
                                          db.forUpdate(),
                                      db::Params{ktKey} << key);
    return rs.isEOF() || rs.isNull(QStringLiteral("K_BEF")) ? QString() : vb::trim(rs.text(QStringLiteral("K_BEF")));
}

struct Mark {
    QString ktKey, kBef, verdict, station, anm, anmInt;
    QStringList values, lines;
};

std::optional<Mark> readMark(db::Database& db, const db::Params& key, bool locked)
{
    const db::Recordset rs = db.query(QStringLiteral("SELECT KTKEY, KBEF, KTERGEBNIS, STATION, KOPF, ZEILEN, ANM, ANMINT FROM LINDGAUKreuztestVorgemerkt WHERE ") +
                                          kKey + (locked ? db.forUpdate() : QString()),
                                      key);
    if (rs.isEOF()) return std::nullopt;
    Mark m;
    m.ktKey = rs.text(QStringLiteral("KTKEY"));
    m.kBef = vb::trim(rs.text(QStringLiteral("KBEF")));
    m.verdict = rs.text(QStringLiteral("KTERGEBNIS"));
    m.station = rs.text(QStringLiteral("STATION"));
    m.values = unpacked(rs.text(QStringLiteral("KOPF")));
    m.lines = unpacked(rs.text(QStringLiteral("ZEILEN")));
    m.anm = rs.text(QStringLiteral("ANM"));
    m.anmInt = rs.text(QStringLiteral("ANMINT"));
    return m;
}

QString named(const db::Params& key)
{
    return QStringLiteral("Konserve: ") + key.at(2).toString() + QStringLiteral("  Patient: ") + key.at(0).toString();
}

const QString kStaysDue = QStringLiteral("Das Dokument bleibt vorgemerkt und wird beim nächsten Öffnen der Kreuzprobe erneut übergeben.");

Outcome held(db::Database& db, const db::Params& key, const QString& why)
{
    // Why it waits, for whoever opens the screen next; the mark itself is unchanged.
    db.execute(QStringLiteral("UPDATE LINDGAUKreuztestVorgemerkt SET FEHLER = ? WHERE ") + kKey, db::Params{why.left(255)} << key);
    return {Outcome::Held, kArchiveNotHandedOver + QStringLiteral("\r\n") + named(key) + QStringLiteral("\r\n") + why + QStringLiteral("\r\n") + kStaysDue};
}

// Thrown in the hand-over's unit: its mark's verdict no longer stands, or the mark is gone.
struct NoLongerStands {};
struct Gone {};
struct MasterChanged {};

bool sameHead(const HMLOCREP_1::finding::StoredPatient& a, const HMLOCREP_1::finding::StoredPatient& b)
{
    return a.found == b.found && a.name == b.name && a.vorname == b.vorname && a.gebDat == b.gebDat && a.geschlecht == b.geschlecht &&
           a.svnr == b.svnr;
}

}  // namespace

void markDue(db::Database& db, const Filed& filed)
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Archivdokument außerhalb der Arbeitseinheit des Befunds vorgemerkt"));
    const db::Params key = keyOf(filed.pnr, filed.aufnahme, filed.knr, filed.bart);
    const db::Recordset finding = db.query(QStringLiteral("SELECT INTktstbef, K_BEF FROM ktstbef WHERE RTRIM(PNR) = ? AND RTRIM(AUFNAHME) = ? "
                                                          "AND RTRIM(KNR) = ? AND RTRIM(BART) = ?") +
                                               db.forUpdate(),
                                           key);
    if (finding.isEOF())
        throw HemoraError(err::NoCurrentRecord, QStringLiteral("Kein Kreuzprobenbefund für ") + named(key));
    endMarks(db, key);
    db.execute(QStringLiteral("INSERT INTO LINDGAUKreuztestVorgemerkt (PNR, AUFNAHME, KNR, BART, KTKEY, KBEF, KTERGEBNIS, STATION, KOPF, ZEILEN, "
                              "ANM, ANMINT, WANNEIN, WEREIN, FEHLER) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               db::Params(key) << finding.text(QStringLiteral("INTktstbef")) << vb::trim(finding.text(QStringLiteral("K_BEF"))) << filed.verdict
                               << filed.station
                               << packed(filed.values) << packed(filed.lines) << filed.anm << filed.anmInt << mod_tools::CreateWannein()
                               << vb::trim(gUserCode) << QStringLiteral("noch nicht versucht"));
}

Outcome handOver(const Released& r, db::Database& db, const QString& pnr, const QString& aufnahme, const QString& knr,
                 const QString& bart)
{
    r.require();
    const db::Params key = keyOf(pnr, aufnahme, knr, bart);
    const std::optional<Mark> mark = readMark(db, key, false);
    if (!mark) return {};
    // The archive files the document under her name, birth date and case number as her master and
    // the admission hold them now.
    const HMLOCREP_1::finding::StoredPatient who = HMLOCREP_1::finding::readStoredPatient(key.at(0).toString(), db);
    const std::optional<QVariant> caseNumber =
        db.scalar(QStringLiteral("SELECT kisnr FROM patdat WHERE RTRIM(pnr) = ? AND RTRIM(aufnahme) = ? AND aktiv = -1"), {key.at(0), key.at(1)});
    const QString az = caseNumber ? vb::trim(caseNumber->toString()) : QString();
    if (!who.found) return held(db, key, QStringLiteral("Patient nicht gefunden"));
    if (az.isEmpty()) return held(db, key, QStringLiteral("keine Fallzahl (AZ) der Aufnahme ") + key.at(1).toString());
    if (who.name.isEmpty() || who.gebDat.isEmpty()) return held(db, key, QStringLiteral("Name oder Geburtsdatum fehlt"));

    const QDateTime now = clock::now();
    const QString digits = now.toString(QStringLiteral("yyyyMMdd")) + now.toString(QStringLiteral("HHmmss"));
    const QString wannein = now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("HH:mm:ss"));
    const QString made = provisionalDocumentFile(QStringLiteral("KTBEF"));
    // The PDF first, under a name of its own: the row that hands it to the archive draws the id and
    // the PDF's name only once it stands whole.
    if (!madeWhole(made, [&] { krtstDocuments().kt_einzelbef_druck_Lindgau(mark->values, mark->lines, made, az, db); })) {
        QFile::remove(localPath(made));
        return held(db, key, QStringLiteral("PDF nicht erstellt"));
    }
    const auto removeLeft = qScopeGuard([&] { QFile::remove(localPath(made)); });
    try {
        claimDocumentId(
            r, db, QStringLiteral("LINDGAUKreuztest"), key.at(0).toString() + key.at(1).toString(), vb::trim(gWorkstation), made,
            [](const QString& id) { return archiveDocumentFile(QStringLiteral("KTBEF"), reports::fileNamePart(id)); },
            [&](const QString& docId, const QString& file) {
                // The finding before the mark, as the verdict's unit takes them.
                const QString verdict = verdictNow(db, mark->ktKey, key);
                const std::optional<Mark> still = readMark(db, key, true);
                if (!still || still->ktKey != mark->ktKey) throw Gone{};
                if (verdict.isEmpty() || verdict != still->kBef) throw NoLongerStands{};
                // Her master locked as the row files her: corrected since the PDF was made, it waits.
                const HeldPatientRow master(key.at(0).toString(), lockPatientMasterRow(key.at(0).toString(), db));
                if (!sameHead(HMLOCREP_1::finding::readStoredPatient(key.at(0).toString(), db), who)) throw MasterChanged{};
                service(lookupServices().InsertKreuztest, "InsertKreuztest")(
                    r,
                    {docId, settings::text(QStringLiteral("LINDGAU_KHKUERZEL")), key.at(0).toString(), key.at(1).toString(),
                     QStringLiteral("FERTIG"), QStringLiteral("START"), digits, QStringLiteral("OPEN"), digits, QString(), QString(),
                     QString(), wannein, vb::trim(gUserCode), QString(), QStringLiteral("1.0"), gAppVersion, who.name, who.vorname,
                     who.gebDat, who.geschlecht, QStringLiteral("PID"), az, still->station, key.at(3).toString(), key.at(2).toString(),
                     still->verdict, file, still->anm, still->anmInt, who.svnr},
                    db);
                endMarks(db, key);
            });
    } catch (const Gone&) {
        return {};
    } catch (const MasterChanged&) {
        return held(db, key, QStringLiteral("Patientenstammdaten inzwischen geändert"));
    } catch (const NoLongerStands&) {
        bool ended = false;
        db.transaction([&] {
            ended = false;
            const std::optional<Mark> still = readMark(db, key, true);
            if (!still || still->ktKey != mark->ktKey) return;
            const QString verdict = verdictNow(db, still->ktKey, key);
            if (!verdict.isEmpty() && verdict == still->kBef) return;
            endMarks(db, key);
            ended = true;
        });
        if (!ended) return {};
        return {Outcome::Ended, QStringLiteral("Der Kreuzprobenbefund steht nicht mehr wie gespeichert: das vorgemerkte Archivdokument entfällt.\r\n") +
                                    named(key)};
    }
    return {Outcome::Handed, QStringLiteral("Archivdokument der Kreuzprobe übergeben: ") + named(key)};
}

QList<Outcome> handOverDue(const Released& r, db::Database& db)
{
    QList<db::Params> keys;
    db.forEachRow(QStringLiteral("SELECT PNR, AUFNAHME, KNR, BART FROM LINDGAUKreuztestVorgemerkt ORDER BY WANNEIN, KNR"), {},
                  [&](const QVariantList& row) { keys << keyOf(row.at(0).toString(), row.at(1).toString(), row.at(2).toString(), row.at(3).toString()); });
    QList<Outcome> out;
    for (const db::Params& k : keys) {
        Outcome o = handOver(r, db, k.at(0).toString(), k.at(1).toString(), k.at(2).toString(), k.at(3).toString());
        if (o.how != Outcome::Nothing) out << o;
    }
    return out;
}

}  // namespace hemora::crossmatcharchive
