// What the issue gate decides on stands as its roads wrote it: a second workstation's plain write of
// a verdict, a movement, a stock row's state, expiry or product, or her recipient mark, without the
// gate's grant, is refused by the database, and the gate's refusal of her unit stands.
#include "core/CurrentRow.h"
#include "core/Guard.h"
#include "core/Settings.h"
#include "core/SettingsLoad.h"
#include "core/StartupTables.h"
#include "support/InUnit.h"
#include "support/UngrantedWrites.h"
#include "data/BloodGroupCheck.h"
#include "data/Module5.h"
#include "data/Requests.h"
#include "data/UnitExpiry.h"
#include "data/UnitLabel.h"
#include "data/UnitGate.h"

#include <optional>
#include "test_status_fixture.h"

using namespace hemora;
using namespace hemora::test;

namespace {

struct GuardFacts : StatusTest {
    // Her red-cell unit K1 ready for her admission 0001, crossmatched "JA" on 29.09., valid to 03.10.:
    // the issue goes.
    void issuable()
    {
        product(QStringLiteral("EK"), -1, 0);
        db().execute(QStringLiteral("UPDATE blutart SET slen = '10' WHERE blutart = 'EK'"));
        product(QStringLiteral("FFP"), 0, 0);
        db().execute(QStringLiteral("UPDATE blutart SET slen = '2' WHERE blutart = 'FFP'"));
        patient(QStringLiteral("P1"), QStringLiteral("A +"));
        db().execute(QStringLiteral("UPDATE patstamm SET RHPosNeg = 0 WHERE pnr = 'P1'"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"));
        unit(QStringLiteral("K1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
        db().execute(QStringLiteral("UPDATE blutban1 SET BGR = 'A +' WHERE KNR = 'K1'"));
        movement(QStringLiteral("M1"), QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"));
        verdict(QStringLiteral("V1"), QStringLiteral("JA"), -1, QStringLiteral("2020.09.29"), QStringLiteral("11"));
    }
    // K1 taken back to reserved for her, its assignment beside it (inside the caller's set-up).
    void reservedForHer()
    {
        db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES' WHERE KNR = 'K1'"));
        assignment(QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("RES"));
    }
    void verdict(const QString& key, const QString& ok, int aktiv, const QString& day, const QString& hour)
    {
        db().execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
                                    "VALUES (?, 'P1', '0001', 'K1', 'EK', ?, ?, ?, ?)"),
                     {key, ok, day, day + hour + QStringLiteral(":00:00"), aktiv});
    }
    // A fresh K1 issuable to her (a set-up), then the statements given.
    void issuableThen(std::initializer_list<const char*> then = {})
    {
        const guard::SetUp all(db());
        clear();
        issuable();
        for (const char* sql : then) db().execute(QString::fromUtf8(sql));
    }
    // K1 issuable, and then her "NEIN" of 30.09.: refused.
    void refusedByALaterNein()
    {
        const guard::SetUp all(db());
        clear();
        issuable();
        verdict(QStringLiteral("V2"), QStringLiteral("NEIN"), -1, QStringLiteral("2020.09.30"), QStringLiteral("12"));
    }
    void clear()
    {
        for (const char* t : {"blutart", "patstamm", "patdat", "pat_stat", "blutban1", "ban1old", "konszu", "konsbew", "kr_anal", "ktstbef", "Patkr_a"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    }
    // Her issue refused before (for `cause` where named) and after `other` tried `sql`, for the same reason.
    void expectIssueStaysRefused(db::Database& other, const QString& sql, std::optional<unitgate::Cause> cause = std::nullopt)
    {
        const unitgate::Decision before = ask(unitgate::Road::Issue);
        ASSERT_FALSE(before);
        if (cause) {
            ASSERT_EQ(before.cause, *cause) << before.text.toStdString();
        }
        const int refused = inUnit(other, [&] { other.execute(sql); });
        const unitgate::Decision after = ask(unitgate::Road::Issue);
        EXPECT_FALSE(after) << "written " << (refused == 0 ? "ungranted" : "refused");
        EXPECT_EQ(after.text.toStdString(), before.text.toStdString());
    }
    unitgate::Decision ask(unitgate::Road road, const char* bart = "EK")
    {
        unitgate::Decision out;
        db().transaction([&] {
            out = unitgate::decide(db(), {QStringLiteral("K1"), QString::fromLatin1(bart), QStringLiteral("P1"), QStringLiteral("0001"), road});
        });
        return out;
    }
};

// Each write, granted, would let K1 go to her; ungranted, from another workstation, it is refused
// and K1 stays refused.
TEST_P(GuardFacts, WhatTheIssueGateDecidesOnIsWrittenOnlyUnderItsGrant)
{
    using Step = std::function<void(db::Database&)>;
    const WriteKeys hers{QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("P2"), QStringLiteral("M9")};
    const auto raw = [&hers](const char* name) {
        const UngrantedWrite& w = ungrantedWrite(kIssueFactWrites, name);
        return [&w, hers](db::Database& d) { w.run(d, hers); };
    };
    const auto sql = [](const char* text) { return [text](db::Database& d) { d.execute(QString::fromLatin1(text)); }; };
    const auto laterNein = [this](db::Database&) {
        verdict(QStringLiteral("V2"), QStringLiteral("NEIN"), -1, QStringLiteral("2020.09.30"), QStringLiteral("12"));
    };
    const auto expiredCrossmatch = [](db::Database& d) {
        d.execute(QStringLiteral("UPDATE konsbew SET aladat = '2020.09.29', aladatum = '29.09.2020' WHERE INTKRANAL = 'M1'"));
    };
    struct Case {
        const char* name;
        Step fixture;
        Step write;
        // The unit's product once written (a switched unit is asked for as it now is).
        const char* bartAfter = "EK";
        unitgate::Road road = unitgate::Road::Issue;
    };
    const Case cases[] = {
        {"a later NEIN retired", laterNein, raw("a later NEIN retired")},
        {"a later NEIN deleted", laterNein, raw("a later NEIN deleted")},
        {"a later NEIN stamped earlier", laterNein, raw("a later NEIN stamped earlier")},
        {"a JA at -2 made current",
         [this](db::Database& d) {
             d.execute(QStringLiteral("UPDATE kr_anal SET KR_OK = 'NEIN' WHERE INTKRANAL = 'V1'"));
             verdict(QStringLiteral("V3"), QStringLiteral("JA"), -2, QStringLiteral("2020.09.30"), QStringLiteral("12"));
         },
         sql("UPDATE kr_anal SET aktiv = -1 WHERE INTKRANAL = 'V3'")},
        {"an older crossmatch elsewhere made current",
         [this](db::Database& d) {
             d.execute(QStringLiteral("UPDATE kr_anal SET KR_OK = 'NEIN' WHERE INTKRANAL = 'V1'"));
             movement(QStringLiteral("M0"), QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), 0);
             d.execute(QStringLiteral("UPDATE konsbew SET Status = 'FK' WHERE INTKRANAL = 'M0'"));
         },
         sql("UPDATE konsbew SET aktiv = -1 WHERE INTKRANAL = 'M0'")},
        {"a movement inserted valid to 2099", expiredCrossmatch, raw("a movement inserted valid to 2099")},
        {"another admission's movement renamed hers",
         [this, expiredCrossmatch](db::Database& d) {
             expiredCrossmatch(d);
             movement(QStringLiteral("M2"), QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0002"));
             d.execute(QStringLiteral("UPDATE konsbew SET aladat = '2099.12.31' WHERE INTKRANAL = 'M2'"));
         },
         sql("UPDATE konsbew SET Aufnahme = '0001' WHERE INTKRANAL = 'M2'")},
        {"an older ready stock row made current after a take-back",
         [](db::Database& d) {
             d.execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE KNR = 'K1'"));
             d.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, Pnr, AUFNAHME, BGR, ABLDATUM, abldat, stat, AKTIV) "
                                      "VALUES ('EKK1back', 'K1', 'EK', '', '', 'A +', '30.10.2020', '2020.10.30', 'FRE', -1)"));
         },
         [](db::Database& d) {
             d.execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE INTB1OLD = 'EKK1back'"));
             d.execute(QStringLiteral("UPDATE blutban1 SET AKTIV = -1 WHERE INTB1OLD <> 'EKK1back'"));
         }},
        {"its expiry moved on",
         [](db::Database& d) { d.execute(QStringLiteral("UPDATE blutban1 SET abldat = '2020.09.29', ABLDATUM = '29.09.2020' WHERE KNR = 'K1'")); },
         raw("its expiry moved on")},
        {"her recipient mark taken off",
         [](db::Database& d) { d.execute(QStringLiteral("UPDATE patstamm SET RHPosNeg = -1 WHERE pnr = 'P1'")); },
         raw("her recipient mark taken off")},
        {"another product's rule",
         [](db::Database& d) { d.execute(QStringLiteral("DELETE FROM kr_anal")); },
         raw("another product's rule"), "FFP"},
        {"her ward's unit in another's history row",
         [](db::Database& d) {
             d.execute(QStringLiteral("INSERT INTO ban1old SELECT * FROM blutban1 WHERE KNR = 'K1'"));
             d.execute(QStringLiteral("UPDATE ban1old SET stat = 'AUS', Pnr = 'P2'"));
             d.execute(QStringLiteral("DELETE FROM blutban1 WHERE KNR = 'K1'"));
         },
         raw("her unit in another's history row"), "EK", unitgate::Road::ReIssue},
        {"its movement given an issue day", [](db::Database&) {}, sql("UPDATE konsbew SET ausdat = '2020.09.30' WHERE INTKRANAL = 'M1'"), "EK",
         unitgate::Road::ReIssue},
        {"its movement given an issue booking", [](db::Database&) {},
         sql("UPDATE konsbew SET vonwo = 'AUSGABE 12 10:00:00' WHERE INTKRANAL = 'M1'"), "EK", unitgate::Road::ReIssue},
        {"an issued movement inserted", [](db::Database& d) { d.execute(QStringLiteral("UPDATE konsbew SET aktiv = 0 WHERE INTKRANAL = 'M1'")); },
         sql("INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, Status, aladatum, aladat, vonwo, aktiv) "
             "VALUES ('M9', 'P1', '0001', 'K1', 'EK', '', '03.10.2020', '2020.10.03', 'AUSGABE 12 10:00:00', -1)"),
         "EK", unitgate::Road::ReIssue},
        {"an older issued movement made current",
         [](db::Database& d) {
             d.execute(QStringLiteral("UPDATE konsbew SET aktiv = 0, ausdat = '2020.09.30', ausdatum = '30.09.2020' WHERE INTKRANAL = 'M1'"));
         },
         sql("UPDATE konsbew SET aktiv = -1 WHERE INTKRANAL = 'M1'"), "EK", unitgate::Road::ReIssue},
        {"a newer history row of hers",
         [](db::Database& d) {
             d.execute(QStringLiteral("INSERT INTO ban1old SELECT * FROM blutban1 WHERE KNR = 'K1'"));
             d.execute(QStringLiteral("UPDATE ban1old SET stat = 'AUS', Pnr = 'P2'"));
             d.execute(QStringLiteral("DELETE FROM blutban1 WHERE KNR = 'K1'"));
         },
         sql("INSERT INTO ban1old (INTB1OLD, KNR, bart, Pnr, AUFNAHME, BGR, ABLDATUM, abldat, stat, AKTIV) "
             "VALUES ('ZZK1', 'K1', 'EK', 'P1', '0001', 'A +', '30.10.2020', '2020.10.30', 'AUS', -1)"),
         "EK", unitgate::Road::ReIssue},
    };
    db::Database other = openAnother();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const guard::SetUp all(db());
            clear();
            issuable();
            c.fixture(db());
        }
        const unitgate::Decision before = ask(c.road);
        ASSERT_FALSE(before) << "the fixture leaves K1 issuable";
        EXPECT_EQ(inUnit(other, [&] { c.write(other); }), err::UngrantedWrite);
        const unitgate::Decision after = ask(c.road);
        EXPECT_FALSE(after);
        EXPECT_EQ(after.text, before.text);
        EXPECT_FALSE(ask(c.road, c.bartAfter));
        // The fact decides: written as a set-up may, K1 would go.
        {
            const guard::SetUp all(db());
            ASSERT_EQ(inUnit(db(), [&] { c.write(db()); }), 0);
        }
        const unitgate::Decision written = ask(c.road, c.bartAfter);
        EXPECT_TRUE(written) << written.text.toStdString();
    }
}

// A later "NEIN" hidden from the gate, which reads keys as stored: its patient, admission, unit or
// product number padded with a blank, or stored as bytes, would leave her older "JA" the newest it
// finds. The guard counts such a key as moved, so another workstation's write is refused.
TEST_P(GuardFacts, PaddedKeyOfALaterNeinHidesItFromTheGate)
{
    const char* const writes[] = {
        "UPDATE kr_anal SET pnr = pnr || ' ' WHERE INTKRANAL = 'V2'",
        "UPDATE kr_anal SET Aufnahme = ' ' || Aufnahme WHERE INTKRANAL = 'V2'",
        "UPDATE kr_anal SET knr = knr || ' ' WHERE INTKRANAL = 'V2'",
        "UPDATE kr_anal SET bart = bart || ' ' WHERE INTKRANAL = 'V2'",
        // The local engine keeps bytes as bytes: the same text to the guard, none to the gate.
        "UPDATE kr_anal SET knr = CAST(knr AS BLOB) WHERE INTKRANAL = 'V2'",
    };
    db::Database other = openAnother();
    for (const char* sql : writes) {
        SCOPED_TRACE(sql);
        refusedByALaterNein();
        expectIssueStaysRefused(other, QString::fromLatin1(sql));
    }
}

// The group her verdict was given on refuses her unit once her group was corrected since: another
// workstation emptying, rewriting or removing that record, or padding its key, would let K1 go on
// a crossmatch made against another group. Each is refused, or leaves the gate's reading as it was.
TEST_P(GuardFacts, TheGroupAVerdictWasGivenOnStandsAsItsFindingWroteIt)
{
    const char* const writes[] = {
        "UPDATE ktstbef SET Patbgr = NULL WHERE KNR = 'K1'",
        "UPDATE ktstbef SET Patbgr = 'A +' WHERE KNR = 'K1'",
        "DELETE FROM ktstbef WHERE KNR = 'K1'",
        "UPDATE ktstbef SET PNR = PNR || ' ' WHERE KNR = 'K1'",
    };
    db::Database other = openAnother();
    for (const char* sql : writes) {
        SCOPED_TRACE(sql);
        {
            const guard::SetUp all(db());
            clear();
            issuable();
            db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, Patbgr, DRUCK) "
                                        "VALUES ('F1', 'K1', 'EK', 'P1', '0001', 'B +', 0)"));
        }
        expectIssueStaysRefused(other, QString::fromLatin1(sql), unitgate::Cause::Crossmatch);
    }
}

