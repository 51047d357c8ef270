#include "data/RequestIds.h"
#include "archive/exchange/AKStatus.h"

#include "archive/exchange/Exchange.h"
#include "archive/exchange/Korvadoc.h"
#include "archive/findings/AKText.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"
#include "reports/HMLOCREP_1_befund.h"

#include <QHash>
#include <cmath>
#include <optional>
#include <vector>

namespace modLindgau4dll {

using namespace hemora;

namespace {

QString cellText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
QVariant textParam(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }
bool blank(const QVariant& v) { return v.isNull() || vb::trim(v.toString()).isEmpty(); }

// "dd.mm.yyyy" of a year-first date; other forms stay as they are.
QString dayFirst(const QString& date)
{
    if (date.mid(4, 1) != QLatin1String(".")) return date;
    return date.mid(8, 2) + QLatin1Char('.') + date.mid(5, 2) + QLatin1Char('.') + date.left(4);
}
// "yyyy.mm.dd" of a day-first date; other forms stay as they are.
QString yearFirst(const QString& date)
{
    if (date.mid(2, 1) != QLatin1String(".")) return date;
    return date.mid(6, 4) + QLatin1Char('.') + date.mid(3, 2) + QLatin1Char('.') + date.left(2);
}

// The document being gathered: its id, running number and the admission stamp of its rows.
// Its rows go through the evaluation's private connection: the local ones in the header's unit,
// the wording's each committed on its own.
struct Dokument {
    bool lindgau = false;
    QString id, kh, pnr, stamp;
    qint32 lfdNr = 0;
    db::Database* own = nullptr;

    void insert(const QString& aufnahme, const char* b1, const char* b2, const char* was, const QString& wert, const char* druck,
                const QString& wannein, const QString& werein, const QString& pnrOfRow = QString())
    {
        if (!lindgau) return;
        BefundDetail d{id, kh, pnrOfRow.isNull() ? pnr : pnrOfRow, aufnahme, QString::fromLatin1(b1), QString::fromLatin1(b2), QString(),
                       QString::fromLatin1(was), wert, QString::fromLatin1(druck), wannein, werein, stamp};
        InsertBefundDetailOn(d, lfdNr, *own);
    }
};

// What the evaluation reads of the patient's admissions, each table read once for all of them
// (per admission a read of its own was a round trip each to the server): an admission's stamp and
// case number from its admission row, its ward's account, the first remark of its finding. The
// evaluation writes none of these rows. Matches are exact, as the statements' "=" on the stored
// texts; the last current row of an admission decides, as in the reads one by one.
class AdmissionReads {
public:
    AdmissionReads(db::Database& db, const QString& pnr) : db_(&db), pnr_(pnr) {}
    // Inside the document's unit every read goes through the connection that holds it.
    void readThrough(db::Database& db) { db_ = &db; }

