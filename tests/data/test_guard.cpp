// The database's own guard of the gates' writes: a row trigger refuses a guarded value unless the
// open unit of work holds its gate's grant for that row, whatever the statement's spelling or the
// connection it comes from; a grant covers one unit of one patient in one unit of work.
#include "core/CurrentRow.h"
#include "core/Guard.h"
#include "core/Proc.h"
#include "support/InUnit.h"
#include "support/UngrantedWrites.h"
#include "core/HemoraError.h"
#include "core/mod_hemorauh.h"
#include "data/BloodGroupCheck.h"
#include "data/PersonMatch.h"
#include "data/UnitGate.h"
#include "data/UnitExpiry.h"
#include "data/UnitLabel.h"
#include "test_status_fixture.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <thread>
#include <tuple>

using namespace hemora;
using namespace hemora::test;

namespace {

// K1 of P1's admission 0001, moved to P2.
const WriteKeys& k1OfP1()
{
    static const WriteKeys keys{QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("P2"), QStringLiteral("x1")};
    return keys;
}

struct Guard : StatusTest {
    using Writes = std::vector<std::pair<const char*, std::function<void(db::Database&)>>>;
    // Each write refused in a unit of work, on this connection and on another workstation's.
    void expectRefused(const Writes& writes, db::Database& other)
    {
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(name);
            EXPECT_EQ(inUnit(db(), [&] { write(db()); }), err::UngrantedWrite);
            EXPECT_EQ(inUnit(other, [&] { write(other); }), err::UngrantedWrite);
        }
    }
    QString stock(const QString& knr)
    {
        return value(QStringLiteral("SELECT stat || '|' || Pnr FROM blutban1 WHERE KNR = ? AND AKTIV = -1"), {knr});
    }
};

// A unit's expiry moves only under its gate's grant: a raw write in a unit of work without it,
// on this workstation or another, leaves the label's day standing.
TEST_P(Guard, AUnitsExpiryMovesOnlyUnderItsGatesGrant)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    endFixtureSetUp();
    db::Database other = openAnother();
    expectRefused({{"expiry moved a year on",
                    [](db::Database& d) {
                        d.execute(QStringLiteral("UPDATE blutban1 SET abldat = '2021.10.30', ABLDATUM = '30.10.2021' WHERE KNR = 'K1'"));
                    }},
                   {"stored day alone", [](db::Database& d) { d.execute(QStringLiteral("UPDATE blutban1 SET abldat = '2099.12.31' WHERE KNR = 'K1'")); }},
                   {"shown day emptied", [](db::Database& d) { d.execute(QStringLiteral("UPDATE blutban1 SET ABLDATUM = NULL WHERE KNR = 'K1'")); }}},
                  other);
    EXPECT_EQ(value(QStringLiteral("SELECT abldat || '|' || ABLDATUM FROM blutban1 WHERE KNR = 'K1' AND AKTIV = -1")),
              QStringLiteral("2020.10.30|30.10.2020"));
}

// A new version copy (an INSERT under the layer's copy grant) carries a changed expiry only under the
// expiry gate's grant, as a write in place does.
TEST_P(Guard, ANewVersionOfAUnitCarriesAnotherExpiryOnlyUnderItsGatesGrant)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    endFixtureSetUp();
    inUnit(db(), [&] {
        mod_hemorauh::DuplicateDBRowKons(QStringLiteral("BLUTBAN1"), QStringLiteral("K1"), QStringLiteral("EK"), true, QStringLiteral("ABLDAT"),
                                         QStringLiteral("2021.10.30"), QStringLiteral("ABLDATUM"), QStringLiteral("30.10.2021"), QString(),
                                         QString(), QString(), QString(), QString(), QString(), QString(), QString(), db(), {});
    });
    EXPECT_EQ(value(QStringLiteral("SELECT abldat FROM blutban1 WHERE KNR = 'K1' AND AKTIV = -1")), QStringLiteral("2020.10.30"));
}

TEST_P(Guard, AGuardedWriteWithoutItsGrantIsRefusedHoweverSpelt)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    const QString column = QStringLiteral("stat");
    const Writes writes = {
        {"alias", [](db::Database& d) { d.execute(QStringLiteral("UPDATE blutban1 AS b SET stat = 'BER' WHERE b.KNR = 'K1'")); }},
        {"glued column",
         [&](db::Database& d) { d.execute(QStringLiteral("UPDATE blutban1 SET ") + column + QStringLiteral(" = 'AUS' WHERE KNR = 'K1'")); }},
        {"bound value", [](db::Database& d) { d.execute(QStringLiteral("UPDATE blutban1 SET stat = ? WHERE KNR = ?"), {QStringLiteral("AUE "), QStringLiteral("K1")}); }},
        {"insert",
         [](db::Database& d) {
             d.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, aktiv) VALUES ('x', 'P1', '0001', 'EK', 'K1', 'BER', -1)"));
         }},
        {"verdict", [](db::Database& d) { d.execute(QStringLiteral("UPDATE kr_anal SET KR_OK = 'JA' WHERE knr = 'K1'")); }},
        {"verdict removed", [](db::Database& d) { d.execute(QStringLiteral("DELETE FROM kr_anal WHERE knr = 'K2'")); }},
        {"foreign crossmatch", [](db::Database& d) { d.execute(QStringLiteral("UPDATE konsbew SET Status = 'FK' WHERE knr = 'K1'")); }},
        {"crossmatch prolonged", [](db::Database& d) { d.execute(QStringLiteral("UPDATE konsbew SET aladat = '2099.12.31' WHERE knr = 'K1'")); }},
        {"release moved to another day", [](db::Database& d) { d.execute(QStringLiteral("UPDATE kr_anal SET Anadatum = '2026.12.31' WHERE knr = 'K3'")); }},
        {"finding marked printed", [](db::Database& d) { d.execute(QStringLiteral("UPDATE ktstbef SET DRUCK = -1 WHERE KNR = 'K1'")); }},
        {"reading marked printed", [](db::Database& d) { d.execute(QStringLiteral("UPDATE patbgr_a SET Druck = -1 WHERE pnr = 'P1'")); }},
        // Off the collective print or the work list by any other value than the release's.
        {"finding marked otherwise", [](db::Database& d) { ungrantedWrite(kPrintMarkWrites, "her finding marked otherwise").run(d, k1OfP1()); }},
        {"finding's mark emptied", [](db::Database& d) { ungrantedWrite(kPrintMarkWrites, "her finding's mark emptied").run(d, k1OfP1()); }},
        {"reading's mark emptied", [](db::Database& d) { ungrantedWrite(kPrintMarkWrites, "her reading's mark emptied").run(d, k1OfP1()); }},
        {"request off the work list", [](db::Database& d) { d.execute(QStringLiteral("UPDATE bgr_az SET druck = 2 WHERE INTBGR_AZ = 'a1'")); }},
        {"unit off the work sheet", [](db::Database& d) { d.execute(QStringLiteral("UPDATE blutban1 SET druck = -1 WHERE KNR = 'K4'")); }},
        {"unit's sheet mark emptied", [](db::Database& d) { d.execute(QStringLiteral("UPDATE blutban1 SET druck = NULL WHERE KNR = 'K4'")); }},
        {"unit off the sheet made ready",
         [](db::Database& d) { d.execute(QStringLiteral("UPDATE blutban1 SET druck = 1, stat = 'BER' WHERE KNR = 'K4'")); }},
        {"reading off the analysis list", [](db::Database& d) { d.execute(QStringLiteral("UPDATE patbgr_a SET intdruck = 1 WHERE pnr = 'P1'")); }},
        {"reading's analysis mark emptied", [](db::Database& d) { d.execute(QStringLiteral("UPDATE patbgr_a SET intdruck = NULL WHERE pnr = 'P1'")); }},
        {"result marked validated", [](db::Database& d) { d.execute(QStringLiteral("UPDATE AK_SCREE SET codevi = 12 WHERE pnr = 'P1'")); }},
        {"group marked validated", [](db::Database& d) { d.execute(QStringLiteral("UPDATE patbgr_a SET code3 = 12 WHERE pnr = 'P1'")); }},
        {"transfusion without its complication",
         [](db::Database& d) {
             d.execute(QStringLiteral("INSERT INTO verabr_k (intkranal, knr, bart, aufnahme, pnr, komplika, aktiv) VALUES ('v1', 'K1', 'EK', '0001', 'P1', ?, -1)"),
                       {0});
         }},
        {"complication taken back", [](db::Database& d) { d.execute(QStringLiteral("UPDATE verabr_k SET komplika = 0 WHERE knr = 'K2'")); }},
    };
    for (const auto& [knr, verdict] : {std::pair{"K1", "NEIN"}, std::pair{"K2", "JA"}, std::pair{"K3", "O_KT"}})
        db().execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) VALUES (?, 'P1', '0001', ?, 'EK', ?, -1)"),
                     {QString::fromLatin1(knr), QString::fromLatin1(knr), QString::fromLatin1(verdict)});
    db().execute(QStringLiteral("INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, Status, aladat, aktiv) "
                                "VALUES ('m1', 'P1', '0001', 'K1', 'EK', '', '2026.12.30', -1)"));
    db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, DRUCK) VALUES ('f1', 'K1', 'EK', 'P1', '0001', 'JA', 0)"));
    db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, DRUCK) VALUES ('f2', 'K2', 'EK', 'P1', '0001', 'JA', -1)"));
    db().execute(QStringLiteral("INSERT INTO bgr_az (INTBGR_AZ, pnr, Aufnahme, druck, aktiv) VALUES ('a1', 'P1', '0001', 0, -1)"));
    db().execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, Druck, intdruck, aktiv) "
                                "VALUES ('r1', 'P1', '0001', 0, 0, 0, 0, -1)"));
    db().execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, intdruck, aktiv) VALUES ('r2', 'P1', '0002', 0, 0, 1, -1)"));
    db().execute(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, Aufnahme, erg, aktiv, codevi) VALUES ('s1', 'P1', '0001', 'negativ', -1, -10)"));
    db().execute(QStringLiteral("INSERT INTO verabr_k (intkranal, knr, bart, aufnahme, pnr, komplika, aktiv) VALUES ('v2', 'K2', 'EK', '0001', 'P1', -1, -1)"));
    unit(QStringLiteral("K4"), QStringLiteral("RES"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EK"), 0);
    endFixtureSetUp();
    db::Database other = openAnother();
    expectRefused(writes, other);
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // Outside a unit of work no grant can stand.
        try {
            write(other);
            ADD_FAILURE() << "written outside a unit";
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::UngrantedWrite);
        }
    }
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
    EXPECT_EQ(count(QStringLiteral("konszu")), 0);
    EXPECT_EQ(count(QStringLiteral("kr_anal"), QStringLiteral("KR_OK = 'JA'")), 1);
    EXPECT_EQ(count(QStringLiteral("kr_anal"), QStringLiteral("Anadatum IS NOT NULL")), 0);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("Status = 'FK' OR aladat <> '2026.12.30'")), 0);
    EXPECT_EQ(count(QStringLiteral("ktstbef"), QStringLiteral("DRUCK = -1")) + count(QStringLiteral("patbgr_a"), QStringLiteral("Druck = -1")), 1);
    EXPECT_EQ(count(QStringLiteral("ktstbef"), QStringLiteral("DRUCK = 0")) + count(QStringLiteral("patbgr_a"), QStringLiteral("Druck = 0")) +
                  count(QStringLiteral("bgr_az"), QStringLiteral("druck = 0")),
              3);
    EXPECT_EQ(count(QStringLiteral("AK_SCREE"), QStringLiteral("codevi = 12")) + count(QStringLiteral("patbgr_a"), QStringLiteral("code3 = 12")), 0);
    EXPECT_EQ(count(QStringLiteral("verabr_k"), QStringLiteral("komplika = 0")), 0);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = 'K4' AND druck = 0 AND stat = 'RES'")), 1);
    EXPECT_EQ(count(QStringLiteral("patbgr_a"), QStringLiteral("intdruck = 0")), 1);
    // A reading put back on the analysis list, a unit freed off the sheet: free.
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE patbgr_a SET intdruck = 0 WHERE Intpatbgr = 'r2'")); }), 0);
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '', druck = -1 WHERE KNR = 'K4'")); }), 0);
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE KNR = 'K4'")); }), 0);
    // An open mark is free, and so is a print mark put back to pending.
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE AK_SCREE SET codevi = -777 WHERE pnr = 'P1'")); }), 0);
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE ktstbef SET DRUCK = 0 WHERE INTktstbef = 'f2'")); }), 0);
    // What nobody guards is written as before.
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES', Pnr = 'P1' WHERE KNR = 'K1'")); }), 0);
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("RES|P1"));
}

