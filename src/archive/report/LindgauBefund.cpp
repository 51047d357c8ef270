#include "archive/report/LindgauBefund.h"

#include "archive/Lindgau.h"
#include "archive/exchange/Exchange.h"
#include "archive/findings/LindgauDruck.h"
#include "archive/report/BefundStatus.h"
#include "archive/report/LindgauLauf.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/FindingRelease.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "data/RequestIds.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"
#include "reports/BefundRun.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/ReportEngine.h"

#include <algorithm>

#include <QLabel>
#include <QStringList>
#include <QRandomGenerator>
#include <QThread>

namespace HMLOCREP_1::lindgau {

using namespace hemora;

namespace {

BefundRFC2& rfcSlot()
{
    static BefundRFC2 f;
    return f;
}

const QString kDetailInsert = QStringLiteral(
    "INSERT INTO LINDGAUBefundDetail (BEFUNDID, LFDNR, KH, PNR, AUFNAHME, BEREICH1, BEREICH2, BEREICH3, WAS, WERT, "
    "DRUCK_J_N, WANNEIN, WEREIN, HMRAUFNAHMEDATUM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kTwoPersons = QStringLiteral(
    "Es gibt keinen Blutgruppenbefund wenn nicht bei der Ersterfassung eines Patienten die Blutgruppe von zwei Personen "
    "erfaßt wurde!");

bool blank(const QString& s) { return vb::trim(s).isEmpty(); }
// A head field the finding shows as dashes ("---", "--") because the master holds nothing.
bool placeholder(const QString& s)
{
    QString t = vb::trim(s);
    t.remove(QLatin1Char('-'));
    t.remove(QLatin1Char('.'));
    return vb::trim(t).isEmpty();
}

// A reading code as the rule reads it: present and above 0.
bool positiveCode(const QVariant& v) { return !v.isNull() && settings::readNumber(vb::trim(v.toString())) > 0; }

// A second person's code that is missing: Null, blank or 0.
bool missingCode(const QVariant& v) { return v.isNull() || blank(v.toString()) || settings::readNumber(vb::trim(v.toString())) == 0; }

short wholeCode(const QVariant& v)
{
    return v.isNull() ? short(0) : settings::toInt16(settings::readNumber(vb::trim(v.toString())));
}

// Finding id, validation time and PDF name of a moment.
void formIds(Lauf& l, const QDateTime& t)
{
    l.befundId = l.pnr + l.aufnahme + t.toString(QStringLiteral("yyyyMMdd")) + t.toString(QStringLiteral("HHmmss")) +
                 vb::trim(gWorkstation);
    l.validZeit = t.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    l.pdfName = modLindgau4dll::BefundDatei(l.befundId);
}

// ---- the road's first stretch: preconditions and the patient

// Two-person rule and second-reading code; false ends the run.
bool twoPersonRule(Lauf& l, bool& anyRow)
{
    db::Params params{vb::trim(l.pnr)};
    l.addPreviewParam(params);
    // The readings as the document's reading rows take them too: the rows the rule judged are the
    // rows it shows.
    const db::Recordset rs = l.query(QStringLiteral("SELECT ") + Lauf::kReadingColumns + QStringLiteral(" FROM patbgr_a WHERE pnr = ? AND aktiv = -1") +
                                         l.previewFilter("aufnahme") + QStringLiteral(" ORDER BY aufnahme"),
                                     params);
    l.judgedReadings = {params, rs.rows()};
    std::vector<QVariantList> rows;
    for (const QVariantList& r : rs.rows()) {
        // Readings of the migration user (or without both codes) do not count at the migration hospital.
        if (l.migrationSite && (r.at(4).isNull() || r.at(5).isNull() || l.isMigUser(r.at(4)) || l.isMigUser(r.at(5))))
            continue;
        // aufnahme, code1, code2, code3
        rows.push_back({r.at(0), r.at(4), r.at(5), r.at(9)});
    }
    anyRow = !rows.empty();
    platform::Pause(0);
    if (rows.empty()) {
        l.secondReading = 0;
        return true;
    }
    const QVariantList& lastRow = rows.back();
    l.secondReading = vb::rtrim(text(lastRow.at(0))) == vb::rtrim(l.aufnahme) ? wholeCode(lastRow.at(2)) : short(1);
    const QVariantList& first = rows.front();
    QString readerCode;
    if (positiveCode(first.at(3))) readerCode = vb::trim(first.at(3).toString());
    else if (positiveCode(first.at(2))) readerCode = vb::trim(first.at(2).toString());
    else if (positiveCode(first.at(1))) readerCode = vb::trim(first.at(1).toString());
    const bool noSecond = missingCode(first.at(2));
    if (l.lindgau && noSecond) {
        if (l.vorlaeufig == -1) {
            l.provisional = true;
        } else {
            platform::MsgBox(kTwoPersons);
            return false;
        }
    }
    if (settings::integer(QStringLiteral("VORL_BEFUNDDRUCK")) == 0 && noSecond && vb::trim(l.aufnahme) != QLatin1String("0001")) {
        platform::MsgBox(kTwoPersons);
        return false;
    }
    if (l.duplikat == -1 && l.secondReading == 0 && !readerCode.isEmpty()) l.secondReading = wholeCode(readerCode);
    return true;
}

void readValidator(Lauf& l)
{
    // Only the user's active row: a retired version with a doctor code grants no physician's validation.
    const db::Recordset rs = l.query(QStringLiteral("SELECT name, vorname, titel, arztcode FROM pcode WHERE code = ? AND aktiv = -1"),
                                     {settings::toInt32(settings::readNumber(vb::trim(gUserCode)))});
    for (const QVariantList& r : rs.rows()) {
        l.validNachname = vb::trim(text(r.at(0)));
        l.validVorname = vb::trim(text(r.at(1)));
        l.validTitel = vb::rtrim(text(r.at(2)));
        l.arztcode = text(r.at(3));
        l.validName = l.validNachname;
        if (!r.at(1).isNull()) l.validName += QLatin1Char(' ') + l.validVorname;
        if (!r.at(2).isNull()) l.validName = l.validTitel + QLatin1Char(' ') + l.validName;
    }
}

void readPatient(Lauf& l)
{
    const db::Recordset rs = l.query(QStringLiteral("SELECT bgr, name, vorname, gebdat, gdat, geschlecht, svnr, rhposneg FROM patstamm "
                                                    "WHERE pnr = ? AND aktiv = -1"),
                                     {vb::trim(l.pnr)});
    if (rs.isEOF()) return;
    const QVariantList& r = rs.rows().front();
    const auto take = [&](int i, QString& into) {
        if (!r.at(i).isNull()) into = vb::trim(r.at(i).toString());
    };
    take(0, l.bgr);
    take(1, l.name);
    take(2, l.vorname);
    if (!r.at(4).isNull()) l.gebdat = vb::trim(text(r.at(3)));
    take(5, l.geschlecht);
    take(6, l.svnr);
    // A stored "yyyy.mm.dd" is shown as "dd.mm.yyyy"; other forms stay as they are.
    if (l.gebdat.mid(2, 1) != QLatin1String(".")) l.gebdat = germanDate(l.gebdat);
    if (settings::integer(QStringLiteral("RHPOSNEG")) == 1 && !r.at(7).isNull()) {
        QString m = vb::trim(r.at(7).toString());
        if (m.size() > 1) m = m.left(2);
        l.rhMarker = m == QLatin1String("1") ? QStringLiteral("-1") : m;
    }
}

void readAdmission(Lauf& l)
{
    std::vector<QVariantList> rows;
    if (vb::trim(l.pnr) == l.pnr) {
        // Every current admission of the patient at once: the rows' stamps and case numbers come
        // with it; the engine tells which rows are the admission's, as its own comparison found them.
        // The day number's rows too: the admission as the caller named it, untrimmed.
        db::Params params{vb::trim(l.aufnahme)};
        l.addPreviewParam(params);
        params << l.aufnahme << l.pnr;
        const db::Recordset rs =
            l.query(QStringLiteral("SELECT aufnahme, kisnr, eindat, werein, wannein, CASE WHEN aufnahme = ?") + l.previewFilter("aufnahme") +
                        QStringLiteral(" THEN 1 ELSE 0 END, Tagesnumm, CASE WHEN aufnahme = ? THEN 1 ELSE 0 END FROM patdat WHERE pnr = ? "
                                       "AND aktiv = -1"),
                    params);
        std::vector<QVariantList> stamps;
        std::vector<std::pair<QVariant, QVariant>> dayRows;
        for (const QVariantList& r : rs.rows()) {
            stamps.push_back({r.at(0), r.at(4), r.at(1)});
            if (r.at(5).toInt() == 1) rows.push_back(r.mid(0, 4));
            if (r.at(7).toInt() == 1) dayRows.emplace_back(r.at(6), r.at(1));
        }
        l.tagesnummer = Module7::patdatTagesnummer(dayRows);
        QHash<QString, Lauf::AdmissionFacts> facts;
        admissionFacts(l.pnr, stamps, facts);
        l.admissions.insert(facts);
        l.patientsRead.insert(l.pnr, true);
    } else {
        Module7::get_patdat_tagesnummer(l.pnr, l.aufnahme, l.tagesnummer, l.db);
        db::Params params{vb::trim(l.pnr), vb::trim(l.aufnahme)};
        l.addPreviewParam(params);
        rows = l.query(QStringLiteral("SELECT aufnahme, kisnr, eindat, werein FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1") +
                           l.previewFilter("aufnahme") + QStringLiteral(" ORDER BY aufnahme"),
                       params)
                   .rows();
    }
    platform::Pause(0);
    for (const QVariantList& r : rows) {
        if (l.migrationSite && l.isMigUser(r.at(3))) continue;
        if (!r.at(0).isNull() && !blank(r.at(0).toString())) l.aufnahme = r.at(0).toString();
        if (!r.at(1).isNull() && !blank(r.at(1).toString())) l.az = vb::trim(r.at(1).toString());
        if (!r.at(2).isNull()) l.eindat = r.at(2).toString();
    }
    l.aufdatum = germanDate(l.eindat);
    gMpaFileName = l.az;
}

// ---- header and send status

void openDocument(Lauf& l)
{
    formIds(l, clock::now());
    if (!l.lindgau) return;
    if (blank(l.az) && l.duplikat == -1) l.az = l.fallbackAz;
    // The id drawn free and its header written under the table's lock: a second document of this
    // admission in the same second, on any workstation window, takes the next free second.
    const QString head = l.pnr + l.aufnahme;
    claimRequestId(l.db, QStringLiteral("LINDGAUBefundHeader"), head, vb::trim(gWorkstation), [&](const QString& id) {
        const QDateTime t = QDateTime::fromString(id.mid(head.size(), 14), QStringLiteral("yyyyMMddHHmmss"));
        formIds(l, t);
        const QString stamp = t.toString(QStringLiteral("yyyyMMdd")) + t.toString(QStringLiteral("HHmmss"));
        modLindgau4dll::BefundHeader h;
        h.BEFUNDID = l.befundId;
        h.KH = l.kh;
        h.PNR = l.pnr;
        h.AUFNAHME = l.aufnahme;
        h.VALIDSTATUS = QStringLiteral("TV");
        h.HMRSTATUS = QStringLiteral("START");
        h.HMRSTATUSWANN = stamp;
        h.SENDESTATUS = QStringLiteral("WAIT");
        h.BEGINNWANNEIN = stamp;
        h.WANNEIN = l.validZeit;
        h.XMLVERSION = QStringLiteral("1.0");
        h.HEMORAVERSION = gAppVersion;
        h.NAME = l.name;
        h.VORNAME = l.vorname;
        h.GEBDAT = l.gebdat;
        h.GESCHLECHT = l.geschlecht;
        h.PID = QStringLiteral("PID");
        h.AZ = l.az;
        h.STATION = l.station;
        h.BEFUNDDATEI = l.pdfName;
        h.SVNR = l.svnr;
        // The marks of the validation module and the preview go in with the header.
        const short vid = l.vidmodul == -1 ? -1 : 0;
        h.VIDMODUL = vid;
        h.VIDDRUCK = vid;
        h.BEFUNDVORSCHAU = l.vorschau == -1 ? -1 : 0;
        // The writer numbers LFDNR and SENDENR itself.
        l.setLast(
            QStringLiteral("INSERT INTO LINDGAUBefundHeader (BEFUNDID, KH, PNR, AUFNAHME, VALIDSTATUS, HMRSTATUS, HMRSTATUSWANN, "
                           "SENDESTATUS, BEGINNWANNEIN, ENDEWANNEIN, ERRORTEXT, ERRORNR, WANNEIN, VALIDWER, VALIDNAME, XMLVERSION, "
                           "HEMORAVERSION, NAME, VORNAME, GEBDAT, GESCHLECHT, PID, AZ, STATION, BEFUNDDATEI, SVNR, VIDMODUL, "
                           "BEFUNDVORSCHAU, VIDDRUCK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?)"),
            {h.BEFUNDID, h.KH, h.PNR, h.AUFNAHME, h.VALIDSTATUS, h.HMRSTATUS, h.HMRSTATUSWANN, h.SENDESTATUS, h.BEGINNWANNEIN,
             h.ENDEWANNEIN, h.ERRORTEXT, h.ERRORNR, h.WANNEIN, h.VALIDWER, h.VALIDNAME, h.XMLVERSION, h.HEMORAVERSION, h.NAME,
             h.VORNAME, h.GEBDAT, h.GESCHLECHT, h.PID, h.AZ, h.STATION, h.BEFUNDDATEI, h.SVNR, vid, *h.BEFUNDVORSCHAU, vid});
        modLindgau4dll::InsertBefundHeader(h, l.sendeNr, l.db);
    });
    if (l.vorschau == -1) {
        QLabel* bid = frmBefundVorschau::instance().label("lBID");
        bid->setText(l.befundId);
        bid->adjustSize();
    }
}

void sendStatusUpdate(Lauf& l, const QString& sendeStatus)
{
    const QString sql = QStringLiteral("UPDATE LINDGAUBefundHeader SET SENDESTATUS = ?, VALIDWER = ?, VALIDNAME = ?, VALIDSTATUS = ? "
                                       "WHERE RTRIM(BEFUNDID) = ?");
    const db::Params params{sendeStatus, textParam(vb::trim(gUserCode)), textParam(l.validName), textParam(l.status),
                            vb::rtrim(l.befundId)};
    l.setLast(sql, params);
    l.db.executePassThrough(sql, params);
}

// A step gone on from after an error left rows out: the document is never released, marked a
// duplicate or handed to SAP, whatever the mode.
void holdDocument(Lauf& l)
{
    if (l.ausgabe == 1 || l.ausgabe == 2)
        l.log(l.logHead() + QStringLiteral("  ") + vb::trim(l.jobnr) + QStringLiteral(" Sendekorvadoc"));
    sendStatusUpdate(l, QStringLiteral("NOSEND"));
    if (l.lindgau)
        platform::MsgBox(QStringLiteral("Fehler bei der Befunderstellung - Befund wird NICHT gedruckt und NICHT gesendet\r\nPNR = ") + l.pnr +
                             QStringLiteral(" AUFNAHME = ") + l.aufnahme,
                         platform::vbCritical, QStringLiteral("Lindgau - BGRBefund"));
}

void closeDocument(const hemora::Released& r, Lauf& l)
{
    r.require();
    if (l.ausgabe == 1 || l.ausgabe == 2) {
        l.log(l.logHead() + QStringLiteral("  ") + vb::trim(l.jobnr) + QStringLiteral(" Sendekorvadoc"));
        if (vb::rtrim(gUserArztCode).isEmpty() && settings::integer(QStringLiteral("LINDGAU_NOSEND_MTA")) == 1)
            gBefundValidateOnPrint = 0;
        if (blank(l.az) && l.duplikat == -1) l.az = l.fallbackAz;
        if (blank(l.az)) {
            platform::MsgBox(QStringLiteral("Keine Übertragung ins Korvadoc möglich da keine AZ vorhanden"), platform::vbCritical);
            gBefundValidateOnPrint = 0;
        } else if (gBefundValidateOnPrint == -1 && (placeholder(l.name) || placeholder(l.gebdat))) {
            // The archive files a finding under its patient's name and birth date: without them it
            // is not handed over, as without a case number.
            platform::MsgBox(QStringLiteral("Keine Übertragung ins Korvadoc möglich, da Name oder Geburtsdatum des Patienten ") +
                                 vb::trim(l.pnr) + QStringLiteral(" (Aufnahme ") + vb::trim(l.aufnahme) + QStringLiteral(") fehlen"),
                             platform::vbCritical);
            gBefundValidateOnPrint = 0;
        }
        if (gBefundValidateOnPrint == -1) {
            r.mark(l.db, QStringLiteral("LINDGAUBefundHeader"), {vb::rtrim(l.befundId)}, [&] { sendStatusUpdate(l, QStringLiteral("OPEN")); });
        } else {
            sendStatusUpdate(l, QStringLiteral("NOSEND"));
        }
        if (gBefundValidateOnPrint == -1 && !blank(l.az) && settings::integer(QStringLiteral("BEFUND_TO_RFC")) == 1 &&
            l.secondReading > 0 && l.duplikat == 0 && l.status == QLatin1String("VID")) {
            service(rfcSlot(), "befundschreiben_RFC2")(r, l.befundId, l.az, l.abo, l.rh, l.rhform, l.kell, l.station, l.konto,
                                                       l.pnr, l.aufnahme, l.jobnr, l.db);
        }
    } else if (l.duplikat == -1) {
        sendStatusUpdate(l, QStringLiteral("DUPL"));
    }
}

// One statement as a unit of work would run it: turned away for a lock or a serialization
// conflict (nothing of it stands) it is sent again, as often and as late as the unit would rerun.
// Through the statement writer, so the trace lists it as every other insert of the print.
void executeAsAUnit(db::Database& db, const QString& sql, const db::Params& values)
{
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        try {
            Module2::DBExecute(sql, db, values);
            return;
        } catch (const HemoraError& e) {
            if ((e.number() != err::Locked && e.number() != err::SerializationFailure) || attempt >= kAttempts) throw;
            QThread::msleep(static_cast<unsigned long>(25 * attempt * attempt));
        }
    }
}

bool& running()
{
    static bool r = false;
    return r;
}

}  // namespace