    QString stamp(const QString& pnr, const QString& aufnahme)
    {
        if (pnr != pnr_) return HMLOCREP_1::GetWannEin4PatDat(pnr, aufnahme, *db_);
        const Admission* a = admission(aufnahme);
        QString w = a ? a->wannein : QString();
        if (vb::rtrim(w).size() > 10) w = w.left(10);
        return w;
    }
    QString az(const QString& pnr, const QString& aufnahme)
    {
        if (pnr != pnr_) return Module7::GetAZ(pnr, aufnahme, *db_);
        const Admission* a = admission(aufnahme);
        return a ? a->kisnr : QString();
    }
    // The account of the admission's ward ("" when it has none, as the account of the ward "").
    QString account(const QString& pnr, const QString& aufnahme)
    {
        if (pnr != pnr_) return Module7::GetStation(pnr, aufnahme, *db_);
        if (!wardsRead_) {
            db_->forEachRow(QStringLiteral("SELECT aufnahme, stat FROM pat_stat WHERE pnr = ? AND aktiv = -1"), {pnr_},
                           [&](const QVariantList& r) {
                               if (!r.at(0).isNull()) wards_.insert(r.at(0).toString(), cellText(r.at(1)));
                           });
            wardsRead_ = true;
        }
        const QString ward = vb::rtrim(aufnahme.isNull() ? QString() : wards_.value(aufnahme));
        // A ward never read is bound as no value, an empty one as an empty text: kept apart.
        std::optional<QString>& known = ward.isNull() ? noWardAccount_ : accounts_[ward];
        if (!known) {
            QString konto;
            db_->forEachRow(QStringLiteral("SELECT konto FROM konten WHERE stat = ?"), {ward},
                           [&](const QVariantList& r) { konto = cellText(r.at(0)); });
            known = konto;
        }
        return *known;
    }
    // The date of the finding's first remark (its key's date part), when it has remarks.
    std::optional<QString> firstRemark(const QString& pnr, const QString& aufnahme)
    {
        if (!remarksRead_) {
            remarkPnr_ = pnr;
            db_->forEachRow(QStringLiteral("SELECT aufnahme, intpd FROM ak_anm WHERE pnr = ? AND aktiv = -1 ORDER BY intpd"), {pnr},
                           [&](const QVariantList& r) {
                               if (!r.at(0).isNull() && !remarks_.contains(r.at(0).toString()))
                                   remarks_.insert(r.at(0).toString(), cellText(r.at(1)));
                           });
            remarksRead_ = true;
        }
        if (pnr != remarkPnr_) {
            const db::Recordset anm = db_->query(
                QStringLiteral("SELECT intpd FROM ak_anm WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 ORDER BY intpd"), {pnr, aufnahme});
            if (anm.isEOF()) return std::nullopt;
            return cellText(anm.rows().front().at(0));
        }
        const auto it = aufnahme.isNull() ? remarks_.constEnd() : remarks_.constFind(aufnahme);
        if (it == remarks_.constEnd()) return std::nullopt;
        return *it;
    }

private:
    struct Admission {
        QString wannein, kisnr;
    };
    const Admission* admission(const QString& aufnahme)
    {
        if (!admissionsRead_) {
            db_->forEachRow(QStringLiteral("SELECT aufnahme, wannein, kisnr FROM patdat WHERE pnr = ? AND aktiv = -1"), {pnr_},
                           [&](const QVariantList& r) {
                               if (!r.at(0).isNull()) admissions_.insert(r.at(0).toString(), {cellText(r.at(1)), cellText(r.at(2))});
                           });
            admissionsRead_ = true;
        }
        if (aufnahme.isNull()) return nullptr;
        const auto it = admissions_.constFind(aufnahme);
        return it == admissions_.constEnd() ? nullptr : &*it;
    }

    db::Database* db_;
    const QString pnr_;
    bool admissionsRead_ = false, wardsRead_ = false, remarksRead_ = false;
    QHash<QString, Admission> admissions_;
    QHash<QString, QString> wards_, remarks_;
    QHash<QString, std::optional<QString>> accounts_;
    std::optional<QString> noWardAccount_;
    QString remarkPnr_;
};

}  // namespace

void AKStatus4Patient(const QString& sPNR, QString& sAKText, QString& sLetzterAKS, const QString& sAZ, short iArchivAbfrage,
                      db::Database& db1)
{
    // 1. Pending events; the private connection.
    platform::Pause(0);
    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    struct Close {
        db::Database& db;
        ~Close()
        {
            if (db.isSet()) db.close();
        }
    } closeOwn{own};

    Dokument doc;
    doc.own = &own;
    AdmissionReads reads(db1, sPNR);
    // The per-row reads and writes run the same statements: prepared once for the evaluation.
    const db::KeepStatements keepReads(db1);
    std::optional<db::KeepStatements> keepWrites;
    keepWrites.emplace(own);
    doc.lindgau = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
    doc.kh = settings::text(QStringLiteral("LINDGAU_KHKUERZEL"));
    doc.pnr = sPNR;
    const QString user = vb::trim(gUserCode);
    // The migration user's rows are left out at the migration hospital. The setting is a number
    // bound as a value: its text never becomes part of a statement.
    const bool migration = doc.kh == settings::text(QStringLiteral("LINDGAU_ZOK_KENNUNG"));
    const double migNumber = settings::readNumber(vb::rtrim(settings::text(QStringLiteral("LINDGAU_ZOK_MIGUSER"))));
    const QVariant migUser = migNumber == std::floor(migNumber) ? QVariant(static_cast<qint64>(migNumber)) : QVariant(migNumber);
    const auto migFilter = [&](const char* column, db::Params& params) {
        if (!migration) return QString();
        params << migUser;
        return QStringLiteral(" AND %1 <> ?").arg(QString::fromLatin1(column));
    };

    // 2. Patient master.
    QString name, vorname, gebdat, geschlecht, svnr;
    {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT name, vorname, gdat, gebdat, geschlecht, svnr FROM patstamm WHERE pnr = ? AND aktiv = -1"),
            {vb::trim(sPNR)});
        if (!rs.isEOF()) {
            const QVariantList& r = rs.rows().front();
            name = vorname = QStringLiteral("---");
            gebdat = QStringLiteral("--");
            geschlecht = QStringLiteral("-");
            if (!r.at(0).isNull()) name = vb::trim(r.at(0).toString());
            if (!r.at(1).isNull()) vorname = vb::trim(r.at(1).toString());
            if (!r.at(2).isNull()) gebdat = dayFirst(vb::trim(cellText(r.at(3))));
            if (!r.at(4).isNull()) geschlecht = vb::trim(r.at(4).toString());
            if (!r.at(5).isNull()) svnr = vb::trim(r.at(5).toString());
        }
    }

