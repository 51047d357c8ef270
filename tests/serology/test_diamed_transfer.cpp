// The DiaMed transfer on both engines: the cards archived and removed together, then screening,
// blood-group check and reading, raw readings, services, findings print and master data, and the
// road from open determinations through the simulator's file to the posted reading.
#include "DiaMedFixture.h"
#include "controls/vlxBgrDetail.h"
#include "core/MainMenu.h"
#include "core/VbStrings.h"
#include "serology/ReactionEntry.h"

using namespace hemora;
using namespace hemora::test;
namespace sim = hemora::test::diamed;

struct DiaMedTransfer : DiaMedTest {
    void SetUp() override
    {
        DiaMedTest::SetUp();
        if (IsSkipped()) return;
        gUserCode = QStringLiteral("12");
    }
    // An admission waiting for its blood group and screening; the patient's unit request.
    void waiting(const QString& pnr, const QString& auf, const QString& surname)
    {
        admitted(pnr, auf, 0, 0, surname);
        row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "aktiv"}, {pnr + auf, pnr, auf, -1});
        row("patkr_a", {"pnr", "aufnahme", "aktiv"}, {pnr, auf, -1});
        row("Pat_stat", {"Intpstat", "pnr", "aufnahme", "stat", "aktiv"}, {pnr + auf, pnr, auf, QStringLiteral("STAT1"), -1});
    }
    frmDiaData* takeOverPatients(const QList<sim::Patient>& list, const QString& file = QStringLiteral("run1.txt"))
    {
        QList<sim::Card> all;
        for (const sim::Patient& p : list) all << cards(p);
        writeFile(all, file);
        return takeOver(file);
    }
    // The analysis screen a transfer opened lists its work as its loader does once it runs.
    void settleAnalysisScreen()
    {
        if (auto* b = qobject_cast<frmBgranalyse*>(screens::instance(QStringLiteral("frmBgranalyse"))))
            for (int n : {4, 5, 1}) fire(b, n);
    }
    // Presses "Daten übernehmen" for the patient.
    bool transfer(frmDiaData* s, const QString& pnr, const QString& auf)
    {
        if (!choose(s, pnr, auf) || !s->Command1->isEnabled()) return false;
        QTest::mouseClick(s->Command1, Qt::LeftButton);
        return true;
    }
    static sim::Patient patient(const char* pnr, const char* auf, const char* surname)
    {
        sim::Patient p;
        p.pnr = QString::fromLatin1(pnr);
        p.aufnahme = QString::fromLatin1(auf);
        p.surname = QString::fromLatin1(surname);
        return p;
    }
    void everyDetailOn()
    {
        setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
        setSetting(QStringLiteral("AK_SCR_DETAIL_BGRANALYSE"), 1);
        setSetting(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE"), 1);
        setSetting(QStringLiteral("LEISTUNG_RH_ID"), QStringLiteral("RH"));
        setSetting(QStringLiteral("LEISTUNG_SGP_ID"), QStringLiteral("SGP"));
        setSetting(QStringLiteral("LEISTUNG_BGR_ID"), QStringLiteral("BGR"));
    }
};