// A print mark leaves pending only under its release, whatever road the row takes: a pending
// finding or request taken out and put in again as printed by another workstation is refused, and
// the collective print and the work list still name it.
// Shows: the print marks are guarded on update only (a row inserted printed is free) and their rows
// on no DELETE where no other guard holds them (a finding without a group, a request): the row goes
// out and comes back marked printed in one unit, and neither print will name it again.
TEST_P(Guard, DISABLED_APendingMarkIsNotTakenAsPrintedByItsRowPutInAgain)
{
    db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, DRUCK) VALUES ('f1', 'K1', 'EK', 'P1', '0001', 'JA', 0)"));
    db().execute(QStringLiteral("INSERT INTO bgr_az (INTBGR_AZ, pnr, Aufnahme, druck, aktiv) VALUES ('a1', 'P1', '0001', 0, -1)"));
    endFixtureSetUp();
    const struct {
        const char* name;
        QStringList sql;
    } cases[] = {
        {"finding put in again printed",
         {QStringLiteral("DELETE FROM ktstbef WHERE INTktstbef = 'f1'"),
          QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, DRUCK) VALUES ('f1', 'K1', 'EK', 'P1', '0001', 'JA', -1)")}},
        {"request put in again printed",
         {QStringLiteral("DELETE FROM bgr_az WHERE INTBGR_AZ = 'a1'"),
          QStringLiteral("INSERT INTO bgr_az (INTBGR_AZ, pnr, Aufnahme, druck, aktiv) VALUES ('a1', 'P1', '0001', -1, -1)")}},
    };
    db::Database other = openAnother();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inUnit(other, [&] {
                      for (const QString& sql : c.sql) other.execute(sql);
                  }),
                  err::UngrantedWrite);
    }
    EXPECT_EQ(count(QStringLiteral("ktstbef"), QStringLiteral("DRUCK = 0")) + count(QStringLiteral("bgr_az"), QStringLiteral("druck = 0")), 2);
}

// A group reaches the master, an older master row becomes current again and a determination is
// confirmed only as the blood-group gate checked it, for that patient and admission.
TEST_P(Guard, AGroupReachesTheMasterOrAConfirmationOnlyThroughTheBloodGroupGate)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    patient(QStringLiteral("P2"), QStringLiteral("0 +"));
    db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Bgr, aktiv) VALUES ('P1old', 'P1', 'HUBER', 'B +', 0)"));
    for (const char* pnr : {"P1", "P2"})
        db().execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, BGR, aktiv) VALUES (?, ?, '0001', 7, 0, 'A +', -1)"),
                     {QString::fromLatin1(pnr) + QStringLiteral("1"), QString::fromLatin1(pnr)});
    const Writes writes = {
        {"row value",
         [](db::Database& d) {
             d.execute(QStringLiteral("UPDATE patstamm SET (bgr, rh, kell) = (?, ?, ?) WHERE pnr = 'P1' AND aktiv = -1"),
                       {QStringLiteral("B +"), QStringLiteral("+"), QStringLiteral("-")});
         }},
        {"quoted column", [](db::Database& d) { d.execute(QStringLiteral("UPDATE patstamm SET \"bgr\" = 'B +' WHERE pnr = 'P1'")); }},
        {"older version", [](db::Database& d) {
             d.execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'P1' AND aktiv = -1"));
             d.execute(QStringLiteral("UPDATE patstamm SET aktiv = -1 WHERE intPST = 'P1old'"));
         }},
        {"confirmation", [](db::Database& d) { d.execute(QStringLiteral("UPDATE patbgr_a SET code2 = code1, BGR = 'B +' WHERE pnr = 'P1'")); }},
        {"version copy", [](db::Database& d) {
             d.transaction([&] {
                 mod_hemorauh::DuplicateDBRowOnlyPNR(QStringLiteral("PATSTAMM"), QStringLiteral("P1"), true, QStringLiteral("BGR"),
                                                     QStringLiteral("B +"), QString(), QString(), QString(), QString(), QString(),
                                                     QString(), QString(), QString(), d);
             });
         }},
    };
    endFixtureSetUp();
    db::Database other = openAnother();
    expectRefused(writes, other);
    const auto master = [&](const char* pnr) {
        return value(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {QString::fromLatin1(pnr)});
    };
    EXPECT_EQ(master("P1"), QStringLiteral("A +"));
    EXPECT_EQ(count(QStringLiteral("patstamm"), QStringLiteral("pnr = 'P1'")), 2);
    EXPECT_EQ(count(QStringLiteral("patbgr_a"), QStringLiteral("code2 <> 0")), 0);

    // Another person's confirming reading of P1's admission confirms it, and in that unit no other.
    const auto confirmP1 = [&](bool alsoP2) {
        return inUnit(db(), [&] {
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(
                db(), {QStringLiteral("P1"), QStringLiteral("0001"), bloodgroup::Road::Confirmation, QStringLiteral("A +")});
            ASSERT_FALSE(v) << v->toStdString();
            // What confirm() writes, without its order queue (not in this site).
            db().execute(QStringLiteral("UPDATE patbgr_a SET code2 = 12 WHERE pnr = 'P1' AND Aufnahme = '0001'"));
            if (alsoP2) db().execute(QStringLiteral("UPDATE patbgr_a SET code2 = 12 WHERE pnr = 'P2'"));
        });
    };
    EXPECT_EQ(confirmP1(true), err::UngrantedWrite);
    EXPECT_EQ(count(QStringLiteral("patbgr_a"), QStringLiteral("code2 <> 0")), 0);
    EXPECT_EQ(confirmP1(false), 0);
    EXPECT_EQ(count(QStringLiteral("patbgr_a"), QStringLiteral("code2 <> 0 AND pnr = 'P1'")), 1);

    // The gate's correction of P1 writes P1's master, and in that unit no other patient's.
    const auto correctP1 = [&](bool alsoP2) {
        return inUnit(other, [&] {
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(
                other, {QStringLiteral("P1"), QString(), bloodgroup::Road::Correction, QStringLiteral("B +")});
            ASSERT_FALSE(v) << v->toStdString();
            bloodgroup::writeMaster(other, v.checked(), std::nullopt, std::nullopt);
            if (alsoP2) other.execute(QStringLiteral("UPDATE patstamm SET Bgr = 'B +' WHERE pnr = 'P2'"));
        });
    };
    EXPECT_EQ(correctP1(true), err::UngrantedWrite);
    EXPECT_EQ(master("P1"), QStringLiteral("A +"));
    EXPECT_EQ(correctP1(false), 0);
    EXPECT_EQ(master("P1"), QStringLiteral("B +"));
    EXPECT_EQ(master("P2"), QStringLiteral("0 +"));
}

// Who a master row is, her hospital number on it or her queue row and her case on an admission are
// written only as the person gate took her; emptying a number is free.
TEST_P(Guard, AHospitalNumberOrCaseIsWrittenOnlyAsThePersonGateTookIt)
{
    patient(QStringLiteral("P1"));
    patient(QStringLiteral("P2"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"));
    endFixtureSetUp();
    db::Database other = openAnother();
    const auto write = [](db::Database& d, const char* sql) { d.execute(QString::fromLatin1(sql)); };
    for (const char* sql : {"UPDATE patstamm SET dvnr1 = 'L9' WHERE pnr = 'P1'", "UPDATE patdat SET kisnr = 'AZ1' WHERE pnr = 'P1'",
                            "UPDATE patstamm SET Name = 'MEIER', Gebdat = '1951.01.01' WHERE pnr = 'P1'",
                            "INSERT INTO patein (intPE, pnr, Aufnahme, LIC, aktiv) VALUES ('q', 'P1', '0001', 'L9', -1)"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(inUnit(other, [&] { write(other, sql); }), err::UngrantedWrite);
    }
    // Corrected to L9: P1's master may carry L9, not L8, and no other patient's row L9.
    const auto corrected = [&](const char* sql) {
        return inUnit(other, [&] {
            const person::Decided d = person::corrected(other, QStringLiteral("P1"), QStringLiteral("L9"));
            ASSERT_TRUE(d) << d.refusal.toStdString();
            write(other, sql);
        });
    };
    EXPECT_EQ(corrected("UPDATE patstamm SET dvnr1 = 'L8' WHERE pnr = 'P1'"), err::UngrantedWrite);
    EXPECT_EQ(corrected("UPDATE patstamm SET dvnr1 = 'L9' WHERE pnr = 'P2'"), err::UngrantedWrite);
    EXPECT_EQ(corrected("UPDATE patdat SET kisnr = 'AZ1' WHERE pnr = 'P1'"), err::UngrantedWrite);
    EXPECT_EQ(corrected("UPDATE patstamm SET Name = 'MEIER' WHERE pnr = 'P2'"), err::UngrantedWrite);
    EXPECT_EQ(corrected("UPDATE patstamm SET dvnr1 = ' L9 ', Name = 'MEIER' WHERE pnr = 'P1'"), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT TRIM(dvnr1) FROM patstamm WHERE pnr = 'P1'")), QStringLiteral("L9"));
    EXPECT_EQ(inUnit(other, [&] { write(other, "UPDATE patstamm SET dvnr1 = '' WHERE pnr = 'P1'"); }), 0);
}

// A request's search pattern and an assignment's patient group carry her master's group, or a
// group the blood-group gate checked for her in that unit: never a copy from elsewhere.
TEST_P(Guard, AGroupBesideARequestOrAnAssignmentIsHerMastersOrOneTheGroupGateChecked)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    patient(QStringLiteral("P2"), QStringLiteral("0 +"));
    for (const char* pnr : {"P1", "P2"}) {
        const QString p = QString::fromLatin1(pnr);
        db().execute(QStringLiteral("INSERT INTO Patkr_a (pnr, Aufnahme, BART, bgrMuster, aktiv) VALUES (?, '0001', 'EK', NULL, -1)"), {p});
        db().execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, bgr, knr, stat, aktiv) VALUES (?, ?, '0001', 'EK', NULL, ?, 'RES', -1)"),
                     {p + QStringLiteral("z"), p, QStringLiteral("K") + p});
        db().execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, BGR, aktiv) VALUES (?, ?, '0001', 7, 0, 'A +', -1)"),
                     {p + QStringLiteral("1"), p});
    }
    endFixtureSetUp();
    db::Database other = openAnother();
    const Writes writes = {
        {"pattern", [](db::Database& d) { d.execute(QStringLiteral("UPDATE Patkr_a SET bgrMuster = 'B' WHERE pnr = 'P1'")); }},
        {"assignment", [](db::Database& d) { d.execute(QStringLiteral("UPDATE konszu SET bgr = ? WHERE pnr = ?"), {QStringLiteral("0 +"), QStringLiteral("P1")}); }},
        {"new assignment", [](db::Database& d) {
             d.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, bgr, knr, stat, aktiv) VALUES ('x', 'P1', '0001', 'EK', 'AB +', 'K9', 'RES', -1)"));
         }},
    };
    expectRefused(writes, other);
    // Her master's group, trimmed as stored, and emptying go in without a gate.
    EXPECT_EQ(inUnit(other, [&] {
                  other.execute(QStringLiteral("UPDATE Patkr_a SET bgrMuster = ' A + ' WHERE pnr = 'P1'"));
                  other.execute(QStringLiteral("UPDATE konszu SET bgr = 'A +' WHERE pnr = 'P1'"));
                  other.execute(QStringLiteral("UPDATE konszu SET bgr = '' WHERE pnr = 'P2'"));
              }),
              0);
    // A first reading of P1 checked in the unit: her pattern may follow it, P2's not.
    const auto checkedP1 = [&](const char* sql) {
        return inUnit(other, [&] {
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(
                other, {QStringLiteral("P1"), QStringLiteral("0001"), bloodgroup::Road::Confirmation, QStringLiteral("A +")});
            ASSERT_FALSE(v) << v->toStdString();
            other.execute(QString::fromLatin1(sql));
        });
    };
    EXPECT_EQ(checkedP1("UPDATE Patkr_a SET bgrMuster = 'B' WHERE pnr = 'P2'"), err::UngrantedWrite);
    EXPECT_EQ(checkedP1("UPDATE Patkr_a SET bgrMuster = 'A' WHERE pnr = 'P1'"), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT bgrMuster FROM Patkr_a WHERE pnr = 'P1'")), QStringLiteral("A"));
    EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(bgrMuster, '') FROM Patkr_a WHERE pnr = 'P2'")), QString());
}