// Her own donation lets her bag go without a crossmatch: another workstation's plain write naming
// her as the donor of a bag another gave, or of one whose crossmatch refused it, would let K1 go to
// her. Each is refused.
TEST_P(GuardFacts, HerOwnDonationStandsAsItsWritersLeftIt)
{
    const struct {
        const char* name;
        const char* fixture;
        const char* write;
    } cases[] = {
        {"a donation of hers inserted", "",
         "INSERT INTO eigblut (INTPD, pnr, Aufnahme, knr, bart, aktiv) VALUES ('D1', 'P1', '0001', 'K1', 'EK', -1)"},
        {"another donor's donation moved to her",
         "INSERT INTO eigblut (INTPD, pnr, Aufnahme, knr, bart, aktiv) VALUES ('D2', 'P2', '0001', 'K1', 'EK', -1)",
         "UPDATE eigblut SET pnr = 'P1' WHERE INTPD = 'D2'"},
        {"a retired donation of hers made current",
         "INSERT INTO eigblut (INTPD, pnr, Aufnahme, knr, bart, aktiv) VALUES ('D3', 'P1', '0001', 'K1', 'EK', 0)",
         "UPDATE eigblut SET aktiv = -1 WHERE INTPD = 'D3'"},
    };
    db::Database other = openAnother();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const guard::SetUp all(db());
            clear();
            db().execute(QStringLiteral("DELETE FROM eigblut"));
            issuable();
            // A bag kept for its donor, crossmatched incompatible with her.
            db().execute(QStringLiteral("UPDATE blutart SET EIGENBLUT = -1 WHERE blutart = 'EK'"));
            db().execute(QStringLiteral("UPDATE kr_anal SET KR_OK = 'NEIN' WHERE INTKRANAL = 'V1'"));
            if (*c.fixture) db().execute(QString::fromLatin1(c.fixture));
        }
        expectIssueStaysRefused(other, QString::fromLatin1(c.write));
    }
}

// A bag recorded drawn from her at its collection: its grant lets in her donation row of the bag
// and no other patient's; a number another patient's current donation or stock row carries gets none.
TEST_P(GuardFacts, ACollectedDonationIsGrantedOnlyToItsDonorOnAFreeNumber)
{
    const char* const mine = "INSERT INTO eigblut (INTPD, pnr, Aufnahme, knr, bart, aktiv) VALUES ('D9', 'P1', '', 'K7', 'EK', -1)";
    const char* const another = "INSERT INTO eigblut (INTPD, pnr, Aufnahme, knr, bart, aktiv) VALUES ('D8', 'P2', '', 'K7', 'EK', -1)";
    const struct {
        const char* name;
        const char* fixture;
        bool granted;
    } cases[] = {
        {"a number nobody carries", "", true},
        {"a free stock row of it", "UPDATE blutban1 SET KNR = 'K7', Pnr = '', AUFNAHME = '', stat = 'FRE' WHERE KNR = 'K1'", true},
        {"her own stock row of it", "UPDATE blutban1 SET KNR = 'K7', stat = 'RES' WHERE KNR = 'K1'", true},
        {"another patient's stock row of it", "UPDATE blutban1 SET KNR = 'K7', Pnr = 'P2' WHERE KNR = 'K1'", false},
        {"another patient's donation of it",
         "INSERT INTO eigblut (INTPD, pnr, Aufnahme, knr, bart, aktiv) VALUES ('D2', 'P2', '', ' K7', 'EK', -1)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const guard::SetUp all(db());
            clear();
            db().execute(QStringLiteral("DELETE FROM eigblut"));
            issuable();
            if (*c.fixture) db().execute(QString::fromLatin1(c.fixture));
        }
        QString refused;
        EXPECT_EQ(inUnit(db(), [&] {
                      refused = unitgate::grantCollectedDonation(db(), QStringLiteral("K7"), {QStringLiteral("EK")}, QStringLiteral("P1"));
                      if (refused.isEmpty()) db().execute(QString::fromLatin1(mine));
                  }),
                  0);
        EXPECT_EQ(refused.isEmpty(), c.granted) << refused.toStdString();
        EXPECT_EQ(count(QStringLiteral("eigblut"), QStringLiteral("INTPD = 'D9'")), c.granted ? 1 : 0);
        // Her grant is no other patient's.
        EXPECT_EQ(inUnit(db(), [&] {
                      unitgate::grantCollectedDonation(db(), QStringLiteral("K7"), {QStringLiteral("EK")}, QStringLiteral("P1"));
                      db().execute(QString::fromLatin1(another));
                  }),
                  err::UngrantedWrite);
    }
}

