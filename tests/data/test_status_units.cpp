// Unit status codes, unit row updates, owner recomputation, issue, take-back, renewed crossmatch,
// assignment repair and archiving; the walk of one unit through all of them.
#include "test_status_fixture.h"
#include "support/ListedUnits.h"
#include "support/Released.h"
#include "support/AfterStatement.h"

#include "core/Guard.h"
#include "data/KonsStat.h"

#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <thread>

using namespace hemora;
using namespace hemora::test;

// This runs once as a plain test, since it calls only pure conversions of status texts. The
// parameterised suites, which need a database, are instantiated at the end of the file.
TEST(KonsStatCodes, FreeReadyEndedAndIssueReason)
{
    // A null and a text made up only of blanks both count as free, so a padded column reads the
    // same as one never filled. Code that tests the column for null alone would take a free unit
    // for an occupied one.
    for (const QVariant& v : {QVariant(), QVariant(QString("")), QVariant(QStringLiteral(" ")), QVariant(QStringLiteral("   "))})
        EXPECT_TRUE(kons::isFree(v));
    // A proposal already occupies the unit: "+++" is not free, although no patient has been
    // crossmatched yet under that code.
    EXPECT_FALSE(kons::isFree(QStringLiteral("+++")));
    EXPECT_EQ(kons::fromStored(QStringLiteral("+++")), KonsStat::Proposed);
    // Stored codes are read without their padding, so "BER " is BER. The next check holds the
    // other edge: a code nobody knows comes out as Other and not as Free, so an unknown text does
    // not offer the unit to anyone.
    EXPECT_EQ(kons::fromStored(QStringLiteral("BER ")), KonsStat::BER);
    EXPECT_EQ(kons::fromStored(QStringLiteral("xyz")), KonsStat::Other);
    // The two loops draw the line between a closed unit and one still in use. The archiving tests
    // further down rest on it: units in VER, RET, VRN and WTG are seen moving to ban1old there,
    // while one in AUS stays in stock.
    for (KonsStat s : {KonsStat::VER, KonsStat::VRN, KonsStat::WTG, KonsStat::UBK, KonsStat::RET}) EXPECT_TRUE(kons::isEnded(s));
    for (KonsStat s : {KonsStat::AUS, KonsStat::BER, KonsStat::BEE, KonsStat::RES, KonsStat::CHG, KonsStat::Free})
        EXPECT_FALSE(kons::isEnded(s));
    // The reason stands at the start of the text and is followed directly by further characters.
    // An issue is therefore recognised by how the text begins, and a take-back text, built the
    // same way, must not pass for one.
    EXPECT_TRUE(kons::isIssueReason(QStringLiteral("AUSGABE1214:05:09")));
    EXPECT_FALSE(kons::isIssueReason(QStringLiteral("ANF_RETOUR12")));
    // The parts are joined without separators and cut at the given length. ANF_RETOUR has 10
    // characters, 123 has 3 and the time has 8, which makes 21; with a limit of 20 the last digit
    // of the time goes. The cut falls at the end, so the reason itself stays readable.
    EXPECT_EQ(kons::vonwo(kons::kVonwoTakeBack, QStringLiteral("123"), QStringLiteral("14:05:09"), 20),
              QStringLiteral("ANF_RETOUR12314:05:0"));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own and serves as the
// base of IssueListRebuild further down.
struct StatusUnits : StatusTest {};

TEST_P(StatusUnits, UpdateBlutban1StampsFreesAndLogs)
{
    // A stamp in wannaus needs both conditions: the code is exactly AUS and the setting is 1.
    // Setting 2 gives none, and neither does "AUS " with its trailing blank although the setting
    // is 1. The status column is reset to one blank only where the new code is blank; WTG is an
    // ended state and still keeps FK.
    struct Case {
        const char* stat;
        int wannausSetting;
        bool stamped;
        const char* status;
    } cases[] = {{"AUS", 1, true, "FK"}, {"AUS", 0, false, "FK"}, {"AUS", 2, false, "FK"}, {"AUS ", 1, false, "FK"},
                 {"", 0, false, " "},     {"   ", 0, false, " "},  {"WTG", 0, false, "FK"}};
    int n = 0;
    for (const Case& c : cases) {
        // Each case works on a unit of its own, K1 to K7, so no stamp or status left by an earlier
        // case can make a later one pass.
        const QString knr = QStringLiteral("K") + QString::number(++n);
        unit(knr, QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EK"), 0,
             QStringLiteral("FK"));
        // The setting is written anew for every case, because it would otherwise carry over from
        // the case before.
        settings::setInteger(QStringLiteral("WANNAUS_BEI_KONSERVEN_EINTRAG"), static_cast<short>(c.wannausSetting));
        permitted(knr, QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Issue, [&](const unitgate::Permit& permit) {
            DB_UPDATE::update_blutban1(-1, QString::fromLatin1(c.stat), knr, QStringLiteral("EK"), QStringLiteral("P1"),
                                       QStringLiteral("0001"), db(), &permit);
        });
        // Date and time stand in the column as one text without a gap, 2020.09.30 followed by
        // 14:05:09. A unit without a stamp must still have the column unfilled.
        EXPECT_EQ(value(QStringLiteral("SELECT wannaus FROM blutban1 WHERE KNR = ?"), {knr}),
                  c.stamped ? QStringLiteral("2020.09.3014:05:09") : QString())
            << c.stat;
        EXPECT_EQ(value(QStringLiteral("SELECT status FROM blutban1 WHERE KNR = ?"), {knr}), QString::fromLatin1(c.status)) << c.stat;
        // The patient is written exactly as passed, also in the cases with a blank code. This
        // writer does not clear the owner when it frees a unit, so a caller that wants the owner
        // gone has to pass a blank one.
        EXPECT_EQ(value(QStringLiteral("SELECT Pnr FROM blutban1 WHERE KNR = ?"), {knr}), QStringLiteral("P1"));
        // The first argument ends up in druck: the units start with 0 and each case passes -1.
        EXPECT_EQ(value(QStringLiteral("SELECT druck FROM blutban1 WHERE KNR = ?"), {knr}), QStringLiteral("-1"));
    }
    // No row: nothing changes, the line is still written.
    DB_UPDATE::update_blutban1(-1, QStringLiteral("RES"), QStringLiteral("NONE"), QStringLiteral("EK"), QString(""), QString(""), db());
    const QString log = readLog(gLogKonserven);
    // Seven cases and the call for the unit that does not exist make eight lines. The log records
    // the statement that was run, not whether it met a row.
    EXPECT_EQ(log.count(QStringLiteral("STATUSÄNDERUNG UPDATE BLUTBAN1 DURCHGEFÜHRT  UPDATE blutban1 SET ")), 8);
    // The logged statement shows its values filled in, which makes it readable by itself. Its
    // condition also shows that the writer touches only rows with aktiv = -1, and the line ends
    // with the time stamp and a Windows line break.
    EXPECT_TRUE(log.contains(QStringLiteral("WHERE knr = 'NONE' AND Bart = 'EK' AND aktiv = -1  2020.09.3014:05:09\r\n")));
    EXPECT_EQ(errors(), 0);
}

// An issued, ready or administered state is written only with the gate's permit for that unit and
// road; without one, or with another unit's, the writer stops and nothing changes.
TEST_P(StatusUnits, WritersRefuseAnIssuedReadyOrAdministeredStateWithoutThePermit)
{
    // Both units are ready for the same patient and admission. A permit for K2 therefore differs
    // from one for K1 in the unit number alone, and a refusal further down can only come from
    // comparing that number.
    unit(QStringLiteral("K1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    unit(QStringLiteral("K2"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    knownProduct(QStringLiteral("EK"));
    // Runs one write in a unit of work of its own and tells whether a HemoraError ended it. Other
    // exceptions are not caught and fail the test. If an ASSERT inside the write fails, the lambda
    // returns early without throwing; the result is then false and the surrounding EXPECT_TRUE
    // reports it as well.
    const auto refused = [&](const std::function<void()>& write) {
        bool threw = false;
        try {
            db().transaction(write);
        } catch (const HemoraError&) {
            threw = true;
        }
        return threw;
    };
    // The last entry is a padded BER: the check for the permit has to see through the trailing
    // blank. That differs from the wannaus stamp tested above, where "AUS " is not taken for AUS.
    for (const char* stat : {"AUS", "AUE", "WTG", "BER", "BEE", "VER", "BER "}) {
        SCOPED_TRACE(stat);
        const QString s = QString::fromLatin1(stat);
        // The call names a foreign owner on purpose. K1 is already BER, so a BER write that got
        // through would not show in the state; the patient P2 would show in the final comparison
        // with BER|P1.
        EXPECT_TRUE(refused([&] { DB_UPDATE::update_blutban1(-1, s, QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P2"),
                                                             QStringLiteral("0002"), db()); }));
        EXPECT_TRUE(refused([&] { DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(s, QStringLiteral("K1"), QStringLiteral("EK"), db()); }));
        // Assignments keep the same rule as stock rows. Creating one in such a state and changing
        // the state of one are both refused, and konszu must still be empty at the end.
        QString zu = s;
        EXPECT_TRUE(refused([&] { Module5::write_to_konszu(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EK"),
                                                           QStringLiteral("K1"), zu, QStringLiteral("2020.10.30"), QStringLiteral("A +"), QStringLiteral("EK"), db()); }));
        EXPECT_TRUE(refused([&] { DB_UPDATE::Update_Konszu_STAT(s, QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"),
                                                               QStringLiteral("0001"), db()); }));
    }
    // Another unit's permit, or a road that gives another state, is no permit for this write.
    EXPECT_TRUE(refused([&] {
        // The gate does grant the issue of K2. The refusal has to come from the writer, which
        // compares the unit on the permit with the K1 it is asked to change.
        const unitgate::Decision gate = unitgate::decide(db(), {QStringLiteral("K2"), QStringLiteral("EK"), QStringLiteral("P1"),
                                                                QStringLiteral("0001"), unitgate::Road::Issue});
        ASSERT_TRUE(gate) << gate.text.toStdString();
        DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("AUS"), QStringLiteral("K1"), QStringLiteral("EK"), db(), &*gate.permit);
    }));
    EXPECT_TRUE(refused([&] {
        // Here the unit is right and the state is wrong. The road Issue stands for AUS; VER is
        // written under the road Recording, as the last step of the unit walk shows.
        const unitgate::Decision gate = unitgate::decide(db(), {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"),
                                                                QStringLiteral("0001"), unitgate::Road::Issue});
        ASSERT_TRUE(gate) << gate.text.toStdString();
        DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("VER"), QStringLiteral("K1"), QStringLiteral("EK"), db(), &*gate.permit);
    }));
    // Her permit writes nobody else's unit, admission or assignment, and ends with its unit of work.
    const auto hers = [&](const std::function<void(const unitgate::Permit&)>& write) {
        // Each write gets a fresh permit, granted for K1, P1 and 0001 inside the same unit of
        // work. The four calls that follow then each leave that permit in one way: another patient
        // with another admission, another admission alone, another patient alone, and another
        // admission on the assignment.
        return refused([&] {
            unitgate::Decision gate = unitgate::decide(db(), {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"),
                                                              QStringLiteral("0001"), unitgate::Road::Issue});
            ASSERT_TRUE(gate) << gate.text.toStdString();
            write(*gate.permit);
        });
    };
    EXPECT_TRUE(hers([&](const unitgate::Permit& permit) {
        DB_UPDATE::update_blutban1(-1, QStringLiteral("AUS"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P2"),
                                   QStringLiteral("0002"), db(), &permit);
    }));
    EXPECT_TRUE(hers([&](const unitgate::Permit& permit) {
        DB_UPDATE::update_blutban1(-1, QStringLiteral("AUS"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"),
                                   QStringLiteral("0002"), db(), &permit);
    }));
    EXPECT_TRUE(hers([&](const unitgate::Permit& permit) {
        DB_UPDATE::Update_Blutban1_STAT_OWNER(QStringLiteral("AUS"), QStringLiteral("P2"), QStringLiteral("0001"), QString(""),
                                              QStringLiteral("K1"), QStringLiteral("EK"), db(), &permit);
    }));
    EXPECT_TRUE(hers([&](const unitgate::Permit& permit) {
        DB_UPDATE::Update_Konszu_STAT(QStringLiteral("AUS"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"),
                                      QStringLiteral("0003"), db(), &permit);
    }));
    // An optional is needed here because there is no permit before the gate has been asked. It
    // lives outside the unit of work so that the permit can outlast it.
    std::optional<unitgate::Permit> kept;
    db().transaction([&] {
        unitgate::Decision gate = unitgate::decide(db(), {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"),
                                                          QStringLiteral("0001"), unitgate::Road::Issue});
        // The permit is moved out, since it cannot be copied, and the unit of work then ends
        // normally without having written anything.
        kept = std::move(gate.permit);
    });
    ASSERT_TRUE(kept);
    // Unit, patient and state all match this permit. What is left to refuse it is that the unit of
    // work in which it was granted has ended, so a permit cannot be kept for a later write.
    EXPECT_TRUE(refused([&] { DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("AUS"), QStringLiteral("K1"), QStringLiteral("EK"), db(), &*kept); }));
    // Checked when the test is built: with no copy to be had, a permit has one holder at a time
    // and is passed on only by moving it or by pointer.
    static_assert(!std::is_copy_constructible_v<unitgate::Permit>);
    // One look at state and owner covers all the refusals above, those with P2 included: whatever
    // was attempted before the exception has not stayed.
    EXPECT_EQ(value(QStringLiteral("SELECT stat || '|' || Pnr FROM blutban1 WHERE KNR = 'K1'")), QStringLiteral("BER|P1"));
    EXPECT_EQ(count(QStringLiteral("konszu")), 0);
    // The states nobody needs a permit for.
    EXPECT_FALSE(refused([&] { DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("RES"), QStringLiteral("K1"), QStringLiteral("EK"), db()); }));
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'K1'")), QStringLiteral("RES"));
}

// A verdict makes her reserved unit ready only on what it rests on: never over a positive reading,
// never over a reaction line nobody read for this request.
TEST_P(StatusUnits, TheGateWeighsAVerdictOnItsReadings)
{
    knownProduct(QStringLiteral("EK"));
    unit(QStringLiteral("K1"), QStringLiteral("RES"), QStringLiteral("P1"), QStringLiteral("0001"));
    // The reservation stands in both places, the stock row and the assignment, as it does for a
    // unit that waits for its crossmatch.
    assignment(QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("RES"));
    struct Case {
        bool read, positive, permit;
    };
    // The fields are read, positive and the expected permit. Read and negative is granted; read
    // and positive is refused; not read is refused too, although positive is false there. A
    // missing reading must not be taken for a negative one.
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        // Each case asks in a unit of work of its own and writes nothing, so the unit is still
        // reserved when the next case asks.
        db().transaction([&] {
            unitgate::Ask ask{QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Verdict};
            // The result that the caller is about to file. The crossmatch step of the unit walk
            // asks with the same value and then files it in the same unit of work.
            ask.files = QStringLiteral("JA");
            ask.verdict = unitgate::VerdictBasis{c.read, c.positive};
            const unitgate::Decision gate = unitgate::decide(db(), ask);
            EXPECT_EQ(bool(gate), c.permit) << c.read << c.positive << " " << gate.text.toStdString();
            // The cause is compared as well. Without that, a refusal for something else, such as
            // an unknown product, would let the two negative cases pass without the readings
            // having been weighed.
            if (!c.permit) {
                EXPECT_EQ(gate.cause, unitgate::Cause::Crossmatch);
            }
        });
    }
}

TEST_P(StatusUnits, PrintMarksAssignmentsAndAlarmDates)
{
    // Both units start with druck 0, so the one row counted with -1 after the call can only have
    // been marked by it.
    unit(QStringLiteral("A"), QStringLiteral("RES"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EK"), 0);
    unit(QStringLiteral("B"), QString(""), QString(""), QString(""), QStringLiteral("EK"), 0);
    db().execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE KNR = 'B'"));
    // Only the units named, and only while still pending.
    withRelease([&](const Released& r) {
        DB_UPDATE::Update_Blutban1_Druck1_BY_Keys(r, {{QStringLiteral("A"), QStringLiteral("EK")}, {QStringLiteral("B"), QStringLiteral("EK")}}, db());
    });
    // B was named in the call as well, but its AKTIV is 0, so only A is marked.
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("druck = -1")), 1);
    DB_UPDATE::Update_Blutban1_druck0_BY_KNR_BART(QStringLiteral("A"), QStringLiteral("EK"), db());
    EXPECT_EQ(value(QStringLiteral("SELECT druck FROM blutban1 WHERE KNR = 'A'")), QStringLiteral("0"));

    // Two patients hold an assignment of the same unit. The call knows only unit and product and
    // so has to reach both rows. It sets them to aktiv 0 and keeps them, which is why the check
    // counts rows instead of expecting none.
    assignment(QStringLiteral("A"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("RES"));
    assignment(QStringLiteral("A"), QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("RES"));
    DB_UPDATE::UPDATE_KONSZU_AKTIV0_BY_KNR_BART(QStringLiteral("A"), QStringLiteral("EK"), db());
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("aktiv = 0")), 2);

    movement(QStringLiteral("M1"), QStringLiteral("A"), QStringLiteral("P1"), QStringLiteral("0001"));
    movement(QStringLiteral("M2"), QStringLiteral("B"), QStringLiteral("P1"), QStringLiteral("0002"));
    // One date lies after the new alarm date of 2020.10.01 and one before it. M1 moves from
    // 2020.10.07 to 2020.10.01, while M2 keeps 2020.09.30, since an alarm that is already earlier
    // must not be put off. M2 also belongs to admission 0002, which shows that the whole patient
    // is covered.
    db().execute(QStringLiteral("UPDATE konsbew SET aladat = '2020.10.07' WHERE INTKRANAL = 'M1'"));
    db().execute(QStringLiteral("UPDATE konsbew SET aladat = '2020.09.30' WHERE INTKRANAL = 'M2'"));
    // Brought forward only, all admissions of the patient (blank admission adds no condition).
    DB_UPDATE::Update_KONSBEW_AlaDat_BY_PNR_AUFNAHME_ETC(QStringLiteral("01.10.2020"), QStringLiteral("2020.10.01"),
                                                        QStringLiteral("P1"), QStringLiteral("  "), QString(""), QString(""), 1, db());
    EXPECT_EQ(value(QStringLiteral("SELECT aladat FROM konsbew WHERE INTKRANAL = 'M1'")), QStringLiteral("2020.10.01"));
    EXPECT_EQ(value(QStringLiteral("SELECT aladat FROM konsbew WHERE INTKRANAL = 'M2'")), QStringLiteral("2020.09.30"));

    // The movement is closed first, to show that entering an issue date also puts aktiv back to
    // -1. A caller that writes the date on a closed movement thereby makes it current again.
    db().execute(QStringLiteral("UPDATE konsbew SET aktiv = 0 WHERE INTKRANAL = 'M1'"));
    DB_UPDATE::Update_KONSBEW_AusDat_BY_PNR_AUFNAHME_ETC(QStringLiteral("30.09.2020"), QStringLiteral("2020.09.30"),
                                                        QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("A"),
                                                        QStringLiteral("EK"), QStringLiteral("M1"), db());
    EXPECT_EQ(value(QStringLiteral("SELECT aktiv FROM konsbew WHERE INTKRANAL = 'M1'")), QStringLiteral("-1"));
    EXPECT_EQ(errors(), 0);
}

