#include "LookupFixture.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "data/LookupServices.h"
#include "data/Module8_checks.h"
#include "units/Module10_crossmatch.h"
#include "units/UnitsTables.h"

#include <QFile>

using namespace hemora;

namespace {

struct RequestBookkeeping : test::LookupTest {
    QStringList calls;
    void addTables(schema::Catalog& c) override
    {
        test::LookupTest::addTables(c);
        schema::addUnitsTables(c);
    }
    void SetUp() override
    {
        test::LookupTest::SetUp();
        if (IsSkipped()) return;
        LookupServices& s = lookupServices();
        // The status routines as their owners describe them, on the fixture's tables.
        s.delete_blutaust = [this](const QString& knr, const QString& bart, const QString& pnr, const QString& a,
                                   db::Database& db) {
            calls << QStringLiteral("blutaust %1").arg(pnr);
            db.execute(QStringLiteral("DELETE FROM blutaust WHERE KNR = ? AND Bart = ? AND Pnr = ? AND Aufnahme = ?"),
                       {knr, bart, pnr, a});
        };
        s.delete_konszu_select = [this](const QString& knr, const QString& bart, const QString& pnr, const QString& a,
                                        db::Database& db) {
            calls << QStringLiteral("konszu_select %1").arg(pnr);
            db.execute(QStringLiteral("DELETE FROM konszu WHERE KNR = ? AND bart = ? AND pnr = ? AND aufnahme = ?"),
                       {knr, bart, pnr, a});
        };
        s.update_blutban1 = [this](short druck, const QString& stat, const QString& knr, const QString&, const QString& pnr,
                                   const QString& a, db::Database&, const unitgate::Permit* permit) {
            calls << QStringLiteral("blutban1 %1 %2 %3 %4 [%5]").arg(druck).arg(stat, knr, pnr, a) +
                         (permit ? QStringLiteral(" permit") : QString());
        };
        s.Update_Blutban1_reset_PNR_AUFNAHME_STATUS = [this](const QString& knr, const QString&, db::Database&) {
            calls << QStringLiteral("reset ") + knr;
        };
        s.StornoSingle2SAPKONSBE = [this](const QString& pnr, const QString& a, const QString& bart, const QString& knr,
                                          db::Database&) { calls << QStringLiteral("storno %1 %2 %3 %4").arg(pnr, a, bart, knr); };
        QFile::remove(logPath());
        row("blutart", {"blutart", "EIGENBLUT", "aktiv"}, {"EK", 0, -1});
        row("blutart", {"blutart", "EIGENBLUT", "aktiv"}, {"EB", -1, -1});
    }
    void TearDown() override
    {
        lookupServices() = LookupServices();
        test::LookupTest::TearDown();
    }
    static QString logPath() { return platform::ProgramFile(QStringLiteral("M_KR.LOG")); }
    void assign(const char* pnr, const char* stat = "BER", const char* knr = "U1", const char* bart = "EK")
    {
        row("konszu", {"pnr", "aufnahme", "bart", "knr", "stat", "aktiv"}, {pnr, "0001", bart, knr, stat, -1});
        row("blutaust", {"Pnr", "Aufnahme", "KNR", "Bart", "Name"}, {pnr, "0001", knr, bart, "X"});
    }
    void request(const char* pnr, int kanz, int krest, const char* bart = "EK")
    {
        row("patkr_a", {"PNR", "Aufnahme", "Kanz", "K_rest", "BART", "aktiv"}, {pnr, "0001", kanz, krest, bart, -1});
    }
    void finding(const char* pnr, const QVariant& nachtest)
    {
        row("ktstbef", {"PNR", "AUFNAHME", "BART", "KNR", "NACHTEST"}, {pnr, "0001", "EK", "U1", nachtest});
    }
    void issuedTo(const char* pnr)
    {
        row("blutban1", {"KNR", "bart", "Pnr", "AUFNAHME", "stat", "AKTIV"}, {"U1", "EK", pnr, "0001", "AUS", -1});
    }
    int rows(const char* sql) { return db().scalar(QString::fromUtf8(sql))->toInt(); }
};

TEST_P(RequestBookkeeping, IssueWithoutMultipleCrossmatchRemovesEveryAssignment)
{
    assign("A");
    assign("B");
    request("B", 2, 1);
    finding("B", 0);
    issuedTo("A");
    Module8::anforderung_check("EK", "U1", db());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM konszu"), 0);
    EXPECT_EQ(rows("SELECT K_rest FROM patkr_a"), 1);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// A bag released in an emergency and crossmatched incompatible after stays reserved for her at her
// ward: the view of open administrations lists it, and the check of issued units keeps its assignment.
TEST_P(RequestBookkeeping, ABagReservedForHerAtHerWardKeepsItsAssignment)
{
    assign("A", "RES");
    request("A", 2, 1);
    row("blutban1", {"KNR", "bart", "Pnr", "AUFNAHME", "stat", "AKTIV"}, {"U1", "EK", "A", "0001", "RES", -1});
    row("kr_anal", {"INTKRANAL", "pnr", "aufnahme", "knr", "bart", "KR_OK", "aktiv"}, {"A1", "A", "0001", "U1", "EK", "O_KT", -2});
    row("kr_anal", {"INTKRANAL", "pnr", "aufnahme", "knr", "bart", "KR_OK", "aktiv"}, {"A2", "A", "0001", "U1", "EK", "NEIN", -1});
    row("konsbew", {"INTKRANAL", "pnr", "aufnahme", "knr", "bart", "aktiv"}, {"A3", "A", "0001", "U1", "EK", -1});
    ASSERT_EQ(rows("SELECT COUNT(*) FROM Offene_Verabreicht"), 1);
    Module8::konszu_pruefung(db());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM konszu WHERE knr = 'U1' AND aktiv = -1"), 1);
    EXPECT_EQ(rows("SELECT K_rest FROM patkr_a"), 1);
}

TEST_P(RequestBookkeeping, MultipleCrossmatchGivesTheOtherPatientOneMoreUnit)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    settings::setInteger(QStringLiteral("SAP_KONS_MELDUNG"), 1);
    clock::setForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(8, 4, 3)); });
    gUserCode = QStringLiteral("17");
    assign("A");
    assign("B");
    request("B", 2, 1);
    request("B", 2, 1, "TK");
    finding("B", 0);
    issuedTo("A");
    Module8::anforderung_check("EK", "U1", db());
    gUserCode.clear();
    // The request of the unit's product alone: the platelets' count is another product's.
    EXPECT_EQ(rows("SELECT K_rest FROM patkr_a WHERE BART = 'EK'"), 2);
    EXPECT_EQ(rows("SELECT K_rest FROM patkr_a WHERE BART = 'TK'"), 1);
    EXPECT_EQ(calls, (QStringList{"storno B 0001 EK U1", "blutaust B"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM konszu"), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM blutaust WHERE Pnr = 'A'"), 1);
    QFile f(logPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("2026.03.31  8:04:03 17 0\r\n\tMEHRFACHKREUZEN -->   B/0001\r\n\t                      "
                                      "EK/U1\r\n\t                      steht nicht mehr zur Verf\xfcgung!\r\n\r\n"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(RequestBookkeeping, CrossmatchToRepeatOrMissingChangesNoCount)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    settings::setInteger(QStringLiteral("SAP_KONS_MELDUNG"), 1);
    for (const QVariant& nachtest : {QVariant(-1), QVariant(), QVariant(QStringLiteral("none"))}) {
        db().execute(QStringLiteral("DELETE FROM konszu"));
        db().execute(QStringLiteral("DELETE FROM patkr_a"));
        db().execute(QStringLiteral("DELETE FROM ktstbef"));
        calls.clear();
        assign("B");
        request("B", 2, 1);
        if (nachtest.toString() != QLatin1String("none")) finding("B", nachtest);
        Module8::anforderung_check("EK", "U1", db());
        EXPECT_EQ(rows("SELECT K_rest FROM patkr_a"), 1);
        EXPECT_EQ(calls, QStringList{QStringLiteral("blutaust B")});
        EXPECT_EQ(rows("SELECT COUNT(*) FROM konszu"), 1);
    }
    EXPECT_FALSE(QFile::exists(logPath()));

    // No active request: nothing to count, yet the unit issued elsewhere leaves her list.
    db().execute(QStringLiteral("DELETE FROM patkr_a"));
    calls.clear();
    Module8::anforderung_check("EK", "U1", db());
    EXPECT_EQ(calls, QStringList{QStringLiteral("blutaust B")});
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
}

TEST_P(RequestBookkeeping, WithdrawalShrinksTheRequestAndHandsTheStockRowOn)
{
    // One unit crossmatched for A and B: ready for B next, through the issue gate.
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    row("patstamm", {"intPST", "pnr", "aktiv"}, {"BK", "B", -1});
    row("blutban1", {"KNR", "bart", "Pnr", "AUFNAHME", "stat", "abldat", "AKTIV"}, {"U1", "EK", "A", "0001", "BER", "2099.12.31", -1});
    assign("A", "BER");
    assign("B", "BER");
    request("A", 3, 2);
    request("A", 2, 2, "TK");  // another product of the admission: neither searched less nor alarmed less
    Module8::anforderung_check_ruecknahme("U1", "EK", "A", "0001", db());
    EXPECT_EQ(calls, (QStringList{"blutaust A", "konszu_select A", "blutban1 -1 BER U1 B [0001] permit"}));
    EXPECT_EQ(rows("SELECT Kanz FROM patkr_a WHERE BART = 'EK'"), 2);
    EXPECT_EQ(rows("SELECT K_rest FROM patkr_a WHERE BART = 'EK'"), 1);
    EXPECT_EQ(rows("SELECT Kanz FROM patkr_a WHERE BART = 'TK'"), 2);
    EXPECT_EQ(rows("SELECT K_rest FROM patkr_a WHERE BART = 'TK'"), 2);
    db().execute(QStringLiteral("DELETE FROM patkr_a WHERE BART = 'TK'"));

    calls.clear();
    db().execute(QStringLiteral("DELETE FROM konszu"));
    db().execute(QStringLiteral("DELETE FROM patkr_a"));
    assign("C", "RES");
    assign("D", "BER");
    request("A", 1, 0);
    Module8::anforderung_check_ruecknahme("U1", "EK", "A", "0001", db());
    EXPECT_EQ(calls.size(), 2);  // first remaining is RES: stock row unchanged
    EXPECT_EQ(rows("SELECT Kanz FROM patkr_a"), 0);
    EXPECT_EQ(rows("SELECT K_rest FROM patkr_a"), 0);
}

// Another workstation's NEIN (one more unit to provide) and assignment (one less) land on the request
// while the take-back runs: the take-back lowers the counts as they stand, never writes back a
// value it read before them.
TEST_P(RequestBookkeeping, TakeBackLowersTheRequestAsItStands)
{
    assign("A", "BER");
    request("A", 3, 1);
    db::Database other = openAnother();
    bool assigned = false;
    const auto assignElsewhere = [&] {
        other.execute(QStringLiteral("UPDATE patkr_a SET K_rest = K_rest - 1 WHERE PNR = 'A'"));
        assigned = true;
    };
    lookupServices().delete_konszu_select = [&](const QString&, const QString&, const QString&, const QString&, db::Database&) {
        other.execute(QStringLiteral("UPDATE patkr_a SET K_rest = K_rest + 1, Kanz = Kanz + 1 WHERE PNR = 'A'"));
    };
    Module8::anforderung_check_ruecknahme("U1", "EK", "A", "0001", db());
    if (!assigned) assignElsewhere();
    // 3/1, NEIN +1/+1, take-back -1/-1, assignment 0/-1.
    EXPECT_EQ(rows("SELECT Kanz FROM patkr_a"), 3);
    EXPECT_EQ(rows("SELECT K_rest FROM patkr_a"), 0);
}

// Unit U1 of EKB, ready for A and, as an alternative to EK (aequv), for B; B's request of
// platelets is read first. Each road counts on the request the unit was chosen for: the one its
// reservation names, or for a reservation from before that was recorded, the one that accepts it.
TEST_P(RequestBookkeeping, AnAlternativeUnitCountsOnTheRequestItServed)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    row("blutart", {"blutart", "EIGENBLUT", "aktiv"}, {"EKB", 0, -1});
    row("aequv", {"bart", "BAEQUV", "aktiv"}, {"EK", "EKB", -1});
    const auto counts = [&](const char* bart) {
        const db::Recordset rs = db().query(QStringLiteral("SELECT Kanz, K_rest FROM patkr_a WHERE BART = ?"), {QString::fromLatin1(bart)});
        return rs.field(0).toString() + QLatin1Char('/') + rs.field(1).toString();
    };
    for (const QVariant& recorded : {QVariant(QStringLiteral("EK")), QVariant()}) {
        SCOPED_TRACE(recorded.isNull() ? "reserved before the request was recorded" : "the request recorded");
        const auto setUp = [&] {
            for (const char* t : {"konszu", "blutaust", "patkr_a", "ktstbef", "blutban1"})
                db().execute(QStringLiteral("DELETE FROM ") + QLatin1String(t));
            calls.clear();
            request("B", 2, 1, "TK");
            request("B", 2, 1, "EK");
            assign("A", "BER", "U1", "EKB");
            assign("B", "BER", "U1", "EKB");
            db().execute(QStringLiteral("UPDATE konszu SET anfbart = ? WHERE pnr = 'B'"), {recorded});
            row("ktstbef", {"PNR", "AUFNAHME", "BART", "KNR", "NACHTEST"}, {"B", "0001", "EKB", "U1", 0});
        };
        setUp();  // (a) issued to A: B's request gets its unit back, her list loses it
        row("blutban1", {"KNR", "bart", "Pnr", "AUFNAHME", "stat", "AKTIV"}, {"U1", "EKB", "A", "0001", "AUS", -1});
        Module8::anforderung_check("EKB", "U1", db());
        EXPECT_EQ(counts("EK"), QStringLiteral("2/2"));
        EXPECT_EQ(counts("TK"), QStringLiteral("2/1"));
        EXPECT_EQ(rows("SELECT COUNT(*) FROM blutaust WHERE Pnr = 'B'"), 0);

        setUp();  // (b) taken back from B: her request shrinks by it
        Module8::anforderung_check_ruecknahme("U1", "EKB", "B", "0001", db());
        EXPECT_EQ(counts("EK"), QStringLiteral("1/0"));
        EXPECT_EQ(counts("TK"), QStringLiteral("2/1"));

        setUp();  // (c) crossmatched NEIN for B: one more to provide on EK, the platelets' row untouched
        Module10::kr_kons_anzahl_zurueck("B", "0001", "U1", "EKB", db());
        EXPECT_EQ(counts("EK"), QStringLiteral("2/2"));
        EXPECT_EQ(counts("TK"), QStringLiteral("2/1"));
    }
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
}

// A reservation that names no request and two requests that accept the unit: nobody guesses, the
// person is told after the unit.
TEST_P(RequestBookkeeping, AnUnclearRequestIsNamedAndNotCounted)
{
    row("aequv", {"bart", "BAEQUV", "aktiv"}, {"EK", "EKB", -1});
    row("aequv", {"bart", "BAEQUV", "aktiv"}, {"EKG", "EKB", -1});
    request("B", 2, 1, "EK");
    request("B", 2, 1, "EKG");
    assign("B", "RES", "U1", "EKB");
    Module10::kr_kons_anzahl_zurueck("B", "0001", "U1", "EKB", db());
    EXPECT_EQ(rows("SELECT SUM(K_rest) FROM patkr_a"), 2);
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Anforderung zur Konserve U1 EKB nicht eindeutig: Anforderungszähler nicht geändert")});
}

// A request's count is written only through its gate: a bare statement in a unit of work is refused.
TEST_P(RequestBookkeeping, TheDatabaseRefusesACountNoGateGranted)
{
    request("B", 2, 1, "EK");
    endFixtureSetUp();
    EXPECT_THROW(db().transaction([&] { db().execute(QStringLiteral("UPDATE patkr_a SET K_rest = 2 WHERE PNR = 'B'")); }), HemoraError);
    Module10::kr_kons_anzahl_zurueck("B", "0001", "U1", "EK", db());
    EXPECT_EQ(rows("SELECT K_rest FROM patkr_a"), 2);
}

HEMORA_DB_TEST_SUITE(RequestBookkeeping);

}  // namespace