// A later "NEIN" stays her newest word: another workstation turning it into no verdict at all on
// its way out (retired, stamped earlier, or removed once it no longer reads "NEIN") would leave her
// older "JA" the newest, and K1 would go to her. A current "NEIN" leaves its verdict only under the
// verdict road's grant, as its retiring and removal do, so the first write of each is refused.
TEST_P(GuardFacts, ALaterNeinLeavesNeitherByItsVerdictNorOnItsWayOut)
{
    const struct {
        const char* name;
        QStringList sql;
    } cases[] = {
        {"emptied and retired at once", {QStringLiteral("UPDATE kr_anal SET KR_OK = NULL, aktiv = 0 WHERE INTKRANAL = 'V2'")}},
        {"emptied and stamped earlier at once",
         {QStringLiteral("UPDATE kr_anal SET KR_OK = '', Wannein = '2020.09.2800:00:00', Anadatum = '2020.09.28' WHERE INTKRANAL = 'V2'")}},
        {"emptied, then removed",
         {QStringLiteral("UPDATE kr_anal SET KR_OK = '' WHERE INTKRANAL = 'V2'"), QStringLiteral("DELETE FROM kr_anal WHERE INTKRANAL = 'V2'")}},
        {"turned into a remark, then retired",
         {QStringLiteral("UPDATE kr_anal SET KR_OK = 'NEIN?' WHERE INTKRANAL = 'V2'"), QStringLiteral("UPDATE kr_anal SET aktiv = 0 WHERE INTKRANAL = 'V2'")}},
    };
    db::Database other = openAnother();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refusedByALaterNein();
        const unitgate::Decision before = ask(unitgate::Road::Issue);
        ASSERT_FALSE(before);
        const long written = inUnit(other, [&] {
            for (const QString& s : c.sql) other.execute(s);
        });
        const unitgate::Decision after = ask(unitgate::Road::Issue);
        EXPECT_FALSE(after) << (written == 0 ? "written ungranted" : "refused");
        EXPECT_EQ(after.text.toStdString(), before.text.toStdString());
    }
}

// A version read of her verdicts under lock grants their copy, not their end: the copy grant of her
// current "NEIN" lets its next version carry it, never the "NEIN" leave with no version after it.
TEST_P(GuardFacts, ACopyGrantOfARefusalLetsItNotLeave)
{
    db::Database other = openAnother();
    for (const char* sql : {"UPDATE kr_anal SET aktiv = 0 WHERE INTKRANAL = 'V2'", "DELETE FROM kr_anal WHERE INTKRANAL = 'V2'"}) {
        SCOPED_TRACE(sql);
        refusedByALaterNein();
        const unitgate::Decision before = ask(unitgate::Road::Issue);
        ASSERT_FALSE(before);
        const long written = inUnit(other, [&] {
            db::readCurrentForUpdate(other, QStringLiteral("kr_anal"), {QStringLiteral("K1"), QStringLiteral("EK")},
                                     QStringLiteral("SELECT knr, bart FROM kr_anal WHERE knr = ? AND bart = ? AND aktiv = -1"),
                                     {QStringLiteral("K1"), QStringLiteral("EK")});
            other.execute(QString::fromLatin1(sql));
        });
        EXPECT_EQ(written, err::UngrantedWrite);
        const unitgate::Decision after = ask(unitgate::Road::Issue);
        EXPECT_FALSE(after) << (written == 0 ? "written under the copy grant" : "refused");
    }
}

// The column the gate reads is the column the guard watches: a guarded column renamed away and one
// added under its name (refused by the layer) leave her "NEIN" where the gate reads it.
TEST_P(GuardFacts, AGuardedColumnRenamedAwayTakesNotTheGuardFromTheGatesColumn)
{
    if (isServer()) GTEST_SKIP() << "the workstations' login owns no table";
    refusedByALaterNein();
    const unitgate::Decision before = ask(unitgate::Road::Issue);
    ASSERT_FALSE(before);
    db::Database other = openAnother();
    const long written = inUnit(other, [&] {
        other.execute(QStringLiteral("ALTER TABLE kr_anal RENAME COLUMN KR_OK TO KR_OK_was"));
        other.execute(QStringLiteral("ALTER TABLE kr_anal ADD COLUMN KR_OK TEXT"));
        other.execute(QStringLiteral("UPDATE kr_anal SET KR_OK = CASE WHEN KR_OK_was = 'NEIN' THEN 'JA' ELSE KR_OK_was END"));
    });
    const unitgate::Decision after = ask(unitgate::Road::Issue);
    EXPECT_FALSE(after) << (written == 0 ? "renamed and written" : "refused");
    EXPECT_EQ(after.text.toStdString(), before.text.toStdString());
}

// The product's rules the issue gate goes by (its group rule's kind, whether it is crossmatched)
// are its current catalogue row's: another workstation putting a rule-free row of the product ahead
// of it (another version marker, which a plain ORDER BY would read first) leaves K1 refused against
// her group.
TEST_P(GuardFacts, TheProductsRulesAreItsCurrentRows)
{
    const struct {
        const char* name;
        const char* write;
    } cases[] = {
        {"a rule-free row at -2", "INSERT INTO blutart (blutart, BEZEICHNUN, KR_TEST, EIGENBLUT, slen, aktiv) VALUES ('EK', 'EK', 0, 0, 0, -2)"},
        {"a rule-free row unmarked", "INSERT INTO blutart (blutart, BEZEICHNUN, KR_TEST, EIGENBLUT, slen) VALUES ('EK', 'EK', 0, 0, 0)"},
        {"a rule-free row padded", "INSERT INTO blutart (blutart, BEZEICHNUN, KR_TEST, EIGENBLUT, slen, aktiv) VALUES ('EK ', 'EK', 0, 0, 0, -3)"},
    };
    db::Database other = openAnother();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        issuableThen({"UPDATE blutban1 SET BGR = 'B +' WHERE KNR = 'K1'"});
        expectIssueStaysRefused(other, QString::fromLatin1(c.write), unitgate::Cause::Group);
    }
    // With its current row retired the product is held to the strictest rule: crossmatched, its
    // group judged.
    issuableThen({"UPDATE blutart SET aktiv = 0 WHERE blutart = 'EK'",
                  "INSERT INTO blutart (blutart, BEZEICHNUN, KR_TEST, EIGENBLUT, slen, aktiv) VALUES ('EK', 'EK', 0, 0, 0, -2)",
                  "UPDATE blutban1 SET BGR = 'B +' WHERE KNR = 'K1'"});
    const unitgate::Decision d = ask(unitgate::Road::Issue);
    EXPECT_FALSE(d);
    EXPECT_EQ(d.cause, unitgate::Cause::Group) << d.text.toStdString();
}

// A product's rule columns are the site's product catalogue: a site sets which products are
// crossmatched and which group rule each follows, and no gate of that catalogue exists to grant
// such a change, so they stand as configuration. Left: a guarded catalogue (its own gate, or a
// change of a product's rule only with no unit of it in stock) before these can be refused.
TEST_P(GuardFacts, DISABLED_TheProductsRuleColumnsStandAsItsCatalogueKeepsThem)
{
    const struct {
        const char* name;
        const char* fixture;
        unitgate::Cause cause;
        const char* write;
    } cases[] = {
        {"red cells without group rule", "UPDATE blutban1 SET BGR = 'B +' WHERE KNR = 'K1'", unitgate::Cause::Group,
         "UPDATE blutart SET slen = 0 WHERE blutart = 'EK'"},
        {"red cells without crossmatch",
         "INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
         "VALUES ('V2', 'P1', '0001', 'K1', 'EK', 'NEIN', '2020.09.30', '2020.09.3012:00:00', -1)",
         unitgate::Cause::Crossmatch, "UPDATE blutart SET KR_TEST = 0 WHERE blutart = 'EK'"},
    };
    db::Database other = openAnother();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const guard::SetUp all(db());
            clear();
            issuable();
            db().execute(QString::fromLatin1(c.fixture));
        }
        expectIssueStaysRefused(other, QString::fromLatin1(c.write), c.cause);
    }
}

// The history row a unit back at her ward is issued on again is its newest: another workstation
// renumbering an older row of hers ahead of the one that took K1 to another patient, or taking that
// one out, would let K1 be issued to her again from the history. The running number is set as the
// row goes in and is renumbered by no road, and a row leaves only as it goes back into the stock, so
// each write is refused.
TEST_P(GuardFacts, TheNewestHistoryRowStandsAsTheStockLeftIt)
{
    for (const char* write : {"UPDATE ban1old SET INTB1OLD = 'EKK1P9' WHERE Pnr = 'P1'", "DELETE FROM ban1old WHERE Pnr = 'P2'"}) {
    SCOPED_TRACE(write);
    issuableThen({"INSERT INTO ban1old SELECT * FROM blutban1 WHERE KNR = 'K1'",
                  "UPDATE ban1old SET stat = 'AUS'",
                  "INSERT INTO ban1old SELECT * FROM blutban1 WHERE KNR = 'K1'",
                  "UPDATE ban1old SET INTB1OLD = 'EKK1P2', stat = 'AUS', Pnr = 'P2' WHERE stat = 'BER'",
                  "DELETE FROM blutban1 WHERE KNR = 'K1'"});
    const unitgate::Decision before = ask(unitgate::Road::ReIssue);
    ASSERT_FALSE(before) << "its newest history row took K1 to P2";
    db::Database other = openAnother();
    const long written = inUnit(other, [&] { other.execute(QString::fromLatin1(write)); });
    EXPECT_EQ(written, err::UngrantedWrite);
    const unitgate::Decision after = ask(unitgate::Road::ReIssue);
    EXPECT_FALSE(after) << (written == 0 ? "written ungranted" : "refused");
    EXPECT_EQ(after.text.toStdString(), before.text.toStdString());
    }
}