TEST_P(StatusUnits, RecomputedOwner)
{
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    admission(QStringLiteral("P1"), QStringLiteral("0002"));
    // The admission is looked for in order: the one on the issue list, then the one on the
    // movement, then one the patient has. R2 has 0001 on the list and 0003 on the movement and
    // gets 0001; R3 takes 0003 from the movement; R4 finds none in either row and gets 0002, the
    // later of the two admissions set up. With MEHRFACHKREUZEN 0 the unit is freed even though the
    // list names a patient, and a list name of *** counts as no patient.
    struct Case {
        int mehrfach;
        const char* listAuf;   // nullptr: no issue-list row
        const char* listName;
        const char* moveAuf;   // nullptr: no movement row
        const char* stat;
        const char* pnr;
        const char* auf;
    } cases[] = {
        {0, "0001", "HUBER", nullptr, "", "", ""},
        {1, "0001", "HUBER", "0003", "BER", "P1", "0001"},
        {1, "", "HUBER", "0003", "BER", "P1", "0003"},
        {1, "", "HUBER", "", "BER", "P1", "0002"},
        {1, "", "HUBER", nullptr, "", "", ""},  // no admission to make it ready for: the gate leaves it free
        {1, "0001", "***", nullptr, "", "", ""},
        {1, nullptr, nullptr, nullptr, "", "", ""},
    };
    knownProduct(QStringLiteral("EK"));
    int n = 0;
    for (const Case& c : cases) {
        const QString knr = QStringLiteral("R") + QString::number(++n);
        settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), static_cast<short>(c.mehrfach));
        // Every unit starts as reserved for P9 and 0009, who appear in no expected result. An
        // owner that the reset failed to replace or clear therefore shows at once.
        unit(knr, QStringLiteral("RES"), QStringLiteral("P9"), QStringLiteral("0009"), QStringLiteral("EK"), 0, QStringLiteral("FK"));
        // A null pointer means that the row does not exist at all, while a blank text creates the
        // row without an admission. The reset treats the two differently, as R4 and R5 show.
        if (c.listAuf) issueList(knr, QStringLiteral("P1"), QString::fromLatin1(c.listAuf), QString::fromLatin1(c.listName));
        if (c.moveAuf) movement(knr + QStringLiteral("M"), knr, QStringLiteral("P1"), QString::fromLatin1(c.moveAuf));
        DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(knr, QStringLiteral("EK"), db());
        SCOPED_TRACE(knr.toStdString());
        EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ?"), {knr}), QString::fromLatin1(c.stat));
        EXPECT_EQ(value(QStringLiteral("SELECT Pnr FROM blutban1 WHERE KNR = ?"), {knr}), QString::fromLatin1(c.pnr));
        EXPECT_EQ(value(QStringLiteral("SELECT AUFNAHME FROM blutban1 WHERE KNR = ?"), {knr}), QString::fromLatin1(c.auf));
        // The reset marks the row with druck -1 whichever way it ends, whether the unit went to a
        // patient or was freed.
        EXPECT_EQ(value(QStringLiteral("SELECT druck FROM blutban1 WHERE KNR = ?"), {knr}), QStringLiteral("-1"));
    }
    EXPECT_EQ(errors(), 0);
}