TEST_P(DiaMedTransfer, ACompletePatientIsArchivedPostedAndLeavesTheList)
{
    everyDetailOn();
    waiting(QStringLiteral("10000001"), QStringLiteral("0001"), QStringLiteral("MUSTER"));
    waiting(QStringLiteral("10000002"), QStringLiteral("0002"), QStringLiteral("BECK"));
    frmDiaData* s = takeOverPatients({patient("10000001", "0001", "Muster"), patient("10000002", "0002", "Beck")});
    ASSERT_TRUE(s);
    ASSERT_EQ(count(QStringLiteral("DiaErg")), 8);

    ASSERT_TRUE(transfer(s, QStringLiteral("10000002"), QStringLiteral("0002")));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    // The cards: archived whole, gone from DiaErg; the other patient's stay.
    EXPECT_EQ(count(QStringLiteral("DiaErg"), QStringLiteral("pnr = '10000002'")), 0);
    EXPECT_EQ(count(QStringLiteral("DiaErg"), QStringLiteral("pnr = '10000001'")), 4);
    EXPECT_EQ(column(QStringLiteral("SELECT INTDIA || '|' || TEST || '|' || BEZEICHNUN || '|' || PNR || '|' || AUFNAHME || '|' || E1 || "
                                    "'/' || E2 || '/' || E3 || '/' || E4 || '/' || E5 || '/' || E6 || '|' || wannerg || '|' || WERERG || "
                                    "'|' || ERGEBNIS || '|' || AKTIV || '|' || KARTENNR || '|' || WANNERG2 FROM DIAE1OLD ORDER BY KARTENNR")),
              (QStringList{"000000052024.03.1514:22:01|PR01|ABO/D + Revers|10000002|0002|++++/-/++++/++++/++++/-|"
                           "2024.03.1514:22:01|12|Gruppe: A Rh (D): positiv|-1|00000005|15.03.2024 13:06",
                           "000000062024.03.1514:22:01|PR09a|Rh-Subgroups + K|10000002|0002|++++/++++/-/++++/-/-|"
                           "2024.03.1514:22:01|12|Phänotyp: Cc..ee Kell: negativ|-1|00000006|15.03.2024 13:06",
                           "000000072024.03.1514:22:01|PR13g|ID-DiaCell I-II-III|10000002|0002|-/-/-/-/-/-|"
                           "2024.03.1514:22:01|12|A.S. Enzymtest: negativ A.S. Coombstest: negativ|-1|00000007|15.03.2024 13:06",
                           "000000082024.03.1514:22:01|PR07|ABO Revers|10000002|0002|///-/-/++++|"
                           "2024.03.1514:22:01|12|Gruppe: A|-1|00000008|15.03.2024 13:06"}));
    // The screening result and its count, the reading posted as first reading, master and search pattern.
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = '10000002'")), "negativ");
    EXPECT_EQ(value(QStringLiteral("SELECT negativ FROM akscraz WHERE aktiv = -1")), "1");
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000002' AND aktiv = -1")), "12");
    EXPECT_EQ(value(QStringLiteral("SELECT bgrmuster FROM patkr_a WHERE pnr = '10000002'")), "A +");
    EXPECT_EQ(vb::trim(value(QStringLiteral("SELECT bgr FROM patstamm WHERE pnr = '10000002' AND aktiv = -1"))).left(3), "A +");
    // Raw readings: the screening cells, the detail writer's rows and this screen's own rows.
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("bereich = 'AKSCREE' AND bestimmung = 'IDCOOMBS'")), 6);
    EXPECT_EQ(column(QStringLiteral("SELECT Gruppe || '/' || Art || '/' || Ergebnis FROM rohdata WHERE bereich = 'BGR1' AND "
                                    "bestimmung = 'ID' AND Gruppe IN ('SGP', 'BGR', 'RH') ORDER BY Gruppe, Art")),
              (QStringList{"BGR/A/++++", "BGR/AB/++++", "BGR/B/-", "BGR/ERGEBNIS/A", "RH/CDE/++++", "RH/D/++++", "RH/RhKO/-",
                           "SGP/A1/-", "SGP/A2/-", "SGP/B/++++", "SGP/ERGEBNIS/A"}));
    EXPECT_TRUE(value(QStringLiteral("SELECT introhdata FROM rohdata WHERE Gruppe = 'RH' AND Art = 'D' AND bereich = 'BGR1'"))
                    .startsWith(QStringLiteral("100000020002IDBGR1RHD02024.03.1514:22:01")));
    EXPECT_TRUE(booked.contains(QStringLiteral("10000002/0002 RH 1")));
    EXPECT_TRUE(booked.contains(QStringLiteral("10000002/0002 SGP 1")));
    EXPECT_TRUE(booked.contains(QStringLiteral("10000002/0002 BGR 1")));
    // The findings print for an admission after the first; the analysis screen moved on.
    EXPECT_EQ(printed, QStringList{"bgrbef 10000002/0002 1"});
    EXPECT_TRUE(screens::instance(QStringLiteral("frmBgranalyse")));
    EXPECT_EQ(patients(s), QStringList{"10000001/0001"});
    EXPECT_EQ(s->Label1->text(), "");
    EXPECT_FALSE(s->Command1->isEnabled());

    // The first admission: posted, but no findings print.
    settleAnalysisScreen();
    printed.clear();
    ASSERT_TRUE(transfer(s, QStringLiteral("10000001"), QStringLiteral("0001")));
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000001' AND aktiv = -1")), "12");
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(count(QStringLiteral("DiaErg")), 0);
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD")), 8);
}

