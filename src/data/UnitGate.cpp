#include "data/UnitGate.h"

#include "core/Clock.h"
#include "core/CommonTables.h"
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/GroupReference.h"
#include "data/CHemoraPatBGR_to_KonsBGR.h"
#include "data/KonsStat.h"
#include "data/Module8_checks.h"
#include "data/SqlDialect.h"
#include "data/UnitExpiry.h"

#include <map>
#include <mutex>

namespace unitgate {

using hemora::KonsStat;
using hemora::vb::rtrim;
using hemora::vb::trim;
namespace db = hemora::db;
namespace kons = hemora::kons;

namespace {

// One pass a road: the grant carries the road's name, and each guard lets through only the roads
// whose decision writes its value (an issue no verdict, a recording no movement's foreign mark).
#define HEMORA_UNIT_ROAD_PASS(Name, Gate) \
    struct Name {                         \
        static constexpr const char* kGate = Gate; \
    };
HEMORA_UNIT_ROAD_PASS(IssuePass, hemora::schema::unitroad::kIssue)
HEMORA_UNIT_ROAD_PASS(CorrectionPass, hemora::schema::unitroad::kCorrection)
HEMORA_UNIT_ROAD_PASS(RecordingPass, hemora::schema::unitroad::kRecording)
HEMORA_UNIT_ROAD_PASS(ReIssuePass, hemora::schema::unitroad::kReIssue)
HEMORA_UNIT_ROAD_PASS(ReadyPass, hemora::schema::unitroad::kReady)
HEMORA_UNIT_ROAD_PASS(AssignmentPass, hemora::schema::unitroad::kAssignment)
HEMORA_UNIT_ROAD_PASS(VerdictPass, hemora::schema::unitroad::kVerdict)
HEMORA_UNIT_ROAD_PASS(ReturnPass, hemora::schema::unitroad::kReturn)
HEMORA_UNIT_ROAD_PASS(AutologousPass, hemora::schema::unitroad::kAutologous)
HEMORA_UNIT_ROAD_PASS(ForwardPass, hemora::schema::unitroad::kForward)
HEMORA_UNIT_ROAD_PASS(ReservationPass, hemora::schema::unitroad::kReservation)
HEMORA_UNIT_ROAD_PASS(SwitchPass, hemora::schema::unitroad::kSwitch)
HEMORA_UNIT_ROAD_PASS(ExpiredFindingsPass, hemora::schema::unitroad::kExpiredFindings)
HEMORA_UNIT_ROAD_PASS(DonationPass, hemora::schema::unitroad::kDonation)
#undef HEMORA_UNIT_ROAD_PASS

template <class Tag>
void grantAs(db::Database& db, const QStringList& tables, const QVariantList& key, const QVariantList& owner)
{
    hemora::guard::grant(hemora::guard::GatePass<Tag>::make(), db, tables, key, owner);
}

// The tables a road writes for its unit and her admission.
QStringList roadTables(Road road)
{
    const QString stock = QStringLiteral("blutban1"), assignment = QStringLiteral("konszu"), movement = QStringLiteral("konsbew");
    switch (road) {
    case Road::Issue:
    case Road::Correction:
    case Road::ReIssue:
    case Road::Recording:
    case Road::Assignment:
    case Road::Return: return {stock, assignment, movement};
    // Its verdict row is granted by value (openGrant).
    case Road::Verdict: return {stock, assignment, movement, QStringLiteral("ktstbef")};
    case Road::Ready:
    case Road::Autologous:
    case Road::Forward: return {stock, assignment};
    case Road::Reservation: return {stock};
    }
    return {};
}

void grantRoad(db::Database& db, Road road, const QStringList& tables, const QVariantList& key, const QVariantList& owner)
{
    switch (road) {
    case Road::Issue: return grantAs<IssuePass>(db, tables, key, owner);
    case Road::Correction: return grantAs<CorrectionPass>(db, tables, key, owner);
    case Road::Recording: return grantAs<RecordingPass>(db, tables, key, owner);
    case Road::ReIssue: return grantAs<ReIssuePass>(db, tables, key, owner);
    case Road::Ready: return grantAs<ReadyPass>(db, tables, key, owner);
    case Road::Assignment: return grantAs<AssignmentPass>(db, tables, key, owner);
    case Road::Verdict: return grantAs<VerdictPass>(db, tables, key, owner);
    case Road::Return: return grantAs<ReturnPass>(db, tables, key, owner);
    case Road::Autologous: return grantAs<AutologousPass>(db, tables, key, owner);
    case Road::Forward: return grantAs<ForwardPass>(db, tables, key, owner);
    case Road::Reservation: return grantAs<ReservationPass>(db, tables, key, owner);
    }
}

// The permit's grant in the deciding unit of work, under its road's name: the rows of its unit the
// road writes may take the values that road decides, for its patient and admission, and no other
// row. A switched unit moves every row as it stands, under its old product and its new one.
void openGrant(db::Database& db, const Permit& p, const Ask& ask)
{
    const QVariantList owner{p.pnr(), p.aufnahme()};
    if (!trim(ask.switchTo).isEmpty()) {
        const QStringList all{QStringLiteral("blutban1"), QStringLiteral("konszu"), QStringLiteral("kr_anal"), QStringLiteral("konsbew"),
                              QStringLiteral("ktstbef")};
        grantAs<SwitchPass>(db, all, {p.knr(), p.bart()}, owner);
        grantAs<SwitchPass>(db, all, {p.knr(), trim(ask.switchTo)}, owner);
    } else {
        grantRoad(db, p.road(), roadTables(p.road()), {p.knr(), p.bart()}, owner);
    }
    // Her verdict row takes the one verdict decided, stamped and dated as decided (a later or missing
    // stamp would stand as her newest over a later "NEIN", another day hold on days it was not
    // given), no other compatible one. Her "NEIN" stays: the verdict outranks it by its stamp.
    if (p.road() == Road::Verdict && trim(ask.switchTo).isEmpty()) {
        const QString table = QStringLiteral("kr_anal"), column = QStringLiteral("KR_OK");
        const auto pass = hemora::guard::GatePass<VerdictPass>::make();
        hemora::guard::grantValues(pass, db, table, column, {p.knr(), p.bart()}, {p.verdict(), p.stamp(), p.stamp().left(10), p.pnr(), p.aufnahme()});
    }
    // Her own bag bound to her: its donation names her, by her number alone (a donation is hers
    // whatever admission it serves). This road decides it: the bag's product is one kept for its
    // donor and of her own stored group.
    if (p.road() == Road::Autologous) grantAs<AutologousPass>(db, {QStringLiteral("eigblut")}, {p.knr(), p.bart()}, {p.pnr()});
    // Her record of what became of it: a transfusion without a complication only where none is
    // required (a destroyed or missing bag records none).
    const bool complicationRequired = ask.outcome == Outcome::Administered && (ask.complicationRecorded || p.emergencyIncompatible());
    if (p.road() == Road::Recording && !complicationRequired)
        grantAs<RecordingPass>(db, {QStringLiteral("verabr_k")}, {p.knr(), p.bart()}, owner);
}

}  // namespace

bool grantExpiredFindingRemoval(db::Database& db, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme)
{
    if (!db.inTransaction())
        throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Kreuzprobenbefund außerhalb einer Transaktion gelöscht"));
    const db::Recordset stock = db.query(QStringLiteral("SELECT abldat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") + db.forUpdate(),
                                         {trim(knr), trim(bart)});
    if (stock.isEOF()) return false;
    // The stored expiry, never the finding's copy of it.
    for (const QVariantList& r : stock.rows())
        if (!hemora::unitExpired(r.at(0).isNull() ? QString() : r.at(0).toString(), hemora::clock::today())) return false;
    grantAs<ExpiredFindingsPass>(db, {QStringLiteral("ktstbef")}, {trim(knr), trim(bart)}, {trim(pnr), trim(aufnahme)});
    return true;
}

QString grantCollectedDonation(db::Database& db, const QString& knr, const QStringList& barts, const QString& pnr)
{
    if (!db.inTransaction())
        throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Eigenblutspende außerhalb einer Transaktion eingetragen"));
    const QString number = trim(knr), donor = trim(pnr);
    const QString taken = QStringLiteral("Die Konservennummer ") + number + QStringLiteral(" gehört bereits zu einem anderen Patienten");
    if (number.isEmpty() || donor.isEmpty()) return QStringLiteral("Fehlerhafte Konservennummer");
    const db::Recordset stock =
        db.query(QStringLiteral("SELECT pnr FROM blutban1 WHERE TRIM(knr) = ? AND aktiv = -1") + db.forUpdate(), {number});
    for (const QVariantList& r : stock.rows()) {
        const QString owner = r.at(0).isNull() ? QString() : trim(r.at(0).toString());
        if (!owner.isEmpty() && owner != donor) return taken;
    }
    const db::Recordset donations =
        db.query(QStringLiteral("SELECT pnr FROM eigblut WHERE TRIM(knr) = ? AND aktiv = -1") + db.forUpdate(), {number});
    for (const QVariantList& r : donations.rows())
        if ((r.at(0).isNull() ? QString() : trim(r.at(0).toString())) != donor) return taken;
    for (const QString& bart : barts) grantAs<DonationPass>(db, {QStringLiteral("eigblut")}, {number, trim(bart)}, {donor});
    return {};
}

void bringAlarmsForward(db::Database& db, const QString& pnr, const QString& aufnahme, const QDate& alarm)
{
    if (!db.inTransaction())
        throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Alarmdatum außerhalb einer Transaktion vorgezogen"));
    const QString to = alarm.toString(QStringLiteral("yyyy.MM.dd"));
    const db::Params keys{trim(pnr), trim(aufnahme), to};
    const QString where = QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND aladat > ?");
    const db::Recordset later = db.query(QStringLiteral("SELECT knr, bart FROM konsbew") + where + db.forUpdate(), keys);
    // Part of the transfusion's recording: its road's grant.
    for (const auto& r : later.rows())
        grantAs<RecordingPass>(db, {QStringLiteral("konsbew")}, {trim(r.at(0).toString()), trim(r.at(1).toString())},
                               {trim(pnr), trim(aufnahme)});
    db.execute(QStringLiteral("UPDATE konsbew SET aladatum = ?, aladat = ?") + where,
               {alarm.toString(QStringLiteral("dd.MM.yyyy")), to, trim(pnr), trim(aufnahme), to});
}

namespace {

QString unitName(const QString& knr, const QString& bart) { return trim(knr) + QLatin1Char(' ') + trim(bart); }

QString groupShown(const QString& bgr) { return rtrim(bgr.left(3)); }

// What the refused road did not do, closing each refusal.
QString notDone(Road road)
{
    switch (road) {
    case Road::Issue:
    case Road::Correction:
    case Road::ReIssue: return QStringLiteral(" und wurde nicht ausgegeben.");
    case Road::Recording: return QStringLiteral(" und wurde nicht als verabreicht eingetragen.");
    case Road::Ready:
    case Road::Assignment:
    case Road::Verdict:
    case Road::Return: return QStringLiteral(" und wurde nicht bereitgestellt.");
    case Road::Autologous: return QStringLiteral(" und wurde dem Spender nicht zugeordnet.");
    case Road::Forward: return QStringLiteral(" und wurde nicht weitergegeben.");
    case Road::Reservation: return QStringLiteral(" und wurde nicht zugewiesen.");
    }
    return QStringLiteral(".");
}

QString day(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

}  // namespace

bool needsPermit(const QString& stat)
{
    switch (kons::fromStored(stat)) {
    case KonsStat::AUS:
    case KonsStat::AUE:
    case KonsStat::WTG:
    case KonsStat::BER:
    case KonsStat::BEE:
    case KonsStat::VER:
    case KonsStat::VRN:
    case KonsStat::UBK:
    case KonsStat::RET:
    case KonsStat::ABG: return true;
    default: return false;
    }
}

void requirePermit(const db::Database& db, const Permit* permit, const QString& stat, const QString& knr, const QString& bart,
                   const std::optional<Owner>& owner)
{
    if (!needsPermit(stat)) return;
    const KonsStat s = kons::fromStored(stat);
    bool given = permit && (owner ? permit->covers(knr, bart, owner->pnr, owner->aufnahme) : permit->covers(knr, bart));
    if (given) {
        permit->require(db);
        switch (permit->road()) {
        case Road::Issue: given = kons::isIssued(s) || s == KonsStat::WTG; break;
        case Road::Correction: given = kons::isIssued(s); break;
        // Back from the history its rows come in the state they ended in, then issued again.
        case Road::ReIssue: given = kons::isIssued(s) || kons::isEnded(s) || s == KonsStat::ABG; break;
        case Road::Recording: given = s == KonsStat::VER || s == KonsStat::VRN || s == KonsStat::UBK; break;
        case Road::Ready:
        case Road::Assignment:
        case Road::Verdict:
        case Road::Return:
        case Road::Autologous: given = kons::isReady(s); break;
        case Road::Forward: given = s == KonsStat::WTG || s == KonsStat::RET || s == KonsStat::VRN; break;
        case Road::Reservation: given = false; break;
        }
    }
    if (!given)
        throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Die Konserve ") + unitName(knr, bart) +
                                                                  QStringLiteral(" wird ohne Freigabe der Ausgabeprüfung nicht auf ") +
                                                                  trim(stat) + QStringLiteral(" gesetzt."));
}

bool Permit::covers(const QString& knr, const QString& bart) const { return trim(knr) == knr_ && trim(bart) == bart_; }

bool Permit::covers(const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme) const
{
    return covers(knr, bart) && trim(pnr) == pnr_ && trim(aufnahme) == aufnahme_;
}

void Permit::require(const db::Database& db) const
{
    if (!db.inTransaction() || db.unitSerial() != unit_)
        throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Die Freigabe der Konserve ") + unitName(knr_, bart_) +
                                                                  QStringLiteral(" gilt nur in ihrer Arbeitseinheit."));
}

