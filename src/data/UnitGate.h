// The one gate every road passes that issues a unit, makes it ready, or records it for a patient:
// status and owner as the road needs them, expiry, the unit's group against the patient's stored
// group by the product's rule, and a crossmatch still valid. Only decide() makes a Permit; the
// stock and assignment writers refuse an issued or ready state without one.
#pragma once
#include "core/Db.h"
#include "data/GroupReference.h"

#include <QDate>
#include <QString>

#include <optional>

namespace unitgate {

enum class Road {
    Issue,       // issue list or barcode: BER/BEE of this admission (MEHRFACHKREUZEN 1: her BER/BEE row)
    Correction,  // status correction BER/BEE to issued, for this admission
    Recording,   // administration recorded: AUS/AUE of this admission
    ReIssue,     // back to issued where an open issue to this admission stands (the unit is at her ward)
    Ready,       // made ready for this admission (recomputation, take-back): free or hers; a crossmatch still valid
    Assignment,  // made ready at the assignment (no crossmatch, or one made elsewhere): as Ready, the
                 // crossmatch left to the issue, which reads the movement the assignment writes
    Verdict,     // a crossmatch verdict makes it ready: her RES row
    Return,      // back from her ward ready for her: AUS/AUE of this admission
    Autologous,  // bound to its donor: free or RES for the donor
    Forward,     // forwarded to another house from the stock: neither issued nor ready for a patient
    Reservation, // reserved for her (the antigen typing's "KP"): free, the crossmatch still to come
};

// What a crossmatch verdict rests on (the verdict road).
struct VerdictBasis {
    bool linesReadForThisRequest = false;  // every reaction line in use set by a person or the takeover
    bool positiveSeen = false;             // a "+" among the readings
    bool analyserRefuses = false;          // what the screen read of an analyser (the Ortho file too): it can only refuse
};

// What became of a unit at her ward (the recording road).
enum class Outcome {
    Administered,  // transfused: her group rule and, with a unit she may not get, a complication
    Destroyed,     // VRN
    Unknown,       // UBK: whereabouts unknown
};

// The analyser sample whose result a crossmatch verdict took over (ASTMSamples keys).
struct AnalyserSample {
    QString pnr, aufnahme, kisnr, wannein, hemoratest, knr, bart;
};
// The analyser's own answer on a crossmatch, judged as the takeover shows it.
enum class AnalyserVerdict { None, Confirms, Unclear, Refuses };
// The analyser's newest run on her crossmatch of the unit, whatever its marker: its answer and
// its stamp (WANNEIN); None and no stamp where no run was filed.
struct AnalyserAnswer {
    AnalyserVerdict verdict = AnalyserVerdict::None;
    QString wannein;
};
// Reads it (src/instruments registers the one reader at start-up). The gate asks it on every "JA":
// only a newer run replaces an answer, and a run named by the screen must be that newest.
using AnalyserAnswerReader = AnalyserAnswer (*)(hemora::db::Database& db, const QString& pnr, const QString& knr, const QString& bart);
void registerAnalyserAnswerReader(AnalyserAnswerReader reader);

struct Ask {
    Ask(const QString& knr_, const QString& bart_, const QString& pnr_, const QString& aufnahme_, Road road_, const QDate& day_ = {})
        : knr(knr_), bart(bart_), pnr(pnr_), aufnahme(aufnahme_), road(road_), day(day_)
    {
    }
    QString knr, bart, pnr, aufnahme;  // aufnahme empty: the unit's own admission on the stock row
    Road road = Road::Issue;
    // The day the unit reaches her (a correction's typed day); today when invalid. Expiry and
    // crossmatch are judged on it, and for a past day the verdict made by then.
    QDate day;
    // Verdict: the verdict this unit of work files for her, "JA", "O_KT" (released without
    // crossmatch) or "OB" (without finding); the gate lets her row of kr_anal take that one alone.
    // A "JA" stands on `verdict`.
    QString files;
    std::optional<VerdictBasis> verdict;
    // Verdict: the analyser run the screen took the verdict from; the gate refuses it unless it is
    // her newest run of the unit.
    std::optional<AnalyserSample> sample;
    // Recording: what became of it.
    Outcome outcome = Outcome::Administered;
    // Recording, Administered: a complication is recorded with it, so an incompatible unit that was
    // transfused stays on record.
    bool complicationRecorded = false;
    // The irradiation switch: the unit moves to this product for her, its rows under the new key.
    QString switchTo;
};

enum class Cause { None, Status, Expired, Group, Crossmatch };

struct Decision;

// The gate's leave for one unit of one patient's admission in one unit of work; it cannot be
// copied and is worthless once its unit of work ended.
class Permit {
public:
    Permit(Permit&&) noexcept = default;
    Permit& operator=(Permit&&) noexcept = default;
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;