TEST_P(DiaMedTransfer, APositiveScreenRequestsIdentificationAndCoombsBySetting)
{
    for (int coombs : {0, 1}) {
        setSetting(QStringLiteral("AKSTPOS_TO_AKB_DCT_MCT"), coombs);
        const QString pnr = QStringLiteral("1000001%1").arg(coombs);
        waiting(pnr, QStringLiteral("0002"), QStringLiteral("POS"));
        sim::Patient p = patient("", "0002", "Pos");
        p.pnr = pnr;
        p.screen = QStringLiteral("positiv");
        frmDiaData* s = takeOverPatients({p}, QStringLiteral("run%1.txt").arg(coombs));
        ASSERT_TRUE(s);
        ASSERT_TRUE(transfer(s, pnr, QStringLiteral("0002")));
        settleAnalysisScreen();
        EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ?"), {pnr}), "positiv");
        EXPECT_EQ(value(QStringLiteral("SELECT verdacht FROM ak_befun WHERE pnr = ?"), {pnr}), "-1");
        EXPECT_EQ(count(QStringLiteral("MCoombs"), QStringLiteral("pnr = ?"), {pnr}), coombs);
        EXPECT_EQ(count(QStringLiteral("dCoombs"), QStringLiteral("pnr = ?"), {pnr}), coombs);
        screens::closeWindow(s);
    }
    EXPECT_EQ(value(QStringLiteral("SELECT positiv FROM akscraz WHERE aktiv = -1")), "2");
}

// The screening's result and the month's count of it stand or fall together: a count that cannot
// be written leaves the request open and nothing counted.
TEST_P(DiaMedTransfer, AScreeningWhoseCountFailsIsNotStored)
{
    const QString pnr = QStringLiteral("10000021");
    waiting(pnr, QStringLiteral("0002"), QStringLiteral("CNT"));
    sim::Patient p = patient("", "0002", "Cnt");
    p.pnr = pnr;
    p.screen = QStringLiteral("positiv");
    frmDiaData* s = takeOverPatients({p});
    ASSERT_TRUE(s);
    Proc::failStepForTest(QStringLiteral("ana_anz"), 2);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    const bool moved = transfer(s, pnr, QStringLiteral("0002"));
    Proc::failStepForTest(QString(), 0);
    ASSERT_TRUE(moved);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ?"), {pnr}), "<NULL>");
    EXPECT_EQ(count(QStringLiteral("akscraz")), 0);
    EXPECT_EQ(count(QStringLiteral("ak_befun"), QStringLiteral("pnr = ?"), {pnr}), 0);
    screens::closeWindow(s);
}