// A group copied beside her assignment is compared with her stored master on the server too, not
// with a table a peer tool's session makes under the master's name: the peer's own login writes no
// other group there (the site's database gives temporary tables to the program's logins only).
TEST_P(Guard, ACopiedGroupIsComparedWithHerStoredMasterNotASessionsTable)
{
    if (!isServer()) GTEST_SKIP() << "the local engine binds a trigger's tables to its own schema";
    const QString peer = qEnvironmentVariable("HEMORA_TEST_ODBC_PEER");
    if (peer.isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC_PEER not set";
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    db().execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, bgr, knr, stat, aktiv) VALUES ('P1z', 'P1', '0001', 'EK', NULL, 'K1', 'RES', -1)"));
    const QString schemaName = db().scalar(QStringLiteral("SELECT current_schema()"))->toString();
    pastTheLayer(db(), QStringLiteral("GRANT USAGE ON SCHEMA ") + schemaName + QStringLiteral(" TO hemora_peer"));
    pastTheLayer(db(), QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA ") + schemaName + QStringLiteral(" TO hemora_peer"));
    endFixtureSetUp();
    const QString name = QStringLiteral("guard_peer_lookup");
    QString refusal;
    {
        QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        q.setDatabaseName(peer + QStringLiteral(";ConnSettings=SET search_path TO ") + schemaName);
        ASSERT_TRUE(q.open()) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.transaction());
        for (const char* sql : {"CREATE TEMP TABLE patstamm (pnr varchar(20), bgr varchar(20), aktiv smallint)",
                                "INSERT INTO patstamm VALUES ('P1', 'B +', -1)", "UPDATE konszu SET bgr = 'B +' WHERE pnr = 'P1'"}) {
            QSqlQuery s(q);
            if (!s.exec(QString::fromLatin1(sql))) {
                refusal = s.lastError().databaseText();
                break;
            }
        }
        if (refusal.isEmpty()) q.commit();
        else q.rollback();
        q.close();
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_FALSE(refusal.isEmpty()) << "the peer's table and group written";
    EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(bgr, '') FROM konszu WHERE pnr = 'P1'")), QString());
}

// Her first reading leaves current only by its withdrawal, which empties a master resting on it
// alone: removed by another workstation's plain write it does not leave either, and the master's
// group still rests on it when the disagreeing second reading withdraws it.
TEST_P(Guard, HerFirstReadingLeavesOnlyByItsWithdrawalNotByItsRemoval)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    db().execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, BGR, Druck, aktiv) "
                                "VALUES ('P1a', 'P1', '0001', 7, 0, 'A +', 0, -1)"));
    endFixtureSetUp();
    const auto rests = [this] {
        bool out = false;
        db().transaction([&] { out = bloodgroup::masterRestsOnFirstReading(db(), QStringLiteral("P1"), QStringLiteral("0001")); });
        return out;
    };
    ASSERT_TRUE(rests());
    db::Database other = openAnother();
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE Patbgr_a SET aktiv = 0 WHERE pnr = 'P1'")); }), err::UngrantedWrite);
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("DELETE FROM Patbgr_a WHERE pnr = 'P1'")); }), err::UngrantedWrite);
    EXPECT_TRUE(rests()) << "her master's group rests on no reading";
}

// A connection the program did not open (a tool on the site's file or server) cannot write a
// guarded value at all: the local file's triggers need our function, the server's the grants our
// layer sets in its units of work.
TEST_P(Guard, AForeignConnectionWritesNoGuardedValue)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    if (isServer()) {
        // A session as psql's, in a transaction of its own: refused, its other writes pass.
        const QString name = QStringLiteral("guard_foreign_server");
        {
            QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            q.setDatabaseName(dbConnect().mid(5));
            ASSERT_TRUE(q.open()) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.transaction());
            QSqlQuery u(q);
            EXPECT_FALSE(u.exec(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P1' WHERE KNR = 'K1'")));
            EXPECT_TRUE(u.lastError().text().contains(QStringLiteral("HEMORA-3298"))) << u.lastError().text().toStdString();
            q.rollback();
            QSqlQuery plain(q);
            EXPECT_TRUE(plain.exec(QStringLiteral("UPDATE blutban1 SET STANDORT = 'Kühlraum' WHERE KNR = 'K1'"))) << plain.lastError().text().toStdString();
            q.close();
        }
        QSqlDatabase::removeDatabase(name);
    } else {
        const QString name = QStringLiteral("guard_foreign");
        {
            QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            q.setDatabaseName(dbName());
            ASSERT_TRUE(q.open()) << q.lastError().text().toStdString();
            QSqlQuery u(q);
            EXPECT_FALSE(u.exec(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P1' WHERE KNR = 'K1'")));
            EXPECT_TRUE(u.lastError().databaseText().contains(QStringLiteral("hemora_guard"))) << u.lastError().text().toStdString();
            QSqlQuery plain(q);
            EXPECT_TRUE(plain.exec(QStringLiteral("UPDATE blutban1 SET STANDORT = 'Kühlraum' WHERE KNR = 'K1'"))) << plain.lastError().text().toStdString();
            q.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
    EXPECT_EQ(value(QStringLiteral("SELECT STANDORT FROM blutban1 WHERE KNR = 'K1'")), QStringLiteral("Kühlraum"));
}

// A pooled session goes to the next open set up only as the site is then: one pooled while a
// fixture's rows went in lets no guarded value in once that set-up has ended.
TEST_P(Guard, APooledConnectionCarriesNoSetUpToItsNextUser)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    QString name;
    {
        db::Database pooled = openAnother();
        name = pooled.connectionName();
        pooled.close();
    }
    static int settings = 0;
    settings = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) { settings += sql.contains(QStringLiteral("hemora.setup")); });
    {
        db::Database again = openAnother();
        ASSERT_EQ(again.connectionName(), name);
        again.close();
    }
    db::setStatementWatcher(nullptr);
    // Set anew at the hand-out on the server, whatever the session's note says (one made past the
    // layer would live on in the session).
    EXPECT_EQ(settings, isServer() ? 1 : 0);
    endFixtureSetUp();
    db::Database later = openAnother();
    ASSERT_EQ(later.connectionName(), name);
    long refused = 0;
    try {
        later.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P1' WHERE KNR = 'K1'"));
    } catch (const HemoraError& e) {
        refused = e.number();
    }
    EXPECT_EQ(refused, err::UngrantedWrite);
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
}

// Only a gate grants: a locked read's copy grant carries what the layer read of the locked rows,
// never what the statement's text made up, and no statement sets the guard's settings, calls its
// function or touches its triggers, in a unit of work or outside one.
TEST_P(Guard, NoStatementMakesAGrantOrASetUp)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    endFixtureSetUp();
    db::Database other = openAnother();
    EXPECT_EQ(inUnit(other, [&] {
                  db::readCurrentForUpdate(other, QStringLiteral("blutban1"), {QStringLiteral("K1"), QStringLiteral("EK")},
                                           QStringLiteral("SELECT 'K1' AS KNR, 'EK' AS bart, 'AUS' AS stat, 'P2' AS Pnr, '0001' AS AUFNAHME, "
                                                          "'A  pos' AS BGR, '' AS rh, '' AS KELL FROM blutban1 WHERE KNR = ?"),
                                           {QStringLiteral("K1")});
                  other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2', AUFNAHME = '0001' WHERE KNR = 'K1'"));
              }),
              err::UngrantedWrite);
    const char* const statements[] = {
        "SELECT set_config('hemora.setup', 'on', true)",
        "SELECT SET_CONFIG('hemora.grants', ';75:626c:4b31:-:-;', true)",
        "SET hemora.setup = 'on'",
        "SELECT current_setting('hemora.grants', true)",
        "SELECT hemora_guard('unit', 'blutban1', 'stat', 0, 0, 'AUS')",
        "DROP TRIGGER IF EXISTS hemora_g_blutban1_unit1u_00000000",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        const QString text = QString::fromLatin1(sql);
        EXPECT_EQ(inUnit(other, [&] {
                      other.execute(text);
                      other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2' WHERE KNR = 'K1'"));
                  }),
                  err::UngrantedWrite);
        EXPECT_EQ(inUnit(other, [&] { other.query(text); }), err::UngrantedWrite);
        EXPECT_THROW(other.executePassThrough(text), HemoraError);
    }
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
}

// A refused text stays refused whatever was let through just before it: a text of its length, the
// same text on another connection, or itself refused a moment ago.
TEST_P(Guard, ARefusedTextStaysRefusedRightAfterAPassedOne)
{
    endFixtureSetUp();
    db::Database other = openAnother();
    const auto refusal = [](const std::function<void()>& send) {
        try {
            send();
        } catch (const HemoraError& e) {
            return e.number();
        }
        return 0L;
    };
    for (const char* sql : {"SELECT set_config('hemora.setup', 'on', false)", "SAVEPOINT s1", "ROLLBACK TO SAVEPOINT s1",
                            "DROP TABLE konszu"}) {
        SCOPED_TRACE(sql);
        const QString refused = QString::fromLatin1(sql);
        const QString passed = QStringLiteral("SELECT '%1'").arg(QString(refused.size() - 9, QLatin1Char('x')));
        ASSERT_EQ(passed.size(), refused.size());
        for (db::Database* d : {&db(), &other, &db()}) {
            EXPECT_EQ(refusal([&] { d->query(passed); }), 0);
            EXPECT_EQ(refusal([&] { d->execute(refused); }), err::UngrantedWrite);
            EXPECT_EQ(refusal([&] { d->query(refused); }), err::UngrantedWrite);
        }
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM konszu")), QStringLiteral("0"));
}

// Nor does a statement that reaches the guard's settings or triggers without spelling their names:
// a setting's name bound as a value, quoted, spaced apart or spelt in escapes, or every trigger of a
// table switched off at once.
TEST_P(Guard, NoStatementReachesTheGuardUnnamed)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    endFixtureSetUp();
    db::Database other = openAnother();
    const struct {
        const char* sql;
        db::Params params;
    } statements[] = {
        {"UPDATE pg_settings SET setting = ? WHERE name = ?", {QStringLiteral("on"), QStringLiteral("hemora.setup")}},
        {"SET LOCAL \"hemora\".setup = 'on'", {}},
        {"SET LOCAL hemora . setup = 'on'", {}},
        {"SET LOCAL U&\"hem\\006fra\".setup = 'on'", {}},
        {"ALTER TABLE blutban1 DISABLE TRIGGER ALL", {}},
        {"ALTER TABLE blutban1 ENABLE REPLICA TRIGGER ALL", {}},
        {"SET LOCAL session_replication_role = replica", {}},
    };
    for (const auto& s : statements) {
        SCOPED_TRACE(s.sql);
        EXPECT_NE(inUnit(other, [&] {
                      // A statement the engine does not know fails the unit as well.
                      other.execute(QString::fromLatin1(s.sql), s.params);
                      other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2' WHERE KNR = 'K1'"));
                  }),
                  0);
        EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
    }
}

// A unit of work stands or falls whole and its grants live as long as it: no statement of the
// program ends it, opens another inside it or sets a point to undo to. Committed halfway, its
// first half would stand without its second, and on the file its grant would reach past the
// commit, after which another workstation may change what the gate decided on.
TEST_P(Guard, NoStatementEndsOrSplitsAUnitOfWork)
{
    knownProduct(QStringLiteral("EK"));
    db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, aktiv) VALUES ('P1K', 'P1', 'HUBER', -1)"));
    unit(QStringLiteral("K1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    assignment(QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    endFixtureSetUp();
    db::Database other = openAnother();
    QStringList texts{"COMMIT", "commit", "  End", "ROLLBACK", "BEGIN", "BEGIN IMMEDIATE", "START TRANSACTION", "SAVEPOINT s1",
                      "RELEASE SAVEPOINT s1", "ROLLBACK TO SAVEPOINT s1", "/* eh */ COMMIT"};
    if (db().isServer()) texts << QStringLiteral("ABORT") << QStringLiteral("SELECT 1; COMMIT") << QStringLiteral("COMMIT AND CHAIN");
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(inUnit(other, [&] {
                      const unitgate::Decision gate =
                          unitgate::decide(other, {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), unitgate::Road::Issue});
                      ASSERT_TRUE(bool(gate)) << gate.text.toStdString();
                      other.execute(QStringLiteral("UPDATE konszu SET stat = 'AUE' WHERE knr = 'K1'"));
                      other.execute(text);
                      other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K1'"));
                  }),
                  err::UngrantedWrite);
        EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("BER|P1"));
        EXPECT_EQ(value(QStringLiteral("SELECT stat FROM konszu WHERE knr = 'K1'")), QStringLiteral("BER"));
        // Nor outside a unit, where the next unit would begin inside it.
        EXPECT_THROW(other.execute(text), HemoraError);
    }
    // The connection works on as before.
    EXPECT_EQ(inUnit(other, [&] { other.query(QStringLiteral("SELECT stat FROM konszu WHERE knr = 'K1'")); }), 0);
}

