// The return of issued units: search, the outcomes against every table, expiry rules, the
// request counter, the sub-depot, concurrency, the notice and the closing.
#include "StockFixture.h"
#include "core/Clock.h"
#include "core/Hooks.h"
#include "data/UnitGate.h"
#include "units/frmKons_aus.h"

namespace hemora::test {
namespace {

struct UnitReturn : StockTest {
    // A unit issued to P1, admission 1, with its open movement row.
    void issued(const QString& knr, const QString& bart = QStringLiteral("EK"), const QString& abldat = QStringLiteral("2026.04.20"))
    {
        unit(knr, bart, QStringLiteral("AUS"), QStringLiteral("A +"), abldat, QStringLiteral("P1"), QStringLiteral("1"));
        movement(knr, bart, QStringLiteral("P1"), -1, QStringLiteral("2026.03.3009:00:00"), QStringLiteral("2026.04.02"));
    }
    void movement(const QString& knr, const QString& bart, const QString& pnr, int aktiv, const QString& wannein, const QString& aladat)
    {
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "aladatum", "aladat", "was", "Werein", "Wannein", "aktiv"},
            {pnr + knr + wannein, pnr, QStringLiteral("1"), knr, bart, aladat.mid(8, 2) + QLatin1Char('.') + aladat.mid(5, 2) + QLatin1Char('.') + aladat.left(4),
             aladat, QStringLiteral("AUSGABE"), 7, wannein, aktiv});
    }
    void request(const QString& bart, int kanz, const QVariant& kRest)
    {
        row("Patkr_a", {"pnr", "Aufnahme", "Kanz", "K_rest", "BART", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("1"), kanz, kRest, bart, -1});
    }
    void doReturn(int choice, bool ok = true)
    {
        rw<QRadioButton>(choice == 0 ? "Option2_0" : "Option2_1")->setChecked(true);
        rw<QRadioButton>(ok ? "Kons_OK" : "Kons_nOK")->click();
        rw<QPushButton>("Command3")->click();
    }
    bool foundState() { return !rw("Frame1")->isHidden() && rw("Label5")->isHidden() && rw("Command3")->isEnabled(); }
    bool notFoundState() { return !rw("Frame1")->isHidden() && !rw("Label5")->isHidden() && !rw("Command3")->isEnabled(); }
    bool searchState() { return !rw("Konservendaten")->isHidden() && rw("Frame1")->isHidden() && !rw("Command2")->isHidden(); }
};

TEST_P(UnitReturn, OnlyAUnitIssuedToAKnownPatientIsFound)
{
    issued(QStringLiteral("U1"));
    for (const char* s : {"AUE", "WTG", "BER", "RES"}) unit(QString::fromLatin1(s), QStringLiteral("EK"), QString::fromLatin1(s), "A +", "2026.04.20", "P1", "1");
    unit(QStringLiteral("FREE"), QStringLiteral("EK"));
    unit(QStringLiteral("NOPAT"), QStringLiteral("EK"), QStringLiteral("AUS"), "A +", "2026.04.20", "P9", "1");
    openReturn();
    EXPECT_EQ(rw<QComboBox>("Combo1")->currentText(), QStringLiteral("EK"));
    struct Case {
        const char* knr;
        const char* bart;
        bool found;
    };
    const Case cases[] = {{"U1", "EK", true}, {"U1", "TK", false}, {"AUE", "EK", false}, {"WTG", "EK", false}, {"BER", "EK", false},
                          {"RES", "EK", false}, {"FREE", "EK", false}, {"NOPAT", "EK", false}, {"", "EK", false}};
    for (const Case& c : cases) {
        searchReturn(QString::fromLatin1(c.knr), QString::fromLatin1(c.bart));
        EXPECT_EQ(foundState(), c.found) << c.knr << " " << c.bart;
        EXPECT_EQ(notFoundState(), !c.found) << c.knr << " " << c.bart;
        if (c.found) {
            EXPECT_EQ(rw<QLabel>("Label4")->text(), QStringLiteral("P1"));
            EXPECT_EQ(rw<QLabel>("Label6")->text(), QStringLiteral("1"));
            EXPECT_EQ(rw<QLabel>("Label2")->text(), QStringLiteral("Muster Max"));
        }
        rw<QPushButton>("Command4")->click();
        EXPECT_TRUE(searchState());
    }
}