// A positive screening of an admission whose differentiation is requested already: the request
// stands, said on the status line; nobody is told to admit the patient again.
TEST_P(DiaMedTransfer, AnExistingIdentificationIsNamedAndTheTransferGoesOn)
{
    waiting(QStringLiteral("10000001"), QStringLiteral("0002"), QStringLiteral("POS"));
    row("ak_befun", {"intak", "pnr", "aufnahme", "verdacht", "aktiv"},
        {QStringLiteral("x"), QStringLiteral("10000001"), QStringLiteral("0002"), 0, -1});
    sim::Patient p = patient("10000001", "0002", "Pos");
    p.screen = QStringLiteral("positiv");
    frmDiaData* s = takeOverPatients({p});
    ASSERT_TRUE(s);
    ASSERT_TRUE(transfer(s, QStringLiteral("10000001"), QStringLiteral("0002")));
    EXPECT_EQ(messages(), QStringList());
    EXPECT_TRUE(menus::said().contains("Antikörperdifferenzierung bereits angefordert")) << menus::said().toStdString();
    EXPECT_EQ(count(QStringLiteral("ak_befun")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000001' AND aktiv = -1")), "12");
}

TEST_P(DiaMedTransfer, AReadingAgainstTheMasterIsRefusedAndTheScreenStillMovesOn)
{
    everyDetailOn();
    // The withdrawn determination is queued again without its work-list print.
    setSetting(QStringLiteral("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG"), 0);
    waiting(QStringLiteral("10000001"), QStringLiteral("0002"), QStringLiteral("MUSTER"));
    db().execute(QStringLiteral("UPDATE patstamm SET bgr = 'B +' WHERE pnr = '10000001'"));
    frmDiaData* s = takeOverPatients({patient("10000001", "0002", "Muster")});
    ASSERT_TRUE(s);
    ASSERT_TRUE(transfer(s, QStringLiteral("10000001"), QStringLiteral("0002")));
    EXPECT_TRUE(messages().contains(
        QStringLiteral("Die eingegebene Blutgruppen stimmt nicht mit der im Patientenstamm überein! |48")))
        << messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000001' AND aktiv = -1")), "0");
    EXPECT_EQ(value(QStringLiteral("SELECT bgr FROM patstamm WHERE pnr = '10000001' AND aktiv = -1")), "B +");
    EXPECT_EQ(value(QStringLiteral("SELECT bgrmuster FROM patkr_a WHERE pnr = '10000001'")), "<NULL>");
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("bestimmung = 'ID'")), 0);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(screens::instance(QStringLiteral("frmBgranalyse")));
    // The refused reading's cards stay listed, to correct or to archive without a group; its
    // screening waits with them.
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD")), 0);
    EXPECT_EQ(count(QStringLiteral("DiaErg")), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = '10000001'")), "<NULL>");
}

// The group card's control well judges its Rh as a person's reading is judged: a "+" stands only on
// a read negative control; otherwise the Rh waits for the person, and a "+" entered is refused with
// the cards kept.
TEST_P(DiaMedTransfer, TheGroupCardsControlWellDecidesARhPositiveReading)
{
    const struct {
        const char* control;
        const char* refusal;  // nullptr: "A +" posted
    } cases[] = {
        {"-", nullptr},
        {"++++", "Das gewählte Ergebnis Rh positiv passt nicht zu den abgelesenen Reaktionen (Kontrolle ++++). Bitte prüfen."},
        {"(+)", "Das gewählte Ergebnis Rh positiv passt nicht zu den abgelesenen Reaktionen (Kontrolle (+)). Bitte prüfen."},
        {"", "Das gewählte Ergebnis Rh positiv passt nicht zu den abgelesenen Reaktionen (Kontrolle nicht abgelesen). Bitte prüfen."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        const QString pnr = QStringLiteral("1000002%1").arg(++n);
        waiting(pnr, QStringLiteral("0002"), QStringLiteral("MUSTER"));
        sim::Patient p = patient(pnr.toLatin1().constData(), "0002", "Muster");
        p.control = QString::fromLatin1(c.control);
        frmDiaData* s = takeOverPatients({p}, QStringLiteral("run%1.txt").arg(n));
        ASSERT_TRUE(s);
        ASSERT_TRUE(choose(s, pnr, QStringLiteral("0002")));
        EXPECT_EQ(s->vlxBgrDetail3->cellValue(3), QString::fromLatin1(c.control));
        platform::script::clearShown();
        if (!c.refusal) {
            EXPECT_EQ(s->rh, "+");
            QTest::mouseClick(s->Command1, Qt::LeftButton);
            EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr}), "12");
            EXPECT_EQ(value(QStringLiteral("SELECT BGR FROM patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr}).left(3), "A +");
            EXPECT_EQ(count(QStringLiteral("DiaErg"), QStringLiteral("pnr = ?"), {pnr}), 0);
        } else {
            // The card's "positiv" does not stand: the Rh is asked for.
            EXPECT_EQ(s->rh, " ");
            EXPECT_FALSE(s->Text2->isHidden());
            EXPECT_FALSE(s->Command1->isEnabled());
            // A "+" entered in the box is refused, nothing archived or posted, the patient kept.
            QTest::mouseClick(s->Text2, Qt::LeftButton);
            QTest::mouseClick(s->Text2, Qt::LeftButton);
            ASSERT_EQ(s->rh, "+");
            ASSERT_TRUE(s->Command1->isEnabled());
            QTest::mouseClick(s->Command1, Qt::LeftButton);
            EXPECT_EQ(platform::script::shownPrompts(), QStringList{QString::fromUtf8(c.refusal)});
            EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr}), "0");
            EXPECT_EQ(count(QStringLiteral("DiaErg"), QStringLiteral("pnr = ?"), {pnr}), 4);
            EXPECT_EQ(count(QStringLiteral("DIAE1OLD"), QStringLiteral("PNR = ?"), {pnr}), 0);
            EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = ?"), {pnr}), 0);
            EXPECT_EQ(s->Label1->text(), pnr);
            EXPECT_TRUE(s->Command1->isEnabled());
        }
        screens::closeWindow(s);
    }
}

