// The commit of antigen-typing results: the checks, the results stored as unit remarks, the
// reservation for crossmatch, the closing of the ordinary request, prints, the Ortho order, the
// service, all or nothing per row, and a request's whole journey.
#include "serology/AntigenFixture.h"

#include "core/Proc.h"
#include "units/frmKrtst.h"

#include <QPushButton>
#include <atomic>
#include <thread>

namespace hemora::test {

class AntigenCommitTest : public AntigenTest {
protected:
    // P1/1 with its ordinary request (kanz, ordinary rest) and typing request (typing rest), and
    // waiting units of group "A +" in stock.
    void admission(int kanz, int ordinaryRest, int typingRest, const QStringList& units)
    {
        patient(QStringLiteral("P1"), QStringLiteral("A +"));
        typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", kanz, typingRest, ordinaryRest);
        for (const QString& k : units) {
            assigned(QStringLiteral("P1"), QStringLiteral("1"), k);
            unit(k, "EKA", QStringLiteral("A +"));
        }
    }
    frmAnaAK4Kons& openP1()
    {
        auto& s = resultScreen();
        mark({"P1"});
        s.Command2_Click();
        return s;
    }
    void kp(const QString& knr) { setCell(knr, "KP", QStringLiteral("-1")); }
};

TEST_P(AntigenCommitTest, ChecksStopBeforeAnythingIsWritten)
{
    struct Case {
        int akLength;       // "K" repeated
        int anmLength;
        bool kp;
        int open;           // the ordinary request's rest
        const char* message;
        const char* title;
    };
    const Case cases[] = {
        {200, 54, false, 1, "Eintrag bei Ergebnis und Anmerkung zu lang (zusammen max. 254 Zeichen)", "Blutprodukt Antigenbestimmung"},
        {0, 255, false, 1, "Eintrag bei Ergebnis und Anmerkung zu lang (zusammen max. 254 Zeichen)", "Blutprodukt Antigenbestimmung"},
        {0, 10, true, 1, "Ohne AK-Ergebnis kann die Konserve NICHT zur Kreuzprobe markiert werden", "Blutprodukt Antigenbestimmung"},
        {5, 0, true, 0, "Sie haben mehr Konserven zur KP zugewiesen als offene Konserven sind\r\nOffene Konserven: 0",
         "Blutprodukte Antigenbestimmung"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        db().execute(QStringLiteral("DELETE FROM Patkr_a"));
        db().execute(QStringLiteral("DELETE FROM ak4kons"));
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        admission(2, c.open, 1, {QStringLiteral("U1")});
        auto& s = openP1();
        setCell(QStringLiteral("U1"), "AK", QString(c.akLength, QLatin1Char('K')));
        setCell(QStringLiteral("U1"), "ANM", QString(c.anmLength, QLatin1Char('a')));
        if (c.kp) kp(QStringLiteral("U1"));
        platform::script::clearShown();
        s.CWeiter_Click();
        ASSERT_EQ(platform::script::shown().size(), 1);
        EXPECT_EQ(platform::script::shown().at(0).prompt, QString::fromUtf8(c.message));
        EXPECT_EQ(platform::script::shown().at(0).title, QString::fromUtf8(c.title));
        EXPECT_EQ(typing(QStringLiteral("U1")), "ANA|-1|-1");
        EXPECT_EQ(count("kons_anmerkung"), 0);
        EXPECT_TRUE(s.CWeiter->isEnabled());
        EXPECT_TRUE(antigenLists().isEmpty());
    }
}

TEST_P(AntigenCommitTest, EntryOfExactly254CharactersIsStoredWithItsRemark)
{
    admission(2, 2, 2, {QStringLiteral("U1"), QStringLiteral("U2")});
    auto& s = openP1();
    const QString ak = QStringLiteral("Fya -;K +");
    setCell(QStringLiteral("U1"), "AK", ak);
    setCell(QStringLiteral("U1"), "ANM", QString(254 - ak.size() - 1, QLatin1Char('a')) + QStringLiteral("   "));
    setCell(QStringLiteral("U2"), "ANM", QStringLiteral("nur Anmerkung"));
    s.CWeiter_Click();
    // The remark typed in ANM stays with the unit.
    EXPECT_EQ(remarks(QStringLiteral("U1")), QStringList({ak + QLatin1Char(' ') + QString(244, QLatin1Char('a'))}));
    EXPECT_EQ(remarks(QStringLiteral("U2")), QStringList({"nur Anmerkung"}));
    EXPECT_EQ(typing(QStringLiteral("U2")), "ERG|0|-1");
    EXPECT_EQ(typingCount("P1"), "2|0");
    EXPECT_EQ(booked, QStringList({"P1/1 AGNWK 2"}));
}

TEST_P(AntigenCommitTest, ReservationAndClosingOfTheOrdinaryRequest)
{
    settings::setInteger(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    settings::setInteger(QStringLiteral("ASTM_BART4KNR"), 1);
    settings::setInteger(QStringLiteral("ANZAHL_TAGESETIKETTEN"), 1);
    admission(4, 3, 2, {QStringLiteral("U1"), QStringLiteral("U2")});
    auto& s = openP1();
    setCell(QStringLiteral("U1"), "AK", QStringLiteral("Fya -"));
    kp(QStringLiteral("U1"));
    setCell(QStringLiteral("U2"), "AK", QStringLiteral("Fya +"));
    s.CWeiter_Click();
    EXPECT_EQ(typingCount("P1"), "4|0");
    EXPECT_EQ(ordinaryCount("P1"), "2|0");
    EXPECT_EQ(rowOf(QStringLiteral("SELECT stat, new, aktiv FROM konszu WHERE knr = 'U1'")), "RES|0|-1");
    // The reserved unit goes on the patient's crossmatch work sheet, which marks it printed.
    EXPECT_EQ(stock(QStringLiteral("U1")), "P1|1|RES|-1");
    EXPECT_EQ(stock(QStringLiteral("U2")), "<NULL>|<NULL>|<NULL>|-1");
    EXPECT_EQ(ortho, QStringList({"PATIENT|P1|U1|1", "TEST|P1|U1EKA|-1"}));
    EXPECT_EQ(documents(), QStringList({"TAGETIK.rpt", "krtestb.rpt"}));
    EXPECT_TRUE(antigenLists().isEmpty());
    EXPECT_EQ(booked, QStringList({"P1/1 AGNWK 2"}));
    EXPECT_FALSE(s.Frame2->isHidden());
}

TEST_P(AntigenCommitTest, StepByStepTheOrdinaryRequestFollows)
{
    settings::setInteger(QStringLiteral("ASTM_BART4KNR"), 0);
    settings::setInteger(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    admission(4, 3, 2, {QStringLiteral("U1"), QStringLiteral("U2")});
    auto& s = openP1();
    setCell(QStringLiteral("U1"), "AK", QStringLiteral("Fya -"));
    kp(QStringLiteral("U1"));
    s.CWeiter_Click();
    // After the first unit: the ordinary request one lower, not yet closed.
    EXPECT_EQ(ordinaryCount("P1"), "4|2");
    EXPECT_EQ(typingCount("P1"), "4|1");
    EXPECT_EQ(ortho, QStringList({"PATIENT|P1|U1|1", "TEST|P1|U1|-1"}));
}

TEST_P(AntigenCommitTest, UnitFreeOnlyInAnInactiveRowIsNotReserved)
{
    admission(2, 2, 2, {});
    assigned(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("U1"));
    unit(QStringLiteral("U1"), "EKA", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), QStringLiteral("P9"),
         QStringLiteral("7"));
    row("blutban1", {"INTB1OLD", "KNR", "bart", "BGR", "abldat", "stat", "AKTIV"},
        {QStringLiteral("old-U1"), QStringLiteral("U1"), QStringLiteral("EKA"), QStringLiteral("A +"), QStringLiteral("2026.04.20"),
         QVariant(), 0});
    auto& s = openP1();
    setCell(QStringLiteral("U1"), "AK", QStringLiteral("Jka -"));
    kp(QStringLiteral("U1"));
    platform::script::clearShown();
    s.CWeiter_Click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList({"Diese Konserve EKAKNR = U1 ist nicht mehr frei"}));
    EXPECT_EQ(platform::script::shown().at(0).title, "Blutprodukte Antigenbestimmung");
    EXPECT_EQ(stock(QStringLiteral("U1")), "P9|7|RES|-1");
    EXPECT_EQ(count("konszu"), 0);
    EXPECT_EQ(ordinaryCount("P1"), "2|2");
    // The result stays stored.
    EXPECT_EQ(typing(QStringLiteral("U1")), "ERG|0|-1");
    EXPECT_EQ(remarks(QStringLiteral("U1")), QStringList({"Jka -"}));
}

// Typing closes only the requests of its own product: a plasma request of the same admission, with
// a typing request of its own still waiting, keeps its counts when the red-cell typing is done.
TEST_P(AntigenCommitTest, OnlyTheTypedProductsRequestsAreCountedAndClosed)
{
    admission(4, 3, 2, {QStringLiteral("U1"), QStringLiteral("U2")});
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "FFP", 2, 1, 2);
    auto& s = openP1();
    setCell(QStringLiteral("U1"), "AK", QStringLiteral("Fya -"));
    kp(QStringLiteral("U1"));
    setCell(QStringLiteral("U2"), "AK", QStringLiteral("Fya +"));
    s.CWeiter_Click();
    const auto counts = [&](const char* bart, int aktiv) {
        return rowOf(QStringLiteral("SELECT Kanz, K_rest FROM Patkr_a WHERE pnr = 'P1' AND BART = ? AND aktiv = ?"),
                     {QString::fromLatin1(bart), aktiv});
    };
    EXPECT_EQ(counts("EKA", -2), "4|0");
    EXPECT_EQ(counts("EKA", -1), "2|0");
    EXPECT_EQ(counts("FFP", -2), "2|1");
    EXPECT_EQ(counts("FFP", -1), "2|2");
}

// Another workstation reserves the unit for its patient while this commit runs: the free test
// waits for that unit of work under the row lock and then finds the unit taken, so the unit is
// never reserved for both patients.
TEST_P(AntigenCommitTest, AUnitReservedElsewhereMeanwhileIsNotReservedAgain)
{
    admission(2, 2, 2, {QStringLiteral("U1")});
    auto& s = openP1();
    setCell(QStringLiteral("U1"), "AK", QStringLiteral("Jka -"));
    kp(QStringLiteral("U1"));
    std::atomic<bool> reserved{false};
    std::thread other([&] {
        db::Database own = openAnother();
        own.transaction([&] {
            own.execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES', Pnr = 'P2', AUFNAHME = '1' WHERE KNR = 'U1' AND AKTIV = -1"));
            own.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, aktiv) "
                                       "VALUES ('P21U1', 'P2', '1', 'EKA', 'U1', 'RES', -1)"));
            reserved = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!reserved) std::this_thread::yield();
    platform::script::clearShown();
    s.CWeiter_Click();
    other.join();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList({"Diese Konserve EKAKNR = U1 ist nicht mehr frei"}));
    EXPECT_EQ(stock(QStringLiteral("U1"), "EKA"), "P2|1|RES|-1");
    EXPECT_EQ(rowOf(QStringLiteral("SELECT pnr FROM konszu WHERE knr = 'U1' AND aktiv = -1")), "P2");
    EXPECT_EQ(count("konszu"), 1);
    EXPECT_EQ(ordinaryCount("P1"), "2|2");
}