namespace {
AnalyserAnswerReader gAnalyserReader = nullptr;
}

void registerAnalyserAnswerReader(AnalyserAnswerReader reader) { gAnalyserReader = reader; }

QString heldSign(const bloodgroup::Reference& stored)
{
    return !stored.recipientNegative && stored.d == QLatin1String("+") ? QStringLiteral("+") : QStringLiteral("-");
}

QString ruleGroup(const bloodgroup::Reference& stored)
{
    if (!stored.known()) return {};
    return (stored.abo + QStringLiteral("  ")).left(2) + heldSign(stored);
}

bool rhPositiveChoice(const bloodgroup::Reference& stored)
{
    return stored.known() && (stored.recipientNegative || stored.d == QLatin1String("-"));
}

bool onlyUniversal(const bloodgroup::Reference& stored)
{
    return !stored.unreadable() && (!stored.known() || stored.abo == QLatin1String("NB"));
}

namespace {

bool admittedBy(const QStringList& prefixes, const QString& unitBgr)
{
    // A one-letter group stored without its blanks ("0") reads as the label writes it ("0 ").
    const QString unit = unitBgr.leftJustified(3, QLatin1Char(' '));
    for (const QString& prefix : prefixes)
        if (unit.startsWith(prefix)) return true;
    return false;
}

}  // namespace

