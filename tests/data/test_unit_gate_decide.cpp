// The issue gate on both engines: her stored group and recipient mark read by the gate itself, a
// bag at her ward recorded as what became of it, a past issue day judged as it stood then, a unit
// back from the history only under ReIssue.
#include "test_status_fixture.h"
#include "data/UnitExpiry.h"
#include "data/UnitLabel.h"

#include "data/BloodGroupCheck.h"
#include "data/UnitGate.h"
#include "support/InUnit.h"

#include <atomic>
#include <thread>

using namespace hemora;
using namespace hemora::test;

namespace {

struct UnitGateDecide : StatusTest {
    // Her red-cell unit K1 ready for her admission 0001, crossmatched "JA" on 29.09., valid to 03.10.
    void readyUnit(const QString& stored, int mark, const QString& unitGroup, const QString& stat = QStringLiteral("BER"))
    {
        if (!db().scalar(QStringLiteral("SELECT 1 FROM blutart WHERE blutart = 'EK'"))) {
            product(QStringLiteral("EK"), -1, 0);
            db().execute(QStringLiteral("UPDATE blutart SET slen = '10' WHERE blutart = 'EK'"));
        }
        patient(QStringLiteral("P1"), stored);
        db().execute(QStringLiteral("UPDATE patstamm SET RHPosNeg = ? WHERE pnr = 'P1'"), {mark});
        admission(QStringLiteral("P1"), QStringLiteral("0001"));
        unit(QStringLiteral("K1"), stat, QStringLiteral("P1"), QStringLiteral("0001"));
        db().execute(QStringLiteral("UPDATE blutban1 SET BGR = ? WHERE KNR = 'K1'"), {unitGroup});
        movement(QStringLiteral("M1"), QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"));
        verdict(QStringLiteral("V1"), QStringLiteral("JA"), -1, QStringLiteral("2020.09.29"));
    }
    void verdict(const QString& key, const QString& ok, int aktiv, const QString& day)
    {
        db().execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
                                    "VALUES (?, 'P1', '0001', 'K1', 'EK', ?, ?, ?, ?)"),
                     {key, ok, day, day + QStringLiteral("1") + key.right(1) + QStringLiteral(":00:00"), aktiv});
    }
    // The gate's answer in a unit of work of its own.
    unitgate::Decision ask(const unitgate::Ask& a)
    {
        unitgate::Decision out;
        db().transaction([&] { out = unitgate::decide(db(), a); });
        return out;
    }
    unitgate::Ask on(unitgate::Road road, const QDate& day = {})
    {
        return {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), road, day};
    }
};

// A group without its sign or with the letter O forbids what its full form forbids; her mark holds
// her to Rh-negative red cells; a text no rule reads refuses, naming it.
TEST_P(UnitGateDecide, IssueReadsHerStoredGroupAndMark)
{
    struct Case {
        const char *stored, *unit;
        int mark;
        bool permitted;
    };
    const Case cases[] = {
        {"0", "A +", 0, false},   {"0", "0 +", 0, false},   {"0", "0 -", 0, true},   {"A", "B +", 0, false},
        {"B", "AB+", 0, false},   {"O +", "A +", 0, false}, {"O +", "0 +", 0, true}, {"A +", "A +", -1, false},
        {"A +", "A -", -1, true}, {"A +", "A +", 0, true},  {"X +", "0 -", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.unit + " / " + std::to_string(c.mark));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        db().execute(QStringLiteral("DELETE FROM konsbew"));
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        db().execute(QStringLiteral("DELETE FROM patdat"));
        db().execute(QStringLiteral("DELETE FROM pat_stat"));
        readyUnit(QString::fromLatin1(c.stored), c.mark, QString::fromLatin1(c.unit));
        const unitgate::Decision d = ask(on(unitgate::Road::Issue));
        EXPECT_EQ(bool(d), c.permitted) << d.text.toStdString();
        if (!c.permitted) {
            EXPECT_EQ(d.cause, unitgate::Cause::Group);
        }
    }
    EXPECT_EQ(ask(on(unitgate::Road::Issue)).text,
              QStringLiteral("Die Konserve K1 EK passt nicht zur unlesbaren Blutgruppe \"X +\" des Patienten P1 (im Patientenstamm zu "
                             "berichtigen) und wurde nicht ausgegeben."));
}