TEST_P(UnitReturn, BackIntoTheFreeStockCountsTheRequestAgain)
{
    issued(QStringLiteral("U1"));
    request(QStringLiteral("EK"), 2, 2);
    request(QStringLiteral("TK"), 1, QVariant());
    request(QStringLiteral("FFP"), 0, 0);
    openReturn();
    searchReturn(QStringLiteral("U1"));
    doReturn(0);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT BART || COALESCE(K_rest, -1) FROM Patkr_a ORDER BY BART")), (QStringList{"EK2", "FFP0", "TK-1"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || pnr || aufnahme || retdat FROM retour")), QStringList{"U1P112026.03.31"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT COALESCE(stat, '') || '|' || COALESCE(Pnr, '') || '|' || COALESCE(AUFNAHME, '') FROM blutban1")),
              QStringList{"||"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT vonwo || aktiv FROM konsbew")), QStringList{"KNS_RETOUR1210:15:000"});
    EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
    EXPECT_EQ(count(QStringLiteral("verabr_k")), 0);
    EXPECT_TRUE(searchState());
    EXPECT_TRUE(rw<QLineEdit>("Text1")->text().isEmpty());
    EXPECT_EQ(back_->notice(), nullptr);

    // A request already provided for gets nothing back; other products are left alone.
    issued(QStringLiteral("U2"));
    db().execute(QStringLiteral("UPDATE Patkr_a SET K_rest = NULL WHERE BART = 'EK'"));
    db().execute(QStringLiteral("UPDATE Patkr_a SET K_rest = 1 WHERE BART = 'TK'"));
    searchReturn(QStringLiteral("U2"));
    doReturn(0);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT BART || K_rest FROM Patkr_a ORDER BY BART")), (QStringList{"EK0", "FFP0", "TK1"}));
}

// The stock check after a return into the free stock alarms for what the admission still lacks,
// never for a product whose request was provided for.
TEST_P(UnitReturn, TheStockCheckAfterAReturnAlarmsOnlyForWhatIsMissing)
{
    issued(QStringLiteral("U1"));
    issued(QStringLiteral("U2"));
    unit(QStringLiteral("T1"), QStringLiteral("TK"), QStringLiteral("AUS"), "A +", "2026.04.20", "P1", "1");
    for (const auto& [bart, kanz, rest] : {std::tuple{"EK", 3, 1}, std::tuple{"TK", 1, 0}})
        row("Patkr_a", {"pnr", "Aufnahme", "Kanz", "K_rest", "BART", "BgrMuster", "aktiv"},
            {QStringLiteral("P1"), QStringLiteral("1"), kanz, rest, QString::fromLatin1(bart), QStringLiteral("A +"), -1});
    openReturn();
    searchReturn(QStringLiteral("U1"));
    doReturn(0);
    back_->close();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT BART || K_rest FROM Patkr_a ORDER BY BART")), (QStringList{"EK2", "TK0"}));

    gKonsAusSilent = -1;
    frmKons_aus check;
    // U1 is free again and covers one of the two; one unit is really missing.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT pnr || ' ' || konsbart || ' ' || konsanz || ' ' || konsbgr FROM kalarm")),
              QStringList{"P1 EK 1 A +"});
    EXPECT_EQ(check.findChild<QLabel*>(QStringLiteral("Label8"))->text(), QStringLiteral("ALARM  1 Konserven der Blutgruppe A +"));
    EXPECT_EQ(check.findChild<QLabel*>(QStringLiteral("Label9"))->text(),
              QStringLiteral("Blutart EK offen und nicht im freien Bestand des Blutdepot vorhanden!"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR || COALESCE(stat, '') FROM blutban1 ORDER BY KNR")), (QStringList{"T1AUS", "U1", "U2AUS"}));
}

// After a return to the free stock, a young woman's request counts the returned unit and a free
// Kell-negative one, never a Kell-positive one; her year of birth is read from the dd.mm.yyyy form.
TEST_P(UnitReturn, TheStockCheckAfterAReturnReadsTheYearOfBirthForTheKellRule)
{
    struct Case {
        const char* sex;
        const char* gdat;
        const char* freeKell;
        const char* alarm;  // "" none
    };
    const int young = clock::today().year() - 30;
    const QString youngDate = QStringLiteral("28.08.") + QString::number(young);
    const Case cases[] = {
        {"W", "", "-", ""},
        {"W", "", "+", "P1 EK 1 A +"},
        {"M", "", "+", ""},
        {"W", "28.08.1950", "+", ""},
    };
    for (const Case& c : cases) {
        for (const char* t : {"blutban1", "konsbew", "Patkr_a", "kalarm", "retour"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        const QString gdat = c.gdat[0] ? QString::fromLatin1(c.gdat) : youngDate;
        db().execute(QStringLiteral("UPDATE patstamm SET geschlecht = ?, gdat = ?, gebdat = ? WHERE pnr = 'P1'"),
                     {QString::fromLatin1(c.sex), gdat, gdat.mid(6, 4) + QLatin1Char('.') + gdat.mid(3, 2) + QLatin1Char('.') + gdat.left(2)});
        issued(QStringLiteral("U1"));
        unit(QStringLiteral("F1"), QStringLiteral("EK"), QStringLiteral(""), QStringLiteral("A +"));
        db().execute(QStringLiteral("UPDATE blutban1 SET KELL = ? WHERE KNR = 'F1'"), {QString::fromLatin1(c.freeKell)});
        row("Patkr_a", {"pnr", "Aufnahme", "Kanz", "K_rest", "BART", "BgrMuster", "aktiv"},
            {QStringLiteral("P1"), QStringLiteral("1"), 3, 1, QStringLiteral("EK"), QStringLiteral("A +"), -1});
        openReturn();
        searchReturn(QStringLiteral("U1"));
        doReturn(0);
        back_->close();
        gKonsAusSilent = -1;
        frmKons_aus check;
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT pnr || ' ' || konsbart || ' ' || konsanz || ' ' || konsbgr FROM kalarm")),
                  c.alarm[0] ? QStringList{QString::fromLatin1(c.alarm)} : QStringList{})
            << c.sex << " " << gdat.toStdString() << " " << c.freeKell;
        if (c.alarm[0]) {
            EXPECT_EQ(dbColumn(QStringLiteral("SELECT gebdat FROM kalarm")), QStringList{gdat});
        }
    }
}

TEST_P(UnitReturn, BackToBerTakesTheAlarmDateOfTheLatestClosedMovement)
{
    issued(QStringLiteral("U1"));
    movement(QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("P1"), 0, QStringLiteral("2026.03.2009:00:00"), QStringLiteral("2026.03.22"));
    movement(QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("P7"), -1, QStringLiteral("2026.03.2909:00:00"), QStringLiteral("2026.04.01"));
    request(QStringLiteral("EK"), 2, 1);
    openReturn();
    searchReturn(QStringLiteral("U1"));
    doReturn(1);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || Pnr || AUFNAHME FROM blutban1")), QStringList{"BERP11"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT K_rest FROM Patkr_a")), QStringList{"1"});
    EXPECT_EQ(count(QStringLiteral("retour")), 1);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT pnr || '|' || COALESCE(vonwo, '') || '|' || aktiv FROM konsbew WHERE was = 'AUSGABE' ORDER BY Wannein")),
              (QStringList{"P1||0", "P7||0", "P1|KNS_RETOURB1210:15:0|0"}));
    // The new open row carries the alarm date of the issue row just closed, not its own.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT was || '|' || pnr || '|' || aladat || '|' || aladatum FROM konsbew WHERE aktiv = -1")),
              QStringList{"MANUKONS|P1|2026.04.02|02.04.2026"});
}

