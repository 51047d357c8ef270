#include "data/RequestIds.h"

#include "core/BesideFile.h"
#include "core/Clock.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Schema.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"
#include "platform/PlatformPrintWait.h"

namespace hemora {

namespace {

QString idAt(const QString& head, const QDateTime& at, const QString& tail)
{
    return head + at.toString(QStringLiteral("yyyyMMdd")) + at.toString(QStringLiteral("HHmmss")) + tail;
}

QString takenSelect(db::Database& db, const QString& table)
{
    return QStringLiteral("SELECT 1 FROM %1 WHERE RTRIM(BefundId) = ?").arg(schema::Catalog::ident(table, db.engine()));
}

// Waits for the next second; a clock that did not move on (set back, or held) still gives it.
QDateTime nextSecond(const QDateTime& at)
{
    ::platform::Pause(1000 - at.time().msec());
    const QDateTime now = clock::now(), next = at.addSecs(1);
    return now.toSecsSinceEpoch() >= next.toSecsSinceEpoch() ? now : next;
}

// The ids of the moment and then of each next second, until `take` takes one.
QString drawId(db::Database& db, const QString& table, const QString& head, const QString& tail,
               const std::function<bool(const QString& id, const QString& takenSelect)>& take)
{
    const QString select = takenSelect(db, table);
    QDateTime at = clock::now();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString id = idAt(head, at, tail);
        if (take(id, select)) return id;
        at = nextSecond(at);
    }
    throw HemoraError(err::InternalError, QStringLiteral("Keine freie Anfrage-Id in ") + table);
}

}  // namespace

QString freeRequestId(db::Database& db, const QString& table, const QString& head, const QString& tail)
{
    return drawId(db, table, head, tail, [&](const QString& id, const QString& select) { return !db.scalar(select, {vb::rtrim(id)}); });
}

QString claimRequestId(db::Database& db, const QString& table, const QString& head, const QString& tail,
                       const std::function<void(const QString& id)>& insertRow)
{
    return drawId(db, table, head, tail, [&](const QString& id, const QString& select) {
        bool claimed = false;
        // A row not there yet locks nothing: the table is held until the row stands. The wait for
        // the next second is outside the lock, so a peer answering meanwhile is not held up.
        db.transaction([&] {
            db::lockTables(db, table);
            if (db.scalar(select, {vb::rtrim(id)})) return;
            insertRow(id);
            claimed = true;
        });
        return claimed;
    });
}

QString claimDocumentId(const Released& r, db::Database& db, const QString& table, const QString& head, const QString& tail, const QString& made,
                        const std::function<QString(const QString& id)>& fileOf,
                        const std::function<void(const QString& id, const QString& file)>& insertRow)
{
    // Where the PDF stands now: a unit rerun after its commit failed finds it under the earlier name.
    QString at = made;
    return claimRequestId(db, table, head, tail, [&](const QString& id) {
        const QString file = fileOf(id);
        insertRow(id, file);
        // Last in the unit: under the lock a name no row holds can only carry a PDF whose unit rolled back.
        if (at != file) moveWholeIn(r, at, file);
        at = file;
    });
}

}  // namespace hemora
