// The patient's stored blood group as the reference for every group written or confirmed. The gate
// alone makes a `Checked`, and the writers of a group take one, never a bare text.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace bloodgroup {

// Why a group is written; the gate reads the standing of what it compares itself:
// FirstReading  the first reading of the admission's determination: its row only (never the master,
//               but for KONS_AUSW_NACH_ERSTEINGABE 1 onto a master without ABO and sign).
// Confirmation  a second person's reading of the same sample: agrees with the first reading in ABO
//               and sign (formula and Kell where both hold them), then with the master.
// SingleEntry   a reading that stands alone on a one-reading road the gate finds itself (Single).
// Tail          Rh formula and Kell onto the master's ABO and sign; only parts the master lacks.
// Reentry       a person's new entry of a determination row: a confirmed row keeps its ABO and sign.
// Correction    a person's deliberate correction of the master: only its own D part against its sign.
// Keep          the master's own group carried over as the locked row holds it.
// Clear         the emptying of the group.
enum class Road { FirstReading, Confirmation, SingleEntry, Tail, Reentry, Correction, Keep, Clear };

// The one-reading roads of a SingleEntry.
enum class Single {
    None,
    FurtherAdmission,  // BGR_KONTROLLE_ANZ_EINGABEN 1 on an admission after the first
    OwnFirstReading,   // FurtherAdmission for the reading this person recorded in the unit before: only while it stands
    Acute,             // an emergency reading the site does not queue (BGR_AKUT_IN_ARBPL 0)
    Admission,         // the group an acute admission or a new patient's entry carries
    RhFormula,         // the admission's Rh-formula row
    Archive,           // the archive's confirmed group
    WeakD,             // a weak-D mode's formula
};

// What a caller asks the gate: keys and intent, its own reading, never a copy of the master.
struct Ask {
    Ask(QString pnr_, QString aufnahme_, Road road_, QString reading_)
        : pnr(std::move(pnr_)), aufnahme(std::move(aufnahme_)), road(road_), reading(std::move(reading_))
    {
    }
    QString pnr;
    QString aufnahme;
    Road road = Road::FirstReading;
    // The screen's own reading (Tail: the text carrying the formula and Kell).
    QString reading;
    Single single = Single::None;
    // Tail and the Rh-formula mode: the master's text as the screen showed it. Confirmation: the
    // master as its screen's formula and Kell questions compared the reading with (masterAsCompared);
    // null: the screen asked nothing.
    QString shown;
    // Confirmation: the person answered Yes to each question on a formula or Kell of the reading
    // unlike the one `shown` held: the reading's become the master's.
    bool tailAccepted = false;
    // Tail: what is not taken without a stored group, with its verb ("Kell der Kreuzprobe wird").
    QString tailName;
    // BGRNB_OVERWRITE answered Yes: the master's "NB" takes the reading's ABO, its "N" the sign.
    bool overwriteAbo = false;
    bool overwriteSign = false;
};

// The reading as compared: trimmed, a letter "O" as ABO read as 0.
QString normalised(const QString& group);
// ABO group (characters 1-2 trimmed: "A", "B", "AB", "0") when the text holds one; "NB" and blank hold none.
QString abo(const QString& group);
// Rh sign (character 3) when it is "+" or "-"; "N" and anything else is none.
QString sign(const QString& group);
// ABO and Rh sign (characters 1-3) when the group holds both ("A +", "AB-", "0 +"), else empty.
QString aboAndSign(const QString& group);
// The Rh formula and the Kell sign after characters 1-3, each trimmed ("" when none).
std::pair<QString, QString> formulaAndKell(const QString& group);
// A group of ABO and sign, formula and Kell ("A +" + "" + "-" is "A +      -").
QString composed(const QString& head, const QString& formula, const QString& kell);
// The refusal of a group whose D part contradicts its own sign ("dd" with "+", "D." with "-");
// empty when it stands. Du, Dw, D6 and Dp stand with either sign.
std::optional<QString> signContradiction(const QString& group);
// The refusal of a reading whose ABO or sign differs from the master's, naming both.
QString againstMasterText(const QString& stored, const QString& group);
// The refusal of a second reading by the person of the first.
QString sameReaderText();
// The refusal of a master changed between the questions that showed it and the store, naming both.
QString masterChangedText(const QString& stored, const QString& shown);
// Whether the reading's Rh formula, and its Kell, differ from one the master text holds (both not empty).
struct TailDifference {
    bool formula = false, kell = false;
    explicit operator bool() const { return formula || kell; }
};
TailDifference tailDifference(const QString& master, const QString& reading);
// The master's group as a confirmation compares it (its text with the formula and Kell of its rh and
// kell columns where the text holds none), read now for a screen's questions: the gate reads it
// again under lock. Null without a current master row.
QString masterAsCompared(hemora::db::Database& db, const QString& pnr);