// Back to ready only through the issue gate: a crossmatch lapsed while the unit was at the ward
// leaves it reserved for her, to be crossmatched again; a unit her stored group (corrected since)
// forbids goes back to the free stock.
TEST_P(UnitReturn, BackToReadyOnlyWhereTheGateLetsItGoToHer)
{
    db().execute(QStringLiteral("UPDATE blutart SET KR_TEST = -1 WHERE blutart = 'EK'"));
    struct Case {
        const char *name, *aladat, *stored, *after, *assigned;
    };
    // Ready or reserved for her again, she holds it by her assignment on the request it served.
    const Case cases[] = {
        {"crossmatch valid", "2026.04.02", "A +", "BER|P1|1", "BER|P1|1|EK"},
        {"crossmatch lapsed", "2026.03.27", "A +", "RES|P1|1", "RES|P1|1|EK"},
        {"stored group forbids it", "2026.04.02", "0 +", "||", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"blutban1", "konsbew", "kr_anal", "retour", "Patkr_a", "konszu"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        db().execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = 'P1'"), {QString::fromLatin1(c.stored)});
        unit(QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("AUS"), QStringLiteral("A +"), QStringLiteral("2026.04.20"),
             QStringLiteral("P1"), QStringLiteral("1"));
        movement(QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("P1"), -1, QStringLiteral("2026.03.2309:00:00"), QString::fromLatin1(c.aladat));
        row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "wannein", "aktiv"},
            {QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("JA"),
             QStringLiteral("2026.03.2309:00:00"), -1});
        request(QStringLiteral("EK"), 2, 1);
        openReturn();
        searchReturn(QStringLiteral("U1"));
        doReturn(1);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT COALESCE(stat, '') || '|' || COALESCE(Pnr, '') || '|' || COALESCE(AUFNAHME, '') FROM blutban1")),
                  QStringList{QString::fromLatin1(c.after)});
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || '|' || pnr || '|' || Aufnahme || '|' || anfbart FROM konszu WHERE aktiv = -1")),
                  c.assigned ? QStringList{QString::fromLatin1(c.assigned)} : QStringList{});
    }
}