// The list shows waiting units of every admission of the patient: a unit is counted down, reserved
// and closed on its own admission, once; a unit typed on another workstation meanwhile is named and
// gets neither a second remark nor a second count.
TEST_P(AntigenCommitTest, TypingCountsDownTheUnitsOwnAdmissionOnce)
{
    admission(2, 2, 2, {QStringLiteral("U1")});
    typingRequest(QStringLiteral("P1"), QStringLiteral("2"), "EKA", 1, 1);
    assigned(QStringLiteral("P1"), QStringLiteral("2"), QStringLiteral("U2"));
    unit(QStringLiteral("U2"), "EKA", QStringLiteral("A +"));
    auto& s = openP1();
    ASSERT_GE(unitRow(QStringLiteral("U1")), 0);
    ASSERT_GE(unitRow(QStringLiteral("U2")), 0);
    const QString header = s.Label4->text();
    const QString own = header == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1");
    const QString typedHere = own == QLatin1String("2") ? QStringLiteral("U2") : QStringLiteral("U1");
    const QString typedElsewhere = own == QLatin1String("2") ? QStringLiteral("U1") : QStringLiteral("U2");
    const QString headerTyping = typingCount("P1", header), headerOrdinary = ordinaryCount("P1", header);
    const QString ownTyping = typingCount("P1", own);
    setCell(typedHere, "AK", QStringLiteral("Fya -"));
    kp(typedHere);
    setCell(typedElsewhere, "AK", QStringLiteral("Jka -"));
    // Meanwhile the header admission's unit is typed on another workstation.
    db().execute(QStringLiteral("UPDATE ak4kons SET stat = 'ERG', new = 0 WHERE knr = ?"), {typedElsewhere});
    platform::script::clearShown();
    s.CWeiter_Click();
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Die Konserve ") + typedElsewhere +
                          QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz bestimmt oder gelöscht; nichts wurde gespeichert.")});
    EXPECT_TRUE(remarks(typedElsewhere).isEmpty());
    EXPECT_EQ(remarks(typedHere).size(), 1);
    EXPECT_EQ(typingCount("P1", header), headerTyping);
    EXPECT_EQ(ordinaryCount("P1", header), headerOrdinary);
    EXPECT_NE(typingCount("P1", own), ownTyping);
    EXPECT_EQ(stock(typedHere), QStringLiteral("P1|") + own + QStringLiteral("|RES|-1"));
    EXPECT_EQ(rowOf(QStringLiteral("SELECT Aufnahme FROM konszu WHERE knr = ? AND aktiv = -1"), {typedHere}), own);
}