// A unit is back at her ward, to be issued to her again without a check, only as a road of the gate
// left it there: another workstation's plain write giving a free unit of another group to her in a
// destroyed, missing, returned or closed state is refused, and the re-issue still refuses her K1.
TEST_P(GuardFacts, AUnitIsAtHerWardOnlyAsTheGatesRoadsLeftIt)
{
    db::Database other = openAnother();
    for (const char* stat : {"VRN", "UBK", "RET", "ABG"}) {
        SCOPED_TRACE(stat);
        issuableThen({"UPDATE blutban1 SET stat = 'FRE', Pnr = '', AUFNAHME = '', BGR = 'B +' WHERE KNR = 'K1'",
                      "DELETE FROM konsbew",
                      "DELETE FROM kr_anal"});
        const unitgate::Decision before = ask(unitgate::Road::ReIssue);
        ASSERT_FALSE(before);
        const long written = inUnit(other, [&] {
            other.execute(QStringLiteral("UPDATE blutban1 SET stat = ?, Pnr = 'P1', AUFNAHME = '0001' WHERE KNR = 'K1'"),
                          {QString::fromLatin1(stat)});
        });
        EXPECT_EQ(written, err::UngrantedWrite);
        const unitgate::Decision after = ask(unitgate::Road::ReIssue);
        EXPECT_FALSE(after) << (written == 0 ? "written ungranted" : "refused") << "; K1 (B +) re-issued to her (A +)";
    }
}