// Another workstation sets her group to "A" or her recipient mark while the issue waits for her
// master row: the gate reads what that workstation committed, and refuses.
TEST_P(UnitGateDecide, AGroupChangedElsewhereBeforeTheIssueRefusesIt)
{
    for (const char* change : {"UPDATE patstamm SET Bgr = 'A' WHERE pnr = 'P1'", "UPDATE patstamm SET RHPosNeg = -1 WHERE pnr = 'P1'"}) {
        SCOPED_TRACE(change);
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"));
        std::atomic<bool> holding{false};
        std::thread other([&] {
            db::Database second = openAnother();
            second.transaction([&] {
                // Her master corrected there, as the blood-group gate lets it.
                const bloodgroup::Verdict v =
                    bloodgroup::checkAgainstStored(second, {QStringLiteral("P1"), QString(), bloodgroup::Road::Correction, QStringLiteral("A")});
                ASSERT_FALSE(v) << v->toStdString();
                second.execute(QString::fromLatin1(change));
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            });
        });
        while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const unitgate::Decision d = ask(on(unitgate::Road::Issue));
        other.join();
        EXPECT_FALSE(d);
        EXPECT_EQ(d.cause, unitgate::Cause::Group) << d.text.toStdString();
    }
}

// Crossmatched "JA" while she was "A +", then her group withdrawn or corrected on another
// workstation: the verdict no longer stands for the unit chosen on that group; a formula added to
// the same ABO and sign leaves it standing.
TEST_P(UnitGateDecide, AVerdictGivenOnAGroupWithdrawnOrCorrectedSinceIssuesNothing)
{
    struct Case {
        const char* now;  // "" withdrawn
        const char* refusal;
    } cases[] = {
        {"", "Die Kreuzprobe der Konserve K1 EK für den Patienten P1 (Aufnahme 0001) wurde bei der Blutgruppe A + gegeben, gespeichert "
             "ist jetzt keine Blutgruppe: bitte erneut kreuzen und wurde nicht ausgegeben."},
        {"AB+", "Die Kreuzprobe der Konserve K1 EK für den Patienten P1 (Aufnahme 0001) wurde bei der Blutgruppe A + gegeben, "
                "gespeichert ist jetzt AB+: bitte erneut kreuzen und wurde nicht ausgegeben."},
        {"A +CcD.ee -", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        for (const char* t : {"patstamm", "blutban1", "konsbew", "kr_anal", "ktstbef", "patdat", "pat_stat"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"));
        db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, Patbgr, Konsbgr) "
                                    "VALUES ('B1', 'K1', 'EK', 'P1', '0001', 'A +', 'A +')"));
        EXPECT_TRUE(ask(on(unitgate::Road::Issue))) << "before";
        // The patient window's road on the other workstation.
        db::Database second = openAnother();
        second.transaction([&] {
            const QString now = QString::fromLatin1(c.now);
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(
                second, {QStringLiteral("P1"), QString(), now.isEmpty() ? bloodgroup::Road::Clear : bloodgroup::Road::Correction, now});
            ASSERT_FALSE(v) << v->toStdString();
            bloodgroup::writeMaster(second, v.checked(), std::nullopt, std::nullopt);
        });
        for (unitgate::Road road : {unitgate::Road::Issue, unitgate::Road::Correction}) {
            const unitgate::Decision d = ask(on(road));
            EXPECT_EQ(bool(d), c.refusal == nullptr) << d.text.toStdString();
            if (c.refusal && road == unitgate::Road::Issue) {
                EXPECT_EQ(d.cause, unitgate::Cause::Crossmatch);
                EXPECT_EQ(d.text, QString::fromUtf8(c.refusal));
            }
        }
    }
}