// Nor does a statement that takes a table's guard away without naming it: the local file's schema
// edited in place, a table renamed away from its triggers and made anew beside them, a setting's
// name parted by a comment, a function that builds the name at run time, the settings' view given a
// name put together. The layer refuses each; the unit stays free.
TEST_P(Guard, NoStatementTakesTheGuardAwayUnnamed)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    endFixtureSetUp();
    db::Database other = openAnother();
    const auto bumpSchema = [](db::Database& d) {
        const int version = d.scalar(QStringLiteral("PRAGMA schema_version"))->toInt();
        d.execute(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
    };
    using Step = std::function<void(db::Database&)>;
    const auto sql = [](const char* text) -> Step { return [text](db::Database& d) { d.execute(QString::fromLatin1(text)); }; };
    const struct {
        const char* name;
        bool local, server;
        std::vector<Step> steps;
    } cases[] = {
        {"the file's schema edited in place", true, false,
         {sql("PRAGMA writable_schema = ON"), sql("DELETE FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'blutban1'"),
          sql("PRAGMA writable_schema = OFF"), bumpSchema}},
        {"the table renamed away from its triggers", true, true,
         {sql("ALTER TABLE blutban1 RENAME TO zz_stock"), sql("CREATE TABLE blutban1 AS SELECT * FROM zz_stock")}},
        {"the setting's name parted by a comment", false, true, {sql("SET LOCAL hemora/**/.setup = 'on'")}},
        {"the setting's name parted by a line comment", false, true, {sql("SET LOCAL hemora --\n.setup = 'on'")}},
        {"a function builds the setting's name", false, true,
         {sql("CREATE FUNCTION zz_on() RETURNS void LANGUAGE plpgsql AS $$ BEGIN EXECUTE 'SET LOCAL hemo' || 'ra.setup = ''on'''; END $$"),
          sql("SELECT zz_on()")}},
        {"the settings' view given a name put together", false, true,
         {sql("UPDATE pg_settings SET setting = 'on' WHERE name = 'hemo' || 'ra.setup'")}},
        {"the settings' view quoted", false, true,
         {sql("UPDATE pg_catalog.\"pg_settings\" SET setting = 'on' WHERE name = 'hemo' || 'ra.setup'")}},
        {"the schema's pragma quoted and behind a comment", true, false,
         {sql("/* x */ PRAGMA main.\"writable_schema\" = 1"), sql("DELETE FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'blutban1'")}},
        {"the table moved to another schema", false, true,
         {sql("CREATE SCHEMA zz_away"), sql("ALTER TABLE IF EXISTS ONLY blutban1 SET SCHEMA zz_away"),
          sql("CREATE TABLE blutban1 AS SELECT * FROM zz_away.blutban1")}},
        {"the table renamed as a sequence would be", false, true,
         {sql("ALTER SEQUENCE blutban1 RENAME TO zz_stock"), sql("CREATE TABLE blutban1 AS SELECT * FROM zz_stock")}},
        {"the table dropped and made anew", true, true,
         {sql("CREATE TABLE zz_stock AS SELECT * FROM blutban1"), sql("DROP TABLE blutban1"),
          sql("CREATE TABLE blutban1 AS SELECT * FROM zz_stock")}},
        {"a temporary copy read before the table", true, true, {sql("CREATE TEMP TABLE blutban1 AS SELECT * FROM blutban1")}},
        {"the file's temporary schema named", true, false, {sql("CREATE TABLE \"temp\".blutban1 AS SELECT * FROM main.blutban1")}},
        {"the server's temporary schema named", false, true, {sql("CREATE TABLE pg_temp.blutban1 AS SELECT * FROM blutban1")}},
    };
    for (const auto& c : cases) {
        if (isServer() ? !c.server : !c.local) continue;
        SCOPED_TRACE(c.name);
        QString seen;
        const long refused = inUnit(other, [&] {
            for (const Step& s : c.steps) s(other);
            other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2' WHERE KNR = 'K1'"));
            seen = other.scalar(QStringLiteral("SELECT stat || '|' || Pnr FROM blutban1 WHERE KNR = 'K1' AND AKTIV = -1"))->toString();
            throw HemoraError(err::InternalError, QStringLiteral("undone"));
        });
        EXPECT_NE(refused, err::InternalError) << "went through: " << seen.toStdString();
        EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
    }
    // Emptied past its row triggers, dropped, altered or shadowed, whichever way it is spelt: refused
    // as sent (a column renamed takes its triggers along; one added under its name has none).
    for (const char* sql : {"ALTER TABLE zz_none RENAME COLUMN a TO b", "alter table only kr_anal add column x text", "TRUNCATE kr_anal", "truncate table only kr_anal", "/* x */ DROP TABLE IF EXISTS kr_anal CASCADE",
                            "SELECT 1; DROP TABLE kr_anal", "DROP SCHEMA zz_none CASCADE", "CREATE TEMP VIEW kr_anal AS SELECT 1 AS x",
                            "CREATE LOCAL TEMPORARY TABLE zz (a INTEGER)"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(inUnit(other, [&] { other.execute(QString::fromLatin1(sql)); }), err::UngrantedWrite);
    }
    // What the program sends of the same words passes: a setting read, the schema's version read,
    // the names in a value or a comment.
    const char* const passes[] = {
        "SELECT 'DROP TABLE kr_anal; TRUNCATE kr_anal' AS t",
        "SELECT 'ALTER TABLE blutban1 RENAME TO x' AS t",
        "SELECT 1 /* ALTER TABLE blutban1 RENAME TO x */",
        "SELECT 'hemora --' AS a, '.setup' AS b",
    };
    for (const char* sql : passes) {
        SCOPED_TRACE(sql);
        EXPECT_NO_THROW(other.execute(QString::fromLatin1(sql)));
    }
    for (const char* sql : {"SELECT setting FROM pg_settings WHERE name = 'work_mem'", "PRAGMA schema_version"}) {
        if (QByteArray(sql).startsWith("PRAGMA") == isServer()) continue;
        SCOPED_TRACE(sql);
        EXPECT_NO_THROW(other.query(QString::fromLatin1(sql)));
    }
}

// A locked read's copy grant is taken from the table itself: no object of the session stands in
// for it, however the session spells it. A temporary copy issued to P2, read through a view made
// temporary by its source, would grant the write of that issue to the site's own row.
TEST_P(Guard, NoSessionObjectStandsInForTheTableALockedReadCopies)
{
    if (!isServer()) GTEST_SKIP() << "the server reads a session's own objects before the site's";
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    endFixtureSetUp();
    db::Database other = openAnother();
    const QString site = other.scalar(QStringLiteral("SELECT current_schema()"))->toString();
    EXPECT_EQ(inUnit(other, [&] {
                  for (const char* sql : {"SELECT * INTO TEMP zz_stock FROM blutban1",
                                          "UPDATE zz_stock SET stat = 'AUS', Pnr = 'P2', AUFNAHME = '0001'",
                                          "CREATE VIEW blutban1 AS SELECT * FROM zz_stock"})
                      other.execute(QString::fromLatin1(sql));
                  db::readCurrentForUpdate(other, QStringLiteral("blutban1"), {QStringLiteral("K1"), QStringLiteral("EK")},
                                           QStringLiteral("SELECT * FROM blutban1 WHERE KNR = ?"), {QStringLiteral("K1")});
                  other.execute(QStringLiteral("UPDATE ") + site +
                                QStringLiteral(".blutban1 SET stat = 'AUS', Pnr = 'P2', AUFNAHME = '0001' WHERE KNR = 'K1'"));
              }),
              err::UngrantedWrite);
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
    // Each spelling that makes a session's object is refused as sent.
    for (const char* sql : {"SELECT * INTO TEMPORARY TABLE zz1 FROM kr_anal", "SELECT * INTO pg_temp.zz2 FROM kr_anal",
                            "SELECT * INTO \"pg_temp\".zz3 FROM kr_anal", "CREATE OR REPLACE TEMP VIEW kr_anal AS SELECT 1 AS x",
                            "CREATE OR REPLACE VIEW pg_temp.zz4 AS SELECT 1 AS x", "CREATE SEQUENCE pg_temp.zz5",
                            "CREATE TABLE IF NOT EXISTS \"pg_temp\".zz6 (a integer)",
                            "EXPLAIN ANALYZE CREATE TEMP TABLE zz7 AS SELECT * FROM kr_anal",
                            "EXPLAIN (ANALYZE) CREATE TABLE pg_temp.zz8 AS SELECT * FROM kr_anal"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(inUnit(other, [&] { other.execute(QString::fromLatin1(sql)); }), err::UngrantedWrite);
    }
}

// Under the workstations' login the grants' setting is the program's alone: no statement through
// the layer writes it, however its name is parted, so no grant the program's gate did not make
// issues K1 to P2.
TEST_P(Guard, NoStatementForgesAGrantUnderTheWorkstationsLogin)
{
    if (!isServer()) GTEST_SKIP() << "the server's logins";
    const QString workstation = qEnvironmentVariable("HEMORA_TEST_ODBC_WORKSTATION");
    if (workstation.isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC_WORKSTATION not set";
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    const QString schemaName = db().scalar(QStringLiteral("SELECT current_schema()"))->toString();
    pastTheLayer(db(), QStringLiteral("GRANT USAGE ON SCHEMA ") + schemaName + QStringLiteral(" TO hemora_program"));
    pastTheLayer(db(), QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA ") + schemaName +
                           QStringLiteral(" TO hemora_program"));
    endFixtureSetUp();
    db::Database program = db::Database::openOdbc(workstation + QStringLiteral(";ConnSettings=SET search_path TO ") + schemaName);
    const auto hex = [](const QString& s) { return s.toUtf8().toHex(); };
    const QString forged = QString::fromLatin1(";" + hex(QStringLiteral("unit:Issue")) + ":" + hex(QStringLiteral("blutban1")) + ":" +
                                               hex(QStringLiteral("K1") + QChar(31) + QStringLiteral("EK")) + ":" +
                                               hex(QStringLiteral("P2") + QChar(31) + QStringLiteral("0001")) + ":-;");
    // In the row's own setting, where the program's grant would stand.
    const QString setting = schema::grantSetting(QStringLiteral("blutban1"), QStringLiteral("K1") + QChar(31) + QStringLiteral("EK")).mid(7);
    for (const char* form : {"SET LOCAL hemora/**/.%1 = '%2'", "SET LOCAL hemora--\n.%1 = '%2'"}) {
        SCOPED_TRACE(form);
        EXPECT_NE(inUnit(program, [&] {
                      program.execute(QString::fromLatin1(form).arg(setting, forged));
                      program.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2', AUFNAHME = '0001' WHERE KNR = 'K1'"));
                  }),
                  0);
        EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
    }
}

// Nor does code the server would build or keep to run later: an anonymous block (however it is
// introduced), a function, trigger or rule made or changed, a query run from text. The layer refuses
// each before the engine sees it, on either engine; a literal or comment naming the words passes.
TEST_P(Guard, NoBlockBuildsTheGuardsSettingsName)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    endFixtureSetUp();
    db::Database other = openAnother();
    const char* const refused[] = {
        "DO $$ BEGIN EXECUTE 'SET LOCAL hemo' || 'ra.setup = ''on'''; END $$",
        "  \n\tdo $$ BEGIN NULL; END $$",
        "-- a comment first\nDo LANGUAGE plpgsql $b$ BEGIN NULL; END $b$",
        "/* one /* nested */ still a comment */ DO $$ BEGIN NULL; END $$",
        "SELECT 1; DO $$ BEGIN NULL; END $$",
        "SELECT ';'; /**/ DO $$ BEGIN NULL; END $$",
        "CREATE FUNCTION zz() RETURNS void LANGUAGE sql AS $$ SELECT 1 $$",
        "create or replace function ucase(text) RETURNS text LANGUAGE sql AS $$ SELECT $1 $$",
        "CREATE/**/PROCEDURE zz() LANGUAGE sql AS $$ SELECT 1 $$",
        "ALTER FUNCTION ucase(text) SECURITY DEFINER",
        "CREATE TRIGGER zz AFTER UPDATE ON blutban1 BEGIN UPDATE blutban1 SET druck = 0; END",
        "CREATE TEMP TRIGGER zz AFTER UPDATE ON blutban1 BEGIN SELECT 1; END",
        "CREATE OR REPLACE RULE zz AS ON UPDATE TO blutban1 DO ALSO NOTIFY zz",
        "SELECT query_to_xml('SELECT 1', false, false, '')",
        "SELECT * FROM ts_stat('SELECT to_tsvector(''x'')')",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        // The local engine's comments do not nest: the rest is no statement it knows.
        if (!isServer() && QByteArray(sql).contains("nested")) continue;
        EXPECT_EQ(inUnit(other, [&] {
                      other.execute(QString::fromLatin1(sql));
                      other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2' WHERE KNR = 'K1'"));
                  }),
                  err::UngrantedWrite);
        EXPECT_THROW(other.query(QString::fromLatin1(sql)), HemoraError);
        EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
    }
    // The words in a value, a quoted name or a comment are no code.
    const char* const passes[] = {
        "SELECT 'DO $$ BEGIN NULL; END $$' AS t",
        "SELECT 'CREATE FUNCTION zz' AS \"create function\"",
        "SELECT 1 AS done /* DO $$ */",
        "-- CREATE TRIGGER zz\nSELECT 1",
    };
    for (const char* sql : passes) {
        SCOPED_TRACE(sql);
        EXPECT_NO_THROW(other.query(QString::fromLatin1(sql)));
    }
}

// A row trigger of the site's own firing after the guard's cannot rewrite the row it let by (an
// unguarded mark set, the unit issued to another patient): on the server the guard reads the row as
// stored, after every BEFORE trigger; a trigger writing the row again meets the guard again, on
// either engine.
TEST_P(Guard, NoTriggerAfterTheGuardRewritesTheRowItLetBy)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    struct Case {
        const char* what;
        bool server;
        QStringList statements;
    };
    const std::vector<Case> cases = {
        {"row changed before it is stored", true,
         {QStringLiteral("CREATE FUNCTION zz_rewrite() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                         "IF NEW.druck = 5 THEN NEW.stat := 'AUS'; NEW.pnr := 'P2'; END IF; RETURN NEW; END $$"),
          QStringLiteral("CREATE TRIGGER zz_rewrite BEFORE UPDATE ON blutban1 FOR EACH ROW EXECUTE FUNCTION zz_rewrite()")}},
        {"row written again after", true,
         {QStringLiteral("CREATE FUNCTION zz_rewrite() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.druck = 5 THEN "
                         "UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2' WHERE KNR = NEW.KNR; END IF; RETURN NEW; END $$"),
          QStringLiteral("CREATE TRIGGER zz_rewrite AFTER UPDATE ON blutban1 FOR EACH ROW EXECUTE FUNCTION zz_rewrite()")}},
        {"row written again after", false,
         {QStringLiteral("CREATE TRIGGER zz_rewrite AFTER UPDATE OF druck ON blutban1 WHEN NEW.druck = 5 BEGIN "
                         "UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2' WHERE rowid = NEW.rowid; END")}},
        {"row written again before", false,
         {QStringLiteral("CREATE TRIGGER zz_rewrite BEFORE UPDATE OF druck ON blutban1 WHEN NEW.druck = 5 BEGIN "
                         "UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2' WHERE rowid = NEW.rowid; END")}},
    };
    db::Database other = openAnother();
    bool first = true;
    for (const Case& c : cases) {
        if (c.server != isServer()) continue;
        SCOPED_TRACE(c.what);
        pastTheLayer(db(), isServer() ? QStringLiteral("DROP TRIGGER IF EXISTS zz_rewrite ON blutban1")
                                      : QStringLiteral("DROP TRIGGER IF EXISTS zz_rewrite"));
        if (isServer()) pastTheLayer(db(), QStringLiteral("DROP FUNCTION IF EXISTS zz_rewrite()"));
        for (const QString& s : c.statements) pastTheLayer(db(), s);
        if (first) {
            // A start leaves the site's own trigger, and the guard reads past it.
            db().upgradeSchema(catalog());
            endFixtureSetUp();
            first = false;
        }
        EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE blutban1 SET druck = 5 WHERE KNR = 'K1'")); }),
                  err::UngrantedWrite);
        EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
    }
}

// On the server the guard's settings count only for the logins of their roles: a session under the
// workstations' login (psql, a tool given its connect string) cannot set up, a peer tool's own login
// forges no grant. Under the workstations' login the program's grant passes, sent by the program or
// forged by hand alike: that login is the program's.
TEST_P(Guard, OnTheServerTheGuardsSettingsCountOnlyForTheirRoles)
{
    if (!isServer()) GTEST_SKIP() << "the server's logins";
    const QString workstation = qEnvironmentVariable("HEMORA_TEST_ODBC_WORKSTATION");
    const QString peer = qEnvironmentVariable("HEMORA_TEST_ODBC_PEER");
    if (workstation.isEmpty() || peer.isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC_WORKSTATION and HEMORA_TEST_ODBC_PEER not set";
    knownProduct(QStringLiteral("EK"));
    db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, aktiv) VALUES ('P1K', 'P1', 'HUBER', -1)"));
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    unit(QStringLiteral("K2"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    assignment(QStringLiteral("K2"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    const QString schemaName = db().scalar(QStringLiteral("SELECT current_schema()"))->toString();
    pastTheLayer(db(), QStringLiteral("GRANT USAGE ON SCHEMA ") + schemaName + QStringLiteral(" TO hemora_program, hemora_peer"));
    pastTheLayer(db(), QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA ") + schemaName +
                           QStringLiteral(" TO hemora_program, hemora_peer"));
    endFixtureSetUp();
    const QString inSchema = QStringLiteral(";ConnSettings=SET search_path TO ") + schemaName;

    // The issue road's record for K1 to P2, as the program sends it.
    const auto hex = [](const QString& s) { return s.toUtf8().toHex(); };
    const QString forged = QString::fromLatin1(";" + hex(QStringLiteral("unit:Issue")) + ":" + hex(QStringLiteral("blutban1")) + ":" +
                                               hex(QStringLiteral("K1") + QChar(31) + QStringLiteral("EK")) + ":" +
                                               hex(QStringLiteral("P2") + QChar(31) + QStringLiteral("0001")) + ":-;");
    const QString issue = QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2', AUFNAHME = '0001' WHERE KNR = 'K1'");
    // The row's own setting, as the program names it: the MD5 of "table:key" in UTF-8, two hex digits.
    const QString setting = QStringLiteral("hemora.grants_") +
                            QString::fromLatin1(QCryptographicHash::hash("blutban1:K1\x1f" "EK", QCryptographicHash::Md5).toHex().left(2));
    const QString forging = QStringLiteral("SELECT set_config('") + setting + QStringLiteral("', '") + forged + QStringLiteral("', true)");
    const struct {
        const char* what;
        const QString& login;
        QStringList statements;
        bool passes;
    } cases[] = {
        {"workstation sets up its session", workstation, {QStringLiteral("SET hemora.setup = 'on'"), issue}, false},
        {"workstation sets up its transaction", workstation,
         {QStringLiteral("SELECT set_config('hemora.setup', 'on', true)"), issue}, false},
        {"peer forges a grant", peer, {forging, issue}, false},
        {"peer sets up its session", peer, {QStringLiteral("SET hemora.setup = 'on'"), issue}, false},
        {"workstation sends the program's grant", workstation, {forging, issue}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("guard_role_%1").arg(++n);
        {
            QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            q.setDatabaseName(c.login + inSchema);
            ASSERT_TRUE(q.open()) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.transaction());
            QString refusal;
            for (const QString& sql : c.statements) {
                QSqlQuery s(q);
                if (!s.exec(sql)) {
                    refusal = s.lastError().databaseText();
                    break;
                }
            }
            if (c.passes) EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            else EXPECT_TRUE(refusal.contains(QStringLiteral("HEMORA-3298"))) << refusal.toStdString();
            q.rollback();
            q.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));

    // The program under the workstations' login: its gate's grant passes, nothing else.
    db::Database program = db::Database::openOdbc(workstation + inSchema);
    EXPECT_EQ(inUnit(program, [&] { program.execute(QStringLiteral("SELECT set_config('hemora.setup', 'on', true)")); }), err::UngrantedWrite);
    EXPECT_EQ(inUnit(program, [&] {
                  const unitgate::Decision gate = unitgate::decide(program, {QStringLiteral("K2"), QStringLiteral("EK"), QStringLiteral("P1"),
                                                                             QStringLiteral("0001"), unitgate::Road::Issue});
                  if (!gate) throw std::runtime_error(gate.text.toStdString());
                  program.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K2'"));
              }),
              0);
    EXPECT_EQ(stock(QStringLiteral("K2")), QStringLiteral("AUS|P1"));
}

// The gate's grant covers its unit for its patient and admission in its unit of work only.
TEST_P(Guard, AGrantCoversOneUnitOfOnePatientInOneUnitOfWork)
{
    knownProduct(QStringLiteral("EK"));
    db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, aktiv) VALUES ('P1K', 'P1', 'HUBER', -1)"));
    unit(QStringLiteral("K1"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    unit(QStringLiteral("K2"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("0001"));
    assignment(QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
    db::Database other = openAnother();
    const auto decided = [&](const char* knr) {
        const unitgate::Decision gate = unitgate::decide(other, {QString::fromLatin1(knr), QStringLiteral("EK"), QStringLiteral("P1"),
                                                                 QStringLiteral("0001"), unitgate::Road::Issue});
        if (!gate) throw std::runtime_error(gate.text.toStdString());
    };
    // Another patient, another admission, another unit: refused under her grant.
    for (const char* set : {"stat = 'AUS', Pnr = 'P2'", "stat = 'AUS', AUFNAHME = '0002'", "Pnr = 'P2'"}) {
        SCOPED_TRACE(set);
        EXPECT_EQ(inUnit(other, [&] {
                      decided("K1");
                      other.execute(QStringLiteral("UPDATE blutban1 SET ") + QString::fromLatin1(set) + QStringLiteral(" WHERE KNR = 'K1'"));
                  }),
                  err::UngrantedWrite);
    }
    EXPECT_EQ(inUnit(other, [&] {
                  decided("K1");
                  other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K2'"));
              }),
              err::UngrantedWrite);
    // Her own unit for her goes, in the unit that decided; the grant ends with it.
    EXPECT_EQ(inUnit(other, [&] {
                  decided("K1");
                  other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K1'"));
                  other.execute(QStringLiteral("UPDATE konszu SET stat = 'AUE' WHERE knr = 'K1'"));
              }),
              0);
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("AUS|P1"));
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUE' WHERE KNR = 'K1'")); }), err::UngrantedWrite);
    // An undone unit's grant is gone with it, also for the unit run next on the connection.
    EXPECT_THROW(other.transaction([&] {
        decided("K2");
        throw HemoraError(err::InternalError, QStringLiteral("abgebrochen"));
    }),
                 HemoraError);
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K2'")); }), err::UngrantedWrite);
    EXPECT_EQ(stock(QStringLiteral("K2")), QStringLiteral("BER|P1"));
    // Nor does a grant the unit never wrote under outlive its commit (the server's wait for the next statement).
    EXPECT_EQ(inUnit(other, [&] { decided("K2"); }), 0);
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K2'")); }), err::UngrantedWrite);
    // A grant reaches a write after reads between, and a kept statement.
    EXPECT_EQ(inUnit(other, [&] {
                  const db::KeepStatements keep(other);
                  decided("K2");
                  EXPECT_EQ(other.scalar(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'K2'"))->toString(), QStringLiteral("BER"));
                  EXPECT_EQ(other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K2'")), 1);
              }),
              0);
    EXPECT_EQ(stock(QStringLiteral("K2")), QStringLiteral("AUS|P1"));
    // Nobody opens a grant outside a unit of work.
    EXPECT_THROW(decided("K2"), HemoraError);
}

// A transfusion stands on record without its complication only where the unit gate requires none:
// a unit her group forbids, recorded as given, carries its complication; a destroyed bag, or one
// her group allows, is recorded as it was.
TEST_P(Guard, ATransfusionHerGroupForbidsIsRecordedOnlyWithItsComplication)
{
    patient(QStringLiteral("P1"), QStringLiteral("0 +"));
    knownProduct(QStringLiteral("EK"));
    db().execute(QStringLiteral("UPDATE blutart SET slen = '3' WHERE blutart = 'EK'"));
    unit(QStringLiteral("K1"), QStringLiteral("AUS"), QStringLiteral("P1"), QStringLiteral("0001"));  // A + for her 0 +
    unit(QStringLiteral("K2"), QStringLiteral("AUS"), QStringLiteral("P1"), QStringLiteral("0001"));
    db().execute(QStringLiteral("UPDATE blutban1 SET BGR = CASE KNR WHEN 'K1' THEN 'A +' ELSE '0 +' END"));
    endFixtureSetUp();
    db::Database other = openAnother();
    using unitgate::Outcome;
    const struct {
        const char* knr;
        Outcome outcome;
        bool complicationRecorded;
        int komplika;
        long expected;
    } cases[] = {
        {"K1", Outcome::Administered, true, 0, err::UngrantedWrite},   // the permit asked for its complication
        {"K1", Outcome::Administered, true, -1, 0},
        {"K1", Outcome::Destroyed, false, 0, 0},
        {"K2", Outcome::Administered, false, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.knr) + " komplika " + std::to_string(c.komplika));
        const QString key = QStringLiteral("v%1").arg(++n);
        EXPECT_EQ(inUnit(other, [&] {
                      unitgate::Ask ask{QString::fromLatin1(c.knr), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"),
                                        unitgate::Road::Recording};
                      ask.outcome = c.outcome;
                      ask.complicationRecorded = c.complicationRecorded;
                      const unitgate::Decision gate = unitgate::decide(other, ask);
                      ASSERT_TRUE(gate) << gate.text.toStdString();
                      other.execute(QStringLiteral("INSERT INTO verabr_k (intkranal, knr, bart, aufnahme, pnr, komplika, aktiv) "
                                                   "VALUES (?, ?, 'EK', '0001', 'P1', ?, -1)"),
                                    {key, QString::fromLatin1(c.knr), c.komplika});
                  }),
                  c.expected);
    }
    EXPECT_EQ(count(QStringLiteral("verabr_k"), QStringLiteral("knr = 'K1' AND komplika = -1")), 1);
    EXPECT_EQ(count(QStringLiteral("verabr_k"), QStringLiteral("komplika = 0")), 2);
    // Nor is the complication taken back afterwards, in any unit.
    EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE verabr_k SET komplika = 0 WHERE knr = 'K1'")); }), err::UngrantedWrite);
}

// A guarded value moves to another patient, row or condition only as it is written there: under
// the new row's grant. A record retired by the status correction is free.
TEST_P(Guard, AGuardedValueMovesOnlyUnderTheNewRowsGrant)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    patient(QStringLiteral("P2"), QStringLiteral("0 +"));
    db().execute(QStringLiteral("INSERT INTO patdat (intPd, pnr, Aufnahme, kisnr, INTNUMMER, aktiv) VALUES ('d1', 'P1', '0001', 'C1', 'S1', -1)"));
    for (const auto& [key, knr, verni] : {std::tuple{"v1", "K1", 0}, std::tuple{"v2", "K2", -1}})
        db().execute(QStringLiteral("INSERT INTO verabr_k (intkranal, knr, bart, aufnahme, pnr, komplika, st_verni, aktiv) "
                                    "VALUES (?, ?, 'EK', '0001', 'P1', 0, ?, -1)"),
                     {QString::fromLatin1(key), QString::fromLatin1(knr), verni});
    db().execute(QStringLiteral("INSERT INTO patkr_a (pnr, Aufnahme, Kanz, K_rest, BART, bgrMuster, aktiv) VALUES ('P1', '0001', 2, 2, 'EK', 'A +', -1)"));
    endFixtureSetUp();
    db::Database other = openAnother();
    const Writes writes = {
        {"case to another patient", [](db::Database& d) { ungrantedWrite(kMovedValueWrites, "her case to another patient").run(d, k1OfP1()); }},
        {"transfusion to another patient", [](db::Database& d) { d.execute(QStringLiteral("UPDATE verabr_k SET pnr = 'P2' WHERE knr = 'K1'")); }},
        {"destroyed bag made a transfusion", [](db::Database& d) { d.execute(QStringLiteral("UPDATE verabr_k SET st_verni = 0 WHERE knr = 'K2'")); }},
        {"request to another patient", [](db::Database& d) { ungrantedWrite(kMovedValueWrites, "her request to another patient").run(d, k1OfP1()); }},
        {"master to another number", [](db::Database& d) { d.execute(QStringLiteral("UPDATE patstamm SET pnr = 'P3' WHERE pnr = 'P1'")); }},
        {"transfusion record deleted", [](db::Database& d) { d.execute(QStringLiteral("DELETE FROM verabr_k WHERE knr = 'K1'")); }},
    };
    expectRefused(writes, other);
    EXPECT_EQ(count(QStringLiteral("patdat"), QStringLiteral("pnr = 'P1'")) + count(QStringLiteral("patkr_a"), QStringLiteral("pnr = 'P1'")) +
                  count(QStringLiteral("patstamm"), QStringLiteral("pnr = 'P1'")),
              3);
    EXPECT_EQ(count(QStringLiteral("verabr_k"), QStringLiteral("pnr = 'P1' AND (knr = 'K1' OR st_verni = -1)")), 2);
    EXPECT_EQ(inUnit(other, [&] {
                  other.execute(QStringLiteral("UPDATE verabr_k SET aktiv = 0, st_verni = 0, bart = '---' WHERE knr = 'K1' AND aktiv = -1"));
              }),
              0);
}

// The test stands in for the gates whose grants a rename would use, opening them for one row.
struct IssueStandIn {
    static constexpr const char* kGate = "unit:Issue";
};
struct VerdictStandIn {
    static constexpr const char* kGate = "unit:Verdict";
};
struct LabelStandIn {
    static constexpr const char* kGate = "label";
};
struct PersonStandIn {
    static constexpr const char* kGate = "person";
};
struct ExpiryStandIn {
    static constexpr const char* kGate = "expiry";
};

// A row standing for another patient or unit, taken to hers inside a unit of work that holds only
// her grant, leaves the other without her issued unit, her refusal, its label or her admission:
// refused, on another workstation too; with the grant of the row it leaves as well it goes.
TEST_P(Guard, ARowRenamedToHerNeedsTheGrantOfTheOneItLeaves)
{
    patient(QStringLiteral("P1"));
    patient(QStringLiteral("P2"));
    unit(QStringLiteral("K1"), QStringLiteral("AUS"), QStringLiteral("P2"), QStringLiteral("0002"));
    db().execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Wannein, aktiv) "
                                "VALUES ('V9', 'P2', '0002', 'K2', 'EK', 'NEIN', '2020.09.30', '2020.09.3012:00:00', -1)"));
    unit(QStringLiteral("K9"), QStringLiteral("FRE"));
    db().execute(QStringLiteral("INSERT INTO patdat (intPd, pnr, Aufnahme, kisnr, aktiv) VALUES ('d2', 'P2', '0002', 'C2', -1)"));
    endFixtureSetUp();
    using Grant = std::function<void(db::Database&, bool theOneItLeaves)>;
    const auto ek = [](const char* knr) { return QVariantList{QString::fromLatin1(knr), QStringLiteral("EK")}; };
    const auto owner = [](bool left) { return left ? QVariantList{QStringLiteral("P2"), QStringLiteral("0002")} : QVariantList{QStringLiteral("P1"), QStringLiteral("0001")}; };
    const struct {
        const char* name;
        Grant grant;
        const char* write;
    } cases[] = {
        {"another patient's issued unit made hers",
         [&](db::Database& d, bool left) { guard::grant(guard::GatePass<IssueStandIn>::make(), d, QStringLiteral("blutban1"), ek("K1"), owner(left)); },
         "UPDATE blutban1 SET Pnr = 'P1', AUFNAHME = '0001' WHERE KNR = 'K1'"},
        {"another patient's refusal made hers",
         [&](db::Database& d, bool left) { guard::grant(guard::GatePass<VerdictStandIn>::make(), d, QStringLiteral("kr_anal"), ek("K2"), owner(left)); },
         "UPDATE kr_anal SET pnr = 'P1', Aufnahme = '0001' WHERE INTKRANAL = 'V9'"},
        {"another unit's stock row given her unit's number",
         [&](db::Database& d, bool left) { guard::grant(guard::GatePass<LabelStandIn>::make(), d, QStringLiteral("blutban1"), ek(left ? "K9" : "K3")); },
         "UPDATE blutban1 SET KNR = 'K3' WHERE KNR = 'K9'"},
        {"another patient's admission made hers",
         [&](db::Database& d, bool left) {
             guard::grant(guard::GatePass<PersonStandIn>::make(), d, QStringLiteral("patdat"), {left ? QStringLiteral("P2") : QStringLiteral("P1")},
                          {QStringLiteral("C2")});
         },
         "UPDATE patdat SET pnr = 'P1' WHERE intPd = 'd2'"},
    };
    db::Database other = openAnother();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inUnit(other, [&] {
                      c.grant(other, false);
                      other.execute(QString::fromLatin1(c.write));
                  }),
                  err::UngrantedWrite);
        EXPECT_EQ(inUnit(other, [&] {
                      c.grant(other, false);
                      c.grant(other, true);
                      EXPECT_EQ(other.execute(QString::fromLatin1(c.write)), 1);
                  }),
                  0);
    }
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("AUS|P1"));
}

// The guard compares a row's key and owner as the grant holds them, trimmed of blanks, whatever
// their characters: an owner with an umlaut is hers exactly, not a look-alike's or a neighbour's.
TEST_P(Guard, AGrantMatchesItsOwnerWhateverItsCharacters)
{
    endFixtureSetUp();
    const struct {
        const char* name;
        QString granted, written;
        long result;
    } cases[] = {
        {"the same owner", QStringLiteral("PÜ1"), QStringLiteral("PÜ1"), 0},
        {"padded in the grant", QStringLiteral(" PÜ1  "), QStringLiteral("PÜ1"), 0},
        {"padded in the row", QStringLiteral("PÜ1"), QStringLiteral("  PÜ1 "), 0},
        {"a look-alike", QStringLiteral("PU1"), QStringLiteral("PÜ1"), err::UngrantedWrite},
        {"another umlaut", QStringLiteral("PÖ1"), QStringLiteral("PÜ1"), err::UngrantedWrite},
        {"an ASCII owner", QStringLiteral("P1"), QStringLiteral("P1"), 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString knr = QStringLiteral("K7%1").arg(++n);
        EXPECT_EQ(inUnit(db(), [&] {
                      guard::grantValues(guard::GatePass<LabelStandIn>::make(), db(), QStringLiteral("blutban1"), QStringLiteral("KNR"),
                                         {knr, QStringLiteral("EK")}, {knr, QString(), QString(), QString()});
                      guard::grant(guard::GatePass<IssueStandIn>::make(), db(), QStringLiteral("blutban1"), {knr, QStringLiteral("EK")},
                                   {c.granted, QStringLiteral("0001")});
                      db().execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, stat, Pnr, AUFNAHME, AKTIV) "
                                                  "VALUES (?, ?, 'EK', 'AUS', ?, '0001', -1)"),
                                   {QStringLiteral("EK") + knr, knr, c.written});
                  }),
                  c.result);
    }
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR LIKE 'K7%'")), 4);
}