// Off the issue list, a unit whose issue to her stands open on its movement is at her ward: the reset
// puts it back as issued to that admission under the gate's ReIssue, never leaves it free.
TEST_P(StatusUnits, ResetPutsAUnitWithAnOpenIssueBackAsIssued)
{
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    knownProduct(QStringLiteral("EK"));
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    // No issue list row is written for I1, so the reset finds no patient there. Only the movement
    // below can tell that the unit has left the stock.
    unit(QStringLiteral("I1"), QStringLiteral("AUS"), QStringLiteral("P1"), QStringLiteral("0001"));
    movement(QStringLiteral("I1M"), QStringLiteral("I1"), QStringLiteral("P1"), QStringLiteral("0001"));
    // An issue date together with a reason that begins with AUSGABE makes the issue stand open.
    // The reason here contains blanks, unlike the text the issue itself writes, and still has to
    // be recognised.
    db().execute(QStringLiteral("UPDATE konsbew SET ausdat = '2020.09.30', vonwo = 'AUSGABE 12 10:00:00' WHERE INTKRANAL = 'I1M'"));
    DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(QStringLiteral("I1"), QStringLiteral("EK"), db());
    EXPECT_EQ(value(QStringLiteral("SELECT stat || '|' || Pnr || '|' || AUFNAHME FROM blutban1 WHERE KNR = 'I1'")),
              QStringLiteral("AUS|P1|0001"));
    EXPECT_EQ(errors(), 0);
}

// A unit off the issue list whose open issue cannot be read: the error is reported, and the unit,
// which may still be issued, is not freed, whether the reset runs alone or inside a caller's unit
// of work (here the repair of the issue list, which then leaves the list as it was).
TEST_P(StatusUnits, ResetFreesNothingWhenTheOpenIssueCannotBeRead)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    unit(QStringLiteral("V1"), QStringLiteral("AUS"), QStringLiteral("P1"), QStringLiteral("0001"));
    unit(QStringLiteral("V2"), QStringLiteral("BER"), QStringLiteral("P5"), QStringLiteral("0001"));
    // The view goes before the table, because PostgreSQL refuses to drop a table that a view still
    // reads.
    db().execute(QStringLiteral("DROP VIEW Offene_Verabreicht"));
    hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE konsbew"));
    platform::ScriptedDialogs dialogs;
    // One answer is scripted for the one error the reset is expected to report. Without it the
    // error desk would have no choice to go on with.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(QStringLiteral("V1"), QStringLiteral("EK"), db());
    // The failed read must not be taken for an answer of no open issue. State, patient and
    // admission all stay, since a freed unit could be promised to someone else while it is still
    // at a ward.
    EXPECT_EQ(value(QStringLiteral("SELECT stat || '|' || Pnr || '|' || AUFNAHME FROM blutban1 WHERE KNR = 'V1'")),
              QStringLiteral("AUS|P1|0001"));
    EXPECT_EQ(errors(), 1);

    // Several answers lie ready here, because the repair reaches the same unreadable table and may
    // report more than one error on its way out.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    Module9::update_konszu(db());
    EXPECT_GE(errors(), 2);
    // V2 is ready and has no assignment, which is the kind of unit the repair works on. As the
    // movements cannot be read, it has to keep its state and its patient.
    EXPECT_EQ(value(QStringLiteral("SELECT stat || '|' || Pnr FROM blutban1 WHERE KNR = 'V2'")), QStringLiteral("BER|P5"));
}