// A unit whose expiry day has passed is not reserved for crossmatch; its typing result stays.
TEST_P(AntigenCommitTest, AnExpiredUnitIsNotReservedForCrossmatch)
{
    admission(2, 2, 2, {});
    assigned(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("U1"));
    unit(QStringLiteral("U1"), "EKA", QStringLiteral("A +"), QStringLiteral("2026.03.30"));
    auto& s = openP1();
    setCell(QStringLiteral("U1"), "AK", QStringLiteral("Jka -"));
    kp(QStringLiteral("U1"));
    platform::script::clearShown();
    s.CWeiter_Click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList({"Die Konserve U1 ist am 30.03.2026 abgelaufen und wurde nicht zugewiesen."}));
    EXPECT_EQ(stock(QStringLiteral("U1"), "EKA"), "<NULL>|<NULL>|<NULL>|-1");
    EXPECT_EQ(count("konszu"), 0);
    EXPECT_EQ(ordinaryCount("P1"), "2|2");
    EXPECT_EQ(remarks(QStringLiteral("U1")), QStringList({"Jka -"}));
}

// U1 "A +" was typed and listed for her as "A +"; another workstation has corrected her stored group
// to "0 +" since. "KP" reserves it nowhere: the issue gate names the unit, the typing result stays.
TEST_P(AntigenCommitTest, AUnitHerStoredGroupNoLongerAllowsIsNotReserved)
{
    admission(2, 2, 2, {QStringLiteral("U1")});
    auto& s = openP1();
    setCell(QStringLiteral("U1"), "AK", QStringLiteral("Jka -"));
    kp(QStringLiteral("U1"));
    db::Database other = openAnother();
    other.execute(QStringLiteral("UPDATE patstamm SET Bgr = '0 +' WHERE pnr = 'P1'"));
    other.close();
    platform::script::clearShown();
    s.CWeiter_Click();
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList({"Die Konserve U1 EKA (A +) passt nicht zur Blutgruppe 0 + des Patienten P1 und wurde nicht zugewiesen."}));
    EXPECT_EQ(stock(QStringLiteral("U1"), "EKA"), "<NULL>|<NULL>|<NULL>|-1");
    EXPECT_EQ(count("konszu"), 0);
    EXPECT_EQ(ordinaryCount("P1"), "2|2");
    EXPECT_EQ(remarks(QStringLiteral("U1")), QStringList({"Jka -"}));
}