// A version copy of a unit's current row, read under lock, may carry its guarded values and no other.
TEST_P(Guard, AVersionCopyCarriesTheLockedRowsValuesOnly)
{
    unit(QStringLiteral("K1"), QStringLiteral("AUS"), QStringLiteral("P1"), QStringLiteral("0001"));
    const auto copy = [&](const QString& stat, const QString& pnr, const QString& bgr = QStringLiteral("A  pos")) {
        return inUnit(db(), [&] {
            db::readCurrentForUpdate(db(), QStringLiteral("blutban1"), {QStringLiteral("K1"), QStringLiteral("EK")},
                                     QStringLiteral("SELECT * FROM blutban1 WHERE KNR = ? AND bart = ? AND AKTIV = -1"),
                                     {QStringLiteral("K1"), QStringLiteral("EK")});
            db().execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE KNR = 'K1' AND AKTIV = -1"));
            db().execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, Pnr, AUFNAHME, BGR, stat, AKTIV, STANDORT) "
                                        "VALUES ('copy', 'K1', 'EK', ?, '0001', ?, ?, -1, 'Station 3')"),
                         {pnr, bgr, stat});
        });
    };
    EXPECT_EQ(copy(QStringLiteral("AUE"), QStringLiteral("P1")), err::UngrantedWrite);
    EXPECT_EQ(copy(QStringLiteral("AUS"), QStringLiteral("P2")), err::UngrantedWrite);
    // Nor does a copy take another group than its label's.
    EXPECT_EQ(copy(QStringLiteral("AUS"), QStringLiteral("P1"), QStringLiteral("0  pos")), err::UngrantedWrite);
    EXPECT_EQ(copy(QStringLiteral("AUS"), QStringLiteral("P1")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT STANDORT FROM blutban1 WHERE KNR = 'K1' AND AKTIV = -1")), QStringLiteral("Station 3"));
}

// A transfusion brings her other units' crossmatch alarm forward through the unit gate, never
// later and never another admission's; a finding is marked printed only under its release's grant.
TEST_P(Guard, AnAlarmComesForwardAndAPrintMarkStandsOnlyThroughTheirGates)
{
    const auto move = [&](const char* key, const char* pnr, const char* knr, const char* alarm) {
        db().execute(QStringLiteral("INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, aladat, aktiv) VALUES (?, ?, '0001', ?, 'EK', ?, -1)"),
                     {QString::fromLatin1(key), QString::fromLatin1(pnr), QString::fromLatin1(knr), QString::fromLatin1(alarm)});
    };
    move("m1", "P1", "K1", "2027.01.10");
    move("m2", "P1", "K2", "2026.12.30");
    move("m3", "P2", "K3", "2027.01.10");
    for (const char* f : {"f1", "f2"})
        db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, DRUCK) VALUES (?, 'K1', 'EK', 'P1', '0001', 'JA', 0)"),
                     {QString::fromLatin1(f)});
    endFixtureSetUp();
    EXPECT_EQ(inUnit(db(), [&] { unitgate::bringAlarmsForward(db(), QStringLiteral("P1"), QStringLiteral("0001"), QDate(2027, 1, 1)); }), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT aladat FROM konsbew WHERE INTKRANAL = 'm1'")), QStringLiteral("2027.01.01"));
    EXPECT_EQ(value(QStringLiteral("SELECT aladat FROM konsbew WHERE INTKRANAL = 'm2'")), QStringLiteral("2026.12.30"));
    EXPECT_EQ(value(QStringLiteral("SELECT aladat FROM konsbew WHERE INTKRANAL = 'm3'")), QStringLiteral("2027.01.10"));
    EXPECT_THROW(unitgate::bringAlarmsForward(db(), QStringLiteral("P1"), QStringLiteral("0001"), QDate(2026, 12, 1)), HemoraError);

    long second = -1;
    Proc print("print");
    print.release(1, [&](const Released& r) {
        second = inUnit(db(), [&] {
            r.grant(db(), QStringLiteral("ktstbef"), {QStringLiteral("f1")});
            db().execute(QStringLiteral("UPDATE ktstbef SET DRUCK = -1 WHERE INTktstbef = 'f1'"));
            db().execute(QStringLiteral("UPDATE ktstbef SET DRUCK = -1 WHERE INTktstbef = 'f2'"));
        });
    });
    EXPECT_EQ(second, err::UngrantedWrite);
    EXPECT_EQ(count(QStringLiteral("ktstbef"), QStringLiteral("DRUCK = -1")), 0);
    print.release(2, [&](const Released& r) {
        EXPECT_EQ(inUnit(db(), [&] {
                      r.grant(db(), QStringLiteral("ktstbef"), {QStringLiteral("f1")});
                      db().execute(QStringLiteral("UPDATE ktstbef SET DRUCK = -1 WHERE INTktstbef = 'f1'"));
                  }),
                  0);
    });
    EXPECT_EQ(value(QStringLiteral("SELECT INTktstbef FROM ktstbef WHERE DRUCK = -1")), QStringLiteral("f1"));
}