QStringList universalGroups(long long kind, const QString& sign)
{
    if (kind < 2) return {};
    const QString s = sign == QLatin1String("+") ? QStringLiteral("+") : QStringLiteral("-");
    const QStringList abos{QStringLiteral("0 "), QStringLiteral("A "), QStringLiteral("B "), QStringLiteral("AB")};
    QStringList candidates;
    for (const QString& abo : abos) {
        if (kind == 2) candidates << abo;
        else candidates << abo + QStringLiteral("-") << abo + QStringLiteral("+");
    }
    // What each ABO's row of the sign admits; a group survives only where every row admits it.
    for (const QString& abo : abos) {
        CHemoraPatBGR_to_KonsBGR rule;
        rule.patbgr = abo + s;
        rule.KonsArt = QString::number(kind);
        rule.Regel = QStringLiteral("0");
        rule.Erlaubte_KonsBGR();
        if (!rule.ErrText.isEmpty()) return {};
        const QStringList admitted = admittedGroupPrefixes(rule.konsbgr, rule.alternatives(), rule.alternatives());
        if (admitted.isEmpty()) continue;
        QStringList kept;
        for (const QString& c : candidates)
            if (admittedBy(admitted, c)) kept << c;
        candidates = kept;
    }
    return candidates;
}

bool groupAllowed(const bloodgroup::Reference& stored, const QString& unitBgr, const QString& slen, bool jaStands)
{
    const long long kind = hemora::lookups::leadingNumber(trim(slen));
    if (kind < 2) return true;  // no group rule for the product
    if (stored.unreadable()) return false;
    if (stored.standing == bloodgroup::Reference::Standing::Empty && jaStands) return true;  // her compatible crossmatch decides
    if (onlyUniversal(stored)) return admittedBy(universalGroups(kind, heldSign(stored)), unitBgr);
    CHemoraPatBGR_to_KonsBGR rule;
    rule.patbgr = ruleGroup(stored);
    rule.KonsArt = QString::number(kind);
    rule.Regel = kind >= 3 && rhPositiveChoice(stored) && hemora::settings::integer("PATNEG_BLUTPOS") == 1 ? QStringLiteral("PatNegBlutPos")
                                                                                                           : QStringLiteral("0");
    rule.Erlaubte_KonsBGR();
    if (!rule.ErrText.isEmpty()) return false;
    const QStringList admitted = admittedGroupPrefixes(rule.konsbgr, rule.alternatives(), rule.alternatives());
    if (admitted.isEmpty()) return true;
    return admittedBy(admitted, unitBgr);
}

