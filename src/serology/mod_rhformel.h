// mod_rhformel: the Rh-formula request and result rows of an admission, the weak-D long text and
// the Rh pos-neg mark on the determination rows and the patient master.
#pragma once
#include "instruments/astm/CASTMResultIntake.h"
#include <optional>
#include "core/Db.h"
#include "data/FiledResult.h"
#include "data/BloodGroupCheck.h"

#include <QString>

namespace mod_rhformel {

using hemora::db::Database;

// The time stamp "yyyy.mm.ddhh:mm:ss".
QString GetNow();
void Write2RhFormelAnf(const QString& Pnr, const QString& AUFNAHME, const QString& sbgr, Database& db1);
// The Rh-formula result into the request row and the master; the group is one the stored-group gate
// let through in the caller's unit of work.
// Returns the keys of the formula rows it confirmed.
QStringList WriteErgRhFormel(const bloodgroup::Checked& sbgr, const QString& AUFNAHME, Database& db1);

// The ABO group and Rh sign ("A +") of the patient's active master and of the admission's open
// Rh-formula request as they stand; "" where there is none.
struct RhFormelGroups {
    QString master, request;
    // A request without a group takes the master's; one with a group must name the master's.
    bool agree() const { return !master.isEmpty() && (request.isEmpty() || request == master); }
};
RhFormelGroups GetRhFormelGroups(const QString& Pnr, const QString& AUFNAHME, Database& db1, bool locked = false);
// WriteErgRhFormel in one unit of work that first reads the master and the request row under lock:
// the result is stored only while both still carry the group of `sbgr`. The groups read are returned;
// nothing is stored when they no longer agree with it (`stored` false).
struct RhFormelStore {
    bool stored = false;
    RhFormelGroups groups;
    QString refusal;  // the groups agree, the formula contradicts the stored group: its text
    hemora::FiledResult filed;  // the formula rows confirmed (Intpatbgr) and their reading, for their validation
};
// `run`: the analyser run the formula was read from, taken over with it or nothing is stored.
// `shown`: the master's group the person's questions showed (null: none asked); a formula or Kell
// stored since is refused, never replaced unasked.
RhFormelStore StoreErgRhFormel(const QString& Pnr, const QString& AUFNAHME, const QString& sbgr, Database& db1,
                               const std::optional<CASTMWork::Take>& run = std::nullopt, const QString& shown = QString());
void WriteErgDWLang(const QString& sPNR, const QString& sAUFNAHME, const QString& sDWLang, Database& db1);
void WriteErgDWLang4BGR(const QString& sPNR, const QString& sAUFNAHME, const QString& sDWLang, Database& db1);
void WriteRhPosNeg(const QString& sPNR, const QString& sAUFNAHME, short iPosNeg, bool bFirst, Database& db1);
void UpdateDWLang4Patstamm(const QString& sPNR, const QString& sDWLang, Database& db1);
// The blood group of the patient's active master row (the last one that has one), "" without.
void GetBGRRhFoKell4RhFormel(const QString& sPnr, QString& sbgr, Database& db1);
// The stored blood group on the Rh-formula entry of the open analysis screen.
void ShowAnaRhFormel(const QString& sbgr);
void UpdateRHPosNeg4Patstammm(const QString& sPNR, const QString& sRHPosNeg, Database& db1);

}  // namespace mod_rhformel