    const QString& knr() const { return knr_; }
    const QString& bart() const { return bart_; }
    const QString& pnr() const { return pnr_; }
    const QString& aufnahme() const { return aufnahme_; }  // resolved from the stock row when asked empty
    Road road() const { return road_; }
    // Recording, Return: the unit went out in an emergency and was crossmatched incompatible
    // after; it stays RES for her.
    bool emergencyIncompatible() const { return emergencyIncompatible_; }
    // Verdict: the verdict the gate decided to file (trimmed); empty on the other roads.
    const QString& verdict() const { return verdict_; }
    // Verdict: the stamp (yyyy.MM.ddHH:mm:ss) that verdict is filed with, the clock's at the decision.
    const QString& stamp() const { return stamp_; }
    // Whether it was given for this unit (trimmed keys) and, where the writer names one, this
    // patient and admission.
    bool covers(const QString& knr, const QString& bart) const;
    bool covers(const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme) const;
    // Throws unless `db`'s unit of work in which it was given is still open.
    void require(const hemora::db::Database& db) const;

private:
    friend Decision decide(hemora::db::Database& db, const Ask& ask);

// The stamp her `verdict` on the unit is filed with in `db`'s open unit of work: the one the verdict
// road decided there for it (its grant takes that stamp alone), else the clock's.
QString filingStamp(const hemora::db::Database& db, const QString& knr, const QString& bart, const QString& pnr,
                    const QString& aufnahme, const QString& verdict);
    Permit() = default;
    QString knr_, bart_, pnr_, aufnahme_, verdict_, stamp_;
    Road road_ = Road::Issue;
    bool emergencyIncompatible_ = false;
    quint64 unit_ = 0;
};

// What the gate read of the unit under its lock in this unit of work, for the writer that follows
// in the same unit: it need not read the locked rows again. Empty where the road did not read it.
struct Seen {
    std::optional<QString> status;  // the stock row's `status`
    std::optional<short> krTest;    // the product's KR_TEST (its active row first)
    std::optional<bool> movement;   // an active movement of the unit for her admission
    // The stock row as locked (empty: no current stock row); its owner's keys trimmed.
    std::optional<QString> stat;
    QString ownerPnr, ownerAufnahme;
    std::optional<bool> reservation;  // Verdict: her active 'RES' assignment of the unit, locked
};

struct Decision {
    std::optional<Permit> permit;
    Cause cause = Cause::None;
    QString text;  // the refusal, naming unit, patient and cause; empty with a permit
    Seen seen;
    explicit operator bool() const { return permit.has_value(); }
};

// Her word on the unit among her current crossmatch verdicts, as the gate takes it: the newest by
// its stamp, among equal stamps the most cautious ("NEIN", then "O_KT", "OB", "JA"); a refusal
// whose stamp does not read as "yyyy.MM.dd..." before all; for a valid `byDay` only one given by
// then (or a refusal whose day does not read as one). Empty without a current verdict.
struct Word {
    QString verdict, day, at;  // KR_OK, its day (yyyy.MM.dd) and its stamp, trimmed
    bool disputed = false;     // another current verdict of the same stamp says otherwise
};
Word herWord(hemora::db::Database& db, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme,
             const QDate& byDay = {});
// The ORDER BY of her current `kr_anal` rows that puts her word first, for a reader that needs more
// of that row than `Word` holds.
extern const char* const kHerWordOrder;
// Her active 'RES' assignment of the unit, locked in the open unit of work (keys as given).
bool reservedForHer(hemora::db::Database& db, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme);

// Whether her unit went out in an emergency and was crossmatched incompatible after (the caller
// read it RES for her): her active verdict "NEIN" over this admission's "O_KT", her movement still
// active. The bag is at her ward; recording and return take it, nothing else.
bool releasedThenIncompatible(hemora::db::Database& db, const QString& knr, const QString& bart, const QString& pnr,
                              const QString& aufnahme);

// Runs inside the caller's unit of work before its first write; reads the stock row under its lock,
// then the assignment, the movement, the product, the stored group and the latest verdict. The
// caller writes nothing on a refusal and shows the text once its unit of work ended.
Decision decide(hemora::db::Database& db, const Ask& ask);

// The stamp her `verdict` on the unit is filed with in `db`'s open unit of work: the one the verdict
// road decided there for it (its grant takes that stamp alone), else the clock's.
QString filingStamp(const hemora::db::Database& db, const QString& knr, const QString& bart, const QString& pnr,
                    const QString& aufnahme, const QString& verdict);

// The writers' check before a unit's state is written: an issued, ready or administered state only
// with the gate's permit for that unit, in this unit of work, and a road that gives it; the owner the
// writer writes (pnr, aufnahme) must be the permit's. Else a broken invariant (throws).
struct Owner {
    QString pnr, aufnahme;
};
void requirePermit(const hemora::db::Database& db, const Permit* permit, const QString& stat, const QString& knr, const QString& bart,
                   const std::optional<Owner>& owner = std::nullopt);
// Whether the state is one only a permit writes: AUS, AUE, WTG, BER, BEE, VER.
bool needsPermit(const QString& stat);

// The removal of a unit's crossmatch finding for her admission, granted in the open unit of work
// once the stored expiry of its current stock row (read under lock here) passed: the gate lets it
// go on no road then. False, granting nothing, while it is usable or out of the current stock.
bool grantExpiredFindingRemoval(hemora::db::Database& db, const QString& knr, const QString& bart, const QString& pnr,
                                const QString& aufnahme);

// A bag's donation recorded at its collection from her: refused (its text) while another patient's
// current donation or current stock row carries the number; else her donation rows of it, one per
// product given, are granted in the open unit of work (an empty text).
QString grantCollectedDonation(hemora::db::Database& db, const QString& knr, const QStringList& barts, const QString& pnr);

// After a transfusion her other units' crossmatch alarm is brought forward to `alarm` (yyyy.MM.dd),
// never later: each active movement of the admission with a later alarm, locked and granted here.
void bringAlarmsForward(hemora::db::Database& db, const QString& pnr, const QString& aufnahme, const QDate& alarm);

// The text the assignment rule reads for her stored group: ABO padded to two places, then D as the
// gate holds it ("-" for none, for "N" or with her recipient mark); empty unless the group is known.
QString ruleGroup(const bloodgroup::Reference& stored);
// Whether a person may choose Rh-positive units for her (PATNEG_BLUTPOS): on a stored "-" or her
// mark, never on a missing or undeterminable sign.
bool rhPositiveChoice(const bloodgroup::Reference& stored);

// The unit groups every recipient of the sign tolerates, for a product of significant group length
// `kind`: what every ABO's rule row of that sign admits without PATNEG_BLUTPOS's alternatives
// (length 2: AB; from 3 on: 0 -, for "+" 0 + too). Any sign but "+" counts as "-". Empty below
// length 2 (no group rule).
QStringList universalGroups(long long kind, const QString& sign);
// Whether the gate takes the rule from universalGroups for her: no stored ABO, or one stored as not
// determinable ("NB").
bool onlyUniversal(const bloodgroup::Reference& stored);
// The sign her group is held to: "+" only where she is stored Rh-positive without her recipient mark.
QString heldSign(const bloodgroup::Reference& stored);

// Whether a unit of group `unitBgr` may go to a patient of the stored group `stored`, for a
// product of significant group length `slen`: the rule's first choice and every alternative, as the
// stock search offers them. Length 2 reads ABO alone; from 3 on a missing or undeterminable D counts
// as "-" without PATNEG_BLUTPOS's alternatives, her recipient mark as a stored "-". ABO is never
// relaxed. No stored group is left to the crossmatch only where her "JA" stands (`jaStands`), else
// it admits what every recipient tolerates; an undeterminable ABO always admits only that; an
// unreadable group is refused.
bool groupAllowed(const bloodgroup::Reference& stored, const QString& unitBgr, const QString& slen, bool jaStands);

// The refusal of a unit whose group the patient's stored group forbids.
QString groupRefusalText(const QString& knr, const QString& bart, const QString& unitBgr, const bloodgroup::Reference& stored,
                         const QString& pnr, const QString& slen);

}  // namespace unitgate