TEST_P(AntigenCommitTest, PrintsByTheSettingsAndTheScratchRowsOfThisWorkstation)
{
    settings::setInteger(QStringLiteral("AK4KONSEINZELBEFETIK"), 1);
    settings::setInteger(QStringLiteral("AK4KONSEINZELBEFPAPIER"), 1);
    settings::setInteger(QStringLiteral("AK4KONSGESAMTBEF"), 1);
    admission(2, 2, 2, {QStringLiteral("U1"), QStringLiteral("U2")});
    row("AK4KONSGESPRINT", {"Compname", "KNR", "BART", "ERGEBNIS"},
        {QStringLiteral("WS2"), QStringLiteral("OTHER9"), QStringLiteral("EKA"), QStringLiteral("D +")});
    row("AK4KONSGESPRINT", {"Compname", "KNR", "BART", "ERGEBNIS"},
        {QStringLiteral("WS1"), QStringLiteral("STALE1"), QStringLiteral("EKA"), QStringLiteral("D +")});
    auto& s = openP1();
    setCell(QStringLiteral("U1"), "AK", QStringLiteral("Fya -"));
    setCell(QStringLiteral("U2"), "AK", QStringLiteral("Jkb +"));
    s.CWeiter_Click();
    EXPECT_EQ(documents(), QStringList({"AK4KONSEETIK.RPT", "AK4KONSEPAPIER.RPT", "AK4KONSEETIK.RPT", "AK4KONSEPAPIER.RPT",
                                        "AK4KONSGPAPIER.rpt"}));
    EXPECT_EQ(column(QStringLiteral("SELECT KNR FROM AK4KONSGESPRINT ORDER BY KNR")), QStringList({"OTHER9", "U1", "U2"}));
    const QString total = printedText(4);
    EXPECT_TRUE(total.contains("U1") && total.contains("Jkb +")) << total.toStdString();
    EXPECT_FALSE(total.contains("OTHER9") || total.contains("STALE1")) << total.toStdString();
    EXPECT_TRUE(printedText(0).contains("Fya -"));

    // A commit that stores nothing still prints the total paper, without rows.
    printers_->clear();
    s.CAbbrechen_Click();
    db().execute(QStringLiteral("UPDATE ak4kons SET stat = 'ANA', new = -1"));
    s.RefreshAnzPat();
    mark({"P1"});
    s.Command2_Click();
    s.CWeiter_Click();
    EXPECT_EQ(documents(), QStringList({"AK4KONSGPAPIER.rpt"}));
    EXPECT_EQ(column(QStringLiteral("SELECT KNR FROM AK4KONSGESPRINT")), QStringList({"OTHER9"}));
    EXPECT_TRUE(booked.size() == 1);
}

