// The one gate every road passes that issues a unit, makes it ready, or records it for a patient:
// status and owner as the road needs them, expiry, the unit's group against the patient's stored
// group by the product's rule, and a crossmatch still valid. Only decide() makes a Permit; the
// stock and assignment writers refuse an issued or ready state without one.
#pragma once
#include "core/Db.h"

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
};

struct Ask {
    Ask(const QString& knr_, const QString& bart_, const QString& pnr_, const QString& aufnahme_, Road road_, const QDate& day_ = {})
        : knr(knr_), bart(bart_), pnr(pnr_), aufnahme(aufnahme_), road(road_), day(day_)
    {
    }
    QString knr, bart, pnr, aufnahme;  // aufnahme empty: the unit's own admission on the stock row
    Road road = Road::Issue;
    QDate day;  // the day the unit reaches her; today when invalid
    std::optional<VerdictBasis> verdict;
    // Recording: a complication is recorded with it, so an incompatible unit that was transfused
    // stays on record.
    bool complicationRecorded = false;
    // The irradiation switch: the unit moves to this product for her, its rows under the new key.
    QString switchTo;
};

enum class Cause { None, Status, Expired, Group, Crossmatch };

struct Decision;

class Permit {
public:
    const QString& knr() const { return knr_; }
    const QString& bart() const { return bart_; }
    const QString& pnr() const { return pnr_; }
    const QString& aufnahme() const { return aufnahme_; }  // resolved from the stock row when asked empty
    Road road() const { return road_; }
    // Whether it was given for this unit (trimmed keys).
    bool covers(const QString& knr, const QString& bart) const;

private:
    friend Decision decide(hemora::db::Database& db, const Ask& ask);
    Permit() = default;
    QString knr_, bart_, pnr_, aufnahme_;
    Road road_ = Road::Issue;
};

struct Decision {
    std::optional<Permit> permit;
    Cause cause = Cause::None;
    QString text;  // the refusal, naming unit, patient and cause; empty with a permit
    explicit operator bool() const { return permit.has_value(); }
};

// Runs inside the caller's unit of work before its first write; reads the stock row under its lock,
// then the assignment, the movement, the product, the stored group and the latest verdict. The
// caller writes nothing on a refusal and shows the text once its unit of work ended.
Decision decide(hemora::db::Database& db, const Ask& ask);

// The writers' check before a unit's state is written: an issued, ready or administered state only
// with the gate's permit for that unit and a road that gives it; else a broken invariant (throws).
void requirePermit(const Permit* permit, const QString& stat, const QString& knr, const QString& bart);
// Whether the state is one only a permit writes: AUS, AUE, WTG, BER, BEE, VER.
bool needsPermit(const QString& stat);

// Whether a unit of group `unitBgr` may go to a patient whose stored group is `stored`, for a
// product of significant group length `slen`: the rule's first choice and every alternative, as the
// stock search offers them. Rh-positive for Rh-negative only where PATNEG_BLUTPOS is 1; ABO is
// never relaxed. Without a stored ABO nothing is decided here (the crossmatch decides).
bool groupAllowed(const QString& stored, const QString& unitBgr, const QString& slen);

// The refusal of a unit whose group the patient's stored group forbids.
QString groupRefusalText(const QString& knr, const QString& bart, const QString& unitBgr, const QString& stored,
                         const QString& pnr);

}  // namespace unitgate
