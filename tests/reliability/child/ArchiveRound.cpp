#include "ArchiveRound.h"

#include "UnitSteps.h"
#include "Workstation.h"

#include "core/Settings.h"
#include "hospital/Module7_hospital.h"
#include "platform/Platform.h"
#include "support/TakenPerson.h"

#include "PersonEvents.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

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

namespace {
QString meetingMark(const QString& shared, const char* what, const QString& knr)
{
    return shared + QStringLiteral("/xmmaster-") + QString::fromLatin1(what) + QLatin1Char('-') + knr;
}
void setMark(const QString& path)
{
    QFile mark(path);
    if (!mark.open(QIODevice::WriteOnly)) fail(QStringLiteral("no meeting mark"));
}
bool waitForMark(const QString& path, int ms)
{
    for (int waited = 0; waited < ms && !QFile::exists(path); waited += 2) QThread::msleep(2);
    return QFile::exists(path);
}
}  // namespace

QStringList masterHead(long i)
{
    return {QStringLiteral("BERGER") + letterTag(i), QDate(1960, 4, 5).addDays(i).toString(QStringLiteral("yyyy.MM.dd"))};
}

void crossmatchMasterCorrectedRound(db::Database& db, const QString& shared, const QString& argument, const QString& pnr, long i)
{
    if (i == 0) archiveSite(shared);
    const QString knr = unitNumber(argument, i);
    caseNumber(db, pnr, true);
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    if (assign(pnr, knr).isEmpty()) return;
    setMark(meetingMark(shared, "assigned", knr));
    if (i % 2 == 0 && !waitForMark(meetingMark(shared, "corrected", knr), 60000)) fail(QStringLiteral("her master was not corrected: ") + knr);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    crossmatch(pnr, knr);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
}

void correctMasterWhenAssigned(db::Database& db, const QString& shared, const QString& argument, const QString& pnr, long i)
{
    const QString knr = unitNumber(argument, i);
    if (!waitForMark(meetingMark(shared, "assigned", knr), 120000)) fail(QStringLiteral("the unit was never assigned: ") + knr);
    // On odd rounds a moment later, so the correction lands anywhere in the crossmatch.
    if (i % 2 == 1) QThread::msleep(QRandomGenerator::global()->bounded(0, 400));
    const QStringList head = masterHead(i);
    // As the hospital's values are taken into her master, each agreed to.
    const person::Taken who = test::takenAs(pnr);
    for (const auto& [art, value] : {std::pair{short(3), head.at(0)}, std::pair{short(5), head.at(1)}}) {
        platform::script::answer(platform::vbYes);
        bool yes = false;
        Module7::Patientenstamm_Aendern(QStringLiteral("Korrektur"), art, value, who, yes, QString(), db);
        if (!yes) fail(QStringLiteral("her master was not corrected: ") + value);
    }
    ack(QStringLiteral("corrected ") + knr + QLatin1Char(' ') + head.join(QLatin1Char(' ')));
    setMark(meetingMark(shared, "corrected", knr));
}

void openCrossmatchList(db::Database& db, const QString& shared, const QString& pnr)
{
    archiveSite(shared);
    caseNumber(db, pnr, true);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    // A workstation killed with the list open leaves its module lock: the person is told who holds
    // it and tries again, and the module lock's own override lets them in on the fourth try.
    // Every message acknowledged, so a document left due names its road.
    bool opened = false;
    for (int tries = 0; tries < 4 && !opened; ++tries) {
        platform::script::clearShown();
        opened = openCrossmatch() != nullptr;
        const QStringList shown = platform::script::shownPrompts();
        for (const QString& p : shown) ack(QStringLiteral("said ") + p.simplified());
        if (opened) break;
        if (shown.filter(QStringLiteral("das Modul KREUZTEST")).isEmpty()) fail(QStringLiteral("the crossmatch list did not open"));
        ack(QStringLiteral("held"));
    }
    if (!opened) fail(QStringLiteral("the crossmatch list stayed closed on the fourth try"));
    closeCrossmatch();
    ack(QStringLiteral("opened"));
}

}  // namespace hemora::reliability
