#include "data/HeldPatientRow.h"

#include "core/CurrentRow.h"
#include "core/VbStrings.h"

namespace hemora {

namespace {
// The screens and their prints run on the main thread only.
HeldPatientRow* innermost = nullptr;
}  // namespace

HeldPatientRow::HeldPatientRow(const QString& pnr, db::Recordset row) : pnr_(pnr), row_(std::move(row)), outer_(innermost)
{
    innermost = this;
}

HeldPatientRow::~HeldPatientRow() { innermost = outer_; }

namespace {
QString masterColumns()
{
    return QStringLiteral("SELECT name, vorname, gdat, gebdat, geschlecht, bgr, svnr FROM patstamm WHERE pnr = ? AND aktiv = -1");
}
}  // namespace

db::Recordset readPatientMasterRow(const QString& pnr, db::Database& db) { return db.query(masterColumns(), {vb::trim(pnr)}); }

db::Recordset lockPatientMasterRow(const QString& pnr, db::Database& db)
{
    const QString key = vb::trim(pnr);
    return db::readCurrentForUpdate(db, QStringLiteral("patstamm"), {key}, masterColumns(), {key});
}

const db::Recordset* heldPatientRow(const QString& pnr)
{
    // The same key as the read it stands for: a reader that would look up another text reads.
    for (HeldPatientRow* h = innermost; h; h = h->outer_)
        if (h->pnr_ == pnr) {
            h->row_.MoveFirst();
            return &h->row_;
        }
    return nullptr;
}

}  // namespace hemora
