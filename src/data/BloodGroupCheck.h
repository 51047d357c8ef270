// The patient's stored blood group as the reference for every group written or confirmed.
#pragma once
#include "core/Db.h"

#include <QString>
#include <optional>

namespace bloodgroup {

// ABO and Rh sign (characters 1-3) when the group holds both ("A +", "AB-", "0 +"), else empty.
QString aboAndSign(const QString& group);
// The refusal of a group whose D part contradicts its own sign ("dd" with "+", "D." with "-");
// empty when it stands. Du, Dw, D6 and Dp stand with either sign.
std::optional<QString> signContradiction(const QString& group);
// The refusal of a reading whose ABO and sign differ from the master's, naming both.
QString againstMasterText(const QString& stored, const QString& group);

// Runs inside the caller's unit of work before its first write: reads the patient's current master
// row under lock and gives the refusal's text when the group contradicts the stored ABO and sign
// or its own sign; empty when it may be written or confirmed. The caller writes nothing on a
// refusal and shows the text once its unit of work ended.
std::optional<QString> checkAgainstStored(hemora::db::Database& db, const QString& pnr, const QString& group);
// As above, against the group storedGroup() has just read in the same unit of work.
std::optional<QString> checkAgainstGroup(const QString& stored, const QString& group);

// The master's group as it stands, read under lock in the caller's unit of work; empty (null) when
// the patient has no current master row or no group in it.
QString storedGroup(hemora::db::Database& db, const QString& pnr);

}  // namespace bloodgroup
