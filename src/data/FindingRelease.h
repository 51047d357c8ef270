// A finding whose release steps were skipped after a failed step is neither validated, printed nor
// sent: its validation marks go back to open and the user is told once.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::findings {

inline const QString kHeldBackText = QStringLiteral("Nach einem Fehler wird der Befund NICHT vidiert, gedruckt oder gesendet.");

// Leaves the admission's validation marks open and says so once (`tell` false: the caller said it).
void holdBack(const QString& pnr, const QString& aufnahme, db::Database& db, const QString& caption = QString(), bool tell = true);

}  // namespace hemora::findings
