/*
 * Runs Module6's patient panels against a recording screen double and checks the texts and flags
 * they leave there. Info_daten fills the history fields from findings, screenings, units and
 * incidents, or from the archive services; PATSTAMM_INFO fills the master data from the patient
 * list or the hospital system. Both reach the screen and the services through globals that the
 * fixture sets and TearDown clears. Settings switch between display variants, and a test often
 * calls the same panel again after changing one, so screen fields carry over from call to call.
 */
#include "AdmissionScreenDouble.h"
#include "LookupFixture.h"

#include "core/Settings.h"
#include "data/LookupServices.h"
#include "data/Module6_summaries.h"

using namespace hemora;
using Known = IAdmissionScreen::Known;

namespace {

struct PatientPanels : test::LookupTest {
    test::AdmissionScreenDouble screen;
    QStringList archiveCalls;
    void SetUp() override
    {
        test::LookupTest::SetUp();
        if (IsSkipped()) return;
        // The global now points at a member of this fixture, so TearDown has to clear it before
        // the fixture is destroyed.
        setAdmissionScreen(&screen);
        lookupServices().LastDCT4Patient = [this](const QString& pnr, db::Database&) {
            archiveCalls << QStringLiteral("DCT ") + pnr;
            return QStringLiteral("letzter DCT: negativ 01.01.2020");
        };
        // Records pnr, az and ask in one string, so a test can check the arguments as well as the
        // order of the calls; ak and aks are the outputs.
        lookupServices().AKStatus4Patient = [this](const QString& pnr, QString& ak, QString& aks, const QString& az,
                                                   short ask, db::Database&) {
            archiveCalls << QStringLiteral("AKS %1 %2 %3").arg(pnr, az).arg(ask);
            ak = QStringLiteral("Anti D (Archiv)");
            aks = QStringLiteral("letzter AKS: negativ 2020.01.0100:00:00");
        };
        // Only P1 has a text, which lets a test compare the display with and without one.
        lookupServices().GetDWLang = [](const QString& pnr, db::Database&) {
            return pnr == QLatin1String("P1") ? QStringLiteral("DW Typ 1") : QString();
        };
    }
    void TearDown() override
    {
        setAdmissionScreen(nullptr);
        // Drops the lambdas, two of which hold this fixture's address.
        lookupServices() = LookupServices();
        // The hospital names are globals too; a first name left over from one test would override
        // the screen's in the next.
        gKisName.clear();
        gKisVorname.clear();
        test::LookupTest::TearDown();
    }
    // The empty second argument is what AKStatus4Patient would receive as az; ArchiveMode passes
    // MAC7 to show that.
    void history(const char* pnr = "P1") { Module6::Info_daten(QString::fromUtf8(pnr), QString(), db()); }
    void unit(const char* table, const char* knr, const char* bart, const char* stat, const char* pnr = "P1")
    {
        row(table, {"knr", "bart", "stat", "pnr", "aktiv"}, {knr, bart, stat, pnr, -1});
    }
};

TEST_P(PatientPanels, PatientWithoutHistoryClearsWhatThePreviousPatientLeft)
{
    // Stale text is planted first, because fields that start out empty could not show that
    // Info_daten clears them.
    for (const char* f : {"LAK", "AK_TXT", "Label24", "L_AKST", "L_Transfusionszwischenfall", "lblEigenblut"})
        screen.field[f] = QStringLiteral("vom vorigen Patienten");
    screen.field["LblKonserveAusgegeben"] = QStringLiteral("Kons.Status VER: 999, ");
    history();
    for (const char* f : {"LAK", "AK_TXT", "Label24", "L_AKST", "L_Transfusionszwischenfall", "lblEigenblut"})
        EXPECT_EQ(screen.field[f], QString()) << f;
    // With no finding stored, the DCT line comes from the service; FindingsTextReplacementAndCut
    // shows that a finding row keeps both archive services from being called.
    EXPECT_EQ(screen.field["l_DCT"], QStringLiteral("letzter DCT: negativ 01.01.2020"));
    // This field falls back to its caption, not to an empty text.
    EXPECT_EQ(screen.field["LblKonserveAusgegeben"], Module6::kAusgegebeneKonserven);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(PatientPanels, FindingsTextReplacementAndCut)
{
    // Suspected (-1) but not found (0): the default variant shows the same fixed text in both
    // fields.
    row("ak_befun", {"pnr", "aufnahme", "aktiv", "verdacht", "gefunden", "code"}, {"P1", "0001", -1, -1, 0, 5});
    history();
    EXPECT_EQ(screen.field["LAK"], Module6::kVerdachtText);
    EXPECT_EQ(screen.field["AK_TXT"], Module6::kVerdachtText);
    EXPECT_EQ(screen.field["Label24"], QStringLiteral("AK-Befund in der Patientenhistorie gefunden"));
    EXPECT_EQ(screen.field["L_AKST"], QString());  // cleared at the start, not written in this branch
    EXPECT_TRUE(archiveCalls.isEmpty());

    // In this variant a mere suspicion shows the configured replacement text, and nothing while
    // none is configured.
    settings::setInteger(QStringLiteral("PATAUF_AKTEXTVERS"), 1);
    history();
    EXPECT_EQ(screen.field["LAK"], QString());  // suspicion without an open finding
    settings::setText(QStringLiteral("ERSATZTEXT_4_AKIRREGULAER_SCREEN"), QStringLiteral("Irreguläre AK möglich"));
    history();
    EXPECT_EQ(screen.field["LAK"], QStringLiteral("Irreguläre AK möglich"));

    db().execute(QStringLiteral("DELETE FROM ak_befun"));
    // 5 characters of "Anti " plus 55 make exactly 60, the longest finding shown whole. The 61st
    // character added below is cut off and five dots follow the first 60.
    const QString sixty = QStringLiteral("Anti ") + QString(55, QLatin1Char('x'));
    row("ak_befun", {"pnr", "aufnahme", "aktiv", "befund", "code"}, {"P1", "0001", -1, sixty, 5});
    history();
    EXPECT_EQ(screen.field["LAK"], sixty);
    db().execute(QStringLiteral("UPDATE ak_befun SET befund = ?"), {sixty + QStringLiteral("y")});
    history();
    EXPECT_EQ(screen.field["LAK"], sixty + QStringLiteral("....."));
}

TEST_P(PatientPanels, LastScreeningText)
{
    const auto scr = [&](const char* erg, const char* when) {
        row("ak_scree", {"pnr", "aufnahme", "aktiv", "erg", "wannein"}, {"P1", "0001", -1, erg, when});
    };
    // wannein holds date and time with no separator: 2020.03.0510:15:00 is 05.03.2020 at 10:15:00.
    scr("negativ", "2020.03.0510:15:00");
    scr("positiv", "2020.04.0108:00:00");
    scr("negativ", "2020.05.0109:30:00");
    history();
    // By default a positive screening outranks a later negative one: April's positive is shown
    // although May's negative is newer.
    EXPECT_EQ(screen.field["L_AKST"], QStringLiteral("Letzter AK-ST war POSITIV vom 01.04.2020 08:00:00"));
    // Here the newest screening decides: May's negative is named, and once the June one with
    // result fraglich is newest, the field is empty.
    settings::setInteger(QStringLiteral("LAST_AKSVERSION"), 1);
    history();
    EXPECT_EQ(screen.field["L_AKST"], QStringLiteral("Letzter neg. AK-ST vom 01.05.2020 09:30:00"));
    scr("fraglich", "2020.06.0100:00:00");
    history();
    EXPECT_EQ(screen.field["L_AKST"], QString());
    EXPECT_EQ(screen.field["Label24"], QString());
}

TEST_P(PatientPanels, UnitsSampleAndIncident)
{
    // Units are counted by type and status, so two BER and one RES give "2 EK BER,  1 EK RES".
    unit("blutban1", "1", "EK", "BER");
    unit("blutban1", "2", "EK", "BER");
    unit("blutban1", "3", "EK", "RES");
    history();
    EXPECT_EQ(screen.field["lblEigenblut"], QStringLiteral("Konserven  2 EK BER,  1 EK RES, "));
    EXPECT_EQ(screen.field["L_Transfusionszwischenfall"], QString());

    settings::setInteger(QStringLiteral("KREUZBLUT"), 72);
    row("patdat", {"pnr", "aufnahme", "aktiv", "end"}, {"P1", "0001", -1, 202603311015.0});  // this minute: gone
    history();
    EXPECT_EQ(screen.field["lblEigenblut"], QStringLiteral("Konserven  2 EK BER,  1 EK RES, "));
    // The end reads as year, month, day, hour and minute. This one lies a day after the sample
    // above, which had just run out, so the cross-match sample now counts as present.
    row("patdat", {"pnr", "aufnahme", "aktiv", "end"}, {"P1", "0002", -1, 202604011015.0});
    // Unit 9 stands under P2 and reaches P1 only through the konszu row. It is therefore listed in
    // the group of multiply matched units, not in the first count, and the sample note follows
    // each group.
    unit("blutban1", "9", "TK", "BER", "P2");
    row("konszu", {"pnr", "aufnahme", "bart", "knr", "stat", "aktiv"}, {"P1", "0002", "TK", "9", "BER", -1});
    // The complication flag on a transfused unit raises the incident text, even though it belongs
    // to admission 0001 and the valid sample to 0002.
    row("verabr_k", {"pnr", "aufnahme", "knr", "bart", "komplika", "aktiv"}, {"P1", "0001", "5", "EK", -1, -1});
    history();
    EXPECT_EQ(screen.field["lblEigenblut"],
              QStringLiteral("Konserven  2 EK BER,  1 EK RES,  Kreuzblut vorhanden! Konserven (mehrfachgekreuzt)  1 TK "
                             "BER,  Kreuzblut vorhanden! "));
    EXPECT_EQ(screen.field["L_Transfusionszwischenfall"], QStringLiteral("TRANSFUSIONSZWISCHENFALL"));
}

TEST_P(PatientPanels, IssuedAndTransfusedUnits)
{
    settings::setInteger(QStringLiteral("KONS_AUSGABE_ANZEIGE"), 1);
    unit("blutban1", "100", "EK", "AUS");  // no movement row: not listed
    history();
    EXPECT_EQ(screen.field["LblKonserveAusgegeben"], Module6::kAusgegebeneKonserven);
    // Stored with blanks around the number, yet it must match movement row 101, whose issue date
    // is appended to the unit.
    unit("blutban1", " 101 ", "EK", "AUS");
    row("konsbew", {"pnr", "knr", "bart", "ausdat", "aktiv"}, {"P1", "101", "EK", "2020.03.05", -1});
    unit("ban1old", "201", "EK", "VER");
    history();
    EXPECT_EQ(screen.field["LblKonserveAusgegeben"],
              QStringLiteral("Kons.Status AUS: 101-2020.03.05,  Kons.Status VER: 201, "));
    // With no issued unit left, the transfused part stands alone and keeps its leading blank; its
    // heading appears once, before 201, and 202 just follows.
    db().execute(QStringLiteral("DELETE FROM blutban1"));
    unit("ban1old", "202", "EK", "VER");
    history();
    EXPECT_EQ(screen.field["LblKonserveAusgegeben"], QStringLiteral(" Kons.Status VER: 201,  202, "));
}

TEST_P(PatientPanels, ArchiveMode)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    Module6::Info_daten("P1", "MAC7", db());
    // The finding is asked for before the DCT, with the case number passed through and -1 as ask.
    EXPECT_EQ(archiveCalls, (QStringList{"AKS P1 MAC7 -1", "DCT P1"}));
    EXPECT_EQ(screen.field["LAK"], QStringLiteral("Anti D (Archiv)"));
    EXPECT_EQ(screen.field["Label24"], QStringLiteral("AK-Befund in der Patientenhistorie gefunden"));
    EXPECT_EQ(screen.field["L_AKST"], QStringLiteral("letzter AKS: negativ 2020.01.0100:00:00"));

    lookupServices().AKStatus4Patient = nullptr;  // not wired: the error handler, then the rest runs
    // Choice 1 lets Info_daten carry on after the error, so the units further down are still
    // shown.
    ErrDesk::instance().scriptChoices({1});
    unit("blutban1", "1", "EK", "RES");
    history();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(screen.field["lblEigenblut"], QStringLiteral("Konserven  1 EK RES, "));
}

TEST_P(PatientPanels, NoOpenScreenGoesToTheErrorHandler)
{
    // Undoes what SetUp installed; the missing screen must end as one reported error, not as a
    // crash.
    setAdmissionScreen(nullptr);
    ErrDesk::instance().scriptChoices({2});
    history();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
}

TEST_P(PatientPanels, MasterDataFromThePatientList)
{
    // The STD road reads this list. Its blood group is empty, so bgr is emptied and the blood
    // group request is ticked.
    screen.list = {{"NAME", "MEIER"}, {"VORNAME", "ANNA"}, {"GDAT", "01.02.1960"}, {"BGR", ""},
                   {"PNR", "P7"}, {"SVNR", "1234010260"}, {"GESCHLECHT", "W"}};
    QString bgr = QStringLiteral("x");
    Module6::PATSTAMM_INFO("STD", "P7", bgr, db());
    EXPECT_EQ(bgr, QString());
    EXPECT_TRUE(screen.flag["ChBgrBest"]);
    EXPECT_FALSE(screen.flag["C_AK_scr"]);
    EXPECT_TRUE(screen.flag["FrameKonservenanforderung.visible"]);
    EXPECT_EQ(screen.field["LName2"], QStringLiteral("MEIER"));
    EXPECT_EQ(screen.field["LKisNr2"], QStringLiteral("1234010260"));
    EXPECT_EQ(screen.field["LabelInfo"], QString());

    row("patbgr_a", {"pnr", "aufnahme", "aktiv"}, {"P7", "0001", -1});
    row("dat_an", {"pnr", "aufnahme", "aktiv"}, {"P7", "0001", -1});
    row("Intanm", {"pnr", "aufnahme", "aktiv"}, {"P7", "0001", -1});
    // Forgets the clicks of the first call, so that 0, 1, 0 below belongs to the second call
    // alone.
    screen.bgrClicks.clear();
    Module6::PATSTAMM_INFO("STD", "P7", bgr, db());
    EXPECT_FALSE(screen.flag["ChBgrBest"]);
    EXPECT_EQ(screen.bgrClicks, (QStringList{"0", "1", "0"}));
    EXPECT_EQ(screen.field["LabelInfo"], QStringLiteral("Anmerkungen für Patienten gefunden!"));
    EXPECT_EQ(screen.field["LIntAnm"], QStringLiteral("INTERNE Anmerkungen für Patienten gefunden!"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(PatientPanels, BloodGroupDisplayAndWeakDText)
{
    screen.list = {{"BGR", " A +CcD.ee+ "}, {"PNR", "P1"}};
    QString bgr;
    Module6::PATSTAMM_INFO("STD", "P1", bgr, db());
    // Without the display setting the group is only trimmed, inner blanks and signs staying as
    // stored.
    EXPECT_EQ(bgr, QStringLiteral("A +CcD.ee+"));
    EXPECT_FALSE(screen.flag["L_BGR_Korr.visible"]);

    settings::setInteger(QStringLiteral("DISPLAY_BLUTGRUPPE"), 1);
    Module6::PATSTAMM_INFO("STD", "P1", bgr, db());
    // The plus after A is spelled out as pos and the closing plus becomes K+.
    EXPECT_EQ(bgr, QStringLiteral("A  pos   CcD.ee K+ "));
    EXPECT_TRUE(screen.flag["L_BGR_Korr.visible"]);
    EXPECT_FALSE(screen.flag["LBgr2.visible"]);
    settings::setInteger(QStringLiteral("DWLANG"), 1);
    Module6::PATSTAMM_INFO("STD", "P1", bgr, db());
    // The extra text goes to the label only; bgr, which the caller gets back, stays without it.
    EXPECT_EQ(screen.field["L_BGR_Korr"], QStringLiteral("A  pos   CcD.ee K+  DW Typ 1"));
    EXPECT_EQ(bgr, QStringLiteral("A  pos   CcD.ee K+ "));

    settings::setInteger(QStringLiteral("DISPLAY_BLUTGRUPPE"), 0);
    // The long display had hidden LBgr2; it is made visible again by hand before the short display
    // is checked.
    screen.flag["LBgr2.visible"] = true;
    screen.list = {{"BGR", "A +Cc"}, {"PNR", "P2"}};
    Module6::PATSTAMM_INFO("STD", "P2", bgr, db());
    // P2 has no extra text: 5 characters and 8 blanks fill 13 places. P1's group below also takes
    // up 13 places before DW Typ 1 follows.
    EXPECT_EQ(screen.field["LBgr2"], QStringLiteral("A +Cc") + QString(8, QLatin1Char(' ')));
    screen.list = {{"BGR", "A +CcD.ee   +"}, {"PNR", "P1"}};
    Module6::PATSTAMM_INFO("STD", "P1", bgr, db());
    EXPECT_EQ(screen.field["LBgr2"], QStringLiteral("A +CcD.ee    DW Typ 1"));
}

TEST_P(PatientPanels, MasterDataFromTheHospitalSystem)
{
    // On the KIS road the name and number come from these screen fields, while the blood group
    // comes from the matching entry.
    screen.field["Lkisname"] = QStringLiteral("HUBER");
    screen.field["LKISVorname"] = QStringLiteral("EVA");
    screen.field["Lkismac20"] = QStringLiteral("MAC1");
    screen.matching = {{"BGR", "0 -"}, {"PNR", "P3"}};
    QString bgr;
    Module6::PATSTAMM_INFO("KIS", "P3", bgr, db());
    EXPECT_EQ(screen.field["LName2"], QStringLiteral("HUBER"));
    EXPECT_EQ(screen.field["tkisnr3"], QStringLiteral("MAC1"));
    EXPECT_EQ(bgr, QStringLiteral("0 -"));

    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    settings::setInteger(QStringLiteral("HEMORA_TESTMODUS"), 1);
    // Set only for the first name: EVELYN replaces the screen's EVA, while HUBER stays because
    // gKisName is empty.
    gKisVorname = QStringLiteral("EVELYN");
    Module6::PATSTAMM_INFO("KIS", "P3", bgr, db());  // no master row: blood group empty, request ticked
    EXPECT_EQ(screen.field["LName2"], QStringLiteral("HUBER"));
    EXPECT_EQ(screen.field["LVorname2"], QStringLiteral("EVELYN"));
    // The matching entry still offers 0 -, but in this mode the missing master row decides and
    // empties the group.
    EXPECT_EQ(bgr, QString());
    EXPECT_TRUE(screen.flag["ChBgrBest"]);
    // The prompt belongs to the test mode switched on above; it shows the first name actually
    // used.
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Lindgau PatstammInfo EVELYN")});
}

HEMORA_DB_TEST_SUITE(PatientPanels);

}  // namespace