// One unit crossmatched for several patients, on no issue list: back into the free stock, or freed
// where "ready for her" is refused for her group, it is free; her issue, closed by the return,
// takes nothing back as issued.
TEST_P(UnitReturn, WithMultipleCrossmatchesAReturnIntoTheFreeStockLeavesTheUnitFree)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    struct Case {
        int choice;
        const char* stored;
    };
    for (const Case& c : {Case{0, "AB+"}, Case{1, "0 +"}}) {
        SCOPED_TRACE(c.choice);
        for (const char* t : {"blutban1", "konsbew", "retour", "Patkr_a"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        db().execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = 'P1'"), {QString::fromLatin1(c.stored)});
        issued(QStringLiteral("U1"));
        db().execute(QStringLiteral("UPDATE konsbew SET vonwo = 'AUSGABE1209:00:00', ausdat = '2026.03.30'"));
        openReturn();
        searchReturn(QStringLiteral("U1"));
        doReturn(c.choice);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT COALESCE(stat, '') || '|' || COALESCE(Pnr, '') || '|' || COALESCE(AUFNAHME, '') FROM blutban1")),
                  QStringList{"||"});
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT vonwo || aktiv FROM konsbew")), QStringList{"KNS_RETOUR1210:15:000"});
        EXPECT_EQ(count(QStringLiteral("retour")), 1);
    }
}

