// Workstations meeting on the analyser's word about a unit or on her group between a unit's
// readiness and its issue: what the other workstation filed, ordered or withdrew in between
// decides, never what the first one's screen still shows.
#include "MeetingRaceTest.h"
#include "SiteChecks.h"

#include <gtest/gtest.h>

using namespace hemora;
using namespace hemora::reliability;

namespace {

QString unit(const char* letter, int i) { return QLatin1String(letter) + QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')); }

// No "JA" of the unit anywhere, and still reserved for her.
void expectStillOnlyReserved(db::Database& db, const QString& knr, const QString& patient)
{
    EXPECT_EQ(rows(db, QStringLiteral("kr_anal"), QStringLiteral("knr = ? AND KR_OK = 'JA'"), {knr}), 0) << knr.toStdString() << ": \"JA\" stored";
    EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND pnr = ? AND stat = 'RES' AND aktiv = -1"), {knr, patient}), 1)
        << knr.toStdString() << ": no longer reserved for her";
    EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}), 0)
        << knr.toStdString() << ": issued";
}

// Her compatible run taken over on the crossmatch screen while a second workstation files the
// analyser's newer "Inkompatibel" of the same unit before the commit: every "JA" is refused naming
// the newer run, nothing of the older run is taken over.
TEST_P(MeetingRaceTest, AJaOnAnOlderRunMeetingANewerIncompatibleRunIsRefused)
{
    Site site(GetParam());
    const int each = rounds(4, 3);
    const QString patient = Site::requestPatient(1);
    {
        db::Database db = site.open();
        seedServices(db);
    }
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("reserved:O00000001:") + patient, each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("olderja:O00000001:") + patient, QStringLiteral("newerrun:O00000001:") + patient}, each);
    figures("olderja", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    ASSERT_EQ(acked[0].size(), each) << acked[0].join(QLatin1String(", ")).toStdString();
    for (int i = 0; i < each; ++i) {
        const QString knr = unit("O", i);
        EXPECT_EQ(acked[0][i], QStringLiteral("refused ") + knr);
        expectStillOnlyReserved(db, knr, patient);
        EXPECT_EQ(rows(db, QStringLiteral("ASTMSamples"), QStringLiteral("KNR = ? AND ASTMSTATUS = 'RESOK'"), {knr}), 0)
            << knr.toStdString() << ": the older run taken over";
    }
}

// Her unit answered "Inkompatibel", its entry opened by hand, and a second workstation orders the
// crossmatch anew before the hand "JA" is committed: the order lifts nothing, every "JA" is
// refused and the new order waits for its run.
TEST_P(MeetingRaceTest, ANewOrderBetweenTheIncompatibleAnswerAndAHandJaLiftsNothing)
{
    Site site(GetParam());
    const int each = rounds(4, 3);
    const QString patient = Site::requestPatient(1);
    {
        db::Database db = site.open();
        seedServices(db);
    }
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("reserved:N00000001:") + patient, each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("handjaheld:N00000001:") + patient, QStringLiteral("reorderbetween:N00000001:") + patient}, each);
    figures("handjaheld", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    ASSERT_EQ(acked[0].size(), each) << acked[0].join(QLatin1String(", ")).toStdString();
    ASSERT_EQ(acked[1].size(), each) << acked[1].join(QLatin1String(", ")).toStdString();
    for (int i = 0; i < each; ++i) {
        const QString knr = unit("N", i);
        EXPECT_EQ(acked[0][i], QStringLiteral("refused ") + knr);
        expectStillOnlyReserved(db, knr, patient);
        EXPECT_EQ(rows(db, QStringLiteral("ASTMSamples"), QStringLiteral("KNR = ? AND HEMORATEST = 'KP' AND ASTMSTATUS = 'NEW' AND AKTIV = -1"), {knr}), 1)
            << knr.toStdString() << ": the new order does not wait";
    }
}

// Her plasma made ready for her and marked on the issue list while her stored group stood; a
// second workstation withdraws her group before the booking: with no group stored only what every
// recipient tolerates goes, so every booking of her A plasma is refused and it stays ready for her.
TEST_P(MeetingRaceTest, HerGroupWithdrawnBetweenThePlasmasReadinessAndItsIssueRefusesTheIssue)
{
    Site site(GetParam());
    const int each = rounds(4, 3);
    const QString patient = Site::requestPatient(1);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:Q00000001:") + patient, each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("plasmaheld:Q00000001:") + patient, QStringLiteral("withdrawbetween:") + patient}, each);
    figures("plasmaheld", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    ASSERT_EQ(acked[0].size(), each) << acked[0].join(QLatin1String(", ")).toStdString();
    ASSERT_EQ(acked[1].size(), each) << acked[1].join(QLatin1String(", ")).toStdString();
    for (int i = 0; i < each; ++i) {
        const QString knr = unit("Q", i);
        EXPECT_EQ(acked[0][i], QStringLiteral("refused ") + knr);
        EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND (ausdat IS NOT NULL OR vonwo LIKE 'AUSGABE%')"), {knr}), 0)
            << knr.toStdString() << ": booked to her ward";
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat IN ('AUS', 'AUE') AND AKTIV = -1"), {knr}), 0)
            << knr.toStdString() << ": issued";
    }
    EXPECT_EQ(tableRows(db, QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = '") + patient + QStringLiteral("' AND aktiv = -1")),
              QStringList{QStringLiteral("A +")});
}

}  // namespace
