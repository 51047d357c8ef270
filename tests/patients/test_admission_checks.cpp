// "&Weiter" before anything is stored: the sample data, the input checks with their messages and
// focus, the emergency blood group completed in acute issue, the lab values and the case number of
// an order extension.
#include "patients/CommitFixture.h"
#include "core/Proc.h"

#include <functional>

namespace hemora::test {
namespace {

struct AdmissionChecks : CommitTest {
    QString focused(frmPateinneux1& s) const { return s.focusWidget() ? s.focusWidget()->objectName() : QString(); }
    QList<int> icons() const
    {
        QList<int> out;
        for (const platform::ShownDialog& d : platform::script::shown()) out << d.buttons;
        return out;
    }
};

TEST_P(AdmissionChecks, SampleData)
{
    struct Case {
        const char* field;  // object name
        const char* text;
        int mandatoryDate, mandatoryTime;
        const char* message;  // "" passes on to the input checks
    };
    const Case cases[] = {
        {"txtAbDat", "", 1, 0, "Abnahmedatum ist ein Pflichtfeld"},
        {"txtAbZeit", " ", 0, 1, "Abnahmezeit ist ein Pflichtfeld"},
        {"txtAbDat", "30.02.2020", 0, 0, "Kein korrektes Datumsformat bei Abnahmedatum"},
        {"txtAbDat", "12.05.2020 ", 0, 0, ""},
        // The time is checked as typed: a trailing blank is refused. An hour past 23 is no time.
        {"txtAbZeit", "12:3 ", 0, 0, "Kein korrektes Zeitformat bei Abnahmezeit"},
        {"txtAbZeit", "29:59", 0, 0, "Kein korrektes Zeitformat bei Abnahmezeit"},
        {"txtAbZeit", "23:59", 0, 0, ""},
        {"txtHb", "12,35", 0, 0, "Kein korrektes Zahlenformat bei Eingabe Hb !! "},
        {"txtHb", "12,3", 0, 0, ""},
        {"txtHb", "abc", 0, 0, ""},
    };
    frmPateinneux1& s = newPatient();
    for (const Case& c : cases) {
        setSetting(QStringLiteral("PATAUF_ABDATUM_PFLICHT"), c.mandatoryDate);
        setSetting(QStringLiteral("PATAUF_ABZEIT_PFLICHT"), c.mandatoryTime);
        for (S::Field f : {S::Field::txtAbDat, S::Field::txtAbZeit, S::Field::txtHb}) s.setFieldText(f, QString());
        s.findChild<QLineEdit*>(QString::fromLatin1(c.field))->setText(QString::fromUtf8(c.text));
        // Without a ward the input checks refuse: a sample value that passes ends there.
        s.setListIndex(S::List::ComboStat, 0);
        platform::script::clearShown();
        EXPECT_EQ(s.commit(), S::CommitOutcome::Refused) << c.field << c.text;
        if (*c.message) {
            EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(c.message)}) << c.text;
            EXPECT_EQ(icons(), QList<int>{platform::vbOKOnly});
            EXPECT_EQ(focused(s), c.field) << c.text;
        } else {
            EXPECT_EQ(prompts(), QStringList{"Sie haben keine Station eingegeben!"}) << c.text;
            EXPECT_EQ(focused(s), "ComboStat") << c.text;
        }
        EXPECT_TRUE(s.isButtonEnabled(S::Button::CWeiter));
    }
    EXPECT_EQ(admissionRows(QStringLiteral("M2403001")), 0);
}