// A control well that voids the Rh leaves no group to transfer: the person closes the cards without
// one, on her word, recorded with who and why; the settled screening is posted, no group anywhere.
TEST_P(DiaMedTransfer, CardsWhoseControlVoidsTheRhAreArchivedWithoutAGroup)
{
    const QString pnr = QStringLiteral("10000031"), other = QStringLiteral("10000032");
    waiting(pnr, QStringLiteral("0002"), QStringLiteral("MUSTER"));
    waiting(other, QStringLiteral("0002"), QStringLiteral("BECK"));
    sim::Patient voided = patient("10000031", "0002", "Muster"), raced = patient("10000032", "0002", "Beck");
    voided.control = raced.control = QStringLiteral("++++");
    frmDiaData* s = takeOverPatients({voided, raced});
    ASSERT_TRUE(s);
    ASSERT_TRUE(choose(s, pnr, QStringLiteral("0002")));
    ASSERT_FALSE(s->Command1->isEnabled());
    ASSERT_TRUE(s->cmdOhneBlutgruppe->isEnabled());
    const QString asked = QStringLiteral("Die Karten von Patient 10000031, Aufnahme 0002 werden ohne Blutgruppe archiviert: Rh (D) nicht "
                                         "bestimmbar (Kontrolle ++++). Es wird keine Blutgruppe übernommen; die Blutgruppe muss neu "
                                         "bestimmt werden. Fortfahren?");
    // "Nein": nothing happens.
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    QTest::mouseClick(s->cmdOhneBlutgruppe, Qt::LeftButton);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{asked});
    EXPECT_EQ(count(QStringLiteral("DiaErg"), QStringLiteral("pnr = ?"), {pnr}), 4);
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD")), 0);

    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    QTest::mouseClick(s->cmdOhneBlutgruppe, Qt::LeftButton);
    EXPECT_EQ(platform::script::shownPrompts(),
              (QStringList{asked, QStringLiteral("Karten von Patient 10000031, Aufnahme 0002 ohne Blutgruppe archiviert (Rh (D) nicht "
                                                 "bestimmbar (Kontrolle ++++)). Bitte die Blutgruppe neu bestimmen.")}));
    EXPECT_EQ(count(QStringLiteral("DiaErg"), QStringLiteral("pnr = ?"), {pnr}), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT WERERG || '|' || GRUND FROM DIAE1OLD WHERE PNR = ?"), {pnr}),
              QStringList{"12|Rh (D) nicht bestimmbar (Kontrolle ++++)"});
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD"), QStringLiteral("PNR = ?"), {pnr}), 4);
    // No group: neither as a reading nor on the master nor as raw readings; the determination stays open.
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr}), "0");
    EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(BGR, '') FROM patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr}), "");
    EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(Bgr, '') FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}), "");
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = ? AND bereich <> 'AKSCREE'"), {pnr}), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ?"), {pnr}), "negativ");
    EXPECT_TRUE(s->Label1->text().isEmpty());

    // The other patient's cards, closed on another workstation while shown here: nothing twice.
    ASSERT_TRUE(choose(s, other, QStringLiteral("0002")));
    ASSERT_TRUE(s->cmdOhneBlutgruppe->isEnabled());
    openAnother().execute(QStringLiteral("DELETE FROM DiaErg WHERE kartennr = (SELECT MIN(kartennr) FROM DiaErg WHERE pnr = ?)"), {other});
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    QTest::mouseClick(s->cmdOhneBlutgruppe, Qt::LeftButton);
    EXPECT_EQ(platform::script::shownPrompts().value(1),
              QStringLiteral("Die Karten des Patienten 10000032 0002 wurden inzwischen an einem anderen Arbeitsplatz übernommen."));
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD"), QStringLiteral("PNR = ?"), {other}), 0);
    EXPECT_EQ(count(QStringLiteral("DiaErg"), QStringLiteral("pnr = ?"), {other}), 3);
    EXPECT_TRUE(value(QStringLiteral("SELECT COALESCE(erg, '') FROM AK_SCREE WHERE pnr = ?"), {other}).isEmpty());
}

