// Two workstations meeting on one patient's blood group between the units of a road of it: the
// gate reads what the other workstation stored meanwhile, and the group stands on two people's
// readings or on nothing.
#include "MeetingRaceTest.h"
#include "SiteChecks.h"
#include "child/GroupRaces.h"

#include <gtest/gtest.h>

using namespace hemora;
using namespace hemora::reliability;

namespace {

// A one-reading site reads her "A +" (the master "A +" confirmed at her first admission): between the unit recording the reading and
// the one confirming it alone, another person withdraws it and, every other round, records her own
// first reading. The confirmation is refused every round: nothing confirms a withdrawn reading or
// another person's, and the master keeps its group.
TEST_P(MeetingRaceTest, AWithdrawalOrAnotherFirstReadingBetweenTheOneReadingRoadsUnitsIsNotConfirmed)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("singleroad:S1"), QStringLiteral("intosingle:S1")}, each);
    figures("singleroad", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString pnr = groupraces::patient(QStringLiteral("S1"), i);
        const bool reread = i % 2 == 1;
        EXPECT_TRUE(acked[0].contains(QStringLiteral("refused ") + pnr)) << pnr.toStdString() << ": " << acked[0].join(QLatin1String(", ")).toStdString();
        EXPECT_TRUE(acked[1].contains((reread ? QStringLiteral("reread ") : QStringLiteral("withdrawn ")) + pnr)) << pnr.toStdString();
        EXPECT_EQ(tableRows(db, QStringLiteral("SELECT code1 || '/' || code2 FROM Patbgr_a WHERE aktiv = -1 AND aufnahme = '0002' AND pnr = '") + pnr + QLatin1Char('\'')),
                  QStringList{reread ? QStringLiteral("13/0") : QStringLiteral("0/0")})
            << pnr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("Patbgr_a"), QStringLiteral("pnr = ? AND aufnahme = '0002' AND code2 <> 0"), {pnr}), 0) << pnr.toStdString() << ": confirmed";
        EXPECT_EQ(tableRows(db, QStringLiteral("SELECT Bgr FROM patstamm WHERE aktiv = -1 AND pnr = '") + pnr + QLatin1Char('\'')), QStringList{QStringLiteral("A +")})
            << pnr.toStdString();
    }
}

// The analysis screen's Rh-formula commit reads her master for its questions; before it stores,
// another workstation stores her formula, by turns with another Kell and another formula. The
// store on what the questions showed is refused every round naming both, and her master and Rh row
// hold the other workstation's formula.
TEST_P(MeetingRaceTest, AFormulaStoredBetweenTheRhFormulaQuestionsAndTheirStoreIsNotReplaced)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    const QString patient = Site::requestPatient(1);
    {
        db::Database db = site.open();
        db.execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, AB0D3, Druck, aktiv) "
                                  "VALUES (?, ?, '0001', 'A +', -9999, -9999, 'RH', 0, -1)"),
                   {patient + QStringLiteral("RH"), patient});
    }
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("formulaasked:") + patient, QStringLiteral("formulabetween:") + patient}, each);
    figures("formulaasked", acked);
    ASSERT_EQ(acked.size(), 2u);
    ASSERT_EQ(acked[1].size(), each) << acked[1].join(QLatin1String(", ")).toStdString();
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString between = acked[1][i].section(QLatin1Char(' '), 2);
        const QStringList refused = acked[0].filter(QStringLiteral("refused %1 ").arg(i));
        ASSERT_EQ(refused.size(), 1) << i << ": " << acked[0].join(QLatin1String(", ")).toStdString();
        EXPECT_TRUE(refused[0].contains(QStringLiteral("inzwischen an einem anderen Arbeitsplatz geändert")) && refused[0].contains(between))
            << refused[0].toStdString();
    }
    const QString last = acked[1].back().section(QLatin1Char(' '), 2);
    EXPECT_EQ(tableRows(db, QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = '") + patient + QStringLiteral("' AND aktiv = -1")), QStringList{last});
    EXPECT_EQ(tableRows(db, QStringLiteral("SELECT BGR FROM patbgr_a WHERE pnr = '") + patient + QStringLiteral("' AND AB0D3 = 'RH' AND aktiv = -1")),
              QStringList{last});
}

// Another person's first reading "A +" in her master is withdrawn while a third person confirms it:
// in even rounds the confirmation comes once the withdrawal decided to empty the master, and waits
// for the withdrawal's unit (refused: no first reading stands); in odd rounds it comes first, and
// the withdrawal keeps the confirmed group in the master. Never a confirmed group emptied.
TEST_P(MeetingRaceTest, AConfirmationWhileTheWithdrawalEmptiesTheMasterWaitsOrKeepsTheGroup)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("withdrawdecided:W1"), QStringLiteral("confirmdecided:W1")}, each);
    figures("withdrawdecided", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString pnr = groupraces::patient(QStringLiteral("W1"), i);
        const bool first = i % 2 == 1;
        EXPECT_TRUE(acked[0].contains(QStringLiteral("withdrawn ") + pnr)) << pnr.toStdString();
        EXPECT_TRUE(acked[1].contains((first ? QStringLiteral("confirmed ") : QStringLiteral("refused ")) + pnr))
            << pnr.toStdString() << ": " << acked[1].join(QLatin1String(", ")).toStdString();
        EXPECT_EQ(tableRows(db, QStringLiteral("SELECT COALESCE(Bgr, '') FROM patstamm WHERE aktiv = -1 AND pnr = '") + pnr + QLatin1Char('\'')),
                  QStringList{first ? QStringLiteral("A +") : QString()})
            << pnr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("Patbgr_a"), QStringLiteral("pnr = ? AND code2 = 13"), {pnr}), first ? 1 : 0) << pnr.toStdString();
    }
}

}  // namespace