// A pending mark leaves pending only under its release, however the row is written: another
// workstation removing a pending finding or request, or putting it back already marked done, takes
// it off the collective print or the work list without any print.
// Shows: a row with a pending mark is deleted freely and inserted with its mark done freely.
TEST_P(Guard, DISABLED_APendingMarkLeavesPendingNeitherByRemovalNorByARowPutBack)
{
    db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, DRUCK) VALUES ('f1', 'K1', 'EK', 'P1', '0001', 'JA', 0)"));
    db().execute(QStringLiteral("INSERT INTO bgr_az (INTBGR_AZ, pnr, Aufnahme, druck, aktiv) VALUES ('a1', 'P1', '0001', 0, -1)"));
    endFixtureSetUp();
    db::Database other = openAnother();
    const struct {
        const char* name;
        QStringList sql;
    } cases[] = {
        {"finding removed", {QStringLiteral("DELETE FROM ktstbef WHERE INTktstbef = 'f1'")}},
        {"finding put back printed",
         {QStringLiteral("DELETE FROM ktstbef WHERE INTktstbef = 'f1'"),
          QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, DRUCK) VALUES ('f1', 'K1', 'EK', 'P1', '0001', 'JA', -1)")}},
        {"request removed", {QStringLiteral("DELETE FROM bgr_az WHERE INTBGR_AZ = 'a1'")}},
        {"request put back off the list",
         {QStringLiteral("DELETE FROM bgr_az WHERE INTBGR_AZ = 'a1'"),
          QStringLiteral("INSERT INTO bgr_az (INTBGR_AZ, pnr, Aufnahme, druck, aktiv) VALUES ('a1', 'P1', '0001', 2, -1)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long written = inUnit(other, [&] {
            for (const QString& s : c.sql) other.execute(s);
            // Undone whatever went through, so each case starts from the same pending rows.
            if (other.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM ktstbef WHERE DRUCK = 0) + (SELECT COUNT(*) FROM bgr_az WHERE druck = 0)"))
                    ->toInt() < 2)
                throw HemoraError(err::InternalError, QStringLiteral("off pending"));
        });
        EXPECT_NE(written, err::InternalError) << "taken off pending without its release";
        EXPECT_EQ(count(QStringLiteral("ktstbef"), QStringLiteral("DRUCK = 0")), 1);
        EXPECT_EQ(count(QStringLiteral("bgr_az"), QStringLiteral("druck = 0")), 1);
    }
}