QString groupRefusalText(const QString& knr, const QString& bart, const QString& unitBgr, const bloodgroup::Reference& stored,
                         const QString& pnr, const QString& slen)
{
    if (stored.unreadable())
        return QStringLiteral("Die Konserve ") + unitName(knr, bart) + QStringLiteral(" passt nicht zur unlesbaren Blutgruppe \"") +
               stored.text + QStringLiteral("\" des Patienten ") + trim(pnr) + QStringLiteral(" (im Patientenstamm zu berichtigen)");
    if (!stored.known()) {
        QStringList shown;
        for (const QString& g : universalGroups(hemora::lookups::leadingNumber(trim(slen)), heldSign(stored))) shown << rtrim(g);
        return QStringLiteral("Für den Patienten ") + trim(pnr) +
               QStringLiteral(" ist keine Blutgruppe gespeichert: ohne verträgliche Kreuzprobe geht nur ") + shown.join(QStringLiteral(" oder ")) +
               QStringLiteral(", die Konserve ") + unitName(knr, bart) + QStringLiteral(" ist ") +
               (groupShown(unitBgr).isEmpty() ? QStringLiteral("ohne Blutgruppe") : groupShown(unitBgr));
    }
    return QStringLiteral("Die Konserve ") + unitName(knr, bart) + QStringLiteral(" (") + groupShown(unitBgr) +
           QStringLiteral(") passt nicht zur Blutgruppe ") + stored.shown() + QStringLiteral(" des Patienten ") + trim(pnr);
}

bool reservedForHer(db::Database& db, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM konszu WHERE knr = ? AND bart = ? AND pnr = ? AND aufnahme = ? AND aktiv = -1 "
                                    "AND stat = 'RES'") +
                         db.forUpdate(),
                     {knr, bart, pnr, aufnahme})
        .has_value();
}

// Two words of one second tell no order: the one that lets least go stands. A refusal without a
// stamp in the gate's form ("yyyy.MM.dd..."; none, blank, "dd.MM.yyyy", a blank before it) cannot
// be shown older than any word, so it stands first; a word that lets go needs such a stamp to stand,
// so without one it comes last (alike on both engines, which order NULL apart).
const char* const kHerWordOrder =
    "CASE WHEN COALESCE(wannein, '') LIKE '____.__.__%' THEN 1 WHEN TRIM(COALESCE(KR_OK, '')) IN ('JA', 'OB', 'O_KT') THEN 2 ELSE 0 END, "
    "COALESCE(wannein, '') DESC, CASE TRIM(COALESCE(KR_OK, '')) WHEN 'JA' THEN 3 WHEN 'OB' THEN 2 WHEN 'O_KT' THEN 1 ELSE 0 END";

Word herWord(db::Database& db, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme, const QDate& byDay)
{
    // Her rows as the grants read their keys, a blank beside one too (the unit's number by its index).
    QString sql = QStringLiteral("SELECT KR_OK, COALESCE(Anadatum, SUBSTR(wannein, 1, 10)) AS tag, wannein FROM kr_anal WHERE RTRIM(knr) = ? "
                                 "AND TRIM(pnr) = ? AND TRIM(aufnahme) = ? AND TRIM(bart) = ? AND aktiv = -1");
    db::Params keys{trim(knr), trim(pnr), trim(aufnahme), trim(bart)};
    // A refusal whose day does not read as one cannot be shown to have come after that day.
    if (byDay.isValid())
        sql += QStringLiteral(" AND (COALESCE(Anadatum, SUBSTR(wannein, 1, 10)) <= ? OR (TRIM(COALESCE(KR_OK, '')) NOT IN ('JA', 'OB', 'O_KT') "
                              "AND COALESCE(Anadatum, SUBSTR(wannein, 1, 10), '') NOT LIKE '____.__.__%'))"),
            keys << byDay.toString(QStringLiteral("yyyy.MM.dd"));
    sql += QStringLiteral(" ORDER BY ") + QLatin1String(kHerWordOrder);
    const db::Recordset rs = db.query(sql, keys);
    Word w;
    const auto text = [](const QVariant& v) { return v.isNull() ? QString() : trim(v.toString()); };
    bool first = true;
    for (const QVariantList& row : rs.rows()) {
        if (first) {
            w = {text(row.at(0)), text(row.at(1)), text(row.at(2))};
            first = false;
        } else if (text(row.at(2)) == w.at && text(row.at(0)) != w.verdict) {
            w.disputed = true;
        }
    }
    return w;
}

bool releasedThenIncompatible(db::Database& db, const QString& knr_, const QString& bart_, const QString& pnr_, const QString& auf_)
{
    const QString knr = trim(knr_), bart = trim(bart_), pnr = trim(pnr_), auf = trim(auf_);
    if (auf.isEmpty()) return false;
    const db::Params keys{pnr, auf, knr, bart};
    if (herWord(db, knr, bart, pnr, auf).verdict != QLatin1String("NEIN")) return false;
    return db.scalar(QStringLiteral("SELECT 1 FROM kr_anal WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? AND aktiv = -2 "
                                    "AND KR_OK = 'O_KT'"),
                     keys) &&
           db.scalar(QStringLiteral("SELECT 1 FROM konsbew WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? AND aktiv = -1"), keys);
}