TEST_P(StatusUnits, IssueClosesEveryOtherCurrentMovementOfTheUnit)
{
    // Every first admission is "0001": another patient's 0001 and this patient's other admission.
    patient(QStringLiteral("P1"));
    unit(QStringLiteral("U1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    issueList(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"));
    // Four movements of U1 are current and only the first matches in both patient and admission.
    // Closing by admission alone would leave OTHERPAT current, closing by patient alone would
    // leave OTHERADM, and BOTH differs in the two together.
    movement(QStringLiteral("OWN"), QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"));
    movement(QStringLiteral("OTHERPAT"), QStringLiteral("U1"), QStringLiteral("P2"), QStringLiteral("0001"));
    movement(QStringLiteral("OTHERADM"), QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0002"));
    movement(QStringLiteral("BOTH"), QStringLiteral("U1"), QStringLiteral("P3"), QStringLiteral("0004"));
    QString pnr("P1"), auf("0001"), knr("U1"), bart("EK");
    // The name of the person who takes the unit over comes in small letters with a trailing blank
    // and is stored trimmed and in capitals.
    gIssueTakenOverBy = QStringLiteral("meier ");
    issue(pnr, auf, knr, bart, 0);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("aktiv = -1")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT INTKRANAL FROM konsbew WHERE aktiv = -1")), QStringLiteral("OWN"));
    // This text is what kons::isIssueReason recognises later. It consists of the reason AUSGABE,
    // then 12, then the time 14:05:09, joined without separators.
    EXPECT_EQ(value(QStringLiteral("SELECT vonwo FROM konsbew WHERE INTKRANAL = 'OWN'")), QStringLiteral("AUSGABE1214:05:09"));
    EXPECT_EQ(value(QStringLiteral("SELECT UEBERNOMMEN FROM konsbew WHERE INTKRANAL = 'OWN'")), QStringLiteral("MEIER"));
    EXPECT_EQ(value(QStringLiteral("SELECT ausdatum FROM konsbew WHERE INTKRANAL = 'OWN'")), QStringLiteral("30.09.2020"));
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1'")), QStringLiteral("AUS"));
    // The issue does not delete the list row but replaces the name with ***. The other code has to
    // know this mark: the recomputed owner treats such a row as naming nobody, and the unit walk
    // does not count it as listed.
    EXPECT_EQ(value(QStringLiteral("SELECT Name FROM blutaust WHERE KNR = 'U1'")), QStringLiteral("***"));
    EXPECT_EQ(errors(), 0);
}

TEST_P(StatusUnits, IssueGuardsAndExternalHouse)
{
    patient(QStringLiteral("P1"));
    // The ward EXT1 belongs to an external house through the row in konten. That alone has no
    // effect on the first two issues; the setting EXTERNES_HAUS is switched on only before the
    // third.
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EXT1"));
    db().execute(QStringLiteral("INSERT INTO konten (stat, ext_kurz, extern, aktiv) VALUES ('EXT1', 'NB', -1, -1)"));
    // Not on the issue list: nothing is issued, this admission's assignment goes.
    unit(QStringLiteral("U1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    // Written so that its removal can be seen: the issue stops because the list does not name the
    // unit, yet it still clears the assignment of this admission.
    assignment(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    QString pnr("P1"), auf("0001"), knr("U1"), bart("EK");
    issue(pnr, auf, knr, bart, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1'")), QStringLiteral("BER"));
    EXPECT_EQ(count(QStringLiteral("konszu")), 0);
    // Listed RES without multiple crossmatch: not issued.
    unit(QStringLiteral("U2"), QStringLiteral("RES"), QStringLiteral("P1"), QStringLiteral("0001"));
    issueList(QStringLiteral("U2"), QStringLiteral("P1"), QStringLiteral("0001"));
    knr = QStringLiteral("U2");
    issue(pnr, auf, knr, bart, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U2'")), QStringLiteral("RES"));
    // External house in another database: WTG and archived with every closed unit of the stock.
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    unit(QStringLiteral("U3"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    // This unit has no part in the issue. It is closed, so the sweep that follows an external
    // issue takes it along with U3.
    unit(QStringLiteral("OLD"), QStringLiteral("VRN"));
    issueList(QStringLiteral("U3"), QStringLiteral("P1"), QStringLiteral("0001"));
    movement(QStringLiteral("M3"), QStringLiteral("U3"), QStringLiteral("P1"), QStringLiteral("0001"));
    knr = QStringLiteral("U3");
    issue(pnr, auf, knr, bart, 0);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR IN ('U3', 'OLD')")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM ban1old WHERE knr = 'U3'")), QStringLiteral("WTG"));
    // Only U3 and OLD have moved. U1, still ready, and U2, still reserved, remain in stock, so the
    // sweep goes by the state of the unit and not by the patient.
    EXPECT_EQ(count(QStringLiteral("ban1old")), 2);
    // The unit itself ends as WTG, but its movement still says that it was issued. The way the
    // unit went stays readable after the stock row is gone.
    EXPECT_TRUE(kons::isIssueReason(value(QStringLiteral("SELECT vonwo FROM konsbew WHERE INTKRANAL = 'M3'"))));
    EXPECT_EQ(errors(), 0);
}

TEST_P(StatusUnits, IssueNoteResults)
{
    patient(QStringLiteral("P1"));
    // The two products are opposites: EK needs a crossmatch and is not autologous, EB is
    // autologous and needs none. The result printed on the note depends on that difference.
    product(QStringLiteral("EK"), -1, 0);
    product(QStringLiteral("EB"), 0, -1);
    settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 1);
    // The result is filed with a trailing blank, while the note below shows JA without it.
    db().execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) "
                                "VALUES ('K1', 'P1', '0001', 'U1', 'EK', 'JA ', -1)"));
    unit(QStringLiteral("U1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    issueList(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"));
    movement(QStringLiteral("M1"), QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"));
    // A movement status other than FK leads to 0 in the last field of the note. The next test sets
    // FK and gets 1.
    db().execute(QStringLiteral("UPDATE konsbew SET Status = 'X' WHERE INTKRANAL = 'M1'"));
    QString pnr("P1"), auf("0001"), knr("U1"), bart("EK");
    issue(pnr, auf, knr, bart, 0);
    // Her older "NEIN" stays current beside the "JA" filed after it: the note names her newest word.
    db().execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, wannein, aktiv) VALUES "
                                "('K3a', 'P1', '0001', 'U3', 'EK', 'NEIN', '2026.12.0108:00:00', -1), "
                                "('K3b', 'P1', '0001', 'U3', 'EK', 'JA', '2026.12.0109:00:00', -1)"));
    unit(QStringLiteral("U3"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    issueList(QStringLiteral("U3"), QStringLiteral("P1"), QStringLiteral("0001"));
    movement(QStringLiteral("M3"), QStringLiteral("U3"), QStringLiteral("P1"), QStringLiteral("0001"));
    db().execute(QStringLiteral("UPDATE konsbew SET Status = 'X' WHERE INTKRANAL = 'M3'"));
    knr = QStringLiteral("U3");
    issue(pnr, auf, knr, bart, 0);
    // An autologous product without crossmatch and OHNE_KT = 1: "VERTRÄGLICH".
    settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), 1);
    unit(QStringLiteral("U2"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EB"));
    issueList(QStringLiteral("U2"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("HUBER"), QStringLiteral("EB"));
    knr = QStringLiteral("U2"), bart = QStringLiteral("EB");
    issue(pnr, auf, knr, bart, 0);
    // Each entry reads unit, product, patient, admission, result and the fk mark, in the order of
    // the issues. U2 has no filed result at all, and its text comes from the setting for products
    // without a crossmatch.
    EXPECT_EQ(notes, QStringList({QStringLiteral("U1|EK|P1|0001|JA|0"), QStringLiteral("U3|EK|P1|0001|JA|0"),
                                  QStringLiteral("U2|EB|P1|0001|VERTRÄGLICH|0")}));
    EXPECT_EQ(gSapBookOnUnitSlip, 0);
    // The variable is global and outlives this test, so it is put back for whatever runs
    // afterwards.
    gSapBookOnUnitSlip = -1;
}

// A unit crossmatched elsewhere gets its note with "JA" and fk 1 (none when the site prints such
// notes only at assignment); an emergency issue is marked only where the site records it.
TEST_P(StatusUnits, IssueOfAUnitCrossmatchedElsewhereAndInAnEmergency)
{
    patient(QStringLiteral("P1"));
    product(QStringLiteral("EK"), -1, 0);
    settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 1);
    QString pnr("P1"), auf("0001"), bart("EK");
    // Sets up one unit that was crossmatched elsewhere, issues it and returns the emergency mark
    // from its movement. The lambda hides the fixture's method of the same name, which is why that
    // one has to be called through this.
    const auto issue = [&](const char* knr, int notfall) {
        const QString k = QString::fromLatin1(knr);
        unit(k, QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EK"), -1, QStringLiteral("FK"));
        issueList(k, QStringLiteral("P1"), QStringLiteral("0001"));
        movement(QStringLiteral("M") + k, k, QStringLiteral("P1"), QStringLiteral("0001"));
        // The mark is set on the movement as well as on the stock row. The helper that creates the
        // movement is not given it.
        db().execute(QStringLiteral("UPDATE konsbew SET Status = 'FK' WHERE knr = ?"), {k});
        QString kk = k;
        this->issue(pnr, auf, kk, bart, static_cast<short>(notfall));
        return value(QStringLiteral("SELECT NOTFALLAUSGABE FROM konsbew WHERE knr = ?"), {k});
    };
    EXPECT_NE(issue("F1", -1), QStringLiteral("-1"));  // KONSAUS_NOTFALL 0: not written
    settings::setInteger(QStringLiteral("KONSAUS_NOTFALL"), 1);
    EXPECT_EQ(issue("F2", -1), QStringLiteral("-1"));
    EXPECT_EQ(issue("F3", 0), QStringLiteral("0"));
    // From here on no note is printed for such units at issue. F4 and F5 are issued after this
    // line and are missing from the list of notes below.
    settings::setInteger(QStringLiteral("KONSBEGL_FK_NUR_BEI_ZUWEISUNG"), 1);
    issue("F4", 0);
    EXPECT_EQ(issue("F5", -10), QStringLiteral("-10"));  // the closing sweep's own value
    EXPECT_EQ(notes, QStringList({QStringLiteral("F1|EK|P1|0001|JA|1"), QStringLiteral("F2|EK|P1|0001|JA|1"),
                                  QStringLiteral("F3|EK|P1|0001|JA|1")}));
    for (const char* k : {"F1", "F2", "F3", "F4"})
        EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ?"), {QString::fromLatin1(k)}), QStringLiteral("AUS")) << k;
    EXPECT_EQ(errors(), 0);
}

// Without an admission the issue looks for it in the unit's movement: a row without admission says
// "-1-", no row "-2-"; then nothing is issued.
TEST_P(StatusUnits, IssueWithoutAdmissionSaysWhichLookupFound)
{
    patient(QStringLiteral("P1"));
    unit(QStringLiteral("N1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    issueList(QStringLiteral("N1"), QStringLiteral("P1"), QStringLiteral("0001"));
    movement(QStringLiteral("MN1"), QStringLiteral("N1"), QStringLiteral("P1"), QStringLiteral("0001"));
    // The row stays and only its admission goes. That makes the first lookup succeed without a
    // result, while N2, which has no movement at all, fails one step earlier.
    db().execute(QStringLiteral("UPDATE konsbew SET Aufnahme = NULL WHERE INTKRANAL = 'MN1'"));
    unit(QStringLiteral("N2"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    issueList(QStringLiteral("N2"), QStringLiteral("P1"), QStringLiteral("0001"));
    for (const char* knr : {"N1", "N2"}) {
        // Created anew for each unit, so that the count of prompts below covers one issue only.
        platform::ScriptedDialogs dialogs;
        // An admission of two blanks counts as missing and sends the issue to the movement. All
        // four values are fresh in each pass, because the issue takes them as variables of the
        // caller.
        QString pnr("P1"), auf("  "), k(QString::fromLatin1(knr)), bart("EK");
        issue(pnr, auf, k, bart, 0);
        // This has to stop the test when no prompt was shown, because the next lines read the
        // first element of the list.
        ASSERT_EQ(platform::script::shown().size(), 1) << knr;
        EXPECT_EQ(platform::script::shown().front().prompt,
                  QStringLiteral("Keine Aufnahme vorhanden! ") + (k == "N1" ? QStringLiteral("-1-") : QStringLiteral("-2-")));
        EXPECT_EQ(platform::script::shown().front().buttons, platform::vbOKOnly);
        EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ?"), {k}), QStringLiteral("BER")) << knr;
    }
    EXPECT_EQ(errors(), 0);
}

// Inside the issue's unit nobody is asked and nothing is logged: rerun after a deadlock, the unit
// still says "-2-" and writes its lines once, after it has ended.
TEST_P(StatusUnits, IssueAsksAndLogsOnceAfterItsUnitAlsoWhenRerun)
{
    patient(QStringLiteral("P1"));
    unit(QStringLiteral("N2"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    issueList(QStringLiteral("N2"), QStringLiteral("P1"), QStringLiteral("0001"));
    platform::ScriptedDialogs dialogs;
    // Makes step 5 of the procedure fail as a conflict between transactions would, so that the
    // unit of work is run again. A question or log line inside it would then appear twice.
    Proc::failStepForTest(QStringLiteral("statusänderung"), 5, err::SerializationFailure);
    QString pnr("P1"), auf("  "), k("N2"), bart("EK");
    issue(pnr, auf, k, bart, 0);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().front().prompt, QStringLiteral("Keine Aufnahme vorhanden! -2-"));
    // One issue writes two lines that begin this way to the log of the units. A larger number
    // would mean that the first, abandoned run had logged too.
    EXPECT_EQ(readLog(gLogKonserven).count(QStringLiteral("STATUSÄNDERUNG P1 ")), 2);
    EXPECT_EQ(readLog(QStringLiteral("Statusaenderung_AUSGABE.Log")).count(QStringLiteral("\tP1\t")), 1);
    EXPECT_EQ(errors(), 0);
}

TEST_P(StatusUnits, TakeBackAndRenewedCrossmatch)
{
    patient(QStringLiteral("P1"));
    // The request gets the figures 2 and 1; the last checks of this test read them back after both
    // steps.
    request(QStringLiteral("P1"), QStringLiteral("0001"), 2, 1);
    unit(QStringLiteral("U1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EK"), -1,
         QStringLiteral("FK"));
    issueList(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"));
    movement(QStringLiteral("M1"), QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"));
    assignment(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    // The values are padded on purpose. The procedure trims them in the caller's own variables, as
    // the two checks after the call show, so the caller goes on with the clean values; the
    // take-back further down is called with the same variables.
    QString pnr(" P1 "), auf("0001 "), knr("U1"), bart(" EK");
    Module9::statusänderung_erneute_kreuzprobe(pnr, auf, knr, bart, db());
    EXPECT_EQ(pnr, QStringLiteral("P1"));
    EXPECT_EQ(bart, QStringLiteral("EK"));
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1")), QStringLiteral("RES"));
    // A renewed crossmatch keeps the mark that the unit was crossmatched elsewhere, whereas the
    // take-back below resets it to one blank.
    EXPECT_EQ(value(QStringLiteral("SELECT status FROM blutban1")), QStringLiteral("FK"));
    EXPECT_EQ(value(QStringLiteral("SELECT druck FROM blutban1")), QStringLiteral("0"));
    // The movement ends at -2 here and at 0 after a take-back. Together with the reasons NEUE_KP
    // and ANF_RETOUR this keeps the two ways of closing apart, and neither leaves the movement
    // current.
    EXPECT_EQ(value(QStringLiteral("SELECT aktiv FROM konsbew")), QStringLiteral("-2"));
    EXPECT_EQ(value(QStringLiteral("SELECT vonwo FROM konsbew")), QStringLiteral("NEUE_KP1214:05:09"));
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM konszu")), QStringLiteral("RES"));
    // The list row is deleted, unlike at an issue, which leaves it with the name ***.
    EXPECT_EQ(count(QStringLiteral("blutaust")), 0);

    // Crossmatched again, then the request is withdrawn.
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER'"));
    db().execute(QStringLiteral("UPDATE konszu SET stat = 'BER'"));
    issueList(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"));
    // A second movement is needed, since the first was closed by the renewed crossmatch and the
    // take-back works on the current one.
    movement(QStringLiteral("M2"), QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"));
    Module9::statusänderung_ruecknahme(pnr, auf, knr, bart, db());
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1")), QString(""));
    EXPECT_EQ(value(QStringLiteral("SELECT Pnr FROM blutban1")), QString(""));
    EXPECT_EQ(value(QStringLiteral("SELECT status FROM blutban1")), QStringLiteral(" "));
    EXPECT_EQ(value(QStringLiteral("SELECT aktiv FROM konsbew WHERE INTKRANAL = 'M2'")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT vonwo FROM konsbew WHERE INTKRANAL = 'M2'")), QStringLiteral("ANF_RETOUR1214:05:09"));
    EXPECT_EQ(count(QStringLiteral("konszu")), 0);
    EXPECT_EQ(count(QStringLiteral("blutaust")), 0);
    // Across the two steps the request set up with 2 and 1 has come down to Kanz 1 and K_rest 0.
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM patkr_a")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT Kanz FROM patkr_a")), QStringLiteral("1"));
    EXPECT_EQ(errors(), 0);
}

TEST_P(StatusUnits, AssignmentRepair)
{
    knownProduct(QStringLiteral("EK"));
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    product(QStringLiteral("EB"), 0, -1);
    // The stock row names P1 and the assignment names P7. An existing assignment holds the unit
    // even for another patient, so the repair must not add a second one for P1.
    unit(QStringLiteral("HELD"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    assignment(QStringLiteral("HELD"), QStringLiteral("P7"), QStringLiteral("0001"), QStringLiteral("BER"));
    // An assignment whose unit number carries a trailing blank holds its unit as well.
    unit(QStringLiteral("PADDED"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    assignment(QStringLiteral("PADDED "), QStringLiteral("P7"), QStringLiteral("0001"), QStringLiteral("BER"));
    // The plain case for the repair: ready for a known patient with an admission, and only the
    // assignment is missing. It is created with the state of the stock row.
    unit(QStringLiteral("OWNED"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    // The finding asks for a retest, so the assignment comes back as RES and not as the BEE of the
    // stock row. Copying the state over would show the unit as ready before the retest is done.
    unit(QStringLiteral("RETEST"), QStringLiteral("BEE"), QStringLiteral("P1"), QStringLiteral("0001"));
    finding(QStringLiteral("RETEST"), QStringLiteral("P1"), QStringLiteral("0001"), -1);
    // An autologous unit that names no patient cannot be given to anyone else. It is taken out of
    // stock by AKTIV 0 instead of being freed.
    unit(QStringLiteral("AUTO"), QStringLiteral("BER"), QStringLiteral("  "), QString(""), QStringLiteral("EB"));
    unit(QStringLiteral("ORPHAN"), QStringLiteral("BER"), QStringLiteral("P5"), QStringLiteral("0001"));
    db().execute(QStringLiteral("DELETE FROM patstamm WHERE pnr = 'P5'"));  // nobody known by that number
    // An issued unit has no assignment either, but it is not ready in stock. The repair must leave
    // it alone and must not create an assignment for it.
    unit(QStringLiteral("OTHER"), QStringLiteral("AUS"), QStringLiteral("P1"), QStringLiteral("0001"));
    Module9::update_konszu(db());
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'HELD'")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM konszu WHERE knr = 'OWNED'")), QStringLiteral("BER"));
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM konszu WHERE knr = 'RETEST'")), QStringLiteral("RES"));
    EXPECT_EQ(value(QStringLiteral("SELECT AKTIV FROM blutban1 WHERE KNR = 'AUTO'")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'ORPHAN'")), QString(""));
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'OTHER'")), QStringLiteral("AUS"));
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("RTRIM(knr) = 'PADDED'")), 1);
    // HELD and PADDED keep the one they had, OWNED and RETEST get a new one. AUTO, ORPHAN and
    // OTHER have none.
    EXPECT_EQ(count(QStringLiteral("konszu")), 4);
    EXPECT_EQ(errors(), 0);
}

// Her ready autologous unit the gate refuses at the rebuild (expired here) stays reserved for its
// known donor and is named after the rebuild; only a donor nobody knows takes it out of stock.
TEST_P(StatusUnits, AssignmentRepairKeepsARefusedAutologousUnitForItsDonor)
{
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    product(QStringLiteral("EB"), 0, -1);
    unit(QStringLiteral("DONOR"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EB"));
    // The expiry is held in two columns, one in the order year, month, day and one in the German
    // order. Both are moved to 1 September, before the day on which the tests run.
    db().execute(QStringLiteral("UPDATE blutban1 SET abldat = '2020.09.01', ABLDATUM = '01.09.2020' WHERE KNR = 'DONOR'"));
    platform::ScriptedDialogs dialogs;
    Module9::update_konszu(db());
    // The unit goes from ready to reserved, and both its patient and its place in stock remain.
    EXPECT_EQ(value(QStringLiteral("SELECT stat || '|' || Pnr || '|' || AKTIV FROM blutban1 WHERE KNR = 'DONOR'")), QStringLiteral("RES|P1|-1"));
    // No assignment is made for it, since one is created only when the gate lets the unit be ready
    // for the patient.
    EXPECT_EQ(count(QStringLiteral("konszu")), 0);
    // The refusal is told in a single message and is not an error, as the count at the end
    // confirms. ASSERT is needed because the text of the first message is read next.
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_TRUE(platform::script::shown().front().prompt.endsWith(QStringLiteral("Sie bleibt für den Spender P1 reserviert.")))
        << platform::script::shown().front().prompt.toStdString();
    EXPECT_EQ(errors(), 0);
}

// Another workstation releases U1 while the repair runs; it also holds U0, so the repair waits for
// it. The released unit must not come back as prepared for its old patient.
TEST_P(StatusUnits, AssignmentRepairNeverBringsBackAReleasedReservation)
{
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    // U0 is ready and has no assignment, so the repair has to lock it. The other workstation has
    // changed that row and not yet committed, which is what makes the repair wait.
    unit(QStringLiteral("U0"), QStringLiteral("BER"), QStringLiteral("P5"), QStringLiteral("0001"));
    unit(QStringLiteral("U1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    assignment(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    // Tells this thread that the release has been written but not committed. Starting the repair
    // earlier could let it finish before the release begins, and the test would prove nothing.
    std::atomic<bool> releasing{false};
    std::thread other([&] {
        // The other workstation gets a connection of its own on its own thread; within one
        // connection the two would share a transaction and could not wait for each other.
        db::Database own = openAnother();
        own.transaction([&] {
            own.execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE KNR = 'U0'"));
            own.execute(QStringLiteral("UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '' WHERE KNR = 'U1'"));
            own.execute(QStringLiteral("DELETE FROM konszu WHERE knr = 'U1'"));
            releasing = true;
            // The transaction stays open long enough for the repair to run into the lock. The
            // changes become visible to the repair only after that.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!releasing) std::this_thread::yield();
    Module9::update_konszu(db());
    other.join();
    // If the repair had used what it read before waiting, U1 would have its assignment for P1
    // back. Nothing is created for U0 either.
    EXPECT_EQ(count(QStringLiteral("konszu")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1'")), QString(""));
    // This comes from the repair and not from the other workstation, which changed only druck on
    // U0.
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U0'")), QString(""));
    EXPECT_EQ(errors(), 0);
}

// The repair locks only the units it may repair (ready in stock without an assignment): a unit the
// list merely names, here one reserved in stock and prepared for another patient under several
// crossmatches, stays free for a take-back or booking, which then waits only for the list's own
// table lock, never the rebuild for it. The repair leaves it as it is.
TEST_P(StatusUnits, AssignmentRepairLocksOnlyTheUnitsItRepairs)
{
    if (db().engine() != schema::Engine::PostgreSQL) GTEST_SKIP() << "SQLite locks the whole file for every writer";
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    unit(QStringLiteral("U2"), QStringLiteral("RES"), QStringLiteral("P1"), QStringLiteral("0001"));
    // This assignment is ready for P7 while the stock row is reserved for P1. The list's query
    // comes across the unit, but the repair has nothing to do on it.
    assignment(QStringLiteral("U2"), QStringLiteral("P7"), QStringLiteral("0001"), QStringLiteral("BER"));
    unit(QStringLiteral("U3"), QStringLiteral("RES"), QStringLiteral("P1"), QStringLiteral("0001"));
    // The counterpart to U2 and U3: ready and without an assignment. That it is found locked also
    // shows that the probe can detect a lock, without which the two negative results would mean
    // little.
    unit(QStringLiteral("U4"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    // Another workstation asks for the lock: a connection of its own, on a thread of its own (on
    // this thread a second connection inside the unit is refused before it could wait).
    const auto lockedElsewhere = [&](const char* knr) {
        bool locked = false;
        std::thread probe([&] {
            db::Database other = openAnother();
            try {
                other.transaction([&] {
                    // NOWAIT makes the query fail at once when the row is locked. Waiting would
                    // never end here, because the thread that holds the lock is itself waiting for
                    // this probe to finish.
                    other.query(QStringLiteral("SELECT knr FROM blutban1 WHERE knr = ? FOR UPDATE NOWAIT"), {QString::fromLatin1(knr)});
                }, 1);
            } catch (const HemoraError&) {
                locked = true;
            }
            other.close();
        });
        // The thread is joined before the result is read, so a plain bool is enough to carry it.
        probe.join();
        return locked;
    };
    // The repair joins this outer unit of work, so its locks are still held while the probes ask.
    // Run on its own, it would have released them on return.
    db().transaction([&] {
        Module9::update_konszu(db());
        EXPECT_FALSE(lockedElsewhere("U2"));
        EXPECT_FALSE(lockedElsewhere("U3"));
        EXPECT_TRUE(lockedElsewhere("U4"));
    });
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U2'")), QStringLiteral("RES"));
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U2' AND stat = 'BER'")), 1);
    EXPECT_EQ(errors(), 0);
}

// ---- the issue list's rebuild: the repair, then the list, in one unit of work

int& listWrites()
{
    // The watcher that counts is a lambda without captures, so the counter has to be reachable by
    // name. It outlives the single test and must be set to 0 before each use.
    static int n = 0;
    return n;
}

// The statements seen since the list's table was locked. The first entry is an empty marker added
// by the lock itself, so an empty list means that no lock has been taken yet. Like the counter
// above it is shared between tests and has to be cleared first.
QStringList& underLock()
{
    static QStringList statements;
    return statements;
}

// Adds what the tests of the list need: assignments with the names the list shows, the rebuild as
// a unit of work, and a sorted text picture of list and assignments. The common check is that a
// rebuild over an existing list leaves the same picture as one onto an empty list.
struct IssueListRebuild : StatusUnits {
    // An assignment as the crossmatch leaves it, with the names the list shows.
    void prepared(const QString& knr, const QString& pnr, const QString& auf, const QString& stat, const QString& key = QString())
    {
        // Without a given key the row is named by patient, admission and unit, for example P1,
        // 0001 and U1 as P10001U1. A second assignment of the same unit for the same patient and
        // admission needs a key of its own, as TWICE gets below.
        db().execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, name, vorname, konsbgr, abldat, aktiv) "
                                    "VALUES (?, ?, ?, 'EK', ?, ?, 'HUBER', 'ANNA', 'A  pos', '2020.10.30', -1)"),
                     {key.isEmpty() ? pnr + auf + knr : key, pnr, auf, knr, stat});
    }
    void rebuild(db::Database& db1)
    {
        // The repair and the writing of the list belong in one unit of work. When a test has
        // already opened one, this joins it, and the locks taken stay until the outer one ends.
        db1.transaction([&] { Module5::rebuild_issue_list(db1); });
    }
    void rebuild() { rebuild(db()); }
    // The list and the assignments as a person reads them: every column but the workstation that wrote a row.
    QStringList list()
    {
        QStringList out;
        // The workstation is left out because an untouched row keeps the name of the one that
        // wrote it, while a rebuild onto an empty list writes every row anew. Including it would
        // make equal lists look different.
        const db::Recordset rs = db().query(QStringLiteral("SELECT Intb1old, Pnr, Aufnahme, KNR, Bart, Bgr, Name, Vorname, Geschlecht, Gdat, "
                                                           "PatBgr, opdatum, Abldatum FROM blutaust"));
        for (const QVariantList& r : rs.rows()) {
            QStringList cells;
            // A null is written out as a word of its own, so that a column left null by one way of
            // building and blank by the other shows as a difference.
            for (const QVariant& v : r) cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        // The assignments go into the same picture under a prefix, since the repair inside the
        // rebuild may create and remove them. The prefix also lets a test count them separately.
        const db::Recordset zu = db().query(QStringLiteral("SELECT knr, pnr, stat FROM konszu WHERE aktiv = -1"));
        for (const QVariantList& r : zu.rows()) out << QStringLiteral("konszu ") + r.at(0).toString().trimmed() + QLatin1Char('/') +
                                                      r.at(1).toString().trimmed() + QLatin1Char('/') + r.at(2).toString().trimmed();
        // Neither query asks for an order, so the lines are sorted before two pictures can be
        // compared.
        out.sort();
        return out;
    }
    // What a rebuild onto an empty list leaves.
    QStringList fullRebuild()
    {
        // This clears the list under test and builds it again. Whatever a test wants to know about
        // the incremental result has to be read beforehand.
        db().execute(QStringLiteral("DELETE FROM blutaust"));
        rebuild();
        return list();
    }
    // Whether another workstation's booking could write the list now, or would wait.
    bool listLockedElsewhere()
    {
        bool locked = false;
        std::thread probe([&] {
            db::Database other = openAnother();
            try {
                // ROW EXCLUSIVE is the lock that an ordinary insert, update or delete takes, so
                // the probe meets what a booking would meet. NOWAIT turns waiting into an error,
                // which is needed because the thread holding the lock waits for the probe. The
                // statement exists only on PostgreSQL, and the test that uses it skips the other
                // engine.
                other.transaction([&] { other.execute(QStringLiteral("LOCK TABLE blutaust IN ROW EXCLUSIVE MODE NOWAIT")); }, 1);
            } catch (const HemoraError&) {
                locked = true;
            }
            other.close();
        });
        probe.join();
        return locked;
    }
};

// Between two rebuilds units change their standing: one is reserved, one crossmatched for a
// retest, one leaves the stock, one's admission ends, one is prepared twice, one comes new, one
// waits ready without its assignment. The second rebuild writes only what changed and leaves the
// list exactly as a rebuild onto an empty list does.
TEST_P(IssueListRebuild, LeavesTheListAsARebuildFromNothing)
{
    patient(QStringLiteral("P1"));
    patient(QStringLiteral("P2"), QStringLiteral("0  neg"));
    patient(QStringLiteral("P0"));
    for (const char* p : {"P1", "P2", "P0"}) admission(QString::fromLatin1(p), QStringLiteral("0001"));
    // The unit and the patient it is prepared for; NEW has no assignment yet.
    const std::pair<const char*, const char*> units[] = {{"STAYS", "P1"}, {"RESERVED", "P1"}, {"RETEST", "P1"}, {"GONE", "P1"},
                                                         {"ENDED", "P2"}, {"TWICE", "P1"},    {"REGROUP", "P0"}, {"NEW", nullptr}};
    for (const auto& [k, p] : units) {
        // Every stock row names P1, whoever the assignment names. Where the two differ, as for
        // ENDED and REGROUP, the patient on the list has to come from the assignment.
        unit(QString::fromLatin1(k), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
        if (p) prepared(QString::fromLatin1(k), QString::fromLatin1(p), QStringLiteral("0001"), QStringLiteral("BER"));
    }
    rebuild();
    const QStringList first = list();
    EXPECT_EQ(first.filter(QStringLiteral("konszu ")).size(), 7);
    EXPECT_EQ(first.size() - 7, 7);
    // A mark that shows which rows the next rebuild writes: a written row takes the name of this
    // workstation, an untouched one keeps LEFT.
    db().execute(QStringLiteral("UPDATE blutaust SET CompName = 'LEFT'"));
    // A row whose columns changed is written in place (on the local file it keeps its row number).
    const bool local = db().engine() == schema::Engine::SQLite;
    const QString regrouped = local ? value(QStringLiteral("SELECT rowid FROM blutaust WHERE KNR = 'REGROUP'")) : QString();

    db().execute(QStringLiteral("UPDATE konszu SET stat = 'RES' WHERE knr = 'RESERVED'"));
    // The assignment of RETEST stays BER here. Only the finding says that the unit has to be
    // tested again, and the rebuild must take that into account.
    finding(QStringLiteral("RETEST"), QStringLiteral("P1"), QStringLiteral("0001"), -1);
    db().execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE KNR = 'GONE'"));
    db().execute(QStringLiteral("UPDATE patdat SET aktiv = 0 WHERE pnr = 'P2'"));
    // The same unit for the same patient and admission, under a second key. The list cannot tell
    // which assignment is meant and shows the unit under the name ***.
    prepared(QStringLiteral("TWICE"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"), QStringLiteral("ZZTWICE"));
    prepared(QStringLiteral("NEW"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BEE"));
    db().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A  neg' WHERE pnr = 'P0'"));
    unit(QStringLiteral("READY"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    rebuild();
    const QStringList incremental = list();
    // The unchanged row was left where it stood; GONE left the list and its assignment went.
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'STAYS' AND CompName = 'LEFT'")), 1);
    // Four different reasons take a ready unit off the list: its assignment is only reserved, a
    // retest is open, it has left the stock, or the admission has ended.
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR IN ('RESERVED', 'RETEST', 'GONE', 'ENDED')")), 0);
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'GONE'")), 0);
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'TWICE' AND Name = '***'")), 1);
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'NEW'")), 1);
    // The new group and the name of this workstation in one row show that the row was rewritten
    // and not merely read.
    EXPECT_EQ(value(QStringLiteral("SELECT PatBgr || '@' || CompName FROM blutaust WHERE KNR = 'REGROUP'")), QStringLiteral("A  neg@WS1"));
    if (local) {
        // The same row number means that the row was updated in place. Deleting and inserting it
        // would give the same content but usually another number.
        EXPECT_EQ(value(QStringLiteral("SELECT rowid FROM blutaust WHERE KNR = 'REGROUP'")), regrouped);
    }
    // This covers everything not checked singly above, the assignments included.
    EXPECT_EQ(incremental, fullRebuild());
    EXPECT_EQ(errors(), 0);
}

// Her group corrected with 90 units ready for her: every row of hers changes alike and goes in a
// few statements, not one a row, each one waited for by every other workstation's booking.
TEST_P(IssueListRebuild, RewritesRowsChangedAlikeInAFewStatements)
{
    patient(QStringLiteral("P1"));
    patient(QStringLiteral("P2"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    admission(QStringLiteral("P2"), QStringLiteral("0001"));
    // The units are U000 to U089, all of one patient, so one correction to her master data changes
    // 90 rows of the list.
    for (int i = 0; i < 90; ++i) {
        const QString knr = QStringLiteral("U%1").arg(i, 3, 10, QLatin1Char('0'));
        unit(knr, QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
        prepared(knr, QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    }
    // The row of another patient, which has to keep its mark and shows that the grouped update
    // does not reach beyond the rows meant.
    unit(QStringLiteral("OTHER"), QStringLiteral("BER"), QStringLiteral("P2"), QStringLiteral("0001"));
    prepared(QStringLiteral("OTHER"), QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("BER"));
    rebuild();
    db().execute(QStringLiteral("UPDATE blutaust SET CompName = 'LEFT'"));
    db().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A  neg' WHERE pnr = 'P1'"));
    // One row of hers changes in a second column too: it goes on its own.
    db().execute(QStringLiteral("UPDATE konszu SET name = 'BERGER' WHERE knr = 'U007'"));
    // Set to zero only now, because the first rebuild has already written all 91 rows.
    listWrites() = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        // Counts by the start of the statement, so that reading the list and writing to other
        // tables do not enter into the figure.
        if (sql.startsWith(QLatin1String("UPDATE blutaust")) || sql.startsWith(QLatin1String("DELETE FROM blutaust")) ||
            sql.startsWith(QLatin1String("INSERT INTO blutaust")))
            ++listWrites();
    });
    rebuild();
    // The watcher applies to the whole database layer. The fixture's own one is put back straight
    // after the rebuild, before the checks run further statements.
    db::setStatementWatcher(test::fixtureStatementWatcher());
    // 89 rows change alike and U007 goes by itself. The limit of 4 leaves room for splitting into
    // batches, but one statement a row, 90 in all, would fail.
    EXPECT_LE(listWrites(), 4);
    // U007 is among the 90, as it got the new group together with its new name.
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("Pnr = 'P1' AND PatBgr = 'A  neg' AND CompName = 'WS1'")), 90);
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'U007' AND Name = 'BERGER'")), 1);
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'OTHER' AND CompName = 'LEFT'")), 1);
    const QStringList incremental = list();
    EXPECT_EQ(incremental, fullRebuild());
    EXPECT_EQ(errors(), 0);
}

// A rebuild that finds the list as it should stand writes nothing and leaves the list's table free
// for another workstation's booking; one with a row to write holds it until its unit ends.
TEST_P(IssueListRebuild, LocksTheListOnlyWhenARowChanges)
{
    if (db().engine() != schema::Engine::PostgreSQL) GTEST_SKIP() << "SQLite locks the whole file for every writer";
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    unit(QStringLiteral("U1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    prepared(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    rebuild();
    // The rebuild is run inside an open unit of work, so that a lock it took would still be there
    // when the probe asks. After a commit the table would be free in either case.
    db().transaction([&] {
        rebuild();
        EXPECT_FALSE(listLockedElsewhere());
    });
    // One more unit gives the next rebuild a row to insert, and with it a reason to lock the
    // table.
    unit(QStringLiteral("U2"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    prepared(QStringLiteral("U2"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    db().transaction([&] {
        rebuild();
        EXPECT_TRUE(listLockedElsewhere());
    });
    EXPECT_EQ(count(QStringLiteral("blutaust")), 2);
    EXPECT_EQ(errors(), 0);
}

// Another workstation releases U1 and issues U2 in a unit it holds open while this one's rebuild,
// with U3 newly prepared, runs: the rebuild waits for it and lists neither again.
TEST_P(IssueListRebuild, NeverBringsBackAUnitReleasedOrIssuedMeanwhile)
{
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    knownProduct(QStringLiteral("EK"));
    for (const char* k : {"U1", "U2", "U3"}) {
        unit(QString::fromLatin1(k), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
        prepared(QString::fromLatin1(k), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    }
    // U3 is taken out before the first rebuild, so that the list starts with U1 and U2 only. It is
    // put back further down, which gives the second rebuild a row to write while the other
    // workstation is at work.
    db().execute(QStringLiteral("DELETE FROM konszu WHERE knr = 'U3'"));
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '' WHERE KNR = 'U3'"));
    rebuild();
    ASSERT_EQ(count(QStringLiteral("blutaust")), 2);
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER', Pnr = 'P1', AUFNAHME = '0001' WHERE KNR = 'U3'"));
    prepared(QStringLiteral("U3"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    // Set once release and issue have been written but not yet committed, so the rebuild starts
    // while both are still open.
    std::atomic<bool> booking{false};
    std::thread other([&] {
        db::Database own = openAnother();
        own.transaction([&] {
            own.execute(QStringLiteral("UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '' WHERE KNR = 'U1'"));
            own.execute(QStringLiteral("DELETE FROM konszu WHERE knr = 'U1'"));
            own.execute(QStringLiteral("DELETE FROM blutaust WHERE KNR = 'U1'"));
            // The gate is asked on the other workstation's own connection and within its unit of
            // work, because a permit holds only for the one in which it was granted.
            const unitgate::Decision gate =
                unitgate::decide(own, {QStringLiteral("U2"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Issue});
            if (!gate) return;
            DB_UPDATE::update_blutban1(-1, QStringLiteral("AUS"), QStringLiteral("U2"), QStringLiteral("EK"), QStringLiteral("P1"),
                                       QStringLiteral("0001"), own, &*gate.permit);
            // Stock row, assignment and list row of U2 change in the same transaction. The rebuild
            // sees either all of this or none of it.
            own.execute(QStringLiteral("DELETE FROM konszu WHERE knr = 'U2'"));
            own.execute(QStringLiteral("DELETE FROM blutaust WHERE KNR = 'U2'"));
            booking = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!booking) std::this_thread::yield();
    rebuild();
    other.join();
    // Confirms first that the other workstation's issue went through. Otherwise the absence of U2
    // from the list would say nothing about the rebuild.
    ASSERT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U2'")), QStringLiteral("AUS"));
    const QStringList after = list();
    EXPECT_EQ(count(QStringLiteral("blutaust")), 1);
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'U3'")), 1);
    // What remains is the assignment of U3. If the rebuild had worked from its state before the
    // wait, U1 and U2 would have theirs back.
    EXPECT_EQ(count(QStringLiteral("konszu")), 1);
    EXPECT_EQ(after, fullRebuild());
    EXPECT_EQ(errors(), 0);
}

// Under its lock the rebuild reads again only the patients whose rows its first read would change,
// with any patient whose assignment shares a row key with theirs. Between that read and the lock
// another workstation releases another patient's unit and prepares, for a third, a unit whose key
// is alike in its first 48 characters to the new one's: the released unit never comes back, and
// neither alike key is listed, as a rebuild onto an empty list decides.
TEST_P(IssueListRebuild, UnderItsLockReadsAgainOnlyThePatientsItChanges)
{
    if (db().engine() != schema::Engine::PostgreSQL) GTEST_SKIP() << "SQLite holds the file's write lock from the start";
    for (const char* p : {"P1", "P2", "P3"}) {
        patient(QString::fromLatin1(p));
        admission(QString::fromLatin1(p), QStringLiteral("0001"));
    }
    // The five units U20 to U24 belong to a patient whose rows the rebuild has no reason to
    // change. One of them is released between the first read and the lock.
    for (int i = 0; i < 5; ++i) {
        const QString knr = QStringLiteral("U2%1").arg(i);
        unit(knr, QStringLiteral("BER"), QStringLiteral("P2"), QStringLiteral("0001"));
        prepared(knr, QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("BER"));
    }
    unit(QStringLiteral("U10"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    prepared(QStringLiteral("U10"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    rebuild();
    ASSERT_EQ(count(QStringLiteral("blutaust")), 6);

    // Two keys are built from this text, ending in 1 for U11 and in 3 for U30. They first differ
    // at the 49th character, so they are alike in the part by which the rebuild compares them.
    const QString alike(48, QLatin1Char('Y'));
    unit(QStringLiteral("U11"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    prepared(QStringLiteral("U11"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"), alike + QLatin1Char('1'));
    // U30 has no assignment yet when the rebuild reads for the first time. The other workstation
    // adds it in between, which is why the clash of keys can be found only under the lock.
    unit(QStringLiteral("U30"), QStringLiteral("BER"), QStringLiteral("P3"), QStringLiteral("0001"));
    {
        // The other workstation on a thread of its own, as it is another program.
        AfterStatement between(db(), QStringLiteral("FROM blutaust"), [&] { std::thread([&] {
            // This runs right after the rebuild's statement on the list, and the thread is joined
            // before the rebuild goes on. The other workstation's changes are therefore committed
            // at a fixed point, and no waiting time is needed as in the tests above.
            db::Database other = openAnother();
            // Its writes as the site's set-up makes them: the rows a release and a crossmatch leave.
            const guard::SetUp setUp(other);
            other.transaction([&] {
                other.execute(QStringLiteral("UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '' WHERE KNR = 'U20'"));
                other.execute(QStringLiteral("DELETE FROM konszu WHERE knr = 'U20'"));
                other.execute(QStringLiteral("DELETE FROM blutaust WHERE KNR = 'U20'"));
                other.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, name, vorname, konsbgr, abldat, aktiv) "
                                             "VALUES (?, 'P3', '0001', 'EK', 'U30', 'BER', 'HUBER', 'ANNA', 'A  pos', '2020.10.30', -1)"),
                              {alike + QLatin1Char('3')});
            });
            other.close();
        }).join(); });
        rebuild();
        // If the statement had never come, nothing would have happened in between and the checks
        // below could pass without testing anything.
        EXPECT_TRUE(between.fired());
    }
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR IN ('U20', 'U11', 'U30')")), 0);
    // Of the six rows U20 has gone and neither of the two alike keys has been added, which leaves
    // U21 to U24 and U10.
    EXPECT_EQ(count(QStringLiteral("blutaust")), 5);
    EXPECT_EQ(list(), fullRebuild());

    // One new unit of hers: under the lock her rows are read (and those of the patient whose key
    // is alike to one of hers), not the list's.
    unit(QStringLiteral("U12"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    prepared(QStringLiteral("U12"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    underLock().clear();
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        // The lock on the table starts the record with the empty marker. Statements before it are
        // not kept, since the first read of the whole list is allowed there.
        if (sql.startsWith(QLatin1String("LOCK TABLE blutaust"))) underLock() << QString();
        else if (!underLock().isEmpty()) underLock() << sql;
    });
    rebuild();
    db::setStatementWatcher(test::fixtureStatementWatcher());
    // Without a recorded lock the next check would find no forbidden statement in an empty list
    // and pass.
    ASSERT_FALSE(underLock().isEmpty());
    // A statement that ends directly after the table name has no condition and reads the whole
    // list. Under the lock that would hold up other workstations for longer with every row on the
    // list.
    EXPECT_TRUE(underLock().filter(QRegularExpression(QStringLiteral("FROM blutaust$"))).isEmpty()) << underLock().join(QLatin1Char('\n')).toStdString();
    // One or two placeholders are allowed: P1, whose row changes, and with her the patient whose
    // key is alike to one of hers, here P3.
    EXPECT_FALSE(underLock().filter(QRegularExpression(QStringLiteral("FROM blutaust WHERE Pnr IN \\(\\?(, \\?)?\\)$"))).isEmpty());
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'U12'")), 1);
    EXPECT_EQ(list(), fullRebuild());
    EXPECT_EQ(errors(), 0);
}

TEST_P(StatusUnits, ArchivingCopiesLogsAndDeletesTheSameRows)
{
    // V1 and V2 are closed and go, S1 is issued and S2 free, so both stay. V2 has AKTIV 0 and no
    // expiry or group, which shows that neither keeps a closed unit from being archived.
    unit(QStringLiteral("V1"), QStringLiteral("VER"), QStringLiteral("P1"), QStringLiteral("0001"));
    unit(QStringLiteral("V2"), QStringLiteral("RET"));
    db().execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0, abldat = NULL, BGR = NULL WHERE KNR = 'V2'"));
    unit(QStringLiteral("S1"), QStringLiteral("AUS"), QStringLiteral("P1"), QStringLiteral("0001"));
    unit(QStringLiteral("S2"), QString(""));
    Module9::edit_blutban1_to_ban1old(db());
    EXPECT_EQ(count(QStringLiteral("blutban1")), 2);
    EXPECT_EQ(count(QStringLiteral("ban1old")), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT aktiv FROM ban1old WHERE knr = 'V2'")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT abldat FROM ban1old WHERE knr = 'V2'")), QString(""));
    EXPECT_EQ(value(QStringLiteral("SELECT abldat FROM ban1old WHERE knr = 'V1'")), QStringLiteral("2020.10.30"));
    const QString log = readLog(gLogKonserven);
    // The log names what was moved. For V2, which has neither group nor expiry, the places stay
    // empty while the separators remain, so the later fields keep their position in the line.
    EXPECT_TRUE(log.contains(QStringLiteral("KONSVERBAR V1 EK A  pos\t2020.10.30 12 2020.09.0110:00:00 12 2020.09.3014:05:09\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("KONSVERBAR V2 EK \t 12 2020.09.0110:00:00 12 2020.09.3014:05:09\r\n")));
    // Nothing left to archive: a second run changes nothing.
    Module9::edit_blutban1_to_ban1old(db());
    EXPECT_EQ(count(QStringLiteral("ban1old")), 2);
    EXPECT_EQ(errors(), 0);
}

// A unit whose every text fills its column: its stock row holds the given values for the key
// columns and a distinct letter repeated to the full width everywhere else.
QVariantMap fullWidthUnit(hemora::db::Database& db, const QString& knr, const QString& stat, const QString& pnr,
                          const QString& auf)
{
    // The columns are taken from the schema and not listed here. A column added to the stock table
    // is therefore filled by this helper without a change to it.
    const schema::Table stock = schema::unitStockTable();
    QVariantMap row;
    QStringList names, marks;
    hemora::db::Params values;
    char letter = 'a';
    for (const schema::Column& c : stock.columns) {
        QVariant v;
        // Full width makes a shortened copy show, and a different letter for each text column
        // makes two exchanged columns show.
        if (c.type == schema::Type::Text) v = QString(c.width, QLatin1Char(letter++));
        else if (c.type == schema::Type::Double) v = 36.5;
        else v = -1;
        const QString n = c.name.toUpper();
        // The number given is filled up with nines to the width of the column. The caller
        // therefore has to look the unit up by the KNR in the returned map and not by the short
        // number it passed.
        if (n == "KNR") v = knr + QString(c.width - knr.size(), QLatin1Char('9'));
        if (n == "BART") v = QStringLiteral("EK");
        if (n == "STAT") v = stat;
        if (n == "STATUS") v = QStringLiteral("FK");
        if (n == "PNR") v = pnr;
        if (n == "AUFNAHME") v = auf;
        if (n == "WEREIN") v = 12;
        // The map is keyed by the name in capitals, whatever the schema's spelling, so the tests
        // can ask for KNR or BART directly.
        row[n] = v;
        names << c.name;
        marks << QStringLiteral("?");
        values << v;
    }
    db.execute(QStringLiteral("INSERT INTO blutban1 (") + names.join(", ") + QStringLiteral(") VALUES (") + marks.join(", ") + ")",
               values);
    return row;
}

// The history keeps the unit's values whole: the issue to an external house copies the whole row
// (the "FK" mark and the delivery columns included), the archiving the columns it hands over.
TEST_P(StatusUnits, ArchivedUnitsKeepTheirValuesWhole)
{
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EXT1"));
    db().execute(QStringLiteral("INSERT INTO konten (stat, ext_kurz, extern, aktiv) VALUES ('EXT1', 'NB', -1, -1)"));
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    // Not the unit being issued but a closed one of another patient, which the sweep after the
    // external issue takes along.
    const QVariantMap swept = fullWidthUnit(db(), QStringLiteral("W"), QStringLiteral("VRN"), QStringLiteral("P9"), QStringLiteral("0009"));
    unit(QStringLiteral("U3"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    issueList(QStringLiteral("U3"), QStringLiteral("P1"), QStringLiteral("0001"));
    QString pnr("P1"), auf("0001"), knr("U3"), bart("EK");
    issue(pnr, auf, knr, bart, 0);
    ASSERT_EQ(errors(), 0) << ErrDesk::instance().protocolText().toStdString();
    {
        const db::Recordset rs = db().query(QStringLiteral("SELECT * FROM ban1old WHERE knr = ?"), {swept["KNR"]});
        ASSERT_EQ(rs.RecordCount(), 1);
        // Compares every column of the stock row, which also means that each of them must exist in
        // ban1old.
        for (auto it = swept.begin(); it != swept.end(); ++it)
            EXPECT_EQ(rs.field(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    }

    const QVariantMap archived = fullWidthUnit(db(), QStringLiteral("V"), QStringLiteral("VER"), QStringLiteral("P8"), QStringLiteral("0008"));
    Module9::edit_blutban1_to_ban1old(db());
    ASSERT_EQ(errors(), 0) << ErrDesk::instance().protocolText().toStdString();
    const db::Recordset rs = db().query(QStringLiteral("SELECT * FROM ban1old WHERE knr = ?"), {archived["KNR"]});
    ASSERT_EQ(rs.RecordCount(), 1);
    // Only the columns this way of archiving hands over are compared here, not the full row as
    // after the external issue.
    for (const char* c : {"KNR", "BART", "PNR", "AUFNAHME", "BGR", "RH", "KELL", "STAT", "NPNR", "ABLDAT", "ABLDATUM",
                          "STANDORT", "WANNEIN", "LIEFERSCHEIN_NR", "WANNEIN_LS", "INSTNR", "WEREIN", "DRUCK", "AKTIV"})
        EXPECT_EQ(rs.field(c).toString(), archived[c].toString()) << c;
}

// Another workstation moves the same finished unit into the history at the same moment: the unit
// reaches the history once.
TEST_P(StatusUnits, ArchivingOnTwoWorkstationsAtOnceWritesEachHistoryRowOnce)
{
    unit(QStringLiteral("V1"), QStringLiteral("VER"), QStringLiteral("P1"), QStringLiteral("0001"));
    // The other workstation's move is under way on its own thread when the archiving starts, so
    // both reach for the same row.
    std::thread other = moveToHistoryElsewhere(QStringLiteral("V1"));
    Module9::edit_blutban1_to_ban1old(db());
    other.join();
    EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("KNR = 'V1'")), 1);
    // The stock row is gone too, whichever of the two moved it.
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    EXPECT_EQ(errors(), 0);
}

// The issue to an external house sweeps every closed unit into the history: a closed unit another
// workstation is sweeping at the same moment reaches the history once.
TEST_P(StatusUnits, AnExternalIssueSweepingWithAnotherWorkstationWritesEachHistoryRowOnce)
{
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EXT1"));
    db().execute(QStringLiteral("INSERT INTO konten (stat, ext_kurz, extern, aktiv) VALUES ('EXT1', 'NB', -1, -1)"));
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    unit(QStringLiteral("U3"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    unit(QStringLiteral("OLD"), QStringLiteral("VRN"));
    issueList(QStringLiteral("U3"), QStringLiteral("P1"), QStringLiteral("0001"));
    movement(QStringLiteral("M3"), QStringLiteral("U3"), QStringLiteral("P1"), QStringLiteral("0001"));
    // The other workstation takes only OLD. The issue has to cope with that unit disappearing from
    // its sweep and still finish its own U3.
    std::thread other = moveToHistoryElsewhere(QStringLiteral("OLD"));
    QString pnr("P1"), auf("0001"), knr("U3"), bart("EK");
    issue(pnr, auf, knr, bart, 0);
    other.join();
    EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("knr = 'OLD'")), 1);
    // Losing OLD to the other workstation must not undo the issue: U3 is in the history with the
    // state the external house gives it.
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM ban1old WHERE knr = 'U3'")), QStringLiteral("WTG"));
    EXPECT_EQ(errors(), 0);
}

TEST_P(StatusUnits, ArchivingThatCannotWriteHistoryKeepsTheUnitsInStock)
{
    unit(QStringLiteral("V1"), QStringLiteral("VER"), QStringLiteral("P1"), QStringLiteral("0001"));
    // Lets each insert into the history table fail, so that the archiving breaks between reading
    // the unit and removing it from stock.
    refuseInserts(QStringLiteral("ban1old"));
    // Answers are laid ready for the error reports, so that the archiving runs to its end without
    // a person at the screen.
    ErrDesk::instance().scriptChoices({1, 1, 1, 1});
    Module9::edit_blutban1_to_ban1old(db());
    EXPECT_GE(errors(), 1);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = 'V1'")), 1);
    EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
    // The log must not claim a move that did not take place, so no line may be left behind when
    // the history could not be written.
    EXPECT_FALSE(readLog(gLogKonserven).contains(QStringLiteral("KONSVERBAR")));
}

// One unit from receipt to the history table; after every step its stock row, movements,
// assignments and issue list agree.
TEST_P(StatusUnits, UnitWalk)
{
    patient(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    product(QStringLiteral("EK"), -1, 0);
    request(QStringLiteral("P1"), QStringLiteral("0001"), 2, 2);
    const QString K("4711");
    // The common check after each step. The last three figures are the active assignments, the
    // current movements and the rows of the issue list that still name a patient; rows with *** do
    // not count. The state of the assignment is compared only when exactly one is expected, since
    // otherwise there is no single row to read.
    const auto agrees = [&](const char* step, const QString& stat, const QString& pnr, int assignments, int current,
                            int listed) {
        SCOPED_TRACE(step);
        EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {K}), 1);
        EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ?"), {K}).trimmed(), stat);
        EXPECT_EQ(value(QStringLiteral("SELECT Pnr FROM blutban1 WHERE KNR = ?"), {K}).trimmed(), pnr);
        EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = ? AND aktiv = -1"), {K}), assignments);
        if (assignments == 1) {
            EXPECT_EQ(value(QStringLiteral("SELECT stat FROM konszu WHERE knr = ?"), {K}), stat);
        }
        EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1"), {K}), current);
        EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = ? AND Name <> '***'"), {K}), listed);
        EXPECT_EQ(errors(), 0);
    };
    // Reserves the unit in the order stock row, assignment, movement. RES needs no permit for the
    // first two; the movement is written within the Assignment road. The walk calls this again
    // each time the unit has come back to the stock.
    const auto reserve = [&] {
        DB_UPDATE::update_blutban1(0, QStringLiteral("RES"), K, QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), db());
        QString stat("RES");
        Module5::write_to_konszu(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EK"), K, stat,
                                 QStringLiteral("2020.10.30"), QStringLiteral("A  pos"), QStringLiteral("EK"), db());
        // The movement's alarm as the assignment's road writes it.
        permitted(K, QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Assignment, [&](const unitgate::Permit&) {
            Module5::write_to_konsbew(QStringLiteral("P1"), QStringLiteral("0001"), K, QStringLiteral("EK"), -1, QString(""), 0, db());
        });
    };
    // Makes the reserved unit ready. Verdict, filed result and the new state of the stock row
    // share one unit of work, because the permit ends with it and the result must not stand
    // without the state that rests on it.
    const auto crossmatched = [&] {
        knownProduct(QStringLiteral("EK"));
        db().transaction([&] {
            unitgate::Ask ask{K, QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Verdict};
            ask.files = QStringLiteral("JA");
            ask.verdict = unitgate::VerdictBasis{true, false, false};
            const unitgate::Decision gate = unitgate::decide(db(), ask);
            ASSERT_TRUE(gate) << gate.text.toStdString();
            Module5::write_to_kr_anal(QStringLiteral("P1"), QStringLiteral("0001"), K, QStringLiteral("EK"), QStringLiteral("JA"), db());
            DB_UPDATE::update_blutban1(-1, QStringLiteral("BER"), K, QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), db(),
                                       &*gate.permit);
        });
        // The block above changes only the stock row. Assignment and list row are brought into
        // line here by direct statements, so that all tables agree again.
        db().execute(QStringLiteral("UPDATE konszu SET stat = 'BER' WHERE knr = ? AND aktiv = -1"), {K});
        // An earlier issue leaves its row on the list with the name ***. It has to go first, or
        // the unit would have two rows after the new one is added.
        db().execute(QStringLiteral("DELETE FROM blutaust WHERE KNR = ?"), {K});
        issueList(K, QStringLiteral("P1"), QStringLiteral("0001"));
    };
    QString pnr("P1"), auf("0001"), knr(K), bart("EK");

    // Headings and values are matched by position, nine of each; a heading added in one list needs
    // its value at the same place in the other.
    Write_spec_for_hemora::KonsEinRow row = test::listedUnit({QStringLiteral("Blutgruppe"), QStringLiteral("Blutart"), QStringLiteral("Ablaufdatum"),
                                           QStringLiteral("Kons.Nr.:"), QStringLiteral("Standort"), QStringLiteral("PNR"),
                                           QStringLiteral("Hersteller"), QStringLiteral("BartTyp"), QStringLiteral("Suchlänge")},
                                          {QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.10.2020"), K,
                                           QStringLiteral("KS1"), QString(""), QStringLiteral("100"), QStringLiteral("EK"),
                                           QStringLiteral("8")});
    short vorhanden = 0;
    Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2020.09.3014:00:00"), QStringLiteral("LS1"), vorhanden, QString(""),
                                             {row}, db());
    // Received into stock, the unit is free: no patient, no assignment, no movement and no place
    // on the list.
    agrees("receipt", QString(""), QString(""), 0, 0, 0);
    reserve();
    agrees("reservation", QStringLiteral("RES"), QStringLiteral("P1"), 1, 1, 0);
    crossmatched();
    agrees("crossmatch", QStringLiteral("BER"), QStringLiteral("P1"), 1, 1, 1);
    issue(pnr, auf, knr, bart, 0);
    // The assignment has done its work and is gone, while the movement stays current because it
    // now records where the unit is.
    agrees("issue", QStringLiteral("AUS"), QStringLiteral("P1"), 0, 1, 0);
    EXPECT_TRUE(kons::isIssueReason(value(QStringLiteral("SELECT vonwo FROM konsbew WHERE knr = ? AND aktiv = -1"), {K})));

    // Back from the ward to the stock (the return closes the issue movement), reserved and
    // crossmatched again, then the request is withdrawn.
    db().execute(QStringLiteral("UPDATE konsbew SET aktiv = 0, vonwo = 'KNS_RETOUR1214:05:09' WHERE knr = ? AND aktiv = -1"), {K});
    // The line before has closed the movement, so no issue stands open, and the list row shows
    // only ***. With nothing left that names a patient the reset frees the unit.
    DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(K, QStringLiteral("EK"), db());
    agrees("return", QString(""), QString(""), 0, 0, 0);
    reserve();
    crossmatched();
    agrees("second crossmatch", QStringLiteral("BER"), QStringLiteral("P1"), 1, 1, 1);
    Module9::statusänderung_ruecknahme(pnr, auf, knr, bart, db());
    agrees("take-back", QString(""), QString(""), 0, 0, 0);

    reserve();
    crossmatched();
    Module9::statusänderung_erneute_kreuzprobe(pnr, auf, knr, bart, db());
    // The patient keeps unit and assignment, but no movement is current: the renewed crossmatch
    // has set it to -2, as the next check counts.
    agrees("renewed crossmatch", QStringLiteral("RES"), QStringLiteral("P1"), 1, 0, 0);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -2"), {K}), 1);
    // Only the movement is written anew here. The assignment and the reservation survived the
    // renewed crossmatch, so calling reserve would do more than is needed.
    permitted(K, QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Assignment, [&](const unitgate::Permit&) {
        Module5::write_to_konsbew(QStringLiteral("P1"), QStringLiteral("0001"), K, QStringLiteral("EK"), -1, QString(""), 0, db());
    });
    crossmatched();
    agrees("third crossmatch", QStringLiteral("BER"), QStringLiteral("P1"), 1, 1, 1);
    issue(pnr, auf, knr, bart, 0);
    agrees("second issue", QStringLiteral("AUS"), QStringLiteral("P1"), 0, 1, 0);

    // Recording that the unit was given is a step of its own with its own road, since a permit for
    // an issue does not cover VER.
    permitted(K, QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Recording, [&](const unitgate::Permit& permit) {
        DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("VER"), K, QStringLiteral("EK"), db(), &permit);
    });
    Module9::edit_blutban1_to_ban1old(db());
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = ?"), {K}), 0);
    // State and patient go into the history with the unit, so it can still be told whom it was
    // given to after the stock row is deleted.
    EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("knr = ? AND stat = 'VER' AND pnr = 'P1'"), {K}), 1);
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = ?"), {K}), 0);
    EXPECT_EQ(errors(), 0);
}

// The parameterised tests do not run unless their suite is instantiated. IssueListRebuild derives
// from this suite but is a suite of its own, so this line does not cover it and it needs the next
// one.
HEMORA_DB_TEST_SUITE(StatusUnits);
HEMORA_DB_TEST_SUITE(IssueListRebuild);