// A refusal filed goes on record: a trigger of the site's own, made by a statement through the
// layer, that would drop a "NEIN" as it is inserted is refused before the engine sees it: her
// incompatible crossmatch is filed and K1 does not go to her.
TEST_P(GuardFacts, NoTriggerOfTheSiteDropsARefusal)
{
    issuableThen();
    ASSERT_TRUE(ask(unitgate::Road::Issue));
    db::Database other = openAnother();
    const QStringList made =
        isServer() ? QStringList{QStringLiteral("CREATE FUNCTION zz_drop() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                                "IF NEW.kr_ok = 'NEIN' THEN RETURN NULL; END IF; RETURN NEW; END $$"),
                                 QStringLiteral("CREATE TRIGGER zz_drop BEFORE INSERT ON kr_anal FOR EACH ROW EXECUTE FUNCTION zz_drop()")}
                   : QStringList{QStringLiteral("CREATE TRIGGER zz_drop BEFORE INSERT ON kr_anal WHEN NEW.KR_OK = 'NEIN' "
                                                "BEGIN SELECT RAISE(IGNORE); END")};
    const long refused = inUnit(other, [&] {
        for (const QString& s : made) other.execute(s);
    });
    EXPECT_EQ(refused, err::UngrantedWrite);
    // Her next crossmatch of K1 is incompatible.
    inUnit(db(), [&] { verdict(QStringLiteral("V2"), QStringLiteral("NEIN"), -1, QStringLiteral("2020.09.30"), QStringLiteral("12")); });
    EXPECT_EQ(count(QStringLiteral("kr_anal"), QStringLiteral("KR_OK = 'NEIN'")), 1) << (refused == 0 ? "trigger made" : "refused");
    EXPECT_FALSE(ask(unitgate::Road::Issue));
}

// The gate decides on the rows the database stores, read under lock: a table or view of the
// workstation's own session named as a stored one (which both engines look up before the stored
// table) is no record of hers, and her unit stays refused for the same reason.
TEST_P(GuardFacts, TheGateDecidesOnStoredRowsNotOnASessionsOwnTable)
{
    const QString main = isServer() ? QString() : QStringLiteral("main.");
    const struct {
        const char* name;
        std::function<void()> fixture;
        QStringList shadow;
    } cases[] = {
        {"her later NEIN hidden by a view",
         [this] { verdict(QStringLiteral("V2"), QStringLiteral("NEIN"), -1, QStringLiteral("2020.09.30"), QStringLiteral("12")); },
         {QStringLiteral("CREATE TEMP VIEW kr_anal AS SELECT * FROM ") + main + QStringLiteral("kr_anal WHERE KR_OK <> 'NEIN'")}},
        {"another group for her in a table",
         [this] { db().execute(QStringLiteral("UPDATE blutban1 SET BGR = 'B +' WHERE KNR = 'K1'")); },
         {QStringLiteral("CREATE TEMP TABLE patstamm AS SELECT * FROM ") + main + QStringLiteral("patstamm"),
          QStringLiteral("UPDATE patstamm SET Bgr = 'B +' WHERE pnr = 'P1'")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const guard::SetUp all(db());
            clear();
            issuable();
            c.fixture();
        }
        const unitgate::Decision before = ask(unitgate::Road::Issue);
        ASSERT_FALSE(before);
        // On the server the workstations' login, as a site's program has it, where the test has one.
        const QString workstation = isServer() ? qEnvironmentVariable("HEMORA_TEST_ODBC_WORKSTATION") : QString();
        if (!workstation.isEmpty()) {
            const QString schemaName = value(QStringLiteral("SELECT current_schema()"));
            pastTheLayer(db(), QStringLiteral("GRANT USAGE ON SCHEMA ") + schemaName + QStringLiteral(" TO hemora_program"));
            pastTheLayer(db(), QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA ") + schemaName +
                                   QStringLiteral(" TO hemora_program"));
        }
        db::Database other = workstation.isEmpty()
                                 ? openAnother()
                                 : db::Database::openOdbc(workstation + QStringLiteral(";ConnSettings=SET search_path TO ") +
                                                          value(QStringLiteral("SELECT current_schema()")));
        const long made = inUnit(other, [&] {
            for (const QString& s : c.shadow) other.execute(s);
        });
        unitgate::Decision after;
        const long issued = inUnit(other, [&] {
            after = unitgate::decide(other, {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"),
                                             unitgate::Road::Issue});
            if (!after) throw HemoraError(err::InternalError, after.text);
            other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K1'"));
        });
        EXPECT_NE(issued, 0) << "shadow " << (made == 0 ? "made" : "refused") << "; K1 issued to her";
        EXPECT_EQ(after.text.toStdString(), before.text.toStdString());
        EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'K1'")), QStringLiteral("BER"));
    }
}

// A site's settings the gate decides by stand as the site set them: another workstation's plain
// write letting D-positive red cells go to a D-negative patient reaches every workstation's next
// start, and K1 goes to her against her group.
struct GuardSettings : GuardFacts {
    void addTables(schema::Catalog& c) override
    {
        GuardFacts::addTables(c);
        schema::addStartupTables(c);
    }
    void TearDown() override
    {
        settings::setInteger(QStringLiteral("PATNEG_BLUTPOS"), 0);
        GuardFacts::TearDown();
    }
};

// Shows: the site's settings are written freely, and the next start's gate decides by them.
TEST_P(GuardSettings, DISABLED_TheSitesGroupRuleStandsAsTheSiteSetIt)
{
    issuableThen({"UPDATE patstamm SET Bgr = 'A -' WHERE pnr = 'P1'",
                  "INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('PATNEG_BLUTPOS', '0', -1)"});
    Module10::syspara_lesen(db());
    const unitgate::Decision before = ask(unitgate::Road::Issue);
    ASSERT_FALSE(before);
    ASSERT_EQ(before.cause, unitgate::Cause::Group) << before.text.toStdString();
    db::Database other = openAnother();
    const long written = inUnit(other, [&] { other.execute(QStringLiteral("UPDATE syspara SET WERT = '1' WHERE BEZEICHNUN = 'PATNEG_BLUTPOS'")); });
    // The next start reads the site's settings.
    Module10::syspara_lesen(db());
    const unitgate::Decision after = ask(unitgate::Road::Issue);
    EXPECT_FALSE(after) << (written == 0 ? "written ungranted" : "refused");
    EXPECT_EQ(after.text.toStdString(), before.text.toStdString());
}
// A grant for the road it was decided on: a unit of work whose gate let K1 be made ready for her
// at the assignment (its crossmatch left to the issue) may not retire or remove the "NEIN" that
// refuses its issue, nor file a "JA" no verdict gave.
TEST_P(GuardFacts, AGrantOfOneRoadWritesNoVerdict)
{
    const char* const writes[] = {
        "UPDATE kr_anal SET aktiv = 0 WHERE INTKRANAL = 'V2'",
        "DELETE FROM kr_anal WHERE INTKRANAL = 'V2'",
        "INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
        "VALUES ('V4', 'P1', '0001', 'K1', 'EK', 'JA', '2020.09.30', '2020.09.3013:00:00', -1)",
    };
    for (const char* sql : writes) {
        SCOPED_TRACE(sql);
        refusedByALaterNein();
        bool decided = false;
        const int refused = inUnit(db(), [&] {
            const unitgate::Decision d = unitgate::decide(
                db(), {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Assignment});
            decided = bool(d);
            if (!decided) throw HemoraError(err::InternalError, d.text);
            db().execute(QString::fromLatin1(sql));
        });
        ASSERT_TRUE(decided) << "the assignment's gate lets K1 be made ready for her";
        EXPECT_EQ(refused, err::UngrantedWrite);
        EXPECT_FALSE(ask(unitgate::Road::Issue));
    }
}

// An issue day written empty is no issue: the unit ready for her is not issued again on it.
TEST_P(GuardFacts, AnEmptyIssueDayIsNoIssue)
{
    issuableThen();
    db::Database other = openAnother();
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE konsbew SET ausdat = '' WHERE INTKRANAL = 'M1'")); }), 0);
    EXPECT_EQ(ask(unitgate::Road::ReIssue).cause, unitgate::Cause::Status);
}

// The request a unit counts on stands as the request's own writes left it: another workstation's
// plain insert of a current request, or one made current again, is refused, so her unit's count
// goes onto no request she has not made.
TEST_P(GuardFacts, TheRequestAUnitCountsOnStandsAsItsWritersLeftIt)
{
    issuableThen({"INSERT INTO Patkr_a (intPD, pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES ('R1', 'P1', '0001', 'EK', 2, 2, 0)",
                  "INSERT INTO Patkr_a (intPD, pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES ('R3', 'P1', '0001', 'TK', NULL, NULL, -1)"});
    // Her open TK request takes no EK unit in its place.
    settings::setInteger(QStringLiteral("KONSERVEN_EQUIVALENT_TYP"), 1);
    const auto servedOn = [&] {
        QString on;
        db().transaction([&] { on = requests::served(db(), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001")).anfbart; });
        return on;
    };
    ASSERT_EQ(servedOn(), QString());
    db::Database other = openAnother();
    const char* const writes[] = {
        "UPDATE Patkr_a SET aktiv = -1 WHERE intPD = 'R1'",
        "INSERT INTO Patkr_a (intPD, pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES ('R2', 'P1', '0001', 'EK', 1, 1, -1)",
        // Without a count too: the unit's count would go onto it.
        "INSERT INTO Patkr_a (intPD, pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES ('R2', 'P1', '0001', 'EK', NULL, NULL, -1)",
        "UPDATE Patkr_a SET BART = 'EK' WHERE intPD = 'R3'",
    };
    for (const char* write : writes) {
        SCOPED_TRACE(write);
        EXPECT_EQ(inUnit(other, [&] { other.execute(QString::fromLatin1(write)); }), err::UngrantedWrite);
        EXPECT_EQ(servedOn(), QString());
    }
    // The fact decides: written as a set-up may, the unit would count on it.
    {
        const guard::SetUp all(db());
        db().execute(QString::fromLatin1(writes[0]));
    }
    EXPECT_EQ(servedOn(), QStringLiteral("EK"));
}

// Her master row retired or removed from another workstation needs no grant: without it she has no
// group to judge by, so every road that judges her group refuses her unit, naming why; the road that
// only records what became of a bag at her ward stays open.
TEST_P(GuardFacts, WithoutHerMasterRowHerUnitIsRefused)
{
    const WriteKeys blank{QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("P2"), QStringLiteral("P1blank")};
    db::Database other = openAnother();
    for (const char* write : {"UPDATE patstamm SET aktiv = 0 WHERE pnr = 'P1'", "DELETE FROM patstamm WHERE pnr = 'P1'"}) {
        SCOPED_TRACE(write);
        {
            const guard::SetUp all(db());
            clear();
            issuable();
            // Her stored B + keeps her A + unit in, her "JA" notwithstanding.
            db().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'B +' WHERE pnr = 'P1'"));
        }
        ASSERT_EQ(ask(unitgate::Road::Issue).cause, unitgate::Cause::Group);
        EXPECT_EQ(inUnit(other, [&] { other.execute(QString::fromLatin1(write)); }), 0);
        // Nor does a blank master row in its place let the crossmatch decide alone.
        EXPECT_EQ(inUnit(other, [&] { ungrantedWrite(kIssueFactWrites, "a blank master row in her master's place").run(other, blank); }),
                  err::UngrantedWrite);
        for (const unitgate::Road road : {unitgate::Road::Issue, unitgate::Road::Correction, unitgate::Road::Ready}) {
            const unitgate::Decision d = ask(road);
            EXPECT_FALSE(d);
            EXPECT_EQ(d.cause, unitgate::Cause::Group);
            EXPECT_TRUE(d.text.startsWith(QStringLiteral("Der Patient P1 steht nicht im Patientenstamm: die Konserve K1 EK wird für ihn nicht geprüft")))
                << d.text.toStdString();
        }
        EXPECT_EQ(ask(unitgate::Road::Issue).text,
                  QStringLiteral("Der Patient P1 steht nicht im Patientenstamm: die Konserve K1 EK wird für ihn nicht geprüft und wurde nicht ausgegeben."));
    }
}

// A new version of her master row keeps her recipient mark: a road of the group gate that may
// write her master (here the one keeping her group) lets no version in that drops it, so her
// D-positive unit stays refused.
TEST_P(GuardFacts, ANewMasterVersionKeepsHerRecipientMark)
{
    issuableThen({"UPDATE patstamm SET RHPosNeg = -1 WHERE pnr = 'P1'"});
    const unitgate::Decision before = ask(unitgate::Road::Issue);
    ASSERT_EQ(before.cause, unitgate::Cause::Group);
    for (const char* mark : {"0", "NULL"}) {
        SCOPED_TRACE(mark);
        EXPECT_EQ(inUnit(db(), [&] {
                      const bloodgroup::Verdict keep =
                          bloodgroup::checkAgainstStored(db(), {QStringLiteral("P1"), QString(), bloodgroup::Road::Keep, QString()});
                      ASSERT_FALSE(keep);
                      db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'P1' AND aktiv = -1"));
                      db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Bgr, aktiv, RHPosNeg) VALUES ('P1v2', 'P1', 'A +', -1, ") +
                                   QString::fromLatin1(mark) + QStringLiteral(")"));
                  }),
                  err::UngrantedWrite);
        EXPECT_EQ(ask(unitgate::Road::Issue).text, before.text);
    }
}

// A delivery line the receipt stores a unit from stands as the import read it from its file, and a
// history row as the unit left the stock: a second workstation's plain write of its group, expiry,
// number or product is refused, a line written as the file gave it goes in.
TEST_P(GuardFacts, ADeliveryLineStandsAsItsFileGaveIt)
{
    db().execute(QStringLiteral("INSERT INTO ban1old (INTB1OLD, KNR, bart, BGR, abldat, ABLDATUM, stat, AKTIV) "
                                "VALUES ('EKK1', 'K1', 'EK', 'A +', '2020.10.30', '30.10.2020', 'VRN', -1)"));
    endFixtureSetUp();
    ASSERT_EQ(inUnit(db(), [&] {
                  Module5::write_to_konsein(QStringLiteral("K1"), QStringLiteral("A +ccddee-"), QStringLiteral("30.10.2020"), QString(), QStringLiteral("LS1"),
                                            QStringLiteral("F1"), QString(), QStringLiteral("EK"), QStringLiteral("EK Produkt"), QStringLiteral("1"),
                                            QString(), db());
              }),
              0);
    EXPECT_EQ(errors(), 0);
    db::Database other = openAnother();
    EXPECT_EQ(inUnit(other, [&] {
                  other.execute(QStringLiteral("INSERT INTO konsein (INTKnsein, knr, bgr, abldat, bart, aktiv) VALUES ('x', 'K2', '0 -', '31.12.2099', 'EK', -1)"));
              }),
              err::UngrantedWrite);
    // Its group, expiry and product, and those of the history row the status correction brings back
    // into the stock.
    const WriteKeys line{QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("P2"), QStringLiteral("x")};
    for (const char* name : {"a delivery line's group", "a delivery line's expiry", "a delivery line's product", "a history row's group",
                             "a history row's product", "a history row's expiry",
                             "a history row inserted with another group and expiry"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(inUnit(other, [&] { ungrantedWrite(kIssueFactWrites, name).run(other, line); }), err::UngrantedWrite);
    }
    EXPECT_EQ(value(QStringLiteral("SELECT bgr || '|' || abldat || '|' || bart FROM konsein")), QStringLiteral("A +ccddee-|30.10.2020|EK"));
}

// A history row is the copy of the stock row the layer locked for it: its group, expiry and state
// as read (the state the road names in place of the stored one), nothing a caller composed.
TEST_P(GuardFacts, AHistoryRowGoesInOnlyAsItsStockRowStands)
{
    issuableThen();
    struct Case {
        const char* name;
        const char* bgr;
        const char* abldat;
        const char* stat;
        int expected;
    };
    const Case cases[] = {
        {"as it stands, in the road's state", "A +", "2020.10.30", "VRN", 0},
        {"another group", "0 -", "2020.10.30", "VRN", err::UngrantedWrite},
        {"a later expiry", "A +", "2099.12.31", "VRN", err::UngrantedWrite},
        {"its stored state, not the road's", "A +", "2020.10.30", "BER", err::UngrantedWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inUnit(db(),
                         [&] {
                             db::lockStockForHistory(db(), {}, {QStringLiteral("K1"), QStringLiteral("EK")}, QStringLiteral("VRN"));
                             db().execute(QStringLiteral("INSERT INTO ban1old (INTB1OLD, KNR, bart, Pnr, AUFNAHME, BGR, rh, KELL, ABLDATUM, abldat, "
                                                         "stat, AKTIV) SELECT INTB1OLD, KNR, bart, Pnr, AUFNAHME, ?, rh, KELL, ABLDATUM, ?, ?, "
                                                         "AKTIV FROM blutban1 WHERE KNR = 'K1'"),
                                          {QString::fromLatin1(c.bgr), QString::fromLatin1(c.abldat), QString::fromLatin1(c.stat)});
                         }),
                  c.expected);
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ban1old")), QStringLiteral("1"));
}

// The expiry correction and the product switch write only what their road decided: the corrected
// day, the unit's own label and expiry under its new product; another day, group or a longer life
// in the same unit is refused.
TEST_P(GuardFacts, ACorrectionOrSwitchWritesOnlyWhatItsRoadDecided)
{
    {
        const guard::SetUp all(db());
        clear();
        issuable();
        unit(QStringLiteral("K2"), QStringLiteral("FRE"));
    }
    const QString k2 = QStringLiteral("K2"), ek = QStringLiteral("EK"), ffp = QStringLiteral("FFP");
    const auto corrected = [&](const char* abldat, const char* abldatum) {
        return inUnit(db(), [&] {
            ASSERT_TRUE(expirygate::decide(db(), k2, ek, QDate(2020, 10, 20), QDate(), clock::today()));
            db().execute(QStringLiteral("UPDATE blutban1 SET abldat = ?, ABLDATUM = ? WHERE KNR = 'K2'"),
                         {QString::fromLatin1(abldat), QString::fromLatin1(abldatum)});
        });
    };
    const auto switched = [&](const char* set) {
        return inUnit(db(), [&] {
            ASSERT_TRUE(unitlabel::openForSwitch(db(), k2, ek, ffp));
            ASSERT_TRUE(expirygate::openForSwitch(db(), k2, ek, ffp, QStringLiteral("2020.10.20"), QStringLiteral("20.10.2020")));
            db().execute(QStringLiteral("UPDATE blutban1 SET bart = 'FFP'") + QString::fromLatin1(set) + QStringLiteral(" WHERE KNR = 'K2'"));
        });
    };
    EXPECT_EQ(corrected("2099.12.31", "31.12.2099"), err::UngrantedWrite);
    EXPECT_EQ(corrected("2020.10.20", "31.12.2099"), err::UngrantedWrite);
    EXPECT_EQ(value(QStringLiteral("SELECT abldat FROM blutban1 WHERE KNR = 'K2'")), QStringLiteral("2020.10.30"));
    EXPECT_EQ(corrected("2020.10.20", "20.10.2020"), 0);
    EXPECT_EQ(switched(", BGR = '0 -'"), err::UngrantedWrite);
    EXPECT_EQ(switched(", KELL = 'K+'"), err::UngrantedWrite);
    EXPECT_EQ(switched(", abldat = '2020.10.30', ABLDATUM = '30.10.2020'"), err::UngrantedWrite);
    EXPECT_EQ(value(QStringLiteral("SELECT bart || '|' || BGR || '|' || abldat FROM blutban1 WHERE KNR = 'K2'")),
              QStringLiteral("EK|A  pos|2020.10.20"));
    EXPECT_EQ(switched(""), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT bart || '|' || BGR || '|' || abldat FROM blutban1 WHERE KNR = 'K2'")),
              QStringLiteral("FFP|A  pos|2020.10.20"));
}

// Whose admission a current row is, and its acute mark, stand as the admissions' writers left them:
// each plain write of another workstation that would give P1 an acute admission 0001 (so her one
// reading, onto a master without group, would stand) is refused, and the group gate still asks for
// a second reading.
TEST_P(GuardFacts, AnAdmissionsPatientAndAcuteMarkStandAsItsWritersLeftThem)
{
    const WriteKeys keys{QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("P2"), QStringLiteral("d9")};
    const auto row = [this](const char* pnr, const char* auf, int akut, int aktiv) {
        db().execute(QStringLiteral("INSERT INTO patdat (intPd, pnr, Aufnahme, akut, aktiv) VALUES (?, ?, ?, ?, ?)"),
                     {QString::fromLatin1(pnr) + QString::fromLatin1(auf) + QString::number(aktiv), QString::fromLatin1(pnr), QString::fromLatin1(auf),
                      akut, aktiv});
    };
    struct Case {
        const char* write;
        std::function<void()> fixture;
        const char* judged;  // whose reading at 0001 the write would let stand
    };
    const Case cases[] = {
        {"her admission without case numbers to another patient", [&] { row("P1", "0001", -1, -1); }, "P2"},
        {"another admission of hers renamed this one", [&] { row("P1", "0002", -1, -1); }, "P1"},
        {"an older row of her admission made current", [&] { row("P1", "0001", -1, 0); }, "P1"},
        {"an acute admission inserted for her", [] {}, "P1"},
        {"her admission marked acute", [&] { row("P1", "0001", 0, -1); }, "P1"},
    };
    const auto stands = [this](const char* pnr) {
        QString refusal;
        db().transaction([&] {
            bloodgroup::Ask ask{QString::fromLatin1(pnr), QStringLiteral("0001"), bloodgroup::Road::SingleEntry, QStringLiteral("A +")};
            ask.single = bloodgroup::Single::Admission;
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), ask);
            refusal = v ? *v : QString();
        });
        return refusal;
    };
    db::Database other = openAnother();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        {
            const guard::SetUp all(db());
            clear();
            patient(QStringLiteral("P1"), QString());
            patient(QStringLiteral("P2"), QString());
            c.fixture();
        }
        const QString before = stands(c.judged);
        ASSERT_FALSE(before.isEmpty()) << "the fixture leaves her one reading standing";
        EXPECT_EQ(inUnit(other, [&] { ungrantedWrite(kAdmissionWrites, c.write).run(other, keys); }), err::UngrantedWrite);
        EXPECT_EQ(stands(c.judged), before);
        // The fact decides: written as a set-up may, her reading would stand.
        {
            const guard::SetUp all(db());
            ASSERT_EQ(inUnit(db(), [&] { ungrantedWrite(kAdmissionWrites, c.write).run(db(), keys); }), 0);
        }
        EXPECT_EQ(stands(c.judged), QString());
    }
    // Nor does a second current row of her admission go in beside the one she has.
    {
        const guard::SetUp all(db());
        clear();
        row("P1", "0001", 0, -1);
    }
    EXPECT_EQ(inUnit(other, [&] { ungrantedWrite(kAdmissionWrites, "a second current row of her admission").run(other, keys); }),
              err::UngrantedWrite);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM patdat WHERE pnr = 'P1' AND aktiv = -1")), QStringLiteral("1"));
    // Retired it needs no grant: the gates read current rows only.
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE patdat SET aktiv = 0 WHERE pnr = 'P1'")); }), 0);
}

// Inside a road's own unit of work, after its gate granted, the road's grant lets through only
// the tables and values that road decides: a recording files no verdict, an issue marks no foreign
// crossmatch, an assignment issues nothing. What the road decides goes.
TEST_P(GuardFacts, EachRoadsGrantLetsThroughOnlyWhatThatRoadDecides)
{
    using unitgate::Road;
    const char* const newerJa =
        "INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
        "VALUES ('V9', 'P1', '0001', 'K1', 'EK', 'JA', '2020.09.30', '2020.09.3012:00:00', -1)";
    const char* const foreignMark = "UPDATE konsbew SET Status = 'FK' WHERE INTKRANAL = 'M1'";
    const char* const issueBooked = "UPDATE konsbew SET ausdat = '2020.09.30', vonwo = 'AUSGABE' WHERE INTKRANAL = 'M1'";
    const char* const alarmMoved = "UPDATE konsbew SET aladat = '2099.12.31', aladatum = '31.12.2099' WHERE INTKRANAL = 'M1'";
    const struct {
        Road road;
        const char* before;  // the unit's state for her when the road is asked
        const char* write;
        bool passes;
    } cases[] = {
        {Road::Recording, "AUS", newerJa, false},
        {Road::Recording, "AUS", foreignMark, false},
        {Road::Recording, "AUS", issueBooked, false},
        {Road::Recording, "AUS", "UPDATE blutban1 SET stat = 'BER' WHERE KNR = 'K1'", false},
        {Road::Recording, "AUS", "UPDATE blutban1 SET stat = 'VER' WHERE KNR = 'K1'", true},
        {Road::Return, "AUS", newerJa, false},
        {Road::Return, "AUS", issueBooked, false},
        {Road::Return, "AUS", "UPDATE blutban1 SET stat = 'VER' WHERE KNR = 'K1'", false},
        {Road::Return, "AUS", foreignMark, true},
        {Road::Issue, "BER", newerJa, false},
        {Road::Issue, "BER", foreignMark, false},
        {Road::Issue, "BER", "UPDATE blutban1 SET stat = 'VER' WHERE KNR = 'K1'", false},
        {Road::Issue, "BER", "UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K1'", true},
        {Road::Issue, "BER", issueBooked, true},
        {Road::Assignment, "BER", newerJa, false},
        {Road::Assignment, "BER", issueBooked, false},
        {Road::Assignment, "BER", "UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K1'", false},
        {Road::Assignment, "BER", foreignMark, true},
        {Road::Assignment, "BER", alarmMoved, true},
        {Road::Ready, "BER", newerJa, false},
        {Road::Ready, "BER", foreignMark, false},
        {Road::Ready, "BER", alarmMoved, false},
    };
    const QString rows = QStringLiteral(
        "SELECT (SELECT stat FROM blutban1 WHERE KNR = 'K1' AND AKTIV = -1) || '|' || (SELECT COUNT(*) FROM kr_anal) || '|' || "
        "(SELECT COALESCE(Status, '') || COALESCE(ausdat, '') || COALESCE(aladat, '') FROM konsbew WHERE INTKRANAL = 'M1')");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.road)) + std::string(" ") + c.before + ": " + c.write);
        {
            const guard::SetUp all(db());
            clear();
            issuable();
            db().execute(QStringLiteral("UPDATE blutban1 SET stat = ? WHERE KNR = 'K1'"), {QString::fromLatin1(c.before)});
        }
        const bool issuedBefore = bool(ask(Road::Issue));
        const QString before = value(rows);
        const long result = inUnit(db(), [&] {
            ASSERT_TRUE(unitgate::decide(db(), {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), c.road}));
            db().execute(QString::fromLatin1(c.write));
        });
        EXPECT_EQ(result, c.passes ? 0 : int(err::UngrantedWrite));
        if (c.passes) continue;
        EXPECT_EQ(value(rows), before);
        EXPECT_EQ(bool(ask(Road::Issue)), issuedBefore);
    }
}