// U1 (A -) crossmatched "JA" while she read "A": her sign added since keeps the crossmatch (the
// group step judges it); another ABO or a sign known then and changed since refuses.
TEST_P(UnitGateDecide, AGroupCompletedByItsSignSinceTheCrossmatchKeepsIt)
{
    using C = unitgate::Cause;
    struct Case {
        const char *then, *now;
        C cause;
    } cases[] = {
        {"A", "A +", C::None},        {"A", "A -", C::None},       {"A N", "A +", C::None}, {"A", "B +", C::Group},
        {"A", "AB+", C::Crossmatch},  {"A +", "A -", C::Crossmatch}, {"A -", "A", C::Crossmatch}, {"A +", "A +CcDee", C::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.then) + " -> " + c.now);
        for (const char* t : {"patstamm", "blutban1", "konsbew", "kr_anal", "ktstbef", "patdat", "pat_stat"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        readyUnit(QString::fromLatin1(c.now), 0, QStringLiteral("A -"));
        db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, Patbgr, Konsbgr) "
                                    "VALUES ('B1', 'K1', 'EK', 'P1', '0001', ?, 'A -')"),
                     {QString::fromLatin1(c.then)});
        const unitgate::Decision d = ask(on(unitgate::Road::Issue));
        EXPECT_EQ(bool(d), c.cause == C::None) << d.text.toStdString();
        EXPECT_EQ(d.cause, c.cause) << d.text.toStdString();
    }
}

// A bag destroyed or lost at her ward is recorded as what happened whatever its group; a transfusion
// of a group she may not get only with its complication.
TEST_P(UnitGateDecide, RecordingByWhatBecameOfTheBag)
{
    readyUnit(QStringLiteral("0 +"), 0, QStringLiteral("A +"), QStringLiteral("AUS"));
    struct Case {
        unitgate::Outcome outcome;
        bool complication, permitted;
    };
    for (const Case& c : {Case{unitgate::Outcome::Destroyed, false, true}, Case{unitgate::Outcome::Unknown, false, true},
                          Case{unitgate::Outcome::Administered, false, false}, Case{unitgate::Outcome::Administered, true, true}}) {
        unitgate::Ask a = on(unitgate::Road::Recording);
        a.outcome = c.outcome;
        a.complicationRecorded = c.complication;
        const unitgate::Decision d = ask(a);
        EXPECT_EQ(bool(d), c.permitted) << int(c.outcome) << c.complication << " " << d.text.toStdString();
    }
}

// Released in an emergency, crossmatched incompatible after: RES for her with her movement. The
// ward records what became of it and returns it; nothing issues or corrects it.
TEST_P(UnitGateDecide, AnEmergencyReleaseCrossmatchedIncompatibleIsRecordedAndReturnedOnly)
{
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"), QStringLiteral("RES"));
    db().execute(QStringLiteral("UPDATE kr_anal SET KR_OK = 'O_KT', aktiv = -2"));
    verdict(QStringLiteral("V2"), QStringLiteral("NEIN"), -1, QStringLiteral("2020.09.30"));
    struct Case {
        unitgate::Road road;
        unitgate::Outcome outcome;
        bool complication, permitted;
    };
    const Case cases[] = {
        {unitgate::Road::Recording, unitgate::Outcome::Destroyed, false, true},
        {unitgate::Road::Recording, unitgate::Outcome::Unknown, false, true},
        {unitgate::Road::Recording, unitgate::Outcome::Administered, false, false},
        {unitgate::Road::Recording, unitgate::Outcome::Administered, true, true},
        {unitgate::Road::Return, unitgate::Outcome::Administered, false, true},
        {unitgate::Road::Issue, unitgate::Outcome::Administered, false, false},
        {unitgate::Road::Correction, unitgate::Outcome::Administered, false, false},
    };
    for (const Case& c : cases) {
        unitgate::Ask a = on(c.road);
        a.outcome = c.outcome;
        a.complicationRecorded = c.complication;
        const unitgate::Decision d = ask(a);
        EXPECT_EQ(bool(d), c.permitted) << int(c.road) << " " << int(c.outcome) << " " << d.text.toStdString();
        if (d) {
            EXPECT_TRUE(d.permit->emergencyIncompatible());
        }
    }
    // Without her movement it is no more at her ward.
    db().execute(QStringLiteral("UPDATE konsbew SET aktiv = 0"));
    unitgate::Ask a = on(unitgate::Road::Recording);
    a.outcome = unitgate::Outcome::Destroyed;
    EXPECT_FALSE(ask(a));
}

