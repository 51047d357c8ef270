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

// Why a group is written:
// Reading    a reading of the patient's blood: ABO and Rh sign must agree with the stored ones where
//            both hold one, and its D part with its sign; a part it lacks is kept from the master.
// Correction a person's deliberate correction of the master: only its own D part against its sign.
// Keep       the master's own group carried over as the locked row holds it.
// Clear      the withdrawal's emptying of the group.
enum class Road { Reading, Correction, Keep, Clear };

// ABO group (characters 1-2 trimmed: "A", "B", "AB", "0") when the text holds one; "NB" and blank hold none.
QString abo(const QString& group);
// Rh sign (character 3) when it is "+" or "-"; "N" and anything else is none.
QString sign(const QString& group);
// ABO and Rh sign (characters 1-3) when the group holds both ("A +", "AB-", "0 +"), else empty.
QString aboAndSign(const QString& group);
// The refusal of a group whose D part contradicts its own sign ("dd" with "+", "D." with "-");
// empty when it stands. Du, Dw, D6 and Dp stand with either sign.
std::optional<QString> signContradiction(const QString& group);
// The refusal of a reading whose ABO or sign differs from the master's, naming both.
QString againstMasterText(const QString& stored, const QString& group);

// The comparison alone, against a group storedGroup() has just read in the same unit of work (or,
// for the site checker, a stored pair): the refusal's text, empty when it may stand.
std::optional<QString> checkAgainstGroup(const QString& stored, const QString& group, Road road = Road::Reading);
// The text a Reading stores: its own ABO and sign where it holds them, the master's where it holds
// none ("A N" over "A +" stays "A +"), then its own rest.
QString keptFromMaster(const QString& stored, const QString& group);

class Verdict;

// A group the gate let through for one patient in one unit of work. Only the gate makes one.
class Checked {
public:
    const QString& pnr() const { return pnr_; }
    // The text to store (for Reading with the master's ABO and sign where the reading held none).
    const QString& group() const { return group_; }
    // The master's group as read under lock when the gate ran.
    const QString& stored() const { return stored_; }
    Road road() const { return road_; }
    // The same group with another tail after characters 1-3 (a merged Rh formula or Kell), checked
    // again against its sign.
    Verdict withTail(const QString& tail) const;
    // A text the writer composed from this group and the master (a merge), checked again against
    // both by the same road.
    Verdict derived(const QString& text) const;
    // Throws unless this was checked for `pnr` in `db`'s unit of work still open.
    void require(hemora::db::Database& db, const QString& pnr) const;

private:
    Checked(hemora::db::Database& db, QString pnr, QString group, QString stored, Road road);
    friend Verdict checkAgainstStored(hemora::db::Database&, const QString&, const QString&, Road);
    friend class Verdict;
    const hemora::db::Database* db_;
    QString pnr_, group_, stored_;
    Road road_;
};

// The gate's answer: a refusal (the landed texts) or a Checked. Tests like an optional refusal:
// `if (const auto refusal = checkAgainstStored(...)) warn(*refusal);`.
class Verdict {
public:
    explicit operator bool() const { return refusal_.has_value(); }
    bool refused() const { return refusal_.has_value(); }
    const QString& operator*() const { return *refusal_; }
    const QString* operator->() const { return &*refusal_; }
    operator std::optional<QString>() const { return refusal_; }
    const std::optional<QString>& refusal() const { return refusal_; }
    // The checked group; throws when refused.
    const Checked& checked() const;

private:
    friend Verdict checkAgainstStored(hemora::db::Database&, const QString&, const QString&, Road);
    friend class Checked;
    std::optional<QString> refusal_;
    std::optional<Checked> checked_;
};

// Runs inside the caller's unit of work before its first write: reads the patient's current master
// row under lock and compares by the road. The caller writes nothing on a refusal and shows its
// text once its unit of work ended.
Verdict checkAgainstStored(hemora::db::Database& db, const QString& pnr, const QString& group, Road road = Road::Reading);

// The master's group as it stands, read under lock in the caller's unit of work; empty (null) when
// the patient has no current master row or no group in it.
QString storedGroup(hemora::db::Database& db, const QString& pnr);

// The only statements that put a group into the master or confirm one.
using Columns = std::vector<std::pair<QString, QVariant>>;
// Updates the current master row: Bgr = the checked group, rh and kell when given, then `more`.
void writeMaster(hemora::db::Database& db, const Checked& group, const std::optional<QString>& rh,
                 const std::optional<QString>& kell, const Columns& more = {});
// A new version of the current master row with BGR = the checked group (right-trimmed), INTPST the
// new key, and the further fields given; false when the patient has no current master row.
bool versionMaster(hemora::db::Database& db, const Checked& group, const QStringList& fields = {},
                   const QStringList& values = {});
// Confirms the admission's active determination rows: code2 = `code2`, BGR = the checked group,
// then `more`; `where` narrows the rows ("AB0D3 = 'RH'"), fixed text only.
// The admission's blood-group orders still waiting for the analyser retire with it once no
// determination of the admission stays open.
void confirm(hemora::db::Database& db, const Checked& group, const QString& aufnahme, const QVariant& code2,
             const Columns& more = {}, const QString& where = {});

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