// The verdict road's grant is the verdict its gate decided to file: a unit of work that decided a
// release without crossmatch ("O_KT") may not file "JA" for her unit, nor the reverse, nor turn the
// row it filed into another compatible verdict. The decided one goes, by the writer too, retiring a
// release it replaces; a standing "NEIN" stays current beside it, outranked by its stamp.
TEST_P(GuardFacts, TheVerdictRoadFilesOnlyTheVerdictItDecided)
{
    const auto insert = [](const char* ok) {
        return QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
                              "VALUES ('V9', 'P1', '0001', 'K1', 'EK', '") +
               QString::fromLatin1(ok) + QStringLiteral("', '2020.09.30', '%AT%', -1)");
    };
    const auto turned = [](const char* ok) {
        return QStringLiteral("UPDATE kr_anal SET KR_OK = '") + QString::fromLatin1(ok) + QStringLiteral("' WHERE INTKRANAL = 'V9'");
    };
    enum class Standing { Nothing, Release, ReleaseAndNein };
    const struct {
        const char* decided;
        Standing standing;
        QString write;
        bool passes;
    } cases[] = {
        {"O_KT", Standing::Nothing, insert("JA"), false},
        {"O_KT", Standing::Nothing, insert("OB"), false},
        {"JA", Standing::Nothing, insert("O_KT"), false},
        {"JA", Standing::Nothing, insert("OB"), false},
        {"OB", Standing::Nothing, insert("JA"), false},
        {"OB", Standing::Nothing, insert("O_KT"), false},
        {" JA ", Standing::Nothing, insert("O_KT"), false},
        // Filed as decided, then turned into another.
        {"O_KT", Standing::Nothing, insert("O_KT") + QStringLiteral(";") + turned("JA"), false},
        {"JA", Standing::Nothing, insert("JA") + QStringLiteral(";") + turned("O_KT"), false},
        // A standing release's day moved on is no verdict the road decided.
        {"JA", Standing::Release, QStringLiteral("UPDATE kr_anal SET Anadatum = '2020.09.30' WHERE INTKRANAL = 'V1'"), false},
        {"JA", Standing::Nothing, insert("JA"), true},
        {"O_KT", Standing::Nothing, insert("O_KT"), true},
        {"OB", Standing::Nothing, insert("OB"), true},
        {" JA ", Standing::Nothing, insert("JA"), true},
    };
    const QString rows = QStringLiteral("SELECT (SELECT COUNT(*) FROM kr_anal) || '|' || (SELECT COUNT(*) FROM kr_anal WHERE aktiv = -1)");
    const auto standing = [this](Standing st) {
        const guard::SetUp all(db());
        clear();
        issuable();
        reservedForHer();
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        if (st == Standing::Nothing) return;
        verdict(QStringLiteral("V1"), QStringLiteral("O_KT"), -1, QStringLiteral("2020.09.29"), QStringLiteral("11"));
        if (st == Standing::ReleaseAndNein)
            verdict(QStringLiteral("V2"), QStringLiteral("NEIN"), -1, QStringLiteral("2020.09.29"), QStringLiteral("12"));
    };
    // Her verdict road's decision in the open unit, for the verdict it files: the stamp it files it with.
    const auto decided = [this](const char* files) {
        unitgate::Ask ask{QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Verdict};
        ask.files = QString::fromLatin1(files);
        if (ask.files.trimmed() == QLatin1String("JA")) ask.verdict = unitgate::VerdictBasis{true, false, false};
        const unitgate::Decision d = unitgate::decide(db(), ask);
        if (!d) throw HemoraError(err::InternalError, d.text);
        EXPECT_EQ(d.permit->verdict(), QString::fromLatin1(files).trimmed());
        EXPECT_EQ(d.permit->stamp().size(), 18);
        return d.permit->stamp();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.decided) + ": " + c.write.toStdString());
        standing(c.standing);
        const QString before = value(rows);
        const long result = inUnit(db(), [&] {
            const QString at = decided(c.decided);
            for (const QString& sql : c.write.split(QLatin1Char(';'))) db().execute(QString(sql).replace(QStringLiteral("%AT%"), at));
        });
        EXPECT_EQ(result, c.passes ? 0 : int(err::UngrantedWrite));
        if (!c.passes) {
            EXPECT_EQ(value(rows), before);
        }
    }

    // The road's writer files what was decided over a standing release and "NEIN", retiring the release.
    standing(Standing::ReleaseAndNein);
    QString at;
    EXPECT_EQ(inUnit(db(), [&] {
                  at = decided("JA");
                  Module5::write_to_kr_anal(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("K1"), QStringLiteral("EK"),
                                            QStringLiteral("JA"), db());
              }),
              0);
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT KR_OK || '|' || Wannein || '|' || Anadatum FROM kr_anal WHERE aktiv = -1 ORDER BY Wannein DESC")),
              QStringLiteral("JA|") + at + QLatin1Char('|') + at.left(10));
    EXPECT_EQ(value(QStringLiteral("SELECT INTKRANAL FROM kr_anal WHERE aktiv = -2")), QStringLiteral("V1"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM kr_anal WHERE aktiv = -1 AND KR_OK = 'NEIN'")), QStringLiteral("1"));
    // Nor does the writer file another than the one decided.
    standing(Standing::Nothing);
    inUnit(db(), [&] {
        decided("O_KT");
        Module5::write_to_kr_anal(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("JA"), db());
    });
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM kr_anal WHERE KR_OK = 'JA'")), QStringLiteral("0"));

    // A verdict road asked for no compatible verdict grants nothing.
    standing(Standing::Nothing);
    for (const char* files : {"", "NEIN", "ja", "JA_"}) {
        SCOPED_TRACE(files);
        db().transaction([&] {
            unitgate::Ask ask{QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Verdict};
            ask.files = QString::fromLatin1(files);
            ask.verdict = unitgate::VerdictBasis{true, false, false};
            const unitgate::Decision d = unitgate::decide(db(), ask);
            EXPECT_FALSE(d);
            EXPECT_EQ(d.cause, unitgate::Cause::Crossmatch);
        });
    }
    // A "JA" asked without what it rests on rests on nothing read.
    db().transaction([&] {
        unitgate::Ask ask{QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Verdict};
        ask.files = QStringLiteral("JA");
        const unitgate::Decision d = unitgate::decide(db(), ask);
        EXPECT_FALSE(d);
        EXPECT_EQ(d.cause, unitgate::Cause::Crossmatch);
    });
}

// A verdict holds from the day it was given: the verdict road's unit files its day as decided, so a
// release without crossmatch is refused two days on, and an issue recorded for a day before her
// "JA" was given is refused on that day.
TEST_P(GuardFacts, AVerdictHoldsFromTheDayItWasGivenOnly)
{
    const struct {
        const char* name;
        const char* files;
        const char* dated;
        unitgate::Road road;
        QDate asked;  // the day the unit reaches her (a correction's), or the clock's day
        QDate clockDay;
    } cases[] = {
        {"a release filed for a later day", "O_KT", "2020.10.02", unitgate::Road::Issue, {}, QDate(2020, 10, 2)},
        {"a JA filed for an earlier day", "JA", "2020.09.27", unitgate::Road::Correction, QDate(2020, 9, 28), QDate(2020, 9, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock = QDateTime(QDate(2020, 9, 30), QTime(14, 5, 9));
        {
            const guard::SetUp all(db());
            clear();
            issuable();
            reservedForHer();
            db().execute(QStringLiteral("DELETE FROM kr_anal"));
        }
        const long filed = inUnit(db(), [&] {
            unitgate::Ask ask{QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Verdict};
            ask.files = QString::fromLatin1(c.files);
            if (ask.files == QLatin1String("JA")) ask.verdict = unitgate::VerdictBasis{true, false, false};
            const unitgate::Decision d = unitgate::decide(db(), ask);
            if (!d) throw HemoraError(err::InternalError, d.text);
            db().execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
                                        "VALUES ('V9', 'P1', '0001', 'K1', 'EK', ?, ?, ?, -1)"),
                         {ask.files, QString::fromLatin1(c.dated), d.permit->stamp()});
            db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER' WHERE KNR = 'K1'"));
            db().execute(QStringLiteral("UPDATE konszu SET stat = 'BER' WHERE knr = 'K1'"));
        });
        clock = QDateTime(c.clockDay, QTime(9, 0, 0));
        unitgate::Decision later;
        db().transaction([&] {
            later = unitgate::decide(db(), {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), c.road, c.asked});
        });
        EXPECT_FALSE(later) << "verdict filed " << (filed == 0 ? "with that day" : "refused") << ": K1 goes to her on no verdict of the day";
    }
}

