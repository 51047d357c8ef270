// The patient's master row (patstamm) as a commit read it, handed to the documents it prints.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora {

// Within its scope, heldPatientRow(pnr) gives the row read once for that patient instead of a
// read of its own. A commit sets it only around documents that follow its unit of work and before
// which nothing of the commit writes the patient's master: what it read is what they print.
class HeldPatientRow {
public:
    HeldPatientRow(const QString& pnr, db::Recordset row);
    ~HeldPatientRow();
    HeldPatientRow(const HeldPatientRow&) = delete;
    HeldPatientRow& operator=(const HeldPatientRow&) = delete;

private:
    friend const db::Recordset* heldPatientRow(const QString& pnr);
    QString pnr_;
    db::Recordset row_;
    HeldPatientRow* outer_;
};

// The columns the commits' documents take from the master, in one read.
db::Recordset readPatientMasterRow(const QString& pnr, db::Database& db);
// The same columns of the current master row, locked in the caller's unit of work.
db::Recordset lockPatientMasterRow(const QString& pnr, db::Database& db);

// The held row of that patient (at its first record), or nullptr outside a scope for it.
const db::Recordset* heldPatientRow(const QString& pnr);

}  // namespace hemora