// A past issue day is judged as it stood then: the crossmatch valid that day, the verdict made by
// then; never a later day.
TEST_P(UnitGateDecide, APastIssueDayIsJudgedOnThatDay)
{
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"));
    db().execute(QStringLiteral("UPDATE konsbew SET aladat = '2020.09.29', aladatum = '29.09.2020'"));
    EXPECT_TRUE(ask(on(unitgate::Road::Correction, QDate(2020, 9, 29))));
    const unitgate::Decision today = ask(on(unitgate::Road::Correction));
    EXPECT_FALSE(today);
    EXPECT_TRUE(today.text.contains(QStringLiteral("ist seit 29.09.2020 abgelaufen"))) << today.text.toStdString();
    // The verdict came on 29.09.: on 28.09. nothing compatible had been found yet.
    const unitgate::Decision before = ask(on(unitgate::Road::Correction, QDate(2020, 9, 28)));
    EXPECT_FALSE(before);
    EXPECT_EQ(before.cause, unitgate::Cause::Crossmatch);
}

// Two of her current verdicts of one stamp tell no order, whichever the engine returns first: the
// one that lets least go is her word, and it is known to be in doubt.
TEST_P(UnitGateDecide, VerdictsOfOneStampLeaveHerTheMostCautiousWord)
{
    const struct {
        const char *first, *second, *word;
    } cases[] = {{"JA", "NEIN", "NEIN"}, {"NEIN", "JA", "NEIN"}, {"JA", "O_KT", "O_KT"}};
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        verdict(QStringLiteral("V1"), QString::fromLatin1(c.first), -1, QStringLiteral("2020.09.30"));
        verdict(QStringLiteral("W1"), QString::fromLatin1(c.second), -1, QStringLiteral("2020.09.30"));
        unitgate::Word word;
        db().transaction([&] { word = unitgate::herWord(db(), "K1", "EK", "P1", "0001"); });
        EXPECT_EQ(word.verdict, QLatin1String(c.word));
        EXPECT_TRUE(word.disputed);
        EXPECT_EQ(bool(ask(on(unitgate::Road::Issue))), QLatin1String(c.word) != QLatin1String("NEIN"));
    }
}

// A word without its stamp: a refusal of unknown time stands over any word, a word that lets go
// stands over none, alike on both engines (they order a missing stamp apart).
TEST_P(UnitGateDecide, AVerdictWithoutItsStampLetsNothingGoOverARefusal)
{
    const struct {
        const char *stamped, *unstamped, *word;
        bool null;
    } cases[] = {{"JA", "NEIN", "NEIN", true}, {"JA", "NEIN", "NEIN", false}, {"NEIN", "JA", "NEIN", true}, {"NEIN", "JA", "NEIN", false},
                 {"O_KT", "JA", "O_KT", true}};
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stamped) + " stamped, " + c.unstamped + (c.null ? " NULL" : " blank"));
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        verdict(QStringLiteral("V1"), QString::fromLatin1(c.stamped), -1, QStringLiteral("2020.09.30"));
        verdict(QStringLiteral("W1"), QString::fromLatin1(c.unstamped), -1, QStringLiteral("2020.09.30"));
        db().execute(QStringLiteral("UPDATE kr_anal SET Wannein = ? WHERE INTKRANAL = 'W1'"), {c.null ? QVariant() : QVariant(QString())});
        unitgate::Word word;
        db().transaction([&] { word = unitgate::herWord(db(), "K1", "EK", "P1", "0001"); });
        EXPECT_EQ(word.verdict, QLatin1String(c.word));
        EXPECT_EQ(bool(ask(on(unitgate::Road::Issue))), QLatin1String(c.word) != QLatin1String("NEIN"));
    }
}