// Crossmatched elsewhere ("FK" on her movement), returned ready: her new movement carries the mark
// under the return's grant, and the unit goes out again on that crossmatch.
TEST_P(UnitReturn, AUnitCrossmatchedElsewhereReturnedReadyGoesOutAgainOnThatCrossmatch)
{
    db().execute(QStringLiteral("UPDATE blutart SET KR_TEST = -1 WHERE blutart = 'EK'"));
    issued(QStringLiteral("U1"));
    db().execute(QStringLiteral("UPDATE konsbew SET Status = 'FK', aladat = '2026.04.20', aladatum = '20.04.2026'"));
    openReturn();
    searchReturn(QStringLiteral("U1"));
    doReturn(1);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || Pnr || AUFNAHME FROM blutban1")), QStringList{"BERP11"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT was || '|' || Status || '|' || aladat FROM konsbew WHERE aktiv = -1")),
              QStringList{"MANUKONS|FK|2026.04.20"});
    db().transaction([&] {
        const unitgate::Decision d = unitgate::decide(db(), {QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1"),
                                                             unitgate::Road::Issue});
        EXPECT_TRUE(d) << d.text.toStdString();
    });
}

// Released in an emergency and crossmatched incompatible after, the bag is at her ward reserved
// for her: it is found and comes back either way, stays RES for her, keeps its "NEIN" and counts
// no request back; a plain reserved unit is still not found.
TEST_P(UnitReturn, AnEmergencyReleaseCrossmatchedIncompatibleComesBackKeepingItsVerdict)
{
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        for (const char* t : {"blutban1", "konsbew", "kr_anal", "retour", "Patkr_a"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        issued(QStringLiteral("U1"));
        db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES' WHERE KNR = 'U1'"));
        crossmatchedIncompatibleAfterRelease(QStringLiteral("U1"));
        request(QStringLiteral("EK"), 2, 1);
        openReturn();
        searchReturn(QStringLiteral("U1"));
        ASSERT_TRUE(foundState());
        doReturn(choice);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || '|' || Pnr || '|' || AUFNAHME FROM blutban1")), QStringList{"RES|P1|1"});
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT KR_OK FROM kr_anal WHERE aktiv = -1")), QStringList{"NEIN"});
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT COUNT(*) FROM konsbew WHERE aktiv = -1")), QStringList{"0"});
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT K_rest FROM Patkr_a")), QStringList{"1"});
        EXPECT_EQ(count(QStringLiteral("retour")), 1);
    }
    db().execute(QStringLiteral("DELETE FROM kr_anal"));
    openReturn();
    searchReturn(QStringLiteral("U1"));
    EXPECT_TRUE(notFoundState());
}

TEST_P(UnitReturn, AnAutologousUnitStaysReservedForItsDonor)
{
    for (int choice : {0, 1}) {
        const QString knr = QStringLiteral("E%1").arg(choice);
        issued(knr, QStringLiteral("EB"));
        openReturn();
        searchReturn(knr, QStringLiteral("EB"));
        doReturn(choice);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || '|' || Pnr || '|' || AUFNAHME FROM blutban1 WHERE knr = ?"), {knr}),
                  QStringList{"RES|P1|"});
    }
}