TEST_P(AdmissionChecks, InputChecksInOrder)
{
    const QString m1 = QStringLiteral("Sie müssen den Vornamen des Patienten eingeben!");
    const QString m2 = QStringLiteral("Sie haben für den Patienten kein Geburtsdatum angegeben!\n\rDies ist aber unbedingt notwendig!\n\r");
    const QString m7 = QStringLiteral("Kell-Positiv ist für Frauen unter 50 nicht erlaubt!");
    struct Case {
        const char* name;
        bool known;
        std::function<void(frmPateinneux1&)> enter;
        QStringList messages;
        QList<int> kinds;
        const char* focus;  // "" unchanged
        const char* patinfo;
        const char* konsinfo;
    };
    const auto none = [](frmPateinneux1&) {};
    const std::vector<Case> cases = {
        {"complete", false, none, {}, {}, "", "MUSTER  07.03.1961", ""},
        {"no first name", false, [](frmPateinneux1& s) { s.setFieldText(S::Field::vorname, QStringLiteral(" ")); },
         {m1}, {platform::vbCritical}, "", " 07.03.1961", ""},
        {"emergency without first name",
         false,
         [](frmPateinneux1& s) {
             s.setFieldText(S::Field::vorname, QString());
             s.setFieldText(S::Field::TVname, QStringLiteral("X"));
             gAdmEmergency = -1;
         },
         {}, {}, "", "MUSTER X 07.03.1961", ""},
        {"short birth date", false, [](frmPateinneux1& s) { s.setFieldText(S::Field::TGebdat, QStringLiteral("1.3.61")); },
         {m2}, {platform::vbExclamation}, "", "MUSTER ", ""},
        {"woman born 49 years back",
         false,
         [](frmPateinneux1& s) {
             s.setFieldText(S::Field::TGebdat, QStringLiteral("31.12.1975"));
             s.setBoxState(S::Box::Kell_Positiv_Chk, 1);
         },
         {m7}, {platform::vbExclamation}, "", "MUSTER  31.12.1975", ""},
        {"woman born 50 years back",
         false,
         [](frmPateinneux1& s) {
             s.setFieldText(S::Field::TGebdat, QStringLiteral("01.01.1974"));
             s.setBoxState(S::Box::Kell_Positiv_Chk, 1);
         },
         {}, {}, "", "MUSTER  01.01.1974", ""},
        {"known patient without sex",
         true,
         [](frmPateinneux1& s) {
             s.setKnownPatient(S::Known::BirthDate, QStringLiteral("01.02.1990"));
             s.setKnownPatient(S::Known::Sex, QString());
             s.setBoxState(S::Box::Kell_Positiv_Chk, 1);
         },
         {m7}, {platform::vbExclamation}, "", "MUSTER EVA 01.02.1990", ""},
        {"units without product", false, [](frmPateinneux1& s) { s.setFieldText(S::Field::TKonsanzahl, QStringLiteral("2")); },
         {"Sie haben eine Konservenanzahl aber keine Blutart eingegeben!"}, {platform::vbOKOnly}, "ComboBart", "MUSTER  07.03.1961", ""},
        {"product without units",
         false,
         [](frmPateinneux1& s) {
             s.chooseListEntry(S::List::ComboBart, QStringLiteral("EK"));
             s.setFieldText(S::Field::TKonsanzahl, QStringLiteral("0"));
         },
         {"Sie haben eine Blutart aber keine Konservenanzahl eingegeben!"}, {platform::vbOKOnly}, "TKonsanzahl", "MUSTER  07.03.1961", ""},
        {"negative count with product",
         false,
         [](frmPateinneux1& s) {
             s.chooseListEntry(S::List::ComboBart, QStringLiteral("EK"));
             s.setFieldText(S::Field::TKonsanzahl, QStringLiteral("-2"));
         },
         {}, {}, "", "MUSTER  07.03.1961", ""},
        {"units with product",
         false,
         [](frmPateinneux1& s) {
             s.chooseListEntry(S::List::ComboBart, QStringLiteral("EK"));
             s.setFieldText(S::Field::TKonsanzahl, QStringLiteral("2 "));
         },
         {}, {}, "", "MUSTER  07.03.1961", "Konserven in Bearbeitung = 2 Stück EK"},
        {"no OP date",
         false,
         [](frmPateinneux1& s) {
             setSetting(QStringLiteral("CHECK_OPDATUM"), 1);
             s.chooseListEntry(S::List::ComboBart, QStringLiteral("EK"));
             s.setFieldText(S::Field::TKonsanzahl, QStringLiteral("2"));
         },
         {"Sie haben kein OPINFO eingegeben!"}, {platform::vbOKOnly}, "Text1", "MUSTER  07.03.1961", ""},
        {"no ward", false, [](frmPateinneux1& s) { s.setListIndex(S::List::ComboStat, 0); },
         {"Sie haben keine Station eingegeben!"}, {platform::vbOKOnly}, "ComboStat", "MUSTER  07.03.1961", ""},
        {"no physician, unit request shown",
         false,
         [](frmPateinneux1& s) {
             setSetting(QStringLiteral("CHECK_ARZT_PATIENTENERFASSUNG"), 1);
             setSetting(QStringLiteral("ANFORDERNDER_ARZT_CHECK"), 1);
             s.showUnitRequest();
             s.setListIndex(S::List::ComboStat, 0);
         },
         {"Sie haben keinen ARZT eingegeben!", "Sie müssen den anfordernden Arzt eingegeben!"},
         {platform::vbOKOnly, platform::vbOKOnly}, "", "MUSTER  07.03.1961", ""},
    };
    for (const Case& c : cases) {
        settings::applyBuiltIns();
        gAdmEmergency = 0;
        closeScreen();
        frmPateinneux1& s = c.known ? knownPatient() : newPatient();
        c.enter(s);
        platform::script::clearShown();
        short ok = 0;
        QString bgr = s.sBgrAkut(), patinfo, konsinfo;
        Module6::eingabe_Check(ok, bgr, patinfo, konsinfo);
        EXPECT_EQ(prompts(), c.messages) << c.name;
        EXPECT_EQ(icons(), c.kinds) << c.name;
        EXPECT_EQ(ok, c.messages.isEmpty() ? 0 : 1) << c.name;
        if (*c.focus) {
            EXPECT_EQ(focused(s), c.focus) << c.name;
        }
        EXPECT_EQ(patinfo, QString::fromUtf8(c.patinfo)) << c.name;
        EXPECT_EQ(konsinfo, QString::fromUtf8(c.konsinfo)) << c.name;
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        db().execute(QStringLiteral("DELETE FROM patdat"));
    }
}