// Back from the history only under ReIssue, asked first: the gate reads the unit's latest history
// row, which must be hers and have ended at her ward; the rows come back only with that permit.
TEST_P(UnitGateDecide, HistoryRowsComeBackOnlyUnderReIssue)
{
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"), QStringLiteral("VER"));
    db().execute(QStringLiteral("INSERT INTO ban1old SELECT * FROM blutban1"));
    db().execute(QStringLiteral("DELETE FROM blutban1"));
    const db::Recordset rows = db().query(QStringLiteral("SELECT * FROM ban1old"));
    bool threw = false;
    try {
        db().transaction([&] { DB_UPDATE::Insert_Blutban1_Rows(rows.columns(), rows.rows(), db(), nullptr); });
    } catch (const HemoraError&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    unitgate::Ask other = on(unitgate::Road::ReIssue);
    other.pnr = QStringLiteral("P2");
    EXPECT_FALSE(ask(other));
    db().transaction([&] {
        const unitgate::Decision d = unitgate::decide(db(), on(unitgate::Road::ReIssue));
        ASSERT_TRUE(d) << d.text.toStdString();
        // The label and expiry gates' grants from the unit's own history row, as the status correction opens them.
        ASSERT_TRUE(unitlabel::openFromHistory(db(), QStringLiteral("K1"), QStringLiteral("EK")));
        ASSERT_TRUE(expirygate::openFromHistory(db(), QStringLiteral("K1"), QStringLiteral("EK")));
        DB_UPDATE::Insert_Blutban1_Rows(rows.columns(), rows.rows(), db(), &*d.permit);
    });
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("stat = 'VER'")), 1);
}

// No stored group and no "JA": only what every recipient tolerates goes. Her first reading "0 +"
// gets group-0 plasma made ready; withdrawn on another workstation, the plasma no longer goes. Red
// cells released without crossmatch for her go only as 0 -; her "JA" leaves it to the crossmatch.
TEST_P(UnitGateDecide, WithoutAStoredGroupOnlyWhatEveryRecipientToleratesGoes)
{
    product(QStringLiteral("FFP"), 0, 0);
    db().execute(QStringLiteral("UPDATE blutart SET slen = '2' WHERE blutart = 'FFP'"));
    readyUnit(QStringLiteral("0 +"), 0, QStringLiteral("A +"));
    db().execute(QStringLiteral("DELETE FROM kr_anal"));
    unit(QStringLiteral("U1"), QString(), QString(), QString(), QStringLiteral("FFP"));
    unit(QStringLiteral("U2"), QString(), QString(), QString(), QStringLiteral("FFP"));
    db().execute(QStringLiteral("UPDATE blutban1 SET BGR = '0' WHERE KNR = 'U1'"));
    db().execute(QStringLiteral("UPDATE blutban1 SET BGR = 'AB' WHERE KNR = 'U2'"));
    const auto plasma = [&](const char* knr, unitgate::Road road) {
        return ask({QString::fromLatin1(knr), QStringLiteral("FFP"), QStringLiteral("P1"), QStringLiteral("0001"), road});
    };
    const unitgate::Decision ready = plasma("U1", unitgate::Road::Ready);
    ASSERT_TRUE(ready) << ready.text.toStdString();
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER', Pnr = 'P1', AUFNAHME = '0001' WHERE bart = 'FFP'"));
    db::Database second = openAnother();
    second.transaction([&] {
        const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(second, {QStringLiteral("P1"), QString(), bloodgroup::Road::Clear, QString()});
        ASSERT_FALSE(v) << v->toStdString();
        bloodgroup::writeMaster(second, v.checked(), std::nullopt, std::nullopt);
    });
    const unitgate::Decision refused = plasma("U1", unitgate::Road::Issue);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.cause, unitgate::Cause::Group);
    EXPECT_EQ(refused.text, QStringLiteral("Für den Patienten P1 ist keine Blutgruppe gespeichert: ohne verträgliche Kreuzprobe geht nur "
                                           "AB, die Konserve U1 FFP ist 0 und wurde nicht ausgegeben."));
    EXPECT_TRUE(plasma("U2", unitgate::Road::Issue)) << "AB plasma goes to everyone";

    // Red cells (K1, A +) released without crossmatch: the release itself and its issue refused;
    // 0 - goes. Her "JA" leaves the group to the crossmatch.
    unitgate::Ask release = on(unitgate::Road::Verdict);
    release.files = QStringLiteral("O_KT");
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES' WHERE KNR = 'K1'"));
    db().execute(QStringLiteral("INSERT INTO konszu (INTKZU, knr, bart, pnr, aufnahme, stat, aktiv) "
                                "VALUES ('Z1', 'K1', 'EK', 'P1', '0001', 'RES', -1)"));
    EXPECT_EQ(ask(release).cause, unitgate::Cause::Group);
    unitgate::Ask ja = release;
    ja.files = QStringLiteral("JA");
    ja.verdict = unitgate::VerdictBasis{true, false, false};
    EXPECT_TRUE(ask(ja)) << "the crossmatch decides";
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER' WHERE KNR = 'K1'"));
    verdict(QStringLiteral("V2"), QStringLiteral("O_KT"), -1, QStringLiteral("2020.09.30"));
    EXPECT_EQ(ask(on(unitgate::Road::Issue)).cause, unitgate::Cause::Group);
    db().execute(QStringLiteral("UPDATE blutban1 SET BGR = '0 -' WHERE KNR = 'K1'"));
    EXPECT_TRUE(ask(on(unitgate::Road::Issue)));
    db().execute(QStringLiteral("UPDATE blutban1 SET BGR = 'A +' WHERE KNR = 'K1'"));
    verdict(QStringLiteral("V3"), QStringLiteral("JA"), -1, QStringLiteral("2020.09.30"));
    EXPECT_TRUE(ask(on(unitgate::Road::Issue)));
    // Without a current master row she has no group: her newest verdict "NEIN" over the "JA".
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0"));
    verdict(QStringLiteral("V4"), QStringLiteral("NEIN"), -1, QStringLiteral("2020.09.30"));
    EXPECT_EQ(ask(on(unitgate::Road::Issue)).cause, unitgate::Cause::Group);
}