    // 3. Admissions: the latest, its case number and the admission stamp.
    QString latest, az;
    {
        db::Params params{vb::trim(sPNR)};
        const QString filter = migFilter("werein", params);
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT aufnahme, kisnr, eindat FROM patdat WHERE pnr = ? AND aktiv = -1") + filter + QStringLiteral(" ORDER BY aufnahme"),
            params);
        if (!rs.isEOF()) platform::Pause(0);
        for (const QVariantList& r : rs.rows()) {
            if (!blank(r.at(0))) latest = r.at(0).toString();
            if (!blank(r.at(1))) az = vb::trim(r.at(1).toString());
            if (!r.at(2).isNull()) doc.stamp = r.at(2).toString();
        }
        if (az.isEmpty()) az = sAZ;
        gMpaFileName = az;
    }

    // 4. The status stored with the highest admission.
    QString stored;
    {
        db::Params params{vb::trim(sPNR)};
        const QString filter = migFilter("werein", params);
        const db::Recordset rs = db1.query(QStringLiteral("SELECT akstatus FROM patdat WHERE pnr = ? AND aktiv = -1") + filter +
                                               QStringLiteral(" ORDER BY aufnahme DESC"),
                                           params);
        if (!rs.isEOF()) stored = vb::rtrim(cellText(rs.rows().front().at(0)));
    }

    // 5. Station.
    QString station;
    {
        QString a = latest;
        Module7::get_station(sPNR, a, station, db1);
    }

    // 6. The document: a second call of this workstation in the same second takes the next free
    // second, so two calls never share their rows.
    QDateTime t = clock::now();
    const auto formId = [&] {
        doc.id = sPNR + latest + t.toString(QStringLiteral("yyyyMMdd")) + t.toString(QStringLiteral("HHmmss")) + vb::trim(gWorkstation);
    };
    formId();

    // The local rows and what each admission's rows carry are read before the first row is
    // written: the evaluation writes none of what it reads here, and reads of the caller's
    // connection between the rows committed on the private one would each find the file changed.
    struct Finding {
        QString auf, befund, wannein;
        bool suspicion = false, blank = false;
        std::optional<QString> remark;  // the first remark's date, when it has remarks
    };
    std::vector<Finding> findings;
    {
        db::Params params{sPNR};
        const QString filter = migFilter("code", params);
        const db::Recordset rs = db1.query(QStringLiteral("SELECT aufnahme, befund, wannein, verdacht FROM ak_befun WHERE pnr = ? AND aktiv = -1") +
                                               filter + QStringLiteral(" ORDER BY aufnahme"),
                                           params);
        bool taken = false;
        for (const QVariantList& r : rs.rows()) {
            Finding f;
            f.auf = cellText(r.at(0));
            f.blank = blank(r.at(1)) || blank(r.at(2));
            if (f.blank) {
                // A suspicion before any named antibody counts a number and writes no row.
                f.suspicion = !r.at(3).isNull() && r.at(3).toInt() == -1 && !taken && settings::integer(QStringLiteral("AKS_VERDACHT_PRINT")) == 1;
                if (f.suspicion) reads.stamp(sPNR, f.auf);
                findings.push_back(std::move(f));
                continue;
            }
            f.befund = vb::trim(r.at(1).toString());
            f.wannein = r.at(2).toString().left(10);
            reads.stamp(sPNR, f.auf);
            if (const auto remark = reads.firstRemark(vb::trim(sPNR), vb::trim(f.auf))) f.remark = yearFirst(remark->mid(12, 10));
            findings.push_back(std::move(f));
            taken = true;
        }
    }
    db::Recordset screenings;
    {
        db::Params params{vb::trim(sPNR)};
        const QString filter = migFilter("werein", params);
        screenings = db1.query(QStringLiteral("SELECT aufnahme, erg, wannein, werein FROM ak_scree WHERE pnr = ? AND aktiv = -1") +
                                   filter + QStringLiteral(" ORDER BY aufnahme"),
                               params);
        for (const QVariantList& r : screenings.rows()) reads.stamp(sPNR, cellText(r.at(0)));
    }
    // Each written admission's case number and ward account, under the admission as its rows carry it.
    struct AdmissionFacts {
        QString az, station;
    };
    QHash<QString, AdmissionFacts> facts;
    const auto factsKey = [](const QString& pnr, const QString& auf) { return pnr + QChar(0x1F) + auf; };
    if (doc.lindgau && latest != QLatin1String("0000")) {
        const auto gather = [&](const QString& auf) {
            const QString key = factsKey(sPNR, auf);
            if (facts.contains(key)) return;
            reads.stamp(sPNR, auf);
            AdmissionFacts a;
            a.az = reads.az(sPNR, auf);
            a.station = reads.account(sPNR, auf);
            facts.insert(key, a);
        };
        for (const Finding& f : findings)
            if (!f.blank) gather(vb::trim(f.auf));
        for (const QVariantList& r : screenings.rows())
            if (!r.at(1).isNull() && !vb::rtrim(r.at(1).toString()).isEmpty()) gather(cellText(r.at(0)));
    }

    // Steps 8 to 10: the document's local rows, after its header and request row in the same unit.
    const QString admissionStamp = doc.stamp;
    const auto localRows = [&] {
        // 8. Antibody findings, each with a remark row when it has remarks.
        for (const Finding& f : findings) {
            if (f.blank) {
                if (f.suspicion) {
                    doc.stamp = reads.stamp(sPNR, f.auf);
                    ++doc.lfdNr;
                }
                continue;
            }
            doc.stamp = reads.stamp(sPNR, f.auf);
            doc.insert(vb::trim(f.auf), "Analysenergebnisse_Weitere", "Antikoerper", "Wert", f.befund, "J", f.wannein, user);
            if (f.remark) {
                doc.stamp = reads.stamp(sPNR, f.auf);
                // The wording reads only the value rows: the remark row carries its date, not its text.
                doc.insert(vb::trim(f.auf), "Analysenergebnisse_Weitere", "Antikoerper", "Anmerkung", QString(), "J", *f.remark, user);
                ++doc.lfdNr;
            }
        }

        // 9. Antibody screenings.
        for (const QVariantList& r : screenings.rows()) {
            const QString auf = cellText(r.at(0));
            doc.stamp = reads.stamp(sPNR, auf);
            if (r.at(1).isNull() || vb::rtrim(r.at(1).toString()).isEmpty()) continue;
            // A screening without its user is stored with "0", as the writer stores every empty user.
            doc.insert(auf, "Analysenergebnisse_Weitere", "AK-Suchtest", "Wert", r.at(1).toString(), "J", cellText(r.at(2)).left(10),
                       cellText(r.at(3)));
            ++doc.lfdNr;
        }

        // 10. The admissions of the document with their case number and ward account.
        if (latest != QLatin1String("0000")) {
            db::Params params;
            const QString admissions = Lindgau::documentAdmissions(doc.id, doc.kh, params);
            const db::Recordset rs = own.query(admissions, params);
            for (const QVariantList& r : rs.rows()) {
                const QString pnr = cellText(r.at(2));
                const QString auf = cellText(r.at(3));
                doc.stamp = reads.stamp(pnr, auf);
                const auto known = facts.constFind(factsKey(pnr, auf));
                doc.insert(auf, "Aufnahme", "", "AZ", known != facts.constEnd() ? known->az : reads.az(pnr, auf), "N", doc.stamp,
                           QString(), pnr);
                ++doc.lfdNr;
                doc.insert(auf, "Aufnahme", "", "STATION", known != facts.constEnd() ? known->station : reads.account(pnr, auf),
                           "N", doc.stamp, QString(), pnr);
                ++doc.lfdNr;
            }
        }
    };

    // 7. Header with its request row ("WAIT"), its id drawn free under the table's lock: a second
    // call in the same second, on any workstation window, takes the next free second. The header,
    // its request row and the local rows stand or fall together: one unit under that lock, every
    // read in it through the private connection; committed before the archive is asked and before
    // the wording reads the document.
    if (doc.lindgau) {
        const QString head = sPNR + latest;
        claimRequestId(own, QStringLiteral("LINDGAUBefundHeader"), head, vb::trim(gWorkstation), [&](const QString& id) {
            // A unit run again starts the document again.
            doc.lfdNr = 0;
            doc.stamp = admissionStamp;
            doc.id = id;
            t = QDateTime::fromString(id.mid(head.size(), 14), QStringLiteral("yyyyMMddHHmmss"));
            BefundHeader h;
            h.BEFUNDID = doc.id;
            h.KH = doc.kh;
            h.PNR = sPNR;
            h.AUFNAHME = latest;
            h.VALIDSTATUS = QStringLiteral("TV");
            h.HMRSTATUS = QStringLiteral("START");
            h.HMRSTATUSWANN = t.toString(QStringLiteral("yyyyMMdd")) + t.toString(QStringLiteral("HHmmss"));
            h.SENDESTATUS = QStringLiteral("WAIT");
            h.BEGINNWANNEIN = h.HMRSTATUSWANN;
            h.WANNEIN = t.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
            h.XMLVERSION = QStringLiteral("1.0");
            h.HEMORAVERSION = gAppVersion;
            h.NAME = name;
            h.VORNAME = vorname;
            h.GEBDAT = gebdat;
            h.GESCHLECHT = geschlecht;
            h.PID = QStringLiteral("PID");
            h.AZ = az;
            h.STATION = station;
            h.BEFUNDDATEI = BefundDatei(doc.id);
            h.SVNR = svnr;
            QString sendeNr;
            InsertBefundHeader(h, sendeNr, own);
            ++doc.lfdNr;
            reads.readThrough(own);
            localRows();
        });
        reads.readThrough(db1);
    } else {
        ++doc.lfdNr;
        localRows();
    }

    // 11. The stored status, or the archive's rows.
    if (iArchivAbfrage != -1) {
        if (!stored.isEmpty()) {
            doc.insert(QStringLiteral("0000"), "Analysenergebnisse_Weitere", "Antikoerper", "Wert", stored, "J", doc.stamp, user);
            ++doc.lfdNr;
        }
    } else if (vb::rtrim(az).isEmpty()) {
        platform::MsgBox(QStringLiteral("Keine Aufnahmezahl daher nur lokale Daten für AK-Status"), platform::vbInformation,
                         QStringLiteral("AK-Status"));
    } else {
        QString answer = GetBGROK(doc.id, az, db1);
        QString id = doc.id;
        ShowKorvadocDaten(sPNR, id, az, QStringLiteral("D"), QString());
        // Repaints only: no click or key is taken while the archive is awaited.
        const int tries = settings::integer(QStringLiteral("LGAPORTWERK_TRYS2READ"));
        const int pause = settings::integer(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"));
        int counter = 0;
        while (vb::rtrim(answer) == QLatin1String("WAIT")) {
            ++counter;
            platform::Pause(pause);
            if (counter > tries) {
                platform::MsgBox(QStringLiteral("Keine Rückmeldung von Korvadoc !!  Info nur mit lokalen Daten"));
                gBefundValidateOnPrint = 0;
            }
            if (vb::rtrim(az).size() == 16) az = widenAZ(vb::rtrim(az));
            answer = GetBGROK(doc.id, az, db1);
            if (counter > tries) answer = QStringLiteral("CANCEL");
            if (vb::rtrim(answer).isEmpty()) answer = QStringLiteral("WAIT");
        }
    }

    // 12. On after every row the document holds now (the archive's included).
    doc.lfdNr = Lindgau::MaxLfdNr4Befund(doc.id, db1) + 1;

    // 13. The private connection anew.
    keepWrites.reset();
    own.close();
    own = db::Database::open(gDbArt, gDbName, gDbConnect);

    // 14 to 17. The wording. The screening values are read once, after the negative ones are
    // marked: the summary's rows and the header's mark below change none of them.
    if (!(iArchivAbfrage == 0 && !stored.isEmpty())) UpdateAKSNegativ4Befund(doc.id, db1);
    ++doc.lfdNr;
    const std::vector<QVariantList> screened = AKSValues4Befund(doc.id, db1);
    sAKText = AKText4Befund(doc.id, sPNR, doc.lfdNr, db1, AKSPositiv(screened));
    sLetzterAKS = LastAKSText(screened);

    // 18. The summary row and the document's mark, one unit: the document is for this evaluation
    // only, never handed over.
    own.transaction([&] {
        if (!vb::rtrim(sAKText).isEmpty()) {
            doc.insert(QStringLiteral("0000"), "Analysenergebnisse_BGR", "AKALL", "Wert", sAKText, "J", doc.stamp, QString());
            ++doc.lfdNr;
        }
        own.executePassThrough(QStringLiteral("UPDATE LINDGAUBefundHeader SET SENDESTATUS = 'NOSEND', VALIDWER = ?, VALIDNAME = '', "
                                              "VALIDSTATUS = '' WHERE RTRIM(BEFUNDID) = ?"),
                               {textParam(user), vb::rtrim(doc.id)});
    });
}

}  // namespace modLindgau4dll