TEST_P(AntigenCommitTest, OraVersionFlagColumn)
{
    settings::setText(QStringLiteral("ORA_VERSION"), QStringLiteral("10+"));
    admission(2, 2, 1, {});
    row("ak4kons", {"INTKZU", "pnr", "Aufnahme", "bart", "konsbgr", "knr", "stat", "abldat", "new", "new_ora10", "aktiv"},
        {QStringLiteral("k1"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("EKA"), QStringLiteral("A +"),
         QStringLiteral("U1"), QStringLiteral("ANA"), QStringLiteral("20.04.2026"), 0, -1, -1});
    unit(QStringLiteral("U1"), "EKA", QStringLiteral("A +"));
    auto& s = openP1();
    ASSERT_EQ(cells(s.grAnaKons, "KNR"), QStringList({"U1"}));
    setCell(QStringLiteral("U1"), "AK", QStringLiteral("S -"));
    kp(QStringLiteral("U1"));
    s.CWeiter_Click();
    EXPECT_EQ(rowOf(QStringLiteral("SELECT stat, new, new_ora10 FROM ak4kons WHERE knr = 'U1'")), "ERG|0|0");
    EXPECT_EQ(rowOf(QStringLiteral("SELECT stat, new_ora10 FROM konszu WHERE knr = 'U1'")), "RES|0");
}

TEST_P(AntigenCommitTest, AFailingRowStepLeavesNothingOfTheRow)
{
    admission(2, 2, 1, {QStringLiteral("U1")});
    auto& s = openP1();
    setCell(QStringLiteral("U1"), "AK", QStringLiteral("Fya -"));
    kp(QStringLiteral("U1"));
    Proc::failStepForTest(QStringLiteral("write_to_konszu"), 4);
    ErrDesk::instance().scriptChoices({2, 2});
    s.CWeiter_Click();
    EXPECT_EQ(count("kons_anmerkung"), 0);
    EXPECT_EQ(typing(QStringLiteral("U1")), "ANA|-1|-1");
    EXPECT_EQ(typingCount("P1"), "2|1");
    EXPECT_EQ(ordinaryCount("P1"), "2|2");
    EXPECT_EQ(count("konszu"), 0);
    EXPECT_EQ(stock(QStringLiteral("U1")), "<NULL>|<NULL>|<NULL>|-1");
    EXPECT_TRUE(booked.isEmpty());
    EXPECT_FALSE(s.CWeiter->isEnabled());
}

TEST_P(AntigenCommitTest, JourneyOfARequest)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    patient(QStringLiteral("P2"), QStringLiteral("0 -"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 2);
    typingRequest(QStringLiteral("P2"), QStringLiteral("1"), "EKA", 1);
    unit(QStringLiteral("U1"), "EKA", QStringLiteral("A +"), QStringLiteral("2026.04.10"));
    unit(QStringLiteral("U2"), "EKA", QStringLiteral("A +"), QStringLiteral("2026.04.12"));
    assigned(QStringLiteral("P2"), QStringLiteral("1"), QStringLiteral("U9"));

    // Assignment of two units.
    auto& a = assignScreen();
    const QStringList listed = cells(a.SSDBGrid1, "PNR");
    ASSERT_EQ(listed.size(), 2);
    openTyping(QStringLiteral("P1"));
    selectFree(QStringLiteral("U1"));
    selectFree(QStringLiteral("U2"));
    a.Command4_Click();
    EXPECT_EQ(typing(QStringLiteral("U1")), "ANA|-1|-1");
    EXPECT_EQ(typing(QStringLiteral("U2")), "ANA|-1|-1");
    EXPECT_EQ(typingCount("P1"), "2|2");
    EXPECT_EQ(ordinaryCount("P1"), "2|2");
    a.Command3_Click();
    a.Command1_Click();
    // The second request is withdrawn.
    a.SSDBGrid1->setCurrentRow(static_cast<int>(cells(a.SSDBGrid1, "PNR").indexOf("P2")));
    a.Command8_Click();
    EXPECT_EQ(count("Patkr_a", QStringLiteral("pnr = 'P2' AND aktiv = -1")), 2);
    EXPECT_EQ(typing(QStringLiteral("U9")), "|-1|0");
    EXPECT_EQ(cells(a.SSDBGrid1, "PNR"), QStringList({"P1"}));
    as_.reset();

    // Typing, one unit marked for crossmatch.
    auto& r = resultScreen();
    mark({"P1"});
    r.Command2_Click();
    ASSERT_EQ(cells(r.grAnaKons, "KNR"), QStringList({"U1", "U2"}));
    ASSERT_TRUE(userPick(*r.grAnaKons, 0, QStringLiteral("AKAUSW"), QStringLiteral("Fya -")));
    ASSERT_TRUE(userPick(*r.grAnaKons, 1, QStringLiteral("AKAUSW"), QStringLiteral("Fya +")));
    kp(QStringLiteral("U1"));
    r.CWeiter_Click();
    EXPECT_EQ(count("kons_anmerkung", QStringLiteral("aktiv = -1")), 2);
    EXPECT_EQ(typing(QStringLiteral("U1")), "ERG|0|-1");
    EXPECT_EQ(typing(QStringLiteral("U2")), "ERG|0|-1");
    EXPECT_EQ(typingCount("P1"), "2|0");
    EXPECT_EQ(ordinaryCount("P1"), "1|0");
    EXPECT_EQ(rowOf(QStringLiteral("SELECT stat, new, aktiv FROM konszu WHERE knr = 'U1'")), "RES|0|-1");
    EXPECT_EQ(stock(QStringLiteral("U1")), "P1|1|RES|-1");
    EXPECT_EQ(booked, QStringList({"P1/1 AGNWK 2"}));
    EXPECT_EQ(antigenLists(), QStringList({"antigen_konserven_druck|P1|1"}));
    EXPECT_FALSE(r.Frame2->isHidden());
    EXPECT_EQ(r.SSDataGrid1->rowCount(), 0);

    // The reserved unit waits in the crossmatch list.
    frmKrtst crossmatch;
    crossmatch.db = db::Database::open(gDbArt, gDbName, gDbConnect);
    short inList = 0;
    crossmatch.frmKrtst_ssdbgrid1_fill({}, inList);
    EXPECT_EQ(cells(crossmatch.SSDBGrid1, "KNR"), QStringList({"U1"}));
    EXPECT_EQ(cells(crossmatch.SSDBGrid1, "PNR"), QStringList({"P1"}));
}

HEMORA_DB_TEST_SUITE(AntigenCommitTest);

}  // namespace hemora::test