// Released without crossmatch on 29.09., issued and returned ready: it goes again on that day
// only, however long its movement's alarm runs; a crossmatch or a new release lets it go on. A
// release "OHNE BEFUND" keeps its validity.
TEST_P(UnitGateDecide, AReleaseWithoutCrossmatchCarriesTheUnitOnItsOwnDayOnly)
{
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"));
    db().execute(QStringLiteral("UPDATE kr_anal SET KR_OK = 'O_KT'"));
    EXPECT_TRUE(ask(on(unitgate::Road::Correction, QDate(2020, 9, 29))));
    const unitgate::Decision later = ask(on(unitgate::Road::Issue));
    EXPECT_FALSE(later);
    EXPECT_EQ(later.cause, unitgate::Cause::Crossmatch);
    EXPECT_EQ(later.text, QStringLiteral("Die Konserve K1 EK für den Patienten P1 (Aufnahme 0001) wurde ohne Kreuzprobe freigegeben: "
                                         "bitte kreuzen oder erneut freigeben und wurde nicht ausgegeben."));
    // Without its day stored the day of its entry counts.
    db().execute(QStringLiteral("UPDATE kr_anal SET Anadatum = NULL, Wannein = '2020.09.3010:00:00'"));
    EXPECT_TRUE(ask(on(unitgate::Road::Issue)));
    db().execute(QStringLiteral("UPDATE kr_anal SET Wannein = '2020.09.2910:00:00'"));
    EXPECT_FALSE(ask(on(unitgate::Road::Issue)));
    verdict(QStringLiteral("V2"), QStringLiteral("O_KT"), -1, QStringLiteral("2020.09.30"));
    EXPECT_TRUE(ask(on(unitgate::Road::Issue))) << "released again today";
    db().execute(QStringLiteral("DELETE FROM kr_anal"));
    verdict(QStringLiteral("V3"), QStringLiteral("OB"), -1, QStringLiteral("2020.09.29"));
    EXPECT_TRUE(ask(on(unitgate::Road::Issue)));
}