namespace {

// The group a verdict was given on still stands for it: the same ABO and the sign it knew. A sign
// only added since (none or "N" then) is the group step's to judge; nothing recorded then compares nothing.
bool verdictGroupStands(const bloodgroup::Reference& then, const bloodgroup::Reference& now)
{
    if (!then.known() && !then.unreadable()) return true;
    if (!now.known() || then.abo != now.abo) return false;
    const bool signThen = then.d == QLatin1String("+") || then.d == QLatin1String("-");
    return !signThen || then.d == now.d;
}

QString sampleRefusal(const QString& knr, const QString& bart, const QString& pnr, const QString& why)
{
    return QStringLiteral("Für die Konserve ") + unitName(knr, bart) + QStringLiteral(" und den Patienten ") + pnr + why +
           QStringLiteral(": \"JA\" wird nicht gespeichert.");
}

// The stamps the verdict road decided in a connection's open unit of work, by unit and verdict: the
// writer files its row with the one its grant takes. A unit ended leaves its stamps unread (the next
// unit's serial differs), so a stamp outlives no unit.
struct Decided {
    quint64 unit = 0;
    std::map<QString, QString> stamps;
};
std::mutex& decidedLock()
{
    static std::mutex m;
    return m;
}
std::map<const db::Database*, Decided>& decidedStamps()
{
    static std::map<const db::Database*, Decided> m;
    return m;
}
QString filingKey(const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme, const QString& verdict)
{
    return QStringList{trim(knr), trim(bart), trim(pnr), trim(aufnahme), trim(verdict)}.join(QChar(31));
}
QString clockStamp() { return hemora::clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss")); }

QString decidedStamp(const db::Database& db, const Permit& p)
{
    const QString key = filingKey(p.knr(), p.bart(), p.pnr(), p.aufnahme(), p.verdict());
    const std::lock_guard<std::mutex> hold(decidedLock());
    Decided& mine = decidedStamps()[&db];
    if (mine.unit != db.unitSerial()) mine = Decided{db.unitSerial(), {}};
    // A second decision in the unit files as the first: one row, one stamp.
    return mine.stamps.emplace(key, clockStamp()).first->second;
}

}  // namespace

QString filingStamp(const db::Database& db, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme,
                    const QString& verdict)
{
    if (db.inTransaction()) {
        const std::lock_guard<std::mutex> hold(decidedLock());
        const auto mine = decidedStamps().find(&db);
        if (mine != decidedStamps().end() && mine->second.unit == db.unitSerial()) {
            const auto it = mine->second.stamps.find(filingKey(knr, bart, pnr, aufnahme, verdict));
            if (it != mine->second.stamps.end()) return it->second;
        }
    }
    return clockStamp();
}

Decision decide(db::Database& db, const Ask& ask)
{
    if (!db.inTransaction())
        throw hemora::HemoraError(hemora::err::InternalError,
                                  QStringLiteral("Die Prüfung einer Konserve für einen Patienten läuft nur in einer Arbeitseinheit."));
    const QString knr = trim(ask.knr), bart = trim(ask.bart);
    QString pnr = trim(ask.pnr), auf = trim(ask.aufnahme);
    // The verdict road's own verdict: the one its grant lets her row take.
    const QString filed = ask.road == Road::Verdict ? trim(ask.files) : QString();
    const QDate today = hemora::clock::today();
    // The day it reaches her: a past day is judged as it stood then, never on a later one.
    const QDate onDay = ask.day.isValid() ? ask.day : today;
    Decision d;
    bool emergency = false;
    const auto refuse = [&](Cause cause, const QString& text) {
        d.cause = cause;
        d.text = text;
        d.permit.reset();
        return std::move(d);
    };
    const auto notReady = [&] {
        const QString what = ask.road == Road::Recording ? QStringLiteral(" ist nicht an den Patienten ") + pnr +
                                                               QStringLiteral(" ausgegeben")
                                                         : QStringLiteral(" ist für den Patienten ") + pnr +
                                                               QStringLiteral(" nicht zur Ausgabe bereit");
        return refuse(Cause::Status, QStringLiteral("Die Konserve ") + unitName(knr, bart) + what + notDone(ask.road));
    };
    const auto grant = [&] {
        // The one place a unit's write for her is allowed.
        Permit permit;
        permit.knr_ = knr;
        permit.bart_ = bart;
        permit.pnr_ = pnr;
        permit.aufnahme_ = auf;
        permit.road_ = ask.road;
        if (ask.road == Road::Verdict) {
            permit.verdict_ = filed;
            permit.stamp_ = decidedStamp(db, permit);
        }
        permit.emergencyIncompatible_ = emergency;
        permit.unit_ = db.unitSerial();
        openGrant(db, permit, ask);
        d.permit.emplace(std::move(permit));
        d.cause = Cause::None;
        d.text.clear();
        return std::move(d);
    };

    // The stock row first, under its lock; everything else is read after it in statements of their
    // own (on the server a statement reads as of its start, before its lock wait).
    const db::Recordset stock = db.query(QStringLiteral("SELECT stat, pnr, aufnahme, abldat, bgr, status FROM blutban1 WHERE knr = ? "
                                                        "AND bart = ? AND aktiv = -1") +
                                             db.forUpdate(),
                                         {knr, bart});
    if (stock.isEOF()) {
        // Back from the history to her ward: its latest history row must be hers and ended there.
        if (ask.road != Road::ReIssue || auf.isEmpty()) return notReady();
        const db::Recordset history = db.query(QStringLiteral("SELECT stat, pnr, aufnahme FROM ban1old WHERE knr = ? AND bart = ? "
                                                              "AND aktiv = -1 ORDER BY INTB1OLD DESC") +
                                                   db.forUpdate(),
                                               {knr, bart});
        if (history.isEOF() || trim(history.text(QStringLiteral("pnr"))) != pnr || trim(history.text(QStringLiteral("aufnahme"))) != auf)
            return notReady();
        const KonsStat was = kons::fromStored(history.field(QStringLiteral("stat")));
        if (!(kons::isEnded(was) || was == KonsStat::ABG || was == KonsStat::WTG || kons::isIssued(was))) return notReady();
        return grant();
    }
    const KonsStat stat = kons::fromStored(stock.field(QStringLiteral("stat")));
    d.seen.status = stock.isNull(QStringLiteral("status")) ? QString() : stock.text(QStringLiteral("status"));
    d.seen.stat = stock.isNull(QStringLiteral("stat")) ? QString() : trim(stock.text(QStringLiteral("stat")));
    const QString ownerPnr = trim(stock.text(QStringLiteral("pnr"))), ownerAuf = trim(stock.text(QStringLiteral("aufnahme")));
    d.seen.ownerPnr = ownerPnr;
    d.seen.ownerAufnahme = ownerAuf;
    const bool owner = ownerPnr == pnr && (auf.isEmpty() || ownerAuf == auf);

    // Status and owner as the road needs them.
    switch (ask.road) {
    case Road::Issue:
        if (hemora::settings::integer("MEHRFACHKREUZEN") != 1) {
            if (!kons::isReady(stat) || !owner) return notReady();
            if (auf.isEmpty()) auf = ownerAuf;
        } else {
            // One unit prepared for several patients: the stock row names one of them, her own
            // assignment decides.
            if (!kons::isReady(stat) && stat != KonsStat::RES) return notReady();
            QString sql = QStringLiteral("SELECT aufnahme FROM konszu WHERE RTRIM(knr) = ? AND RTRIM(bart) = ? AND TRIM(pnr) = ? "
                                         "AND aktiv = -1 AND stat IN ('BER', 'BEE')");
            db::Params keys{knr, bart, pnr};
            if (!auf.isEmpty()) sql += QStringLiteral(" AND TRIM(aufnahme) = ?"), keys << auf;
            hemora::sqldialect::rtrimKeyRange(db, sql, keys, QStringLiteral("konszu"), QStringLiteral("knr"), knr);
            const db::Recordset mine = db.query(sql + db.forUpdate(), keys);
            if (mine.isEOF()) return notReady();
            if (auf.isEmpty()) auf = trim(mine.text(QStringLiteral("aufnahme")));
        }
        break;
    case Road::Correction:
        if (!kons::isReady(stat) || !owner || auf.isEmpty()) return notReady();
        break;
    case Road::Recording:
    case Road::Return:
        if (kons::isIssued(stat) && owner && !auf.isEmpty()) break;
        emergency = stat == KonsStat::RES && owner && releasedThenIncompatible(db, knr, bart, pnr, auf);
        if (!emergency) return notReady();
        break;
    case Road::ReIssue: {
        // It is at her ward already: issued to her on the stock row or by an open issue movement.
        const bool issuedHere = owner && !auf.isEmpty() && (kons::isIssued(stat) || kons::isEnded(stat) || stat == KonsStat::ABG);
        if (!issuedHere &&
            !db.scalar(QStringLiteral("SELECT 1 FROM konsbew WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? AND aktiv = -1 "
                                      "AND (TRIM(COALESCE(ausdat, '')) <> '' OR vonwo LIKE 'AUSGABE%')"),
                       {pnr, auf, knr, bart}))
            return notReady();
        return grant();
    }
    case Road::Ready:
    case Road::Assignment:
        // Free, proposed, or already hers; someone else's only where a unit is crossmatched for several.
        if (kons::isIssued(stat) || kons::isEnded(stat) || stat == KonsStat::Other || stat == KonsStat::ABG ||
            stat == KonsStat::CHG || stat == KonsStat::EXT || auf.isEmpty())
            return notReady();
        if (stat != KonsStat::Free && stat != KonsStat::Proposed && !owner && hemora::settings::integer("MEHRFACHKREUZEN") != 1)
            return notReady();
        break;
    case Road::Verdict: {
        if (!kons::isCompatibleVerdict(filed))
            return refuse(Cause::Crossmatch, QStringLiteral("Für die Konserve ") + unitName(knr, bart) + QStringLiteral(" und den Patienten ") +
                                                 pnr + QStringLiteral(" ist kein verträgliches Kreuzprobenergebnis genannt (\"") + filed +
                                                 QStringLiteral("\")") + notDone(ask.road));
        if (auf.isEmpty()) return notReady();
        const bool multiple = hemora::settings::integer("MEHRFACHKREUZEN") == 1;
        if (!(stat == KonsStat::Free || stat == KonsStat::RES || (multiple && kons::isReady(stat)))) return notReady();
        if (stat == KonsStat::RES && !owner && !multiple) return notReady();
        d.seen.reservation = reservedForHer(db, knr, bart, pnr, auf);
        if (!*d.seen.reservation) return notReady();
        break;
    }
    case Road::Autologous:
        if (!(stat == KonsStat::Free || ((stat == KonsStat::RES || kons::isReady(stat)) && ownerPnr == pnr))) return notReady();
        break;
    case Road::Reservation:
        if (stat != KonsStat::Free || auf.isEmpty()) return notReady();
        break;
    case Road::Forward:
        if (kons::isIssued(stat) || kons::isReady(stat) || kons::isEnded(stat)) return notReady();
        // It leaves the stock as it stands: the grant is for the owner the row names.
        pnr = ownerPnr;
        auf = ownerAuf;
        return grant();
    }

    // What became of a bag at her ward is recorded as it happened: a destroyed or missing unit
    // needs status and owner only.
    if (ask.road == Road::Recording && ask.outcome != Outcome::Administered) return grant();
    if (emergency && ask.road == Road::Recording && !ask.complicationRecorded)
        return refuse(Cause::Crossmatch, QStringLiteral("Die Konserve ") + unitName(knr, bart) + QStringLiteral(" wurde für den Patienten ") + pnr +
                                             QStringLiteral(" nach der Notfallausgabe unverträglich gekreuzt: eine Transfusion wird nur mit "
                                                            "ihrer Komplikation eingetragen") +
                                             notDone(ask.road));
    // Back from her ward it is judged no more: it returns as any returned unit.
    if (ask.road == Road::Return && emergency) return grant();

    // Expiry: usable on its expiry day. An administration records what happened (warned apart).
    const QString abldat = stock.isNull(QStringLiteral("abldat")) ? QString() : stock.text(QStringLiteral("abldat"));
    if (ask.road != Road::Recording && hemora::unitExpired(abldat, onDay))
        return refuse(Cause::Expired, hemora::unitExpiredText(knr, bart, abldat));

    // The product's rule, from its current row alone (a retired or other row of the product is no
    // rule); a product without one is held to the strictest (ABO and Rh D, a crossmatch required).
    const db::Recordset product = db.query(
        QStringLiteral("SELECT slen, KR_TEST, EIGENBLUT FROM blutart WHERE TRIM(blutart) = ? AND aktiv = -1"), {trim(bart)});
    const auto number = [&](const char* column) {
        return product.isNull(QString::fromLatin1(column)) ? 0 : product.field(QString::fromLatin1(column)).toInt();
    };
    const bool known = !product.isEOF();
    if (known) d.seen.krTest = static_cast<short>(number("KR_TEST"));
    const QString slen = !known ? QStringLiteral("10") : product.isNull(QStringLiteral("slen")) ? QString() : product.text(QStringLiteral("slen"));
    const bool crossmatched = !known || number("KR_TEST") == -1;
    const bool autologous = known && number("EIGENBLUT") == -1;
    // Without crossmatch only to its donor: her donation row names this bag. Another patient's
    // issue of a donor's bag (free, or made ready for her) needs her own crossmatch.
    const bool ownDonation =
        autologous && db.scalar(QStringLiteral("SELECT 1 FROM eigblut WHERE TRIM(knr) = ? AND TRIM(bart) = ? AND TRIM(pnr) = ? AND aktiv = -1"),
                                {knr, bart, pnr})
                          .has_value();
    // A unit bound to its donor only for a product that is one.
    if (ask.road == Road::Autologous && !autologous)
        return refuse(Cause::Status, QStringLiteral("Die Konserve ") + unitName(knr, bart) + QStringLiteral(" ist kein Eigenblut") +
                                         notDone(ask.road));

    // Her movements of the unit and her newest verdict on the day (for a past day only one made by
    // then): the group step and the crossmatch step both stand on them.
    const db::Recordset moves = db.query(QStringLiteral("SELECT aladat, Status FROM konsbew WHERE pnr = ? AND aufnahme = ? AND knr = ? "
                                                        "AND bart = ? AND aktiv = -1"),
                                         {pnr, auf, knr, bart});
    d.seen.movement = !moves.isEOF();
    bool foreign = false;
    for (const auto& m : moves.rows()) foreign = foreign || trim(m.at(1).toString()) == kons::kStatusFK;
    const Word word = herWord(db, knr, bart, pnr, auf, onDay < today ? onDay : QDate());
    const QString &newest = word.verdict, &newestDay = word.day, &newestAt = word.at;

    // Group: against the stored group and her recipient mark, never the one the assignment copied.
    // Without a stored group only her compatible crossmatch lets more than every recipient
    // tolerates go: the "JA" given now, one made elsewhere, or her newest verdict; a crossmatched
    // product's reservation and assignment come before its verdict and leave it to that.
    const bloodgroup::Reference stored = bloodgroup::reference(db, pnr);
    // Without her current master row there is no group to judge by: a retired or removed master can
    // only refuse (so retiring it needs no grant). Her own bag is held for her as without a group;
    // what was given at her ward is recorded as it happened (its issue was judged).
    if (!stored.inMaster && ask.road != Road::Autologous && ask.road != Road::Recording)
        return refuse(Cause::Group, QStringLiteral("Der Patient ") + pnr + QStringLiteral(" steht nicht im Patientenstamm: die Konserve ") +
                                        unitName(knr, bart) + QStringLiteral(" wird für ihn nicht geprüft") + notDone(ask.road));
    const QString unitBgr = stock.isNull(QStringLiteral("bgr")) ? QString() : stock.text(QStringLiteral("bgr"));
    const bool jaStands = ask.road == Road::Verdict ? filed == kons::kKrJa
                          : crossmatched && (ask.road == Road::Assignment || ask.road == Road::Reservation)
                              ? true
                              : foreign || newest == kons::kKrJa;
    // Her own bag is bound to her only under her own group: ABO and Rh D the same as stored, not
    // merely compatible (a compatible bag of another donor, or a namesake chosen, is not hers). With
    // no readable group of hers nothing is compared: the bag is held for her, bound to no request.
    if (ask.road == Road::Autologous) {
        // The bag's group read as hers is: the same texts of a group compare equal.
        const bloodgroup::Reference bag = bloodgroup::referenceOf(unitBgr, QVariant());
        const auto held = [&] {
            return refuse(Cause::Status, QStringLiteral("Für den Patienten ") + trim(pnr) +
                                             QStringLiteral(" ist keine lesbare Blutgruppe gespeichert: die Eigenblutkonserve ") +
                                             unitName(knr, bart) + QStringLiteral(" bleibt für ihn reserviert und bedient keine Anforderung."));
        };
        // Her own bag is held for her, not refused: only a request is not served on it.
        const bool forRequest = !trim(ask.aufnahme).isEmpty();
        if (!stored.known()) {
            if (forRequest) return held();
            return grant();
        }
        if (!bag.known() || bag.abo != stored.abo || (!stored.d.isEmpty() && bag.d != stored.d))
            return refuse(Cause::Group, QStringLiteral("Blutgruppe ") + (bag.known() ? bag.shown() : groupShown(unitBgr)) +
                                            QStringLiteral(" der Konserve widerspricht der gespeicherten ") + stored.shown() +
                                            QStringLiteral(" des Patienten ") + trim(pnr));
        // Her Rh D not stored: the bag's sign cannot be compared.
        if (stored.d.isEmpty() && !bag.d.isEmpty() && forRequest) return held();
    } else if (!(ask.road == Road::Recording && ask.complicationRecorded) && !groupAllowed(stored, unitBgr, slen, jaStands)) {
        return refuse(Cause::Group, groupRefusalText(knr, bart, unitBgr, stored, pnr, slen) + notDone(ask.road));
    }

    // A verdict stands on what was read for this request, never over a positive reading or the
    // analyser's "incompatible".
    if (ask.road == Road::Verdict && filed == kons::kKrJa) {
        // A "JA" asked without what it rests on rests on nothing read.
        const VerdictBasis basis = ask.verdict.value_or(VerdictBasis{});
        if (basis.positiveSeen || basis.analyserRefuses)
            return refuse(Cause::Crossmatch, QStringLiteral("Die Konserve ") + unitName(knr, bart) + QStringLiteral(" zeigt für den Patienten ") +
                                                 pnr + QStringLiteral(" eine positive Reaktion: \"JA\" wird nicht gespeichert."));
        if (!basis.linesReadForThisRequest)
            return refuse(Cause::Crossmatch, QStringLiteral("Für die Konserve ") + unitName(knr, bart) + QStringLiteral(" und den Patienten ") +
                                                 pnr + QStringLiteral(" ist nicht jede Reaktion dieser Anforderung abgelesen: \"JA\" wird nicht gespeichert."));
        // Her newest run decides, whatever its marker: a "JA" by hand over its "incompatible" is no
        // new crossmatch, and an older run the screen took is outvoted by it.
        const AnalyserAnswer newestRun = gAnalyserReader ? gAnalyserReader(db, pnr, knr, bart) : AnalyserAnswer{};
        if (ask.sample) {
            const AnalyserSample& s = *ask.sample;
            if (trim(s.pnr) != pnr || trim(s.knr) != knr || (!trim(s.bart).isEmpty() && trim(s.bart) != bart))
                return refuse(Cause::Crossmatch, sampleRefusal(knr, bart, pnr, QStringLiteral(" ist ein Analysenergebnis einer anderen Probe übernommen")));
            if (!trim(newestRun.wannein).isEmpty() && trim(s.wannein) < trim(newestRun.wannein)) {
                const QString w = trim(newestRun.wannein);
                const QString shown = w.size() >= 18 ? w.mid(8, 2) + QLatin1Char('.') + w.mid(5, 2) + QLatin1Char('.') + w.left(4) +
                                                           QLatin1Char(' ') + w.mid(10, 8)
                                                     : w;
                return refuse(Cause::Crossmatch,
                              sampleRefusal(knr, bart, pnr, QStringLiteral(" liegt ein neueres Analysenergebnis vom ") + shown + QStringLiteral(" vor")));
            }
        }
        if (newestRun.verdict == AnalyserVerdict::Refuses)
            return refuse(Cause::Crossmatch, sampleRefusal(knr, bart, pnr, QStringLiteral(" meldet der Analysator \"unverträglich\"")));
    }

    // A crossmatch still valid on the day, for a product that needs one (the donor's own unit aside);
    // a verdict given now starts its validity anew.
    if (crossmatched && !ownDonation && ask.road != Road::Recording && ask.road != Road::Verdict && ask.road != Road::Autologous &&
        ask.road != Road::Assignment && ask.road != Road::Reservation) {
        const QString forPatient = QStringLiteral(" für den Patienten ") + pnr + QStringLiteral(" (Aufnahme ") + auf + QLatin1Char(')');
        QDate until;
        for (const auto& m : moves.rows()) {
            const QDate a = hemora::unitExpiryDate(m.at(0).isNull() ? QString() : m.at(0).toString());
            if (a.isValid() && (!until.isValid() || a > until)) until = a;
        }
        if (!foreign) {
            const QString& ok = newest;
            if (!kons::isCompatibleVerdict(ok))
                return refuse(Cause::Crossmatch, QStringLiteral("Die Konserve ") + unitName(knr, bart) + QStringLiteral(" hat") + forPatient +
                                                     QStringLiteral(" keine verträgliche Kreuzprobe") + notDone(ask.road));
            // A release without crossmatch stands for its own day: no crossmatch ever vouched for later ones.
            if (ok == kons::kKrOhneKt && newestDay != onDay.toString(QStringLiteral("yyyy.MM.dd")))
                return refuse(Cause::Crossmatch, QStringLiteral("Die Konserve ") + unitName(knr, bart) + forPatient +
                                                     QStringLiteral(" wurde ohne Kreuzprobe freigegeben: bitte kreuzen oder erneut freigeben") +
                                                     notDone(ask.road));
            // The verdict stands on the group she held when it was given: withdrawn or corrected
            // since, her crossmatch is made anew on the group she holds now.
            // Every finding of the key, compared trimmed: one more finding only holds her to one
            // more group, and no blank hides one.
            const db::Recordset findings = db.query(QStringLiteral("SELECT Patbgr FROM ktstbef WHERE TRIM(pnr) = ? AND TRIM(aufnahme) = ? "
                                                                   "AND TRIM(knr) = ? AND TRIM(bart) = ?"),
                                                    {pnr, auf, knr, bart});
            for (const QVariantList& finding : findings.rows()) {
                const bloodgroup::Reference then =
                    bloodgroup::referenceOf(finding.at(0).isNull() ? QString() : finding.at(0).toString(), QVariant());
                if (!verdictGroupStands(then, stored))
                    return refuse(Cause::Crossmatch,
                                  QStringLiteral("Die Kreuzprobe der Konserve ") + unitName(knr, bart) + forPatient +
                                      QStringLiteral(" wurde bei der Blutgruppe ") + then.shown() + QStringLiteral(" gegeben, gespeichert ist jetzt ") +
                                      (stored.known() || stored.unreadable() ? stored.shown() : QStringLiteral("keine Blutgruppe")) +
                                      QStringLiteral(": bitte erneut kreuzen") + notDone(ask.road));
            }
        }
        // A run the analyser answered after her verdict (or on a unit crossmatched elsewhere) is her
        // newest word on the unit: its "incompatible" or positive reaction keeps the unit in until it
        // is crossmatched anew. A past day is judged on the runs filed by then.
        if (gAnalyserReader) {
            const AnalyserAnswer run = gAnalyserReader(db, pnr, knr, bart);
            const bool byThen = onDay >= today || trim(run.wannein).left(10) <= onDay.toString(QStringLiteral("yyyy.MM.dd"));
            if (run.verdict == AnalyserVerdict::Refuses && byThen && trim(run.wannein) >= newestAt)
                return refuse(Cause::Crossmatch, QStringLiteral("Die Konserve ") + unitName(knr, bart) + QStringLiteral(" ist") + forPatient +
                                                     QStringLiteral(" nach ihrer Kreuzprobe vom Analysator \"unverträglich\" gemeldet") +
                                                     notDone(ask.road));
        }
        if (!until.isValid())
            return refuse(Cause::Crossmatch, QStringLiteral("Die Kreuzprobe der Konserve ") + unitName(knr, bart) + forPatient +
                                                 QStringLiteral(" hat kein Gültigkeitsdatum und gilt als abgelaufen, bitte erneut kreuzen."));
        if (until < onDay)
            return refuse(Cause::Crossmatch, QStringLiteral("Die Kreuzprobe der Konserve ") + unitName(knr, bart) + forPatient +
                                                 QStringLiteral(" ist seit ") + day(until) +
                                                 QStringLiteral(" abgelaufen, bitte erneut kreuzen."));
    }

    return grant();
}

}  // namespace unitgate
