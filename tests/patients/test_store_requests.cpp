// The requests "&Weiter" writes with an admission: blood-group determination, screening, antibody
// identification with its Coombs requests, units, queue and DiaMed work-list rows, and the
// completion of an acute-issue admission.
#include "patients/CommitFixture.h"
#include "core/Clock.h"
#include "core/StartupTables.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>

namespace hemora::test {
namespace {

struct StoreRequests : CommitTest {
    // The findings print of an acute issue names its user.
    void addTables(schema::Catalog& c) override
    {
        CommitTest::addTables(c);
        schema::Catalog startup;
        schema::addStartupTables(startup);
        if (!c.table(QStringLiteral("pcode"))) c.add(*startup.table(QStringLiteral("pcode")));
    }
    // Rows of a table as "column=value" texts of the columns asked, in key order.
    QStringList rows(const QString& table, const QStringList& columns, const QString& order = QString())
    {
        QStringList out;
        const db::Recordset rs = db().query(QStringLiteral("SELECT %1 FROM %2%3")
                                                .arg(columns.join(QStringLiteral(", ")), table,
                                                     order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order));
        for (const QVariantList& r : rs.rows()) {
            QStringList cells;
            for (const QVariant& v : r) cells << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // An acute-issue admission of a new patient with the emergency group "A +CcD.ee-".
    frmPateinneux1& acuteNewPatient(const QString& screen)
    {
        gAcuteIssueMode = -1;
        setSetting(QStringLiteral("AK_SCR_ANZEIGE_AKUTEM_BLUTAUSGANG"), 1);
        frmPateinneux1& s = newPatient();
        enterGroup(s, screen);
        return s;
    }
    void enterGroup(frmPateinneux1& s, const QString& screen)
    {
        s.sBgrAkut() = QStringLiteral("A +");
        s.setEmergencyValue(S::Emergency::vlxBlutgruppePlus1, QStringLiteral("A"));
        s.setEmergencyValue(S::Emergency::vlxRhplus1, QStringLiteral("+"));
        s.setEmergencyValue(S::Emergency::vlxRhC1, QStringLiteral("Cc"));
        s.setEmergencyValue(S::Emergency::vlxRhD_1_m1, QStringLiteral("D."));
        s.setEmergencyValue(S::Emergency::vlxRhE1, QStringLiteral("ee"));
        s.setEmergencyValue(S::Emergency::vlxPosNegNT2, QStringLiteral("negativ"));
        s.setEmergencyValue(S::Emergency::vlxPosNegNT1, screen);
    }
};

// A new patient with units for antigen typing, a blood group, a screening and a suspected
// antibody: every request row with its values.
TEST_P(StoreRequests, NewPatientWithUnitsAnalysesAndScreening)
{
    setSetting(QStringLiteral("AKSTPOS_TO_AKB_DCT_MCT"), 1);
    setSetting(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
    // The antigen row's key needs the clock to move on by a second.
    QElapsedTimer run;
    run.start();
    clock::setForTest([run] { return fixedNow().addMSecs(run.elapsed()); });
    frmPateinneux1& s = newPatient();
    // As the screen's reset leaves the emergency screening control on a site that does not show it.
    s.setEmergencyVisible(S::Emergency::vlxPosNegNT1, false);
    s.setCaption(S::Caption::tkisnr3, QStringLiteral("AZ1"));
    s.setFieldText(S::Field::TSVNR, QStringLiteral("SV9"));
    s.setBoxState(S::Box::ChAKUnter, 1);
    s.setBoxState(S::Box::Kell_Positiv_Chk, 1);
    s.setBoxState(S::Box::Antigen_Konserven, 1);
    ASSERT_TRUE(s.chooseListEntry(S::List::ComboBart, QStringLiteral("EK")));
    s.setFieldText(S::Field::TKonsanzahl, QStringLiteral("2"));
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    clock::setForTest(fixedNow);

    EXPECT_EQ(rows(QStringLiteral("Patbgr_a"), {"pnr", "Aufnahme", "aktiv", "doppelbestimmung"}),
              QStringList{"M2403001|0001|-1|<NULL>"});
    EXPECT_EQ(rows(QStringLiteral("Patkr_a"), {"pnr", "Aufnahme", "Kanz", "K_rest", "Kellog", "BART", "bgrMuster", "autosearch", "aktiv"},
                   QStringLiteral("aktiv DESC")),
              (QStringList{"M2403001|0001|2|2|+|EK||0|-1", "M2403001|0001|2|-9999|+|EK||0|-2"}));
    // The screening stays a request; the suspected antibody brings both Coombs requests.
    EXPECT_EQ(rows(QStringLiteral("AK_SCREE"), {"pnr", "Aufnahme", "erg", "aktiv"}), QStringList{"M2403001|0001|<NULL>|-1"});
    EXPECT_EQ(rows(QStringLiteral("ak_befun"), {"Pnr", "Aufnahme", "verdacht", "aktiv"}), QStringList{"M2403001|0001|-1|-1"});
    for (const char* t : {"MCoombs", "dCoombs"})
        EXPECT_EQ(rows(QString::fromLatin1(t), {"pnr", "Aufnahme", "aktiv"}), QStringList{"M2403001|0001|-1"}) << t;
    // The queue row carries no blood group; the work list the day's first DiaMed number.
    EXPECT_EQ(rows(QStringLiteral("patein"), {"pnr", "Aufnahme", "Name", "Vorname", "Gdat", "Bgr", "Geschlecht", "svnr", "MAC", "AKUT", "aktiv"}),
              QStringList{"M2403001|0001|MUSTER|EVA|07.03.1961||W|SV9|AZ1|0|-1"});
    EXPECT_EQ(rows(QStringLiteral("bgr_arbeitsplatzliste"), {"pnr", "Aufnahme", "name", "lfdnr", "aktiv"}),
              QStringList{"M2403001|0001|MUSTER|2024031501|-1"});
    // Nothing of acute issue.
    for (const char* t : {"bgr_az", "bgranz", "akscraz", "patstamm"}) EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
}

// Without a blood-group determination and without emergency frame only the open screening is written.
TEST_P(StoreRequests, WithoutBloodGroupOnlyTheOpenScreening)
{
    setSetting(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
    frmPateinneux1& s = knownPatient();
    s.setBoxState(S::Box::ChBgrBest, 0);
    s.setBoxState(S::Box::C_AK_scr, 1);
    s.setFieldText(S::Field::TKonsanzahl, QString());
    s.setCaption(S::Caption::LbL_Blutarttext, QStringLiteral("alt"));
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    for (const char* t : {"Patbgr_a", "patein", "bgr_arbeitsplatzliste", "Patkr_a", "ak_befun"})
        EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
    EXPECT_EQ(rows(QStringLiteral("AK_SCREE"), {"pnr", "Aufnahme", "erg"}), QStringList{"M2403001|0002|<NULL>"});
}

// One open screening per admission, whichever way it is asked for: ticked on a normal admission
// (the emergency control's own flag stays set there, its frame hidden), or left empty on the
// shown emergency frame of an acute issue with the screening ticked too.
TEST_P(StoreRequests, OneScreeningRequestPerAdmission)
{
    {
        frmPateinneux1& s = newPatient();
        ASSERT_TRUE(s.isEmergencyVisible(S::Emergency::vlxPosNegNT1));
        s.setBoxState(S::Box::ChBgrBest, 1);
        s.setBoxState(S::Box::C_AK_scr, 1);
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
        EXPECT_EQ(rows(QStringLiteral("AK_SCREE"), {"pnr", "Aufnahme", "erg"}), QStringList{"M2403001|0001|<NULL>"});
    }
    db().execute(QStringLiteral("DELETE FROM AK_SCREE"));
    frmPateinneux1& s = acuteNewPatient(QString());
    s.setBoxState(S::Box::C_AK_scr, 1);
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(rows(QStringLiteral("AK_SCREE"), {"erg"}), QStringList{"<NULL>"});
}

// The unit request's pattern: a known patient's stored group (without its Kell sign when ten
// characters long), nothing for a new patient without emergency entry.
TEST_P(StoreRequests, UnitRequestPattern)
{
    struct Case {
        const char* stored;
        const char* pattern;
    };
    const Case cases[] = {{"A +CcDee -", "A +CcDee "}, {"AB-ccddee-K", "AB-ccddee-K"}, {"0 ", ""}};
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM patdat"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        frmPateinneux1& s = knownPatient();
        s.setKnownPatient(S::Known::BloodGroup, QString::fromLatin1(c.stored));
        // The store reads the group from her master row, not from the screen's copy.
        db().execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = 'M2403001'"), {QString::fromLatin1(c.stored)});
        // A screen still showing the group before another workstation's correction searches by the stored one.
        if (c.pattern[0] == 'A') s.setKnownPatient(S::Known::BloodGroup, QStringLiteral("0 +"));
        ASSERT_TRUE(s.chooseListEntry(S::List::ComboBart, QStringLiteral("EK")));
        s.setFieldText(S::Field::TKonsanzahl, QStringLiteral("1"));
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored) << c.stored;
        EXPECT_EQ(value(QStringLiteral("SELECT bgrMuster FROM Patkr_a WHERE intPD LIKE ?"), {QStringLiteral("M24030010002%")}),
                  QString::fromLatin1(c.pattern))
            << c.stored;
        db().execute(QStringLiteral("DELETE FROM Patkr_a"));
    }
    frmPateinneux1& s = newPatient();
    ASSERT_TRUE(s.chooseListEntry(S::List::ComboBart, QStringLiteral("EK")));
    s.setFieldText(S::Field::TKonsanzahl, QStringLiteral("3"));
    s.sBgrAkut() = QStringLiteral("A +CcDee-");
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(rows(QStringLiteral("Patkr_a"), {"Kanz", "bgrMuster"}), QStringList{"3|"});
}

// The double-determination mark reaches the determination row of a further admission.
TEST_P(StoreRequests, DoubleDetermination)
{
    setSetting(QStringLiteral("CHECKPAT4SGPDETAIL"), 1);
    setSetting(QStringLiteral("BGR_LANG4AUTOMAT"), 1);
    frmPateinneux1& s = knownPatient();
    ASSERT_TRUE(s.isBoxVisible(S::Box::chBGRLang4Automat));
    s.setBoxState(S::Box::chBGRLang4Automat, 1);
    s.setBoxState(S::Box::ChBgrBest, 1);
    platform::script::answer(platform::vbYes);
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(rows(QStringLiteral("Patbgr_a"), {"Aufnahme", "doppelbestimmung"}), QStringList{"0002|-1"});
}

// Acute issue with a new patient: the emergency group as first reading, the master row, the
// positive screen with its counter and the antibody request, the request entry and the counter.
TEST_P(StoreRequests, AcuteIssueNewPatient)
{
    frmPateinneux1& s = acuteNewPatient(QStringLiteral("positiv"));
    s.setFieldText(S::Field::TSVNR, QStringLiteral("SV7"));
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(rows(QStringLiteral("Patbgr_a"), {"pnr", "Aufnahme", "code1", "code2", "BGR"}),
              QStringList{"M2403001|0001|12|12|A +CcD.ee-"});
    EXPECT_EQ(rows(QStringLiteral("patstamm"), {"pnr", "Name", "Bgr", "svnr", "aktiv"}),
              QStringList{"M2403001|MUSTER|A +CcD.ee-|SV7|-1"});
    EXPECT_EQ(rows(QStringLiteral("AK_SCREE"), {"pnr", "erg"}), QStringList{"M2403001|positiv"});
    EXPECT_EQ(rows(QStringLiteral("akscraz"), {"JJMM", "STATION", "anzahl", "positiv", "negativ"}), QStringList{"2403|STAT1|1|1|0"});
    EXPECT_EQ(rows(QStringLiteral("ak_befun"), {"Pnr", "verdacht"}), QStringList{"M2403001|-1"});
    EXPECT_EQ(rows(QStringLiteral("bgr_az"), {"pnr", "Aufnahme", "Anm1", "Anm2", "U1", "station", "konto", "lfdnr", "tagesnumme", "aktiv"}),
              QStringList{"M2403001|0001|BGR|AKUT||STAT1||0||-1"});
    EXPECT_EQ(rows(QStringLiteral("bgranz"), {"JJMM", "STATION", "anzahl"}), QStringList{"2403|STAT1|1"});
    // Acute issue keeps the admission off the queue and the work list.
    EXPECT_EQ(count(QStringLiteral("patein")), 0);
    EXPECT_EQ(count(QStringLiteral("bgr_arbeitsplatzliste")), 0);
}

// Acute issue with a known patient: the emergency group goes into the master row; with
// BGR_KONTROLLE_ANZ_EINGABEN 1 it stands alone, its person both readers, else it is the first
// reading (which in acute issue stands for both).
TEST_P(StoreRequests, AcuteIssueKnownPatient)
{
    struct Case {
        int eingaben;
        const char* codes;
    };
    for (const Case& c : {Case{1, "12|12"}, Case{2, "12|12"}}) {
        db().execute(QStringLiteral("DELETE FROM patdat"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        db().execute(QStringLiteral("DELETE FROM Patbgr_a"));
        setSetting(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), c.eingaben);
        gAcuteIssueMode = -1;
        frmPateinneux1& s = knownPatient();
        s.CBGRBest_Click();
        ASSERT_TRUE(s.isPanelVisible(S::Panel::FrameBgrAkut));
        enterGroup(s, QString());
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored) << c.eingaben;
        EXPECT_EQ(rows(QStringLiteral("Patbgr_a"), {"Aufnahme", "code1", "code2"}), QStringList{QStringLiteral("0002|") + c.codes})
            << c.eingaben;
        EXPECT_EQ(value(QStringLiteral("SELECT Bgr FROM patstamm WHERE aktiv = -1")), "A +CcD.ee-") << c.eingaben;
        EXPECT_EQ(count(QStringLiteral("bgr_az")), 1);
        db().execute(QStringLiteral("DELETE FROM bgr_az"));
    }
}

// The site's acute presets are hints: with only "A +" entered and the screening hidden, no screening
// result, no Kell and nothing counted is stored that nobody entered.
TEST_P(StoreRequests, AcuteIssueStoresNoPresetNobodyEntered)
{
    setSetting(QStringLiteral("KELL_BEI_AKUTEM_BLUTAUSGANG"), QStringLiteral("negativ"));
    setSetting(QStringLiteral("AK_SCR_BEI_AKUTEM_BLUTAUSGANG"), QStringLiteral("negativ"));
    setSetting(QStringLiteral("AK_SCR_ANZEIGE_AKUTEM_BLUTAUSGANG"), 0);
    gAcuteIssueMode = -1;
    frmPateinneux1& s = newPatient();
    ASSERT_TRUE(s.isPanelVisible(S::Panel::FrameBgrAkut));
    for (S::Emergency e : {S::Emergency::vlxPosNegNT1, S::Emergency::vlxPosNegNT2}) EXPECT_EQ(s.emergencyValue(e), "") << int(e);
    auto* kellHint = s.findChild<QLabel*>(QStringLiteral("vlxPosNegNT2_hint"));
    ASSERT_TRUE(kellHint);
    EXPECT_EQ(kellHint->text(), "Vorgabe: negativ");
    s.sBgrAkut() = QStringLiteral("A +");
    s.setEmergencyValue(S::Emergency::vlxBlutgruppePlus1, QStringLiteral("A"));
    s.setEmergencyValue(S::Emergency::vlxRhplus1, QStringLiteral("+"));
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored) << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT Bgr FROM patstamm WHERE aktiv = -1")).trimmed(), "A +");
    EXPECT_EQ(value(QStringLiteral("SELECT kell FROM patstamm WHERE aktiv = -1")).trimmed(), "");
    EXPECT_EQ(count(QStringLiteral("AK_SCREE")), 0);
    EXPECT_EQ(count(QStringLiteral("akscraz")), 0);
}

// A known patient's stored ABO and Rh is never replaced by an emergency entry that differs from it:
// refused by the check when the panel shows the group (a first admission "0001" too), and refused in
// the store when another workstation stored a group after the panel was filled.
TEST_P(StoreRequests, AcuteIssueNeverReplacesAStoredGroup)
{
    const QString m4 = QStringLiteral("Die eingegebene Blutgruppe + Rhesusfaktor stimmt nicht mit der vorhandenen Blutgruppe überein!");
    const auto enterZeroPositive = [](frmPateinneux1& s) {
        s.CBGRBest_Click();
        s.sBgrAkut() = QStringLiteral("0 +");
        s.setEmergencyValue(S::Emergency::vlxBlutgruppePlus1, QStringLiteral("0"));
        s.setEmergencyValue(S::Emergency::vlxRhplus1, QStringLiteral("+"));
    };
    struct Case {
        const char* name;
        bool groupShown;  // false: no group at the take-over, "A +" stored by another workstation before the commit
    };
    for (const Case& c : {Case{"group shown", true}, Case{"group stored meanwhile", false}}) {
        SCOPED_TRACE(c.name);
        closeScreen();
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        patient(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
        if (!c.groupShown) db().execute(QStringLiteral("UPDATE patstamm SET Bgr = NULL"));
        gAcuteIssueMode = -1;
        frmPateinneux1& s = knownPatient(false);
        ASSERT_EQ(s.caption(S::Caption::LAufnahme), "0001");
        enterZeroPositive(s);
        ASSERT_TRUE(s.isPanelVisible(S::Panel::FrameBgrAkut));
        if (!c.groupShown) {
            db::Database lab = openAnother();
            lab.execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A +' WHERE pnr = 'M2403001' AND aktiv = -1"));
            lab.close();
        }
        platform::script::clearShown();
        // In the store: the stored group checked first, one message naming both groups, nothing written.
        const int errorsBefore = ErrDesk::instance().errorsShown();
        EXPECT_NE(s.commit(), S::CommitOutcome::Stored);
        const QString stored = QStringLiteral("Die eingegebene Blutgruppen stimmt nicht mit der im Patientenstamm überein! \r\n"
                                              "Patientenstamm: A +  Eingabe: 0 +");
        EXPECT_EQ(prompts(), c.groupShown ? QStringList{m4} : QStringList{stored});
        EXPECT_EQ(ErrDesk::instance().errorsShown() - errorsBefore, 0);
        EXPECT_EQ(value(QStringLiteral("SELECT Bgr FROM patstamm WHERE aktiv = -1")).trimmed(), "A +");
        EXPECT_EQ(count(QStringLiteral("patstamm")), 1);
        EXPECT_EQ(count(QStringLiteral("patdat")), 0);
        EXPECT_EQ(count(QStringLiteral("Patbgr_a")), 0);
        EXPECT_EQ(count(QStringLiteral("bgr_az")), 0);
    }
}

// The edge cases of the queue: with the emergency frame and BGR_ARBPL_NACH_NACHT 1 two queue rows;
// with BGR_AKUT_IN_ARBPL 1 acute issue also gets them and no blood-group count.
TEST_P(StoreRequests, QueueRowsOfAnEmergencyEntry)
{
    setSetting(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
    setSetting(QStringLiteral("BGR_ARBPL_NACH_NACHT"), 1);
    setSetting(QStringLiteral("BGR_AKUT_IN_ARBPL"), 1);
    frmPateinneux1& s = acuteNewPatient(QStringLiteral("negativ"));
    s.setBoxState(S::Box::ChBgrBest, 1);
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(rows(QStringLiteral("patein"), {"pnr", "Bgr", "AKUT"}, QStringLiteral("lfdnr")),
              (QStringList{"M2403001|A +CcD.ee-|-1", "M2403001|A +CcD.ee-|-1"}));
    EXPECT_EQ(rows(QStringLiteral("bgr_arbeitsplatzliste"), {"pnr", "lfdnr"}), QStringList{"M2403001|2024031501"});
    EXPECT_EQ(count(QStringLiteral("bgranz")), 0);
    EXPECT_EQ(rows(QStringLiteral("akscraz"), {"anzahl", "positiv", "negativ"}), QStringList{"1|0|1"});
    EXPECT_EQ(count(QStringLiteral("ak_befun")), 0);
}

HEMORA_DB_TEST_SUITE(StoreRequests);

}  // namespace
}  // namespace hemora::test