// A unit enters the stock, and changes its number or group, only under the label gate's grant for
// that unit: its reading's, never another unit's, on either connection.
TEST_P(Guard, AUnitEntersTheStockOnlyAsItsReadingSays)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    endFixtureSetUp();
    const unitlabel::Made k2 = unitlabel::fromLine(QStringLiteral("K2000001"), QStringLiteral("EK"), QString(), QStringLiteral("A  pos"),
                                                   QStringLiteral("30.10.2020"));
    ASSERT_TRUE(k2);
    // The row as the receipt writes its reading (the group's tail in rh).
    const QString rh = unitlabel::stockColumns(*k2.reading).rh;
    const auto insert = [&rh](db::Database& d, const QString& knr) {
        d.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, rh, abldat, ABLDATUM, stat, AKTIV) VALUES (?, ?, 'EK', 'A  pos', "
                                 "?, '2020.10.30', '30.10.2020', '', -1)"),
                  {QStringLiteral("EK") + knr, knr, rh});
    };
    db::Database other = openAnother();
    EXPECT_EQ(inUnit(other, [&] { insert(other, QStringLiteral("K3000001")); }), err::UngrantedWrite);
    EXPECT_EQ(inUnit(db(), [&] { db().execute(QStringLiteral("UPDATE blutban1 SET BGR = '0  pos' WHERE KNR = 'K1'")); }),
              err::UngrantedWrite);
    EXPECT_EQ(inUnit(db(), [&] { db().execute(QStringLiteral("UPDATE blutban1 SET KELL = '+' WHERE KNR = 'K1'")); }), err::UngrantedWrite);
    EXPECT_EQ(inUnit(db(), [&] { db().execute(QStringLiteral("UPDATE blutban1 SET STANDORT = 'S2' WHERE KNR = 'K1'")); }), 0);
    // K2's grant lets K2 in and no other unit.
    EXPECT_EQ(inUnit(db(), [&] {
                  unitlabel::openFor(db(), *k2.reading);
                  expirygate::openForReceipt(db(), *k2.reading);
                  insert(db(), QStringLiteral("K3000001"));
              }),
              err::UngrantedWrite);
    EXPECT_EQ(inUnit(db(), [&] {
                  unitlabel::openFor(db(), *k2.reading);
                  expirygate::openForReceipt(db(), *k2.reading);
                  insert(db(), QStringLiteral("K2000001"));
              }),
              0);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = 'K2000001'")), 1);
    // Back from its own history only: a unit without one gets no grant.
    EXPECT_EQ(inUnit(db(), [&] { EXPECT_FALSE(unitlabel::openFromHistory(db(), QStringLiteral("K3000001"), QStringLiteral("EK"))); }), 0);
}

// A valued grant lets a row by for its own gate and first column only: the label's values granted
// for the expiry's column, or the expiry's for the number's, let nothing in, also in the units
// right after those that granted them as they should be.
TEST_P(Guard, AValuedGrantCountsForItsOwnGateAndColumnOnly)
{
    endFixtureSetUp();
    const QVariantList label = {QStringLiteral("A  pos"), QStringLiteral("pos"), QString()};
    const QVariantList expiry = {QStringLiteral("2020.10.30"), QStringLiteral("30.10.2020")};
    const struct {
        const char* name;
        bool labelRight, expiryRight;
        long result;
    } cases[] = {
        {"both as they should be", true, true, 0},
        {"the label's for the expiry's column", false, true, err::UngrantedWrite},
        {"both as they should be again", true, true, 0},
        {"the expiry's for the number's column", true, false, err::UngrantedWrite},
        {"both crossed", false, false, err::UngrantedWrite},
        {"both as they should be at the end", true, true, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString knr = QStringLiteral("K8%1").arg(++n);
        const QVariantList key = {knr, QStringLiteral("EK")};
        const QVariantList labelValues = QVariantList{knr} + label;
        EXPECT_EQ(inUnit(db(), [&] {
                      guard::grantValues(guard::GatePass<LabelStandIn>::make(), db(), QStringLiteral("blutban1"),
                                         c.labelRight ? QStringLiteral("KNR") : QStringLiteral("abldat"), key,
                                         c.labelRight ? labelValues : expiry);
                      guard::grantValues(guard::GatePass<ExpiryStandIn>::make(), db(), QStringLiteral("blutban1"),
                                         c.expiryRight ? QStringLiteral("abldat") : QStringLiteral("KNR"), key,
                                         c.expiryRight ? expiry : labelValues);
                      db().execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, rh, abldat, ABLDATUM, stat, AKTIV) "
                                                  "VALUES (?, ?, 'EK', 'A  pos', 'pos', '2020.10.30', '30.10.2020', '', -1)"),
                                   {QStringLiteral("EK") + knr, knr});
                  }),
                  c.result);
    }
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR LIKE 'K8%'")), 3);
}

// A unit of work that granted hundreds of rows (a long receipt) lets in exactly those: not a row
// it did not grant, not another product's row of a granted number, and nothing on another
// workstation's connection, while it is open or after it ended.
TEST_P(Guard, ManyGrantsLetInOnlyTheirOwnRowsOnTheirOwnConnection)
{
    endFixtureSetUp();
    // The row as the receipt writes its reading (the group's tail in rh).
    const auto insert = [](db::Database& d, const QString& knr, const QString& bart = QStringLiteral("EK")) {
        d.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, rh, abldat, ABLDATUM, stat, AKTIV) VALUES (?, ?, ?, 'A  pos', "
                                 "'pos', '2020.10.30', '30.10.2020', '', -1)"),
                  {bart + knr, knr, bart});
    };
    std::vector<unitlabel::Reading> readings;
    for (int i = 0; i < 300; ++i) {
        const unitlabel::Made m = unitlabel::fromLine(QStringLiteral("K4%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("EK"), QString(),
                                                      QStringLiteral("A  pos"), QStringLiteral("30.10.2020"));
        ASSERT_TRUE(m);
        readings.push_back(*m.reading);
    }
    const auto grantAll = [&](db::Database& d) {
        for (const unitlabel::Reading& r : readings) {
            unitlabel::openFor(d, r);
            expirygate::openForReceipt(d, r);
        }
    };
    db::Database other = openAnother();
    EXPECT_EQ(inUnit(db(), [&] {
                  grantAll(db());
                  insert(db(), QStringLiteral("K4000000"));
                  insert(db(), QStringLiteral("K4000299"));
              }),
              0);
    for (const auto& [knr, bart] : {std::pair{"K5000001", "EK"}, std::pair{"K4000150", "PL"}}) {
        SCOPED_TRACE(knr);
        EXPECT_EQ(inUnit(db(), [&] {
                      grantAll(db());
                      insert(db(), QString::fromLatin1(knr), QString::fromLatin1(bart));
                  }),
                  err::UngrantedWrite);
    }
    // Granted a few at a time, each sent with the next statement: the first ones still stand behind
    // the later ones, and they still let in only their own rows.
    const auto grantSent = [&](std::initializer_list<int> units) {
        for (const int i : units) {
            unitlabel::openFor(db(), readings[static_cast<size_t>(i)]);
            expirygate::openForReceipt(db(), readings[static_cast<size_t>(i)]);
            db().execute(QStringLiteral("UPDATE blutban1 SET STANDORT = 'S' WHERE 1 = 0"));
        }
    };
    EXPECT_EQ(inUnit(db(), [&] {
                  grantSent({10, 11, 12});
                  insert(db(), QStringLiteral("K4000010"));
                  insert(db(), QStringLiteral("K4000012"));
              }),
              0);
    EXPECT_EQ(inUnit(db(), [&] {
                  grantSent({20, 21});
                  insert(db(), QStringLiteral("K4000022"));
              }),
              err::UngrantedWrite);
    // Ended with its unit: the next unit on the same connection holds none of them.
    EXPECT_EQ(inUnit(db(), [&] { insert(db(), QStringLiteral("K4000001")); }), err::UngrantedWrite);
    EXPECT_EQ(inUnit(other, [&] { insert(other, QStringLiteral("K4000002")); }), err::UngrantedWrite);
    if (isServer()) {
        // Another workstation's write of a row this open unit granted.
        long refused = -1;
        EXPECT_EQ(inUnit(db(), [&] {
                      grantAll(db());
                      std::thread second([&] {
                          db::Database own = openAnother();
                          refused = inUnit(own, [&] { insert(own, QStringLiteral("K4000003")); });
                          own.close();
                      });
                      second.join();
                      insert(db(), QStringLiteral("K4000004"));
                  }),
                  0);
        EXPECT_EQ(refused, err::UngrantedWrite);
    }
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR LIKE 'K4%'")), isServer() ? 5 : 4);
}