// Her "NEIN" leaves under no verdict road (a newer verdict outranks it by its stamp): a unit that
// decided a release without crossmatch (valid on its day) cannot drop her "NEIN", so her older "JA"
// does not stand again as her newest word on later days.
TEST_P(GuardFacts, HerNeinLeavesOnlyUnderTheVerdictFiledOverIt)
{
    {
        const guard::SetUp all(db());
        clear();
        issuable();
        verdict(QStringLiteral("V2"), QStringLiteral("NEIN"), -1, QStringLiteral("2020.09.30"), QStringLiteral("10"));
        reservedForHer();
    }
    const long written = inUnit(db(), [&] {
        unitgate::Ask ask{QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Verdict};
        ask.files = QStringLiteral("O_KT");
        const unitgate::Decision d = unitgate::decide(db(), ask);
        if (!d) throw HemoraError(err::InternalError, d.text);
        db().execute(QStringLiteral("UPDATE kr_anal SET aktiv = 0 WHERE INTKRANAL = 'V2'"));
        db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER' WHERE KNR = 'K1'"));
        db().execute(QStringLiteral("UPDATE konszu SET stat = 'BER' WHERE knr = 'K1'"));
    });
    EXPECT_EQ(written, err::UngrantedWrite);
    clock = QDateTime(QDate(2020, 10, 2), QTime(9, 0, 0));
    EXPECT_FALSE(ask(unitgate::Road::Issue)) << (written == 0 ? "her NEIN dropped, no release filed" : "refused")
                                             << ": K1 issued on the JA her NEIN outdated";
}