TEST_P(DiaMedTransfer, ASecondTransferWritesTheReactionsAgainButNoSecondResult)
{
    setSetting(QStringLiteral("LEISTUNG_RH_ID"), QStringLiteral("RH"));
    setSetting(QStringLiteral("LEISTUNG_BGR_ID"), QStringLiteral("BGR"));
    waiting(QStringLiteral("10000001"), QStringLiteral("0002"), QStringLiteral("MUSTER"));
    frmDiaData* s = takeOverPatients({patient("10000001", "0002", "Muster")});
    ASSERT_TRUE(s);
    ASSERT_TRUE(choose(s, QStringLiteral("10000001"), QStringLiteral("0002")));
    s->write_detail_bgr(QStringLiteral("10000001"), QStringLiteral("0002"), QStringLiteral("BGR1"));
    s->write_detail_bgr(QStringLiteral("10000001"), QStringLiteral("0002"), QStringLiteral("BGR1"));
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("Gruppe = 'RH' AND Art = 'D'")), 2);
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("Art = 'ERGEBNIS' AND Gruppe = 'BGR'")), 1);
    EXPECT_EQ(booked.count(QStringLiteral("10000001/0002 RH 1")), 2);
    EXPECT_EQ(booked.count(QStringLiteral("10000001/0002 BGR 1")), 1);
}