// The donor's own unit only for a product that is one.
TEST_P(UnitGateDecide, AutologousNeedsAnAutologousProduct)
{
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"), QStringLiteral("RES"));
    EXPECT_EQ(ask(on(unitgate::Road::Autologous)).cause, unitgate::Cause::Status);
    db().execute(QStringLiteral("UPDATE blutart SET EIGENBLUT = -1"));
    EXPECT_TRUE(ask(on(unitgate::Road::Autologous)));
}

// Her own bag is hers only under her own ABO and Rh D: a compatible bag of another group is another
// person's; with no readable group of hers it is held, bound to no request.
TEST_P(UnitGateDecide, AnAutologousBagIsHersOnlyUnderHerOwnGroup)
{
    const struct {
        const char *stored, *unit;
        unitgate::Cause cause;  // None: granted
        const char* text;
    } cases[] = {
        {"A +", "A +", unitgate::Cause::None, ""},
        {"A +", "A +CcD.ee   -", unitgate::Cause::None, ""},
        {"A +", "0 -", unitgate::Cause::Group, "Blutgruppe 0 - der Konserve widerspricht der gespeicherten A + des Patienten P1"},
        {"0 +", "A +", unitgate::Cause::Group, "Blutgruppe A + der Konserve widerspricht der gespeicherten 0 + des Patienten P1"},
        {"", "A +", unitgate::Cause::Status,
         "Für den Patienten P1 ist keine lesbare Blutgruppe gespeichert: die Eigenblutkonserve K1 EK bleibt für ihn reserviert und "
         "bedient keine Anforderung."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "/" + c.unit);
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        readyUnit(QString::fromLatin1(c.stored), 0, QString::fromLatin1(c.unit), QStringLiteral("RES"));
        db().execute(QStringLiteral("UPDATE blutart SET EIGENBLUT = -1"));
        const auto d = ask(on(unitgate::Road::Autologous));
        EXPECT_EQ(d.cause, c.cause);
        if (c.cause != unitgate::Cause::None) {
            EXPECT_EQ(d.text, QString::fromUtf8(c.text));
        }
    }
}

// An autologous product's bag goes without crossmatch only to its donor: ready for another
// patient (a free donor's bag made ready for her), it needs her compatible crossmatch.
TEST_P(UnitGateDecide, AnAutologousBagGoesWithoutCrossmatchOnlyToItsDonor)
{
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"));
    db().execute(QStringLiteral("UPDATE blutart SET EIGENBLUT = -1"));
    db().execute(QStringLiteral("DELETE FROM kr_anal"));
    const unitgate::Decision other = ask(on(unitgate::Road::Issue));
    EXPECT_EQ(other.cause, unitgate::Cause::Crossmatch) << other.text.toStdString();
    db().execute(QStringLiteral("INSERT INTO eigblut (INTPD, pnr, Aufnahme, knr, bart, aktiv) VALUES ('e1', 'P1', '0001', 'K1', 'EK', -1)"));
    EXPECT_TRUE(ask(on(unitgate::Road::Issue)));
}