// The emergency group against the group the known patient's panel shows, whatever the admission
// number: a first admission of a known patient ("0001" without admission rows) is compared too.
TEST_P(AdmissionChecks, StoredBloodGroupComparedWhateverTheAdmissionNumber)
{
    struct Case {
        const char* admission;
        const char* entered;
        const char* stored;
        QStringList messages;
    };
    const QString m4 = QStringLiteral("Die eingegebene Blutgruppe + Rhesusfaktor stimmt nicht mit der vorhandenen Blutgruppe überein!");
    const QString m5 = QStringLiteral("Die eingegebene Rhesusformel stimmt nicht mit der vorhandenen überein!");
    const QString m6 = QStringLiteral("Die eingegebene KELL stimmt nicht mit der vorhandenen überein!");
    const Case cases[] = {
        {"0001", "B -", "A +CcDee-", {m4}},
        {"0001", "A +", "A +", {}},
        {"0002", "A +", "A +", {}},
        {"0002", "B +", "A +", {m4}},
        {"0002", "A +ccddee+", "A +CcDee -", {m5, m6}},
        {"0002", "B +ccddee+", "A +CcDee -", {m4, m6}},
        {"0002", "A +ccddee+", "A +", {}},
    };
    frmPateinneux1& s = knownPatient();
    s.setPanelVisible(S::Panel::FrameBgrAkut, true);
    for (const Case& c : cases) {
        s.setCaption(S::Caption::LAufnahme, QString::fromLatin1(c.admission));
        s.setKnownPatient(S::Known::BloodGroup, QString::fromLatin1(c.stored));
        platform::script::clearShown();
        short ok = 0;
        QString bgr = QString::fromLatin1(c.entered), patinfo, konsinfo;
        Module6::eingabe_Check(ok, bgr, patinfo, konsinfo);
        EXPECT_EQ(prompts(), c.messages) << c.entered << " / " << c.stored;
        EXPECT_EQ(ok, c.messages.isEmpty() ? 0 : 1);
        // A failed comparison ends the check before the patient line.
        if (!c.messages.isEmpty()) {
            EXPECT_EQ(patinfo, "");
        }
    }
    // A new patient has no stored group: the known panel's caption of an earlier patient is not his.
    closeScreen();
    frmPateinneux1& n = newPatient();
    n.setPanelVisible(S::Panel::FrameBgrAkut, true);
    n.setKnownPatient(S::Known::BloodGroup, QStringLiteral("A +"));
    platform::script::clearShown();
    short ok = 0;
    QString bgr = QStringLiteral("B -"), patinfo, konsinfo;
    Module6::eingabe_Check(ok, bgr, patinfo, konsinfo);
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(prompts().isEmpty());
}

// A check that did not run to its end has not passed: after an error answered "go on" (or "leave")
// the admission is not stored.
TEST_P(AdmissionChecks, TheInputCheckFailsClosed)
{
    for (int choice : {ErrDesk::ContinueNext, ErrDesk::LeaveProcedure}) {
        closeScreen();
        frmPateinneux1& s = newPatient();
        Proc::failStepForTest(QStringLiteral("eingabe_Check"), 3);
        ErrDesk::instance().scriptChoices({choice});
        EXPECT_EQ(s.commit(), S::CommitOutcome::Refused) << choice;
        EXPECT_EQ(ErrDesk::instance().errorsWaiting(), 0);
        EXPECT_EQ(admissionRows(QStringLiteral("M2403001")), 0) << choice;
        EXPECT_EQ(count(QStringLiteral("patdat")), 0) << choice;
    }
    // Without the failure the same entries store.
    closeScreen();
    frmPateinneux1& s = newPatient();
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
}