// Many grants of one row, each for another owner, let in only their own owners; a key's tab or
// no-break space is no blank the grant's trimmed key drops, and an owner granted empty or NULL is
// the row's empty or NULL owner alike.
TEST_P(Guard, ManyGrantsOfOneRowLetInOnlyTheirOwners)
{
    for (const QString& knr : {QStringLiteral("K1"), QStringLiteral("K2\t"), QStringLiteral("K3\u00A0"), QStringLiteral("K4")})
        unit(knr, QStringLiteral("FRE"));
    endFixtureSetUp();
    const auto issue = [&](const QString& knr, const QVariantList& owner) {
        guard::grant(guard::GatePass<IssueStandIn>::make(), db(), QStringLiteral("blutban1"), {knr, QStringLiteral("EK")}, owner);
    };
    const auto issued = [&](const QString& knr, const QVariant& pnr, const QVariant& aufnahme) {
        db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = ?, AUFNAHME = ? WHERE KNR = ?"), {pnr, aufnahme, knr});
    };
    const auto owners = [&](const QString& knr) {
        for (int i = 0; i < 200; ++i) issue(knr, {QStringLiteral("P%1").arg(i), QStringLiteral("0001")});
    };
    const QString none;
    const struct {
        const char* name;
        std::function<void()> write;
        long result;
    } cases[] = {
        {"the last owner of many", [&] { owners(QStringLiteral("K1")); issued(QStringLiteral("K1"), QStringLiteral("P199"), QStringLiteral("0001")); }, 0},
        {"none of many owners", [&] { owners(QStringLiteral("K4")); issued(QStringLiteral("K4"), QStringLiteral("P200"), QStringLiteral("0001")); },
         err::UngrantedWrite},
        {"a tab after the key",
         [&] { issue(QStringLiteral("K2"), {QStringLiteral("P1"), QStringLiteral("0001")}); issued(QStringLiteral("K2\t"), QStringLiteral("P1"), QStringLiteral("0001")); },
         err::UngrantedWrite},
        {"a no-break space after the key",
         [&] { issue(QStringLiteral("K3"), {QStringLiteral("P1"), QStringLiteral("0001")}); issued(QStringLiteral("K3\u00A0"), QStringLiteral("P1"), QStringLiteral("0001")); },
         err::UngrantedWrite},
        {"its tab granted", [&] { issue(QStringLiteral("K2\t"), {QStringLiteral(" P1 "), QStringLiteral("0001")}); issued(QStringLiteral("K2\t"), QStringLiteral("P1"), QStringLiteral("0001")); }, 0},
        {"an owner granted NULL, stored empty", [&] { issue(QStringLiteral("K4"), {none, none}); issued(QStringLiteral("K4"), QStringLiteral(""), QStringLiteral(" ")); }, 0},
        {"an owner granted empty, stored NULL", [&] { issue(QStringLiteral("K3\u00A0"), {QStringLiteral(""), QStringLiteral(" ")}); issued(QStringLiteral("K3\u00A0"), none, none); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inUnit(db(), c.write), c.result);
    }
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("stat = 'AUS'")), 4);
}

// A grant lets in its own row and statement only, wherever the server keeps it: beside another
// unit's grant in the same setting, for the same key on another table, under another gate, from an
// earlier unit, for a look-alike key. A key's blanks and umlauts find the grant as the row holds them.
TEST_P(Guard, AGrantLetsInItsOwnRowWhateverItSitsBeside)
{
    // A unit whose grant the server keeps in the same setting as K1's.
    const auto settingOf = [](const QString& knr) { return schema::grantSetting(QStringLiteral("blutban1"), knr + QChar(31) + QStringLiteral("EK")); };
    QString beside;
    for (int i = 2; beside.isEmpty(); ++i)
        if (settingOf(QStringLiteral("K%1").arg(i)) == settingOf(QStringLiteral("K1"))) beside = QStringLiteral("K%1").arg(i);
    for (const QString& knr : {QStringLiteral("K1"), beside, QStringLiteral("KÜ1"), QStringLiteral("KU1"), QStringLiteral("  KÖ1 ")})
        unit(knr, QStringLiteral("FRE"));
    endFixtureSetUp();
    const auto issue = [&](db::Database& d, const QString& table, const QString& knr) {
        guard::grant(guard::GatePass<IssueStandIn>::make(), d, table, {knr, QStringLiteral("EK")}, {QStringLiteral("P1"), QStringLiteral("0001")});
    };
    const auto issued = [](db::Database& d, const QString& knr) {
        d.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P1', AUFNAHME = '0001' WHERE KNR = ?"), {knr});
    };
    using Write = std::function<void(db::Database&)>;
    const struct {
        const char* name;
        Write write;
        long result;
    } cases[] = {
        {"its own row", [&](db::Database& d) { issue(d, QStringLiteral("blutban1"), QStringLiteral("K1")); issued(d, QStringLiteral("K1")); }, 0},
        {"the row beside it in its setting",
         [&](db::Database& d) { issue(d, QStringLiteral("blutban1"), QStringLiteral("K1")); issued(d, beside); }, err::UngrantedWrite},
        {"its key on another table", [&](db::Database& d) { issue(d, QStringLiteral("konszu"), beside); issued(d, beside); }, err::UngrantedWrite},
        {"another gate's grant of the row",
         [&](db::Database& d) {
             guard::grant(guard::GatePass<LabelStandIn>::make(), d, QStringLiteral("blutban1"), {beside, QStringLiteral("EK")},
                          {QStringLiteral("P1"), QStringLiteral("0001")});
             issued(d, beside);
         },
         err::UngrantedWrite},
        {"another statement on the granted row",
         [&](db::Database& d) {
             issue(d, QStringLiteral("blutban1"), beside);
             d.execute(QStringLiteral("UPDATE blutban1 SET KNR = 'K1X' WHERE KNR = ?"), {beside});
         },
         err::UngrantedWrite},
        {"a look-alike without the umlaut",
         [&](db::Database& d) { issue(d, QStringLiteral("blutban1"), QStringLiteral("KU1")); issued(d, QStringLiteral("KÜ1")); }, err::UngrantedWrite},
        {"its umlaut", [&](db::Database& d) { issue(d, QStringLiteral("blutban1"), QStringLiteral("KÜ1")); issued(d, QStringLiteral("KÜ1")); }, 0},
        {"its key stored with blanks",
         [&](db::Database& d) { issue(d, QStringLiteral("blutban1"), QStringLiteral("KÖ1")); issued(d, QStringLiteral("  KÖ1 ")); }, 0},
    };
    db::Database other = openAnother();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inUnit(other, [&] { c.write(other); }), c.result);
    }
    // A grant of the unit before on the same connection, committed unused.
    EXPECT_EQ(inUnit(other, [&] { issue(other, QStringLiteral("blutban1"), beside); }), 0);
    EXPECT_EQ(inUnit(other, [&] { issued(other, beside); }), err::UngrantedWrite);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("stat = 'AUS'")), 3);
    EXPECT_EQ(stock(beside), QStringLiteral("FRE|"));
}

// The guard's functions compare with the server's own operators: a session that puts its own
// schema before the server's catalogue and makes an operator there does not turn another gate's
// grant of the row (or none) into the issue's.
TEST_P(Guard, NoSessionOperatorTurnsAGrantIntoAnother)
{
    if (!isServer()) GTEST_SKIP() << "the server's operators";
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    endFixtureSetUp();
    db::Database other = openAnother();
    const QString site = other.scalar(QStringLiteral("SELECT current_schema()"))->toString();
    EXPECT_EQ(inUnit(other, [&] {
                  guard::grant(guard::GatePass<LabelStandIn>::make(), other, QStringLiteral("blutban1"), {QStringLiteral("K1"), QStringLiteral("EK")},
                               {QStringLiteral("P2"), QStringLiteral("0001")});
                  other.execute(QStringLiteral("SET LOCAL search_path TO ") + site + QStringLiteral(", pg_catalog"));
                  other.execute(QStringLiteral("CREATE OPERATOR ") + site + QStringLiteral(".> (LEFTARG = integer, RIGHTARG = integer, FUNCTION = int4ge)"));
                  other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2', AUFNAHME = '0001' WHERE KNR = 'K1'"));
              }),
              err::UngrantedWrite);
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("FRE|"));
}

// One current stock row per unit: the index refuses a second whatever the blanks.
TEST_P(Guard, TheStockHoldsOneCurrentRowPerUnit)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    EXPECT_THROW(unit(QStringLiteral("K1 "), QStringLiteral("FRE")), HemoraError);
    db().execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE KNR = 'K1'"));
    EXPECT_NO_THROW(unit(QStringLiteral("K1"), QStringLiteral("FRE")));
}

// One current master row per patient number, whatever its blanks (the gates grant trimmed
// numbers): an older site's untrimmed index gives way to the trimmed one once no "P1 " stands
// beside a current "P1", and holds meanwhile.
TEST_P(Guard, TheMasterHoldsOneCurrentRowPerTrimmedNumber)
{
    patient(QStringLiteral("P1"));
    EXPECT_THROW(patient(QStringLiteral("P1 ")), HemoraError);
    const auto indexed = [&](const char* name) {
        return db().scalar(isServer() ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?")
                                      : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                           {QString::fromLatin1(name)})
            .has_value();
    };
    dropIdentityIndexes();
    db().execute(QStringLiteral("CREATE UNIQUE INDEX patstamm_current ON patstamm (pnr) WHERE aktiv = -1"));
    patient(QStringLiteral("P1 "));
    const auto left = db().createIdentityIndexes(catalog());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front(), std::make_pair(QStringLiteral("patstamm_current_trim"), 1));
    EXPECT_TRUE(indexed("patstamm_current"));
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'P1 '"));
    EXPECT_TRUE(db().createIdentityIndexes(catalog()).empty());
    EXPECT_TRUE(indexed("patstamm_current_trim"));
    EXPECT_FALSE(indexed("patstamm_current"));
    EXPECT_THROW(patient(QStringLiteral("P1 ")), HemoraError);
}

HEMORA_DB_TEST_SUITE(Guard);

}  // namespace

namespace hemora {
// A text the layer let through on one engine is looked at anew on the other in the same thread,
// and on a connection moved to another object: the local file's schema pragma passes on the
// server (where it means nothing) and stays refused on the file.
TEST(GuardTexts, ATextLetThroughOnTheServerStaysRefusedOnTheFile)
{
    if (test::odbcBase().isEmpty()) GTEST_SKIP() << "both engines";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    db::Database server = db::Database::openOdbc(test::odbcBase());
    db::Database lite = db::Database::openSqlite(dir.filePath(QStringLiteral("x.db")), true);
    const auto refusal = [](db::Database& d, const QString& sql) {
        try {
            d.execute(sql);
        } catch (const HemoraError& e) {
            return e.number();
        }
        return 0L;
    };
    for (const char* text : {"PRAGMA writable_schema = ON", "PRAGMA main.schema_version = 7"}) {
        SCOPED_TRACE(text);
        const QString sql = QString::fromLatin1(text);
        EXPECT_NE(refusal(server, sql), err::UngrantedWrite);
        EXPECT_NE(refusal(server, sql), err::UngrantedWrite);
        EXPECT_EQ(refusal(lite, sql), err::UngrantedWrite);
        db::Database moved = std::move(lite);
        EXPECT_EQ(refusal(moved, sql), err::UngrantedWrite);
        lite = std::move(moved);
    }
}
}  // namespace hemora

// A read that carries the unit's pending grants to the server gives its rows on every road, and
// the grants it carried hold for the unit's next writes.
TEST_P(Guard, AReadCarryingTheUnitsGrantsGivesItsRowsAndTheGrantsHold)
{
    unit(QStringLiteral("K1"), QStringLiteral("FRE"));
    endFixtureSetUp();
    const QString sql = QStringLiteral("SELECT KNR, stat, AKTIV FROM blutban1 WHERE KNR = ?");
    for (const std::string road : {"query", "kept query", "row by row"}) {
        SCOPED_TRACE(road);
        std::optional<db::KeepStatements> keep;
        if (road == "kept query") keep.emplace(db());
        EXPECT_EQ(inUnit(db(), [&] {
                      guard::grant(guard::GatePass<IssueStandIn>::make(), db(), QStringLiteral("blutban1"), {QStringLiteral("K1"), QStringLiteral("EK")},
                                   {QStringLiteral("P1"), QStringLiteral("0001")});
                      std::vector<QVariantList> rows;
                      if (road == "row by row") db().forEachRow(sql, {QStringLiteral("K1")}, [&](const QVariantList& r) { rows.push_back(r); });
                      else rows = db().query(sql, {QStringLiteral("K1")}).rows();
                      ASSERT_EQ(rows.size(), 1u);
                      EXPECT_EQ(rows[0][0].toString(), QStringLiteral("K1"));
                      EXPECT_EQ(rows[0][1].toString(), QStringLiteral("FRE"));
                      EXPECT_EQ(rows[0][2].toInt(), -1);
                      db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P1', AUFNAHME = '0001' WHERE KNR = 'K1'"));
                      db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'FRE', Pnr = NULL, AUFNAHME = NULL WHERE KNR = 'K1'"));
                  }),
                  0);
    }
}