// ---- shared helpers

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

QVariant textParam(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

QString isoDate(const QString& date)
{
    if (date.mid(2, 1) != QLatin1String(".")) return date;
    return date.mid(6, 4) + QLatin1Char('.') + date.mid(3, 2) + QLatin1Char('.') + date.left(2);
}

QString germanDate(const QString& date)
{
    if (date.mid(4, 1) != QLatin1String(".")) return date;
    return date.mid(8, 2) + QLatin1Char('.') + date.mid(5, 2) + QLatin1Char('.') + date.left(4);
}

QString Lauf::LastStatement::text() const { return sql.isNull() ? QString() : reports::befund::statementText(sql, params); }

db::Recordset Lauf::query(const QString& sql, const db::Params& params)
{
    setLast(sql, params);
    return db.query(sql, params);
}

void Lauf::execute(const QString& sql, const db::Params& params)
{
    setLast(sql, params);
    db.execute(sql, params);
}

void Lauf::detail(const QString& auf, const QString& bereich1, const QString& bereich2, const QString& bereich3,
                  const QString& was, const QString& wert, const QString& druck, const QString& wannein, const QString& werein,
                  const QString& hmrDatum, const QString& pnrOfRow)
{
    if (!lindgau) {
        ++lfdNr;
        return;
    }
    modLindgau4dll::BefundDetail d{befundId, kh, pnrOfRow.isNull() ? pnr : pnrOfRow, auf, bereich1, bereich2, bereich3, was,
                                   wert, druck, wannein, vb::rtrim(werein).isEmpty() ? QString() : werein, hmrDatum};
    setLast(kDetailInsert, {d.BEFUNDID, lfdNr + 1, d.KH, d.PNR, d.AUFNAHME, d.BEREICH1, d.BEREICH2,
                                                          d.BEREICH3, d.WAS, vb::rtrim(d.WERT), d.DRUCK_J_N, d.WANNEIN,
                                                          d.WEREIN.isEmpty() ? QStringLiteral("0") : d.WEREIN,
                                                          vb::rtrim(d.HMRAUFNAHMEDATUM)});
    if (!held) {
        if (vb::rtrim(d.DRUCK_J_N) == QLatin1String("V")) heldBack = true;
        modLindgau4dll::WriteBefundDetail(d, lfdNr, vorschau, db);
        storedMax = std::max(storedMax, lfdNr);
        return;
    }
    // Held for the stretch's unit of work: the number and the status the writer would give it now.
    const qint32 before = lfdNr++;
    if (lfdNr % 10 == 0) {
        ShowBefundStatus(QStringLiteral("Verarbeite Befunddaten - ") + d.PNR + QLatin1Char(' ') + vb::rtrim(d.BEREICH1) + QLatin1Char(' ') +
                             vb::rtrim(d.BEREICH1) + QString::number(lfdNr),
                         vorschau);
        PaintBefundStatus(vorschau);
    }
    held->emplace_back(std::move(d), before);
}

void Lauf::storeHeld()
{
    auto rows = std::move(*held);
    held.reset();
    if (rows.empty()) return;
    for (const auto& row : rows)
        if (vb::rtrim(row.first.DRUCK_J_N) == QLatin1String("V")) heldBack = true;
    // Several rows a statement: on the server each statement is a round trip.
    constexpr size_t kRowsAStatement = 40;
    const QString one = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString head = kDetailInsert.left(kDetailInsert.indexOf(QLatin1String(" VALUES ")) + 8);
    // One text for every full statement, prepared once (and on the local file bound as "?": a
    // prepare that names each of its 560 values costs more than the rows).
    const db::KeepStatements keep(db);
    // A stretch of one statement stands or falls with that statement: no unit of work around it
    // (its begin and commit are two more round trips). Its error goes on as inside a unit.
    const bool single = rows.size() <= kRowsAStatement;
    const auto store = [&] {
        for (size_t from = 0; from < rows.size(); from += kRowsAStatement) {
            const size_t to = std::min(rows.size(), from + kRowsAStatement);
            QStringList tuples;
            db::Params values;
            for (size_t i = from; i < to; ++i) {
                const modLindgau4dll::BefundDetail& d = rows[i].first;
                tuples << one;
                // As the single row's writer stores it: its number + 1, no NULL texts, "0" for no user.
                values << textParam(d.BEFUNDID) << rows[i].second + 1 << textParam(d.KH) << textParam(d.PNR) << textParam(d.AUFNAHME)
                       << textParam(d.BEREICH1) << textParam(d.BEREICH2) << textParam(d.BEREICH3) << textParam(d.WAS)
                       << textParam(vb::rtrim(d.WERT)) << textParam(d.DRUCK_J_N) << textParam(d.WANNEIN)
                       << textParam(d.WEREIN.isEmpty() ? QStringLiteral("0") : d.WEREIN) << textParam(vb::rtrim(d.HMRAUFNAHMEDATUM));
            }
            if (single) executeAsAUnit(db, head + tuples.join(QStringLiteral(", ")), values);
            else Module2::DBExecute(head + tuples.join(QStringLiteral(", ")), db, values);
        }
    };
    if (single) store();
    else db.transaction(store);
    for (const auto& row : rows) storedMax = std::max(storedMax, row.second + 1);
}

QString Lauf::logHead() const
{
    return QStringLiteral("REPORT ") + pnr + QLatin1Char(' ') + aufnahme + QLatin1Char(' ') + name + QLatin1Char(' ') + gWorkstation;
}

void Lauf::log(const QString& line) const
{
    appendAnsi(platform::ProgramFile(gWorkstation + QStringLiteral("_befu.log")), line + QStringLiteral("\r\n"));
}

void Lauf::status_(const QString& t) const { ShowBefundStatus(t, vorschau); }

QString Lauf::previewFilter(const char* column) const
{
    return vorschau == -1 ? QStringLiteral(" AND %1 <= ?").arg(QString::fromLatin1(column)) : QString();
}

void Lauf::addPreviewParam(db::Params& params) const
{
    if (vorschau == -1) params << vb::rtrim(aufnahme);
}

bool Lauf::isMigUser(const QVariant& code) const
{
    return !code.isNull() && vb::trim(code.toString()) == migUser;
}

void Lauf::failed() const
{
    try {
        appendAnsi(platform::ProgramFile(gWorkstation + QStringLiteral("_befunddruck.err")), last.text() + QStringLiteral("\r\n"));
    } catch (const HemoraError&) {
        // The error window that follows reports the original failure.
    }
    status_(QStringLiteral("ENDE"));
}

// ---- the road

void LINDGAU_bgrbef_dru(const QString& Pnr, QString& aufnahme, QString& jobnr, short duplikat, short /*vorbefund*/,
                        short ausgabe, short vorlaeufig, short vorschau, short vidmodul, Database& /*db1*/)
{
    // The run lets the windows repaint while it works; a click meanwhile must not start a second
    // run over the same rows.
    if (running()) return;
    running() = true;
    struct Release {
        ~Release() { running() = false; }
    } release;
    // The run's log lines, its printer's among them, through one handle.
    const HeldAppendFile heldLog(platform::ProgramFile(gWorkstation + QStringLiteral("_befu.log")));

    Proc p("[HMLOCREP_1] Sub LINDGAU_bgrbef_dru(Pnr As String, aufnahme As String, jobnr As String, ByVal duplikat)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"jobnr", jobnr}, {"duplikat", static_cast<int>(duplikat)}});
    Lauf l(p);
    l.pnr = Pnr;
    l.aufnahme = aufnahme;
    l.duplikat = duplikat;
    l.ausgabe = ausgabe;
    l.vorlaeufig = vorlaeufig;
    l.vorschau = vorschau;
    l.vidmodul = vidmodul;
    l.lindgau = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
    l.kh = settings::text(QStringLiteral("LINDGAU_KHKUERZEL"));
    l.migrationSite = l.kh == settings::text(QStringLiteral("LINDGAU_ZOK_KENNUNG"));
    l.migUser = vb::trim(vb::rtrim(settings::text(QStringLiteral("LINDGAU_ZOK_MIGUSER"))));
    // The archive's duplicate marker of an earlier run must not speak for this document.
    Lindgau::gDuplWert.clear();
    Lindgau::gDuplKh.clear();
    Lindgau::gDuplWannein.clear();

    const auto closeDb = [&] {
        if (l.db.isSet()) l.db.close();
    };
    const auto giveBack = [&] {
        aufnahme = l.aufnahme;
        jobnr = l.jobnr;
    };

    // Every procedure of the road that failed, also one called by a step, counts against the
    // document: a run gone on from after an error is never marked complete.
    enum class Ended { Quietly, Refused, Road };
    const auto road = [&] {
        l.step(2, [&] {
            l.db = db::Database::open(gDbArt, gDbName, gDbConnect);
            // Each print sends the same texts: on the server prepared once a session, not
            // prepared and released (a DEALLOCATE each) every print.
            db::KeepStatements::whileOpen(l.db);
        });
        if (l.left()) return Ended::Quietly;
        l.jobnr = jobnr;
        l.step(3, [&] {
            if (duplikat == -1) {
                l.fallbackAz = l.jobnr;
                l.jobnr.clear();
            }
        });
        l.step(4, [&] {
            if (vorschau == 0) l.openValidation = Lindgau::OffeneVidierung4Aufnahme(l.pnr, l.aufnahme, l.db);
        });
        if (ausgabe == 0) {
            closeDb();
            return Ended::Quietly;
        }
        // Step 7, the day number, is read with the admissions (readAdmission).
        l.step(8, [&] {
            const QDateTime now = clock::now();
            l.jobnr = now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("HH:mm:ss")) +
                      QString::number(QRandomGenerator::global()->bounded(1, 32001));
            jobnr = l.jobnr;
        });
        bool go = true, anyBgrRow = false;
        l.step(9, [&] { go = twoPersonRule(l, anyBgrRow); });
        if (go && !l.left())
            l.step(10, [&] {
                if (l.migrationSite && !anyBgrRow) {
                    platform::MsgBox(QStringLiteral("Nur Migrationsdaten vorhanden, kein Lindgau-Blutgruppenbefund möglich"),
                                     platform::vbCritical, QStringLiteral("Lindgau - BGRBefund"));
                    go = false;
                }
            });
        if (!go || l.left()) return Ended::Refused;
        l.step(11, [&] {
            frmBefInfo& box = frmBefInfo::load();
            if (vorschau == 0) box.show();
        });
        l.step(12, [&] { readValidator(l); });
        l.step(13, [&] {
            gMpaFileName.clear();
            readPatient(l);
        });
        l.step(14, [&] { readAdmission(l); });
        l.step(15, [&] {
            QString a = l.aufnahme;
            Module7::get_station(l.pnr, a, l.station, l.db);
        });
        // The finding id names the archive's PDF: a patient or admission number with path parts is refused.
        l.guard(16, [&] {
            formIds(l, clock::now());
            reports::fileNamePart(l.befundId);
        });
        l.step(17, [&] { openDocument(l); });
        l.step(18, [&] { rhesusRemark(l); });
        // Each stretch's rows in one unit of work; none of them reads its own rows back.
        l.step(19, [&] { l.heldRows([&] { antibodyRows(l); }); });
        l.step(20, [&] { l.heldRows([&] { coombsRows(l); }); });
        l.step(21, [&] { l.heldRows([&] { furtherTestRows(l); }); });
        l.step(22, [&] { l.heldRows([&] { rawReadingRows(l); }); });
        l.step(23, [&] { l.heldRows([&] { readingRows(l); }); });
        l.step(24, [&] { l.heldRows([&] { admissionRows(l); }); });
        // A reader that cannot be started is an error of its own step: "go on" waits and times out.
        l.step(25, [&] { archiveQuery(l); });
        l.step(26, [&] { archiveWait(l); });
        l.step(27, [&] { validationStatus(l); });
        l.step(28, [&] { printFlagPasses(l); });
        l.step(29, [&] { finalStatus(l); });
        // The paper reads final: it prints only what every step before it wrote.
        l.release(30, [&](const hemora::Released& r) { reportAndPrint(r, l); });
        return Ended::Road;
    };
    Ended ended = Ended::Road;
    const Proc::Outcome outcome = Proc::outcomeOf([&] { ended = road(); });
    if (ended == Ended::Quietly) return;
    if (ended == Ended::Refused) {
        giveBack();
        closeDb();
        l.status_(QStringLiteral("ENDE"));
        return;
    }
    const bool whole = outcome == Proc::Completed && l.p.whole();
    if (whole) l.release(31, [&](const hemora::Released& r) { closeDocument(r, l); });
    else l.step(31, [&] { holdDocument(l); });
    // A first finding left incomplete goes back to validation; a duplicate leaves the sent one be.
    if (!whole && l.duplikat == 0 && l.vorschau == 0) findings::holdBack(l.pnr, l.aufnahme, l.db, QString(), false);
    l.step(32, [&] { l.log(l.logHead() + QStringLiteral("  ") + vb::trim(l.jobnr) + QLatin1Char(' ') + l.last.text()); });
    giveBack();
    closeDb();
    l.status_(QStringLiteral("ENDE"));
}

void setBefundschreibenRFC2(BefundRFC2 outbox) { rfcSlot() = std::move(outbox); }
const BefundRFC2& befundschreibenRFC2() { return rfcSlot(); }

void install()
{
    reports::setLindgauBefund([](const QString& Pnr, QString& aufnahme, QString& jobnr, short duplikat, short vorbefund,
                                 short ausgabe, short vorlaeufig, short vorschau, short vidmodul, db::Database& db1) {
        LINDGAU_bgrbef_dru(Pnr, aufnahme, jobnr, duplikat, vorbefund, ausgabe, vorlaeufig, vorschau, vidmodul, db1);
    });
}

}  // namespace HMLOCREP_1::lindgau