TEST_P(AdmissionChecks, EmergencyBloodGroupCompletedInAcuteIssue)
{
    gAcuteIssueMode = -1;
    struct Case {
        const char* bgr;
        const char* c;
        const char* d;
        const char* e;
        const char* kell;
        const char* result;
        bool m3;
    };
    const Case cases[] = {
        {"AB+", "Cc", "D.", "ee", "positiv", "AB+CcD.ee+", false},
        {"0 -", "cc", "dd", "ee", "negativ", "0 -ccddee-", false},
        {"A +", "C", "D", "ee", "", "A +      ", false},  // a formula of four characters counts as none
        {"A", "Cc", "D.", "ee", "positiv", "A", true},
    };
    frmPateinneux1& s = newPatient();
    for (const Case& c : cases) {
        s.setEmergencyValue(S::Emergency::vlxRhC1, QString::fromLatin1(c.c));
        s.setEmergencyValue(S::Emergency::vlxRhD_1_m1, QString::fromLatin1(c.d));
        s.setEmergencyValue(S::Emergency::vlxRhE1, QString::fromLatin1(c.e));
        s.setEmergencyValue(S::Emergency::vlxPosNegNT2, QString::fromLatin1(c.kell));
        platform::script::clearShown();
        short ok = 0;
        QString bgr = QString::fromLatin1(c.bgr), patinfo, konsinfo;
        Module6::eingabe_Check(ok, bgr, patinfo, konsinfo);
        EXPECT_EQ(bgr, QString::fromLatin1(c.result)) << c.bgr;
        EXPECT_EQ(prompts(), c.m3 ? QStringList{"Sie müssen eine Blutgruppe eingeben!"} : QStringList{}) << c.bgr;
    }
}

// The lab values stand with the admission stored and only then: a refused admission keeps its grid
// for the next press; each parameter is written once.
TEST_P(AdmissionChecks, LabValuesStandWithTheAdmissionStored)
{
    setSetting(QStringLiteral("RB_BEI_AUFNAHME"), 1);
    frmPateinneux1& s = newPatient();
    s.setListIndex(S::List::ComboStat, 0);
    for (const QStringList& r : {QStringList{"HB", "12"}, QStringList{"HKT ", "38"}, QStringList{"HB", "13"}})
        s.addGridRow(S::Grid::SSDBGrid_RB, r);
    s.setGridVisible(S::Grid::SSDBGrid_RB, true);
    EXPECT_EQ(s.commit(), S::CommitOutcome::Refused);
    EXPECT_EQ(count(QStringLiteral("rb_daten")), 0);
    EXPECT_TRUE(s.isGridVisible(S::Grid::SSDBGrid_RB));
    s.chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"));
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(column(QStringLiteral("SELECT Parameter || '=' || Wert FROM rb_daten WHERE pnr = 'M2403001' ORDER BY Parameter")),
              (QStringList{"HB=12", "HKT=38"}));
    EXPECT_EQ(count(QStringLiteral("rb_daten"), QStringLiteral("Aufnahme = ?"), {gAdmAufnahme}), 2);
    EXPECT_FALSE(s.isGridVisible(S::Grid::SSDBGrid_RB));
}

TEST_P(AdmissionChecks, OrderExtensionTakesTheLatestCaseNumber)
{
    frmPateinneux1& s = knownPatient();
    row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"},
        {QStringLiteral("OLD2"), QStringLiteral("M2403001"), QStringLiteral("0002"), QStringLiteral("  "), -1});
    s.setCaption(S::Caption::tkisnr3, QString());
    s.setBoxState(S::Box::C_auftrag, 1);
    s.setListIndex(S::List::ComboStat, 0);  // the checks refuse; the number is shown all the same
    EXPECT_EQ(s.commit(), S::CommitOutcome::Refused);
    EXPECT_EQ(s.caption(S::Caption::tkisnr3), "AZ77");
}

HEMORA_DB_TEST_SUITE(AdmissionChecks);

}  // namespace
}  // namespace hemora::test
