#include "data/PendingCancellation.h"

#include "core/Globals.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"

namespace hemora {

void keepCancellationPending(db::Database& db, const db::Params& unit, const QString& why)
{
    const QString key = QStringLiteral(" WHERE RTRIM(PNR) = ? AND RTRIM(AUFNAHME) = ? AND RTRIM(KNR) = ? AND RTRIM(BART) = ?");
    const db::Params renewed = db::Params{mod_tools::CreateWannein(), vb::trim(gUserCode), why.left(255)} << unit;
    // Two workstations keeping the same unit's cancellation would both find none and both insert.
    db::lockKey(db, QStringLiteral("LINDGAUStornoVorgemerkt"), unit);
    if (db.scalar(QStringLiteral("SELECT 1 FROM LINDGAUStornoVorgemerkt") + key, unit)) {
        // Every renewal counts: the cancellation that read the row before ends only that version.
        db.execute(QStringLiteral("UPDATE LINDGAUStornoVorgemerkt SET WANNEIN = ?, WEREIN = ?, FEHLER = ?, ERNEUERT = COALESCE(ERNEUERT, 0) + 1") + key,
                   renewed);
        return;
    }
    db.execute(QStringLiteral("INSERT INTO LINDGAUStornoVorgemerkt (PNR, AUFNAHME, KNR, BART, WANNEIN, WEREIN, FEHLER, ERNEUERT) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
               db::Params(unit) << mod_tools::CreateWannein() << vb::trim(gUserCode) << why.left(255));
}

}  // namespace hemora
