#include "archive/RequestIds.h"

#include "core/Clock.h"
#include "core/HemoraError.h"
#include "core/Schema.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"

namespace hemora::archive {

QString freeRequestId(db::Database& db, const QString& table, const QString& head, const QString& tail)
{
    const QString select = QStringLiteral("SELECT 1 FROM %1 WHERE RTRIM(BefundId) = ?").arg(schema::Catalog::ident(table, db.engine()));
    QDateTime at = clock::now();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString id = head + at.toString(QStringLiteral("yyyyMMdd")) + at.toString(QStringLiteral("HHmmss")) + tail;
        if (!db.scalar(select, {vb::rtrim(id)})) return id;
        platform::Pause(1000 - at.time().msec());
        // A clock that did not move on (set back, or held) still gives the next second.
        const QDateTime now = clock::now(), next = at.addSecs(1);
        at = now.toSecsSinceEpoch() >= next.toSecsSinceEpoch() ? now : next;
    }
    throw HemoraError(err::InternalError, QStringLiteral("Keine freie Anfrage-Id in ") + table);
}

QString claimRequestId(db::Database& db, const QString& table, const QString& head, const QString& tail,
                       const std::function<void(const QString& id)>& insertRow)
{
    QString id;
    db.transaction([&] {
        // A row not there yet locks nothing: the table is held until the row stands.
        db::lockTables(db, table);
        id = freeRequestId(db, table, head, tail);
        insertRow(id);
    });
    return id;
}

}  // namespace hemora::archive