TEST_P(UnitReturn, AUnitNotInOrderIsDestroyed)
{
    settings::setInteger(QStringLiteral("WANNAUS_BEI_KONSERVEN"), 1);
    issued(QStringLiteral("U1"));
    // An older history row of the same unit keeps its own status (made while the stock row steps aside).
    db().execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE KNR = 'U1'"));
    unit(QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("RET"), "A +", "2025.01.01", "", "", "100");
    db().execute(QStringLiteral("INSERT INTO ban1old SELECT * FROM blutban1 WHERE stat = 'RET'"));
    db().execute(QStringLiteral("DELETE FROM blutban1 WHERE stat = 'RET'"));
    db().execute(QStringLiteral("UPDATE blutban1 SET AKTIV = -1 WHERE KNR = 'U1'"));
    openReturn();
    searchReturn(QStringLiteral("U1"));
    doReturn(0, false);
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || '|' || COALESCE(wannaus, '') FROM ban1old ORDER BY abldat")),
              (QStringList{"RET|", "VRN|2026.03.3110:15:00"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT indikation || '|' || st_verni || '|' || veraDat || '|' || pnr || aufnahme FROM verabr_k")),
              QStringList{"BK Vernichtet|-1|31.03.2026|P11"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT jjmm || bart || bgr || station || anzahl FROM VERNI")), QStringList{"2603EKA +CHIR1"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT vonwo FROM konsbew")), QStringList{"KNS_RETOUR1210:15:00"});
    EXPECT_EQ(count(QStringLiteral("retour")), 1);
    EXPECT_TRUE(logBytes().endsWith("KONL\xd6SCHRETOUR U1 EK A +\t2026.04.20 7 2026.03.0109:00:00 12 2026.03.3110:15:00\r\n"));
    FrmVerni* notice = back_->notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isHidden());
    const auto box = [&](const char* n) { return notice->findChild<QLineEdit*>(QString::fromLatin1(n))->text(); };
    EXPECT_EQ((QStringList{box("KNR"), box("bart"), box("bgr"), box("abldat"), box("stat")}),
              (QStringList{"U1", "EK", "A +", "2026.04.20", "CHIR"}));
    EXPECT_EQ(back_->Label8()->text(), QStringLiteral("ABBRECHEN"));

    // A second destruction fills the same notice again; "Weiter" closes it.
    issued(QStringLiteral("U2"), QStringLiteral("EK"), QStringLiteral("2026.03.30"));
    searchReturn(QStringLiteral("U2"));
    doReturn(1);
    EXPECT_EQ(back_->notice(), notice);
    EXPECT_EQ(box("KNR"), QStringLiteral("U2"));
    EXPECT_EQ(count(QStringLiteral("retour")), 1);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("was = 'MANUKONS'")), 0);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT vonwo FROM konsbew WHERE knr = 'U2'")), QStringList{"KNS_RETOUR1210:15:00"});
    notice->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(notice->isHidden());
    EXPECT_EQ(back_->Label8()->text(), QStringLiteral("WEITER"));
    back_->Form_Activate();
    EXPECT_TRUE(back_->Label8()->text().isEmpty());
}

TEST(ReturnExpiry, ReadsEveryStoredForm)
{
    const QDate today(2026, 3, 31);
    const QList<QPair<QString, QString>> cases = {{"31.12.25", "2025.12.31"}, {"31.12.2025", "2025.12.31"}, {"2025.12.31", "2025.12.31"},
                                                  {"311225", "1998.22.31"},   {"", ".."},                     {" 01.04.26 ", "2026.04.01"}};
    for (const auto& [stored, expected] : cases) EXPECT_EQ(stock::returnExpiry(stored, today), expected) << stored.toStdString();
}

TEST_P(UnitReturn, AnExpiryBeforeTodayDestroysTheUnit)
{
    struct Case {
        const char* abldat;
        bool destroyed;
    };
    const Case cases[] = {{"2026.03.31", false}, {"2026.03.30", true}, {"31.03.2026", false}, {"311226", true}};
    int n = 0;
    openReturn();
    for (const Case& c : cases) {
        const QString knr = QStringLiteral("X%1").arg(++n);
        issued(knr, QStringLiteral("EK"), QString::fromLatin1(c.abldat));
        searchReturn(knr);
        doReturn(0);
        EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("knr = ?"), {knr}), c.destroyed ? 1 : 0) << c.abldat;
    }
}

TEST_P(UnitReturn, TheSubDepotRowIsClosedOnlyWhereSubDepotsAreUsed)
{
    for (short on : {0, 1}) {
        settings::setInteger(QStringLiteral("AUSGABE_IN_SUBDEPOT"), on);
        const QString knr = QStringLiteral("S%1").arg(on);
        issued(knr);
        row("kons_subdepot", {"KNR", "Bart", "Aktiv"}, {knr, QStringLiteral("EK"), -1});
        openReturn();
        searchReturn(knr);
        doReturn(0);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT Aktiv FROM kons_subdepot WHERE KNR = ?"), {knr}), QStringList{on ? "9" : "-1"});
    }
}

