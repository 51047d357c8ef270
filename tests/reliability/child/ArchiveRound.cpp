#include "ArchiveRound.h"

#include "UnitSteps.h"
#include "Workstation.h"

#include "core/Settings.h"

#include <QDir>

namespace hemora::reliability {

namespace {
void archiveSite(const QString& shared)
{
    QDir(shared).mkpath(QStringLiteral("archive"));
    settings::setText(QStringLiteral("REPORT_COPY"), shared + QStringLiteral("/archive"));
    settings::setText(QStringLiteral("LINDGAU_KHKUERZEL"), QStringLiteral("KH1"));
    settings::setInteger(QStringLiteral("LDGA_KT2KORVADOC_JA"), 1);
    // No blood-group finding with the crossmatch and the antibody status from local data: the
    // archive's reader is not asked.
    settings::setInteger(QStringLiteral("BEFUND_BGR_PRINT_BEI_KREUZPROBE"), 0);
    settings::setInteger(QStringLiteral("LDGA_READLDGAAKSTATUS"), 0);
}
void caseNumber(db::Database& db, const QString& pnr, bool given)
{
    asSiteSetUp(db, [&] {
        db.execute(QStringLiteral("UPDATE patdat SET kisnr = ? WHERE pnr = ? AND aktiv = -1"),
                   {given ? QVariant(QStringLiteral("AZ") + pnr) : QVariant(), pnr});
    });
}
}  // namespace

void crossmatchArchiveRound(db::Database& db, const QString& shared, const QString& argument, const QString& pnr, long i)
{
    if (i == 0) archiveSite(shared);
    const QString knr = unitNumber(argument, i);
    const bool caseless = i % 3 == 1;
    // Her case number as the hospital gave it, or (every third round) not yet: a kill in between
    // leaves either, the next round sets it again.
    caseNumber(db, pnr, !caseless);
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    if (assign(pnr, knr).isEmpty()) return;
    // The archive's setting only for the crossmatch: the receipt and assignment would book SAP too.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    const bool judged = crossmatch(pnr, knr);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
    if (judged && caseless) ack(QStringLiteral("caseless ") + knr);
}

void openCrossmatchList(db::Database& db, const QString& shared, const QString& pnr)
{
    archiveSite(shared);
    caseNumber(db, pnr, true);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    openCrossmatch();
    closeCrossmatch();
    ack(QStringLiteral("opened"));
}

}  // namespace hemora::reliability