TEST_P(DiaMedTransfer, TheArchiveStandsOrFallsWhole)
{
    waiting(QStringLiteral("10000001"), QStringLiteral("0002"), QStringLiteral("MUSTER"));
    frmDiaData* s = takeOverPatients({patient("10000001", "0002", "Muster")});
    ASSERT_TRUE(s);
    // A failure inside the archive's unit of work: nothing archived, nothing removed, nothing posted.
    frmDiaData::insideArchiveForTest() = [](db::Database&) { throw HemoraError(err::InternalError, QStringLiteral("test")); };
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    ASSERT_TRUE(transfer(s, QStringLiteral("10000001"), QStringLiteral("0002")));
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD")), 0);
    EXPECT_EQ(count(QStringLiteral("DiaErg")), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = '10000001'")), "<NULL>");
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000001' AND aktiv = -1")), "0");

    // The reading's step failing: the cards are archived with the reading or not at all.
    frmDiaData::insideArchiveForTest() = {};
    s->SSDBGrid2->setEnabled(true);
    Proc::failStepForTest(QStringLiteral("Command1_Click"), 8);
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    ASSERT_TRUE(transfer(s, QStringLiteral("10000001"), QStringLiteral("0002")));
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD")), 0);
    EXPECT_EQ(count(QStringLiteral("DiaErg")), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000001' AND aktiv = -1")), "0");

    // A step failing after the reading stood: the cards stay archived with it.
    s->SSDBGrid2->setEnabled(true);
    Proc::failStepForTest(QStringLiteral("Command1_Click"), 9);
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    ASSERT_TRUE(transfer(s, QStringLiteral("10000001"), QStringLiteral("0002")));
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD")), 4);
    EXPECT_EQ(count(QStringLiteral("DiaErg")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000001' AND aktiv = -1")), "12");
}

// The reading and the card's reactions are one unit of work: a reaction row that fails takes the
// reading with it, and nothing of either stays.
TEST_P(DiaMedTransfer, AFailedReactionRowLeavesNoReadingAndNoReaction)
{
    everyDetailOn();
    waiting(QStringLiteral("10000001"), QStringLiteral("0002"), QStringLiteral("MUSTER"));
    frmDiaData* s = takeOverPatients({patient("10000001", "0002", "Muster")});
    ASSERT_TRUE(s);
    Proc::failStepForTest(QStringLiteral("write_detail_bgr"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    ASSERT_TRUE(transfer(s, QStringLiteral("10000001"), QStringLiteral("0002")));
    EXPECT_GT(ErrDesk::instance().errorsShown(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000001' AND aktiv = -1")), "0");
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = '10000001' AND bereich <> 'AKSCREE'")), 0);
}

TEST_P(DiaMedTransfer, CardsTransferredElsewhereMeanwhilePostNothingTwice)
{
    waiting(QStringLiteral("10000001"), QStringLiteral("0002"), QStringLiteral("MUSTER"));
    frmDiaData* s = takeOverPatients({patient("10000001", "0002", "Muster")});
    ASSERT_TRUE(s);
    ASSERT_TRUE(choose(s, QStringLiteral("10000001"), QStringLiteral("0002")));
    // Another workstation archived and removed one of the shown cards.
    openAnother().execute(QStringLiteral("DELETE FROM DiaErg WHERE kartennr = '00000002'"));
    QTest::mouseClick(s->Command1, Qt::LeftButton);
    // The reading is refused in its own unit: nothing of it, its cards or its screening stands.
    EXPECT_EQ(messages(), QStringList{"Die Karten des Patienten 10000001 0002 wurden inzwischen an einem anderen Arbeitsplatz "
                                      "übernommen.|16"});
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD")), 0);
    EXPECT_EQ(count(QStringLiteral("DiaErg")), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000001' AND aktiv = -1")), "0");
}

// The transfer removes the rows it listed and no other: a row of the same card number another
// workstation holds (another patient's reading, a withdrawn one) stays; a listed row read again on
// another workstation meanwhile (its wells changed) refuses the transfer, nothing archived.
TEST_P(DiaMedTransfer, TheTransferRemovesOnlyTheCardRowsItListed)
{
    waiting(QStringLiteral("10000001"), QStringLiteral("0002"), QStringLiteral("MUSTER"));
    waiting(QStringLiteral("10000003"), QStringLiteral("0001"), QStringLiteral("BECK"));
    frmDiaData* s = takeOverPatients({patient("10000001", "0002", "Muster"), patient("10000003", "0001", "Beck")});
    ASSERT_TRUE(s);
    ASSERT_TRUE(choose(s, QStringLiteral("10000001"), QStringLiteral("0002")));
    db::Database other = openAnother();
    const QString same = QStringLiteral("INSERT INTO DiaErg (pnr, aufnahme, test, kartennr, ergebnis, transmit, aktiv, intdia) "
                                        "VALUES (?, ?, 'PR01', '00000002', 'Gruppe: 0', 0, ?, ?)");
    other.execute(same, {QStringLiteral("10000009"), QStringLiteral("0001"), -1, QStringLiteral("100000090001PR01")});
    other.execute(same, {QStringLiteral("10000001"), QStringLiteral("0002"), 0, QStringLiteral("100000010002PR01alt")});
    QTest::mouseClick(s->Command1, Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000001' AND aktiv = -1")), "12");
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD")), 4);
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || '/' || aktiv FROM DiaErg WHERE pnr <> '10000003' ORDER BY pnr")),
              (QStringList{"10000001/0", "10000009/-1"}));

    // Listed, then changed on another workstation: refused whole.
    settleAnalysisScreen();
    ASSERT_TRUE(choose(s, QStringLiteral("10000003"), QStringLiteral("0001")));
    openAnother().execute(QStringLiteral("UPDATE DiaErg SET e2 = '++++' WHERE pnr = '10000003' AND test = 'PR01'"));
    platform::script::clearShown();
    QTest::mouseClick(s->Command1, Qt::LeftButton);
    EXPECT_EQ(messages(), QStringList{"Die Karten des Patienten 10000003 0001 wurden inzwischen an einem anderen Arbeitsplatz "
                                      "übernommen.|16"});
    EXPECT_EQ(count(QStringLiteral("DIAE1OLD"), QStringLiteral("pnr = '10000003'")), 0);
    EXPECT_EQ(count(QStringLiteral("DiaErg"), QStringLiteral("pnr = '10000003'")), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '10000003' AND aktiv = -1")), "0");
}

HEMORA_DB_TEST_SUITE(DiaMedTransfer);