// The comparison alone against a stored group (also the site checker's): the refusal's text, empty
// when the group may stand on a reading's road (ABO and sign where both hold one, the D part).
std::optional<QString> checkAgainstGroup(const QString& stored, const QString& group, Road road = Road::FirstReading);
// The text a reading puts into the master: its own ABO and sign where it holds them, the master's
// where it holds none ("A N" over "A +" stays "A +"), then its own rest.
QString keptFromMaster(const QString& stored, const QString& group);

// A group writer's refusal inside a unit of work it did not open: thrown through the caller's unit,
// which is undone whole; the caller shows the text once its unit ended.
struct Refused {
    QString text;
    bool disagrees = false;  // as Verdict::disagrees
};

class Verdict;
using Columns = std::vector<std::pair<QString, QVariant>>;

// A group the gate let through for one patient in one unit of work. Only the gate makes one; it
// cannot be copied, and it passes no writer once its unit ended.
class Checked {
public:
    Checked(Checked&&) noexcept = default;
    Checked& operator=(Checked&&) noexcept = default;
    Checked(const Checked&) = delete;
    Checked& operator=(const Checked&) = delete;

    const QString& pnr() const { return pnr_; }
    const QString& aufnahme() const { return aufnahme_; }
    // The text for the master.
    const QString& group() const { return group_; }
    // The reading as read: what a determination row records.
    const QString& reading() const { return reading_; }
    // The master's group, rh and kell as read under lock when the gate ran.
    const QString& stored() const { return stored_; }
    const QString& storedRh() const { return storedRh_; }
    const QString& storedKell() const { return storedKell_; }
    // Her recipient mark (RHPosNeg) as the locked row held it; NULL without a master row.
    const QVariant& storedMark() const { return storedMark_; }
    // The master's rh and kell as this road writes them: the group's formula and Kell (Keep: the
    // locked row's own).
    QString masterRh() const;
    QString masterKell() const;
    Road road() const { return road_; }
    // The one-reading road a SingleEntry stood on.
    Single single() const { return single_; }
    // Whether this road may put a group into the master.
    bool reachesMaster() const { return master_; }
    // The logged-on person the gate read.
    int person() const { return person_; }
    // The same group with another tail after characters 1-3, checked again.
    Verdict withTail(const QString& tail) const;
    // A text the writer composed from this group and the master (a merge), checked again against
    // both by the same road.
    Verdict derived(const QString& text) const;
    // Throws unless this was checked for `pnr` in `db`'s unit of work still open.
    void require(hemora::db::Database& db, const QString& pnr) const;
    // As require, and the road may write the master.
    void requireMaster(hemora::db::Database& db) const;

private:
    Checked() = default;
    Checked copy() const;
    friend Verdict checkAgainstStored(hemora::db::Database&, const Ask&);
    friend void recordFirstReading(hemora::db::Database&, const Checked&, const Columns&);
    friend class Verdict;
    hemora::db::Database* db_ = nullptr;
    quint64 unit_ = 0;
    QString pnr_, aufnahme_, group_, reading_, stored_, storedRh_, storedKell_;
    QVariant storedMark_;
    Road road_ = Road::FirstReading;
    Single single_ = Single::None;
    bool master_ = false;
    bool recorded_ = false;  // a first reading already in its row
    int person_ = 0;
};

// The gate's answer: a refusal or a Checked. Tests like an optional refusal:
// `if (const auto refusal = checkAgainstStored(...)) warn(*refusal);`.
class Verdict {
public:
    explicit operator bool() const { return refusal_.has_value(); }
    bool refused() const { return refusal_.has_value(); }
    const QString& operator*() const { return *refusal_; }
    const QString* operator->() const { return &*refusal_; }
    operator std::optional<QString>() const { return refusal_; }
    const std::optional<QString>& refusal() const { return refusal_; }
    // Refused as a reading disagreeing with the first reading or the master (withdrawn as such),
    // not for the standing of what it was compared with (changed meanwhile, the same person).
    bool disagrees() const { return disagrees_; }
    // The checked group; throws when refused.
    const Checked& checked() const;

private:
    friend Verdict checkAgainstStored(hemora::db::Database&, const Ask&);
    friend class Checked;
    std::optional<QString> refusal_;
    std::optional<Checked> checked_;
    bool disagrees_ = false;
};

// Runs inside the caller's unit of work before its first write: reads the patient's master row,
// the admission's determination rows and the logged-on person under lock and compares by the road.
// The caller writes nothing on a refusal and shows its text once its unit of work ended.
// This is the one place that allows a group write for a patient and admission.
Verdict checkAgainstStored(hemora::db::Database& db, const Ask& ask);

