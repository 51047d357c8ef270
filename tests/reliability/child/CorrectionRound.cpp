#include "CorrectionRound.h"

#include "UnitSteps.h"
#include "Workstation.h"

#include "core/Settings.h"
#include "data/LookupServices.h"
#include "platform/Platform.h"
#include "units/FrmEditKonsStatus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <memory>

namespace hemora::reliability {

namespace {
void archiveSite(db::Database& db, const QString& shared, const QString& pnr)
{
    QDir(shared).mkpath(QStringLiteral("archive"));
    settings::setText(QStringLiteral("REPORT_COPY"), shared + QStringLiteral("/archive"));
    settings::setText(QStringLiteral("LINDGAU_KHKUERZEL"), QStringLiteral("KH1"));
    // The archive files a report only under her case number.
    asSiteSetUp(db, [&] {
        db.execute(QStringLiteral("UPDATE patdat SET kisnr = ? WHERE pnr = ? AND aktiv = -1"), {QStringLiteral("AZ") + pnr, pnr});
    });
}
}  // namespace

void openStatusCorrection(db::Database& db, const QString& shared, const QString& pnr)
{
    archiveSite(db, shared, pnr);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    // The offer's question answered yes (its default button).
    auto w = std::make_unique<FrmEditKonsStatus>();
    w->close();
    ack(QStringLiteral("opened"));
}

void restoreWhenRecorded(db::Database& db, const QString& argument, long i)
{
    const QString knr = unitNumber(argument, i);
    QElapsedTimer waited;
    waited.start();
    while (!db.scalar(QStringLiteral("SELECT 1 FROM verabr_k WHERE knr = ? AND aktiv = -1"), {knr}) && waited.elapsed() < 60000) QThread::msleep(2);
    if (waited.elapsed() >= 60000) {
        ack(QStringLiteral("gone ") + knr);
        return;
    }
    restore(knr, QStringLiteral("FFP"));
    static const QString kDropped = QStringLiteral("Nicht mehr gesendet (die Verabreichung besteht nicht mehr): ");
    for (const QString& shown : platform::script::shownPrompts())
        if (const qsizetype at = shown.indexOf(kDropped); at >= 0)
            ack(QStringLiteral("dropped ") + knr + QLatin1Char(' ') + shown.mid(at + kDropped.size()).section(QStringLiteral("\r\n"), 0, 0).section(QStringLiteral(" | "), 0, 0));
}

void correctionRound(db::Database& db, const QString& shared, const QString& argument, const QString& pnr, long i)
{
    if (i == 0) {
        archiveSite(db, shared, pnr);
        auto& cancel = lookupServices().StornoKonsVerab;
        cancel = [real = cancel](const QString& p, const QString& a, const QString& k, const QString& b, db::Database& d) {
            if (QRandomGenerator::global()->bounded(2) == 0) QThread::msleep(QRandomGenerator::global()->bounded(50, 400));
            real(p, a, k, b, d);
        };
    }
    const QString knr = unitNumber(argument, i);
    receive({knr}, QStringLiteral("FFP"));
    if (assign(pnr, knr, QStringLiteral("FFP")).isEmpty() || !issue(knr, db)) fail(QStringLiteral("not issued: ") + knr);
    ack(QStringLiteral("received ") + knr);
    // The archive's and SAP's setting from the record on: the receipt and issue would book SAP too.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    record(knr);
    // The archive's id as the archive side fills it; one report in four without one (its
    // cancellation then a marked row, the report left "FERTIG").
    if (i % 4 != 3)
        db.execute(QStringLiteral("UPDATE LINDGAUKonserveVerab SET PORTWERKDOKID = ? WHERE KNR = ? AND VALIDSTATUS = 'FERTIG'"),
                   {QStringLiteral("PW") + knr, knr});
    restore(knr, QStringLiteral("FFP"));
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
}

}  // namespace hemora::reliability