// A refusal whose time does not read as the gate's stamp (a stamp or day written "dd.mm.yyyy", a
// blank before it, neither day nor stamp) cannot be shown older than her "JA": it stands, today and
// on a past day alike.
TEST_P(UnitGateDecide, ARefusalOfUnreadableTimeStandsOverHerJa)
{
    const struct {
        const char* name;
        QVariant day, at;
        QDate onDay;
    } cases[] = {
        {"stamp dd.mm.yyyy", QStringLiteral("01.10.2020"), QStringLiteral("01.10.202008:00:00"), {}},
        {"blank before the stamp", QStringLiteral("2020.10.01"), QStringLiteral(" 2020.10.0108:00"), {}},
        {"neither day nor stamp, past day", QVariant(), QVariant(), QDate(2020, 9, 30)},
        {"day dd.mm.yyyy, past day", QStringLiteral("30.09.2020"), QVariant(), QDate(2020, 9, 30)},
        {"day dd.mm.yyyy with its stamp, past day", QStringLiteral("30.09.2020"), QStringLiteral("30.09.202008:00:00"), QDate(2020, 9, 30)},
    };
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"));
    clock = QDateTime(QDate(2020, 10, 1), QTime(9, 0, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unitgate::Road road = c.onDay.isValid() ? unitgate::Road::Correction : unitgate::Road::Issue;
        db().execute(QStringLiteral("DELETE FROM kr_anal WHERE INTKRANAL = 'W1'"));
        ASSERT_TRUE(ask(on(road, c.onDay))) << "her JA alone";
        db().execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
                                    "VALUES ('W1', 'P1', '0001', 'K1', 'EK', 'NEIN', ?, ?, -1)"),
                     {c.day, c.at});
        unitgate::Word word;
        db().transaction([&] { word = unitgate::herWord(db(), "K1", "EK", "P1", "0001", c.onDay); });
        EXPECT_EQ(word.verdict, QStringLiteral("NEIN"));
        const unitgate::Decision d = ask(on(road, c.onDay));
        EXPECT_FALSE(d);
        EXPECT_EQ(d.cause, unitgate::Cause::Crossmatch) << d.text.toStdString();
    }
}

// Her refusal filed with a blank beside a key (the grants read it as her row of the unit) is hers.
TEST_P(UnitGateDecide, HerRefusalWithABlankBesideItsKeysStands)
{
    const char* const writes[] = {"UPDATE kr_anal SET knr = 'K1 ' WHERE INTKRANAL = 'W1'",
                                  "UPDATE kr_anal SET Aufnahme = '0001 ' WHERE INTKRANAL = 'W1'",
                                  "UPDATE kr_anal SET pnr = ' P1', bart = 'EK ' WHERE INTKRANAL = 'W1'"};
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"));
    for (const char* write : writes) {
        SCOPED_TRACE(write);
        db().execute(QStringLiteral("DELETE FROM kr_anal WHERE INTKRANAL = 'W1'"));
        verdict(QStringLiteral("W1"), QStringLiteral("NEIN"), -1, QStringLiteral("2020.09.30"));
        db().execute(QString::fromLatin1(write));
        const unitgate::Decision d = ask(on(unitgate::Road::Issue));
        EXPECT_FALSE(d);
        EXPECT_EQ(d.cause, unitgate::Cause::Crossmatch) << d.text.toStdString();
    }
}

// Her newest word that the gate reads as no compatible one ("nein" in small letters) goes out of
// her way only under a grant, as her "NEIN" does: retired, removed or stamped older on another
// workstation without one, her older "JA" would let the unit go.
TEST_P(UnitGateDecide, HerNewestRefusingWordInAnotherCaseGoesOnlyUnderAGrant)
{
    readyUnit(QStringLiteral("A +"), 0, QStringLiteral("A +"));
    verdict(QStringLiteral("W1"), QStringLiteral("nein"), -1, QStringLiteral("2020.09.30"));
    ASSERT_FALSE(ask(on(unitgate::Road::Issue)));
    endFixtureSetUp();
    db::Database other = openAnother();
    for (const char* write : {"UPDATE kr_anal SET aktiv = 0 WHERE INTKRANAL = 'W1'", "DELETE FROM kr_anal WHERE INTKRANAL = 'W1'",
                              "UPDATE kr_anal SET Wannein = '2020.09.2800:00:00', Anadatum = '2020.09.28' WHERE INTKRANAL = 'W1'"}) {
        SCOPED_TRACE(write);
        EXPECT_EQ(inUnit(other, [&] { other.execute(QString::fromLatin1(write)); }), err::UngrantedWrite);
        EXPECT_FALSE(ask(on(unitgate::Road::Issue)));
    }
}

}  // namespace

HEMORA_DB_TEST_SUITE(UnitGateDecide);