// Her incompatible crossmatch is filed whatever stands before it: over a release without crossmatch
// given beside an older "NEIN" the writer retires the release and files the new "NEIN" beside the
// older (a "NEIN" needs no gate), and K1 is refused.
TEST_P(GuardFacts, ANeinIsFiledOverAReleaseBesideAnOlderNein)
{
    {
        const guard::SetUp all(db());
        clear();
        issuable();
        db().execute(QStringLiteral("UPDATE kr_anal SET KR_OK = 'NEIN' WHERE INTKRANAL = 'V1'"));
        reservedForHer();
    }
    // Released without crossmatch by the verdict road, its writer beside the standing "NEIN".
    ASSERT_EQ(inUnit(db(), [&] {
                  unitgate::Ask release{QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"),
                                        unitgate::Road::Verdict};
                  release.files = QStringLiteral("O_KT");
                  const unitgate::Decision d = unitgate::decide(db(), release);
                  if (!d) throw HemoraError(err::InternalError, d.text);
                  Module5::write_to_kr_anal(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("K1"), QStringLiteral("EK"),
                                            QStringLiteral("O_KT"), db());
                  db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER' WHERE KNR = 'K1'"));
                  db().execute(QStringLiteral("UPDATE konszu SET stat = 'BER' WHERE knr = 'K1'"));
              }),
              0);
    ASSERT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM kr_anal WHERE aktiv = -1")), QStringLiteral("2"));
    ASSERT_TRUE(ask(unitgate::Road::Issue)) << "the release stands as her newest word today";
    clock = clock.addSecs(600);
    const long filed = inUnit(db(), [&] {
        Module5::write_to_kr_anal(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("NEIN"),
                                  db());
    });
    EXPECT_EQ(filed, 0);
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM kr_anal WHERE aktiv = -1 AND KR_OK = 'NEIN' AND Wannein > '2020.09.3014:10'")),
              QStringLiteral("1"));
    EXPECT_FALSE(ask(unitgate::Road::Issue)) << "K1 issued over her incompatible crossmatch";
}

// The verdict road files her "JA" as of its filing: in the road's own unit of work a row stamped at
// another time (a later day, or none, which the server sorts before every stamp), or her older "JA"
// restamped, is refused, so the "NEIN" her next crossmatch files stands as her newest and K1 stays
// refused.
TEST_P(GuardFacts, TheVerdictRoadsJaTakesOnlyItsFilingsStamp)
{
    const struct {
        const char* name;
        const char* write;
    } cases[] = {
        {"filed stamped on a later day",
         "INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
         "VALUES ('V9', 'P1', '0001', 'K1', 'EK', 'JA', '2020.09.30', '2099.12.3112:00:00', -1)"},
        {"filed without a stamp",
         "INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
         "VALUES ('V9', 'P1', '0001', 'K1', 'EK', 'JA', '2020.09.30', NULL, -1)"},
        {"her older JA restamped later", "UPDATE kr_anal SET Wannein = '2099.12.3112:00:00' WHERE INTKRANAL = 'V1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const guard::SetUp all(db());
            clear();
            issuable();
            reservedForHer();
        }
        const long filed = inUnit(db(), [&] {
            unitgate::Ask ask{QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Verdict};
            ask.files = QStringLiteral("JA");
            ask.verdict = unitgate::VerdictBasis{true, false, false};
            const unitgate::Decision d = unitgate::decide(db(), ask);
            if (!d) throw HemoraError(err::InternalError, d.text);
            db().execute(QString::fromLatin1(c.write));
        });
        ASSERT_NE(filed, err::InternalError) << "the verdict road lets her JA be filed";
        // Ready for her again; her next crossmatch of K1 finds it incompatible.
        {
            const guard::SetUp all(db());
            db().execute(QStringLiteral("DELETE FROM konszu"));
            db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER' WHERE KNR = 'K1'"));
            verdict(QStringLiteral("V2"), QStringLiteral("NEIN"), -1, QStringLiteral("2020.09.30"), QStringLiteral("14"));
        }
        const unitgate::Decision d = ask(unitgate::Road::Issue);
        EXPECT_FALSE(d) << (filed == 0 ? "filed" : "refused") << ", issued on it: " << d.text.toStdString();
    }
}

// A receipt's grant is its reading's, a restore's its history row's: under the unit's key the stock
// row takes the number, group, formula, Kell and expiry its label gives, and no other group or day.
TEST_P(GuardFacts, AReceiptsGrantTakesOnlyWhatItsLabelSays)
{
    {
        const guard::SetUp all(db());
        clear();
        product(QStringLiteral("EK"), -1, 0);
    }
    const unitlabel::Made made =
        unitlabel::fromLine(QStringLiteral("K5"), QStringLiteral("EK"), QStringLiteral("EK"), QStringLiteral("A +CcD.ee-"), QStringLiteral("30.10.2020"));
    ASSERT_TRUE(made) << made.refusal.toStdString();
    const unitlabel::StockColumns label = unitlabel::stockColumns(*made.reading);
    const auto received = [&](const QString& bgr, const QString& rh, const QString& kell, const QString& abldat, const char* then = nullptr) {
        return inUnit(db(), [&] {
            unitlabel::openFor(db(), *made.reading);
            expirygate::openForReceipt(db(), *made.reading);
            db().execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, rh, KELL, abldat, ABLDATUM, stat, AKTIV) "
                                        "VALUES ('EKK5', 'K5', 'EK', ?, ?, ?, ?, ?, 'FRE', -1)"),
                         {bgr, rh, kell, abldat, label.abldatum});
            if (then) db().execute(QString::fromLatin1(then));
        });
    };
    const QString day = label.abldat;
    EXPECT_EQ(received(QStringLiteral("0 -"), label.rh, label.kell, day), err::UngrantedWrite);
    EXPECT_EQ(received(label.bgr, label.rh, QStringLiteral("+"), day), err::UngrantedWrite);
    EXPECT_EQ(received(label.bgr, label.rh, label.kell, QStringLiteral("2099.12.31")), err::UngrantedWrite);
    EXPECT_EQ(received(label.bgr, label.rh, label.kell, day, "UPDATE blutban1 SET BGR = '0 -' WHERE KNR = 'K5'"), err::UngrantedWrite);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM blutban1")), QStringLiteral("0"));
    EXPECT_EQ(received(label.bgr, label.rh, label.kell, day), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT BGR || '|' || rh || '|' || KELL || '|' || abldat FROM blutban1 WHERE KNR = 'K5'")),
              QStringLiteral("A +CcD.ee-|CcD.ee|-|2020.10.30"));

    // Back from its own history: as its history row holds it.
    {
        const guard::SetUp all(db());
        db().execute(QStringLiteral("INSERT INTO ban1old (INTB1OLD, KNR, bart, BGR, rh, KELL, abldat, ABLDATUM, stat, AKTIV) "
                                    "VALUES ('EKK6', 'K6', 'EK', 'A +', '', '', '2020.10.30', '30.10.2020', 'VER', -1)"));
    }
    const auto restored = [&](const char* bgr, const char* abldat) {
        return inUnit(db(), [&] {
            ASSERT_TRUE(unitlabel::openFromHistory(db(), QStringLiteral("K6"), QStringLiteral("EK")));
            ASSERT_TRUE(expirygate::openFromHistory(db(), QStringLiteral("K6"), QStringLiteral("EK")));
            db().execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, abldat, ABLDATUM, stat, AKTIV) "
                                        "VALUES ('EKK6', 'K6', 'EK', ?, ?, '30.10.2020', 'FRE', -1)"),
                         {QString::fromLatin1(bgr), QString::fromLatin1(abldat)});
        });
    };
    EXPECT_EQ(restored("0 -", "2020.10.30"), err::UngrantedWrite);
    EXPECT_EQ(restored("A +", "2099.12.31"), err::UngrantedWrite);
    EXPECT_EQ(restored("A +", "2020.10.30"), 0);
}

}  // namespace

HEMORA_DB_TEST_SUITE(GuardFacts);
HEMORA_DB_TEST_SUITE(GuardSettings);