// Whether an emergency reading of this admission stands alone (Single::Acute), as the gate finds it:
// the site does not queue it and the admission is acute. Its caller asks the one-reading road only then.
bool acuteStandsAlone(hemora::db::Database& db, const QString& pnr, const QString& aufnahme);

// The master's group as it stands, read under lock in the caller's unit of work; empty (null) when
// the patient has no current master row or no group in it.
QString storedGroup(hemora::db::Database& db, const QString& pnr);
// Takes the patient's master and then the admission's determination rows under lock in the caller's
// unit of work: a unit that writes or books anything before its group check takes them first.
void lockMasterAndDetermination(hemora::db::Database& db, const QString& pnr, const QString& aufnahme);

// Her master's recipient mark (RHPosNeg) off -1 only by a group road: as the person correcting her
// master chose it (`decided` checked for her in this unit), or as a reading of this admission that
// stands (its reader recorded: the first reading's code1, the confirmation's code2) gives it.
// Setting the mark needs neither: it only holds her to Rh-negative red cells.
void openRecipientMark(hemora::db::Database& db, const Checked& decided, const QVariant& mark);
// False (nothing granted) when the admission holds no current determination with that reading.
// A new current master row of hers (a version, a new patient's row) carries the mark the gate read
// with her master: her writer's insert may hold exactly that mark.
void openNewMasterRow(hemora::db::Database& db, const Checked& decided);
bool openRecipientMarkOfReading(hemora::db::Database& db, const QString& pnr, const QString& aufnahme, bool first, const QVariant& mark);

// Whether her master's ABO and sign rest only on this admission's unconfirmed first reading, about
// to be withdrawn: the reading holds them and no confirmed determination of hers (any admission)
// does. Master first, then the determination, under lock in the caller's unit of work.
bool masterRestsOnFirstReading(hemora::db::Database& db, const QString& pnr, const QString& aufnahme);

// The only statement that takes the admission's determination rows off current: the active rows
// `where` narrows (fixed text, its values in `params` after pnr and admission), in the caller's unit
// of work, the rows locked first (its caller decides the master's rule, masterRestsOnFirstReading,
// in the same unit). Returns the rows withdrawn.
int withdrawDetermination(hemora::db::Database& db, const QString& pnr, const QString& aufnahme, const QString& where = {},
                          const hemora::db::Params& params = {});

// The only statements that put a group into the master or confirm one.
// Updates the current master row: Bgr = the checked group, rh and kell when given, then `more`.
void writeMaster(hemora::db::Database& db, const Checked& group, const std::optional<QString>& rh,
                 const std::optional<QString>& kell, const Columns& more = {});
// A new version of the current master row with BGR = the checked group (right-trimmed), INTPST the
// new key, and the further fields given; false when the patient has no current master row.
bool versionMaster(hemora::db::Database& db, const Checked& group, const QStringList& fields = {},
                   const QStringList& values = {});
// Records a first reading in the admission's active determination rows: code1 = the person the gate
// read, BGR = the reading, then `more`.
void recordFirstReading(hemora::db::Database& db, const Checked& group, const Columns& more = {});
// Confirms the admission's active determination rows (a Confirmation or SingleEntry only): code2 =
// the person the gate read, BGR = the reading, then `more`; `where` narrows the rows
// ("AB0D3 = 'RH'"), fixed text only. The admission's blood-group orders still waiting for the
// analyser retire with it once no determination of the admission stays open. Returns the keys
// (Intpatbgr) of the rows it confirmed, for their validation.
QStringList confirm(hemora::db::Database& db, const Checked& group, const Columns& more = {}, const QString& where = {});
// A Reentry's new text of the determination row while it still holds `listed`: BGR, rh and kell;
// the rows changed (0: changed meanwhile).
int reenter(hemora::db::Database& db, const Checked& group, const QString& rh, const QString& kell, const QString& listed);

// Whether the admission's determination is done or withdrawn: it has determination rows, none of
// them active and still waiting for its second reading.
bool determinationClosed(hemora::db::Database& db, const QString& pnr, const QString& aufnahme);
// A closed determination wants nothing more from the analyser: its 'NEW' and 'WAITR' blood-group
// orders are set inactive in the caller's unit of work, so no later answer is taken as a reading of
// it. Nothing happens while a determination of the admission stays open.
void retireWaitingOrders(hemora::db::Database& db, const QString& pnr, const QString& aufnahme);
// The program's blood-group test codes of the analysers.
const QStringList& groupTests();

}  // namespace bloodgroup