TEST_P(UnitReturn, AUnitReturnedElsewhereMeanwhileIsNotTakenBackTwice)
{
    issued(QStringLiteral("U1"));
    openReturn();
    searchReturn(QStringLiteral("U1"));
    // Another workstation returns it first.
    db::Database other = openAnother();
    const stock::ReturnOutcome first = stock::returnIssuedUnit({QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1")}, 0, true, other);
    EXPECT_TRUE(first.returned);
    // An activation in between resets the fields; the return still means the unit found.
    back_->Form_Activate();
    rw<QLineEdit>("Text1")->setText(QStringLiteral("ANDERE"));
    doReturn(0);
    EXPECT_TRUE(notFoundState());
    EXPECT_EQ(count(QStringLiteral("retour")), 1);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT COALESCE(stat, '') FROM blutban1")), QStringList{""});
}

TEST_P(UnitReturn, AFailedStepLeavesTheIssuedUnitUntouched)
{
    issued(QStringLiteral("U1"));
    request(QStringLiteral("EK"), 2, 2);
    openReturn();
    searchReturn(QStringLiteral("U1"));
    Proc::failStepForTest(QStringLiteral("write_to_konsbew"), 1);
    ErrDesk::instance().scriptChoices({1, 1});
    doReturn(1);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || Pnr FROM blutban1")), QStringList{"AUSP1"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT aktiv || COALESCE(vonwo, '-') FROM konsbew")), QStringList{"-1-"});
    EXPECT_EQ(count(QStringLiteral("retour")), 0);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT K_rest FROM Patkr_a")), QStringList{"2"});
    EXPECT_TRUE(notFoundState());
}

TEST_P(UnitReturn, ClosingRunsTheStockCheckWhenTheSiteAsks)
{
    gKonsAusSilent = -1;
    for (short on : {0, 1}) {
        settings::setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), on);
        openReturn();
        back_->close();
        EXPECT_EQ(screens::instance(QStringLiteral("frmKons_aus")) != nullptr, on == 1);
    }
}

TEST_P(UnitReturn, TheNumberFieldChecksTheStockAndOffersTheProducts)
{
    unit(QStringLiteral("MULTI01"), QStringLiteral("EK"), QStringLiteral("AUS"), "A +", "2026.04.20", "P1", "1");
    unit(QStringLiteral("MULTI01"), QStringLiteral("TK"), QStringLiteral("AUS"), "A +", "2026.04.20", "P1", "1");
    QStringList offered;
    QString pick = QStringLiteral("TK");
    hooks::setShowUnitChoice([&](const QStringList& products) {
        offered = products;
        gPickedUnitNr = pick;
    });
    openReturn();
    auto* text = rw<QLineEdit>("Text1");
    auto* combo = rw<QComboBox>("Combo1");
    combo->setCurrentText(QString(""));
    text->setText(QStringLiteral("=MULTI01"));
    back_->Text1_LostFocus();
    EXPECT_EQ(text->text(), QStringLiteral("MULTI01"));
    EXPECT_EQ(offered, (QStringList{"EK\tErythrozytenkonzentrat", "TK\tThrombozytenkonzentrat"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("TK"));
    rw<QPushButton>("Command2")->click();
    EXPECT_TRUE(foundState());
    rw<QPushButton>("Command4")->click();

    // Cancelled: no product, and the field is not taken.
    pick.clear();
    combo->setCurrentText(QString(""));
    back_->Text1_LostFocus();
    EXPECT_TRUE(combo->currentText().isEmpty());

    // A number no unit carries: the check's message and the focus on the product.
    text->setText(QStringLiteral("NIX001"));
    platform::script::clearShown();
    back_->Text1_LostFocus();
    EXPECT_EQ(prompts(), QStringList{"Für diese Konservennummer gibt es keine aktuelle Konserve, bitte erneuern sie ihre Eingabe"});
    hooks::setShowUnitChoice({});
}

HEMORA_DB_TEST_SUITE(UnitReturn);

}  // namespace
}  // namespace hemora::test
