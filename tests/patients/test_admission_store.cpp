// "&Weiter" storing an admission: the rows of a new and of a known patient, the serum counter-check
// question, the day number and the internal number, and a failure inside the store leaving nothing
// of the admission behind.
#include "patients/CommitFixture.h"
#include "core/MainMenu.h"
#include "core/Proc.h"
#include "support/TakenPerson.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>

namespace hemora::test {
namespace {

struct AdmissionStore : CommitTest {
    // Every free-text field of the admission.
    void fillTexts(frmPateinneux1& s)
    {
        s.setFieldText(S::Field::Arzt_0, QStringLiteral("dr. weiss "));
        s.setFieldText(S::Field::Arzt_1, QStringLiteral(" sr. anna"));
        s.setFieldText(S::Field::TInt, QStringLiteral(" intern "));
        s.setFieldText(S::Field::TDiagnose, QStringLiteral("Hüft-TEP"));
        s.setFieldText(S::Field::TAnm, QStringLiteral("  Bemerkung "));
    }
    QString patdat(const QString& column, const QString& pnr = QStringLiteral("M2403001"))
    {
        return value(QStringLiteral("SELECT %1 FROM Patdat WHERE pnr = ? AND aktiv = -1 AND intPd <> 'OLD1'").arg(column), {pnr});
    }
};

TEST_P(AdmissionStore, NewPatient)
{
    frmPateinneux1& s = newPatient();
    fillTexts(s);
    s.setFieldText(S::Field::TKlasse, QStringLiteral("P"));
    s.setBoxState(S::Box::ChBestrahlt, 1);
    s.setFieldText(S::Field::Text1, QStringLiteral("16.03.2024"));
    s.setCaption(S::Caption::tkisnr3, QStringLiteral("AZ1"));
    s.setFieldText(S::Field::txtHb, QStringLiteral("12,5 "));
    s.setFieldText(S::Field::txtThrombo, QStringLiteral("250"));
    s.setFieldText(S::Field::txtAbDat, QStringLiteral("14.03.2024"));
    s.setFieldText(S::Field::txtAbZeit, QStringLiteral("08:30"));
    s.setCaption(S::Caption::L_Titel, QStringLiteral("DR."));
    menus::say(QString());
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(gAdmPnr, "M2403001");
    EXPECT_EQ(gAdmAufnahme, "0001");
    EXPECT_EQ(menus::said(), QStringLiteral("Aufnahme 0001 für Patient M2403001 gespeichert"));

    const QString stamp = QStringLiteral("2024.03.1514:22:01");
    const db::Recordset ward = db().query(QStringLiteral("SELECT * FROM Pat_stat"));
    ASSERT_EQ(ward.RecordCount(), 1);
    EXPECT_EQ(ward.text(QStringLiteral("Intpstat")), "M240300100012024.03.1514:22:01");
    EXPECT_EQ(ward.text(QStringLiteral("stat")), "STAT1");
    EXPECT_EQ(ward.field(QStringLiteral("Werein")).toInt(), 12);
    EXPECT_EQ(ward.text(QStringLiteral("Wannein")), stamp);
    EXPECT_EQ(ward.field(QStringLiteral("aktiv")).toInt(), -1);

    const db::Recordset adm = db().query(QStringLiteral("SELECT * FROM Patdat"));
    ASSERT_EQ(adm.RecordCount(), 1);
    EXPECT_EQ(adm.text(QStringLiteral("intPd")), "M240300100012024.03.1514:22:01");
    EXPECT_EQ(adm.text(QStringLiteral("Aufnahme")), "0001");
    EXPECT_EQ(adm.text(QStringLiteral("Klasse")), "P");
    EXPECT_EQ(adm.field(QStringLiteral("bestrahlt")).toInt(), 1);
    EXPECT_EQ(adm.text(QStringLiteral("kisnr")), "AZ1");
    EXPECT_EQ(adm.field(QStringLiteral("eigenblut")).toInt(), 0);
    EXPECT_EQ(adm.text(QStringLiteral("TAGESNUMM")), " ");
    EXPECT_EQ(adm.text(QStringLiteral("INTNUMMER")), " ");
    EXPECT_EQ(adm.text(QStringLiteral("opdatum")), "16.03.2024");
    EXPECT_EQ(adm.text(QStringLiteral("Eindat")), "2024.03.15");
    EXPECT_EQ(adm.field(QStringLiteral("HB")).toDouble(), 12.5);
    EXPECT_EQ(adm.field(QStringLiteral("THROMBO")).toDouble(), 250);
    EXPECT_EQ(adm.text(QStringLiteral("ABDATUM")), "14.03.2024");
    EXPECT_EQ(adm.text(QStringLiteral("ABZEIT")), "08:30");
    EXPECT_TRUE(adm.isNull(QStringLiteral("end")));
    EXPECT_EQ(adm.text(QStringLiteral("Wannein")), stamp);
    EXPECT_EQ(adm.field(QStringLiteral("aktiv")).toInt(), -1);

    EXPECT_EQ(value(QStringLiteral("SELECT Anm1 FROM Dat_An WHERE pnr = 'M2403001' AND Aufnahme = '0001' AND aktiv = -1")), "Bemerkung");
    EXPECT_EQ(value(QStringLiteral("SELECT Anm FROM IntAnm WHERE pnr = 'M2403001' AND aktiv = -1")), "intern");
    EXPECT_EQ(value(QStringLiteral("SELECT anf_pers FROM anf_pers WHERE pnr = 'M2403001'")), "DR. WEISS");
    EXPECT_EQ(value(QStringLiteral("SELECT abn_pers FROM abn_pers WHERE pnr = 'M2403001'")), "SR. ANNA");
    EXPECT_EQ(value(QStringLiteral("SELECT Diagnose FROM Diagnose WHERE pnr = 'M2403001'")), "Hüft-TEP");
    // No master row yet, so neither title nor birth name.
    EXPECT_EQ(count(QStringLiteral("patstamm")), 0);
    EXPECT_EQ(count(QStringLiteral("titel")), 0);
    EXPECT_TRUE(prompts().isEmpty());

    // The screen is ready for the next patient.
    EXPECT_EQ(s.fieldText(S::Field::TAnm), "");
    EXPECT_EQ(s.currentTab(), 0);
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CWeiter));
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CAbbrPatDat));
    EXPECT_EQ(s.sKreuzblutBis(), "0");
}

TEST_P(AdmissionStore, NewPatientWithoutBloodGroupGetsItsMasterRow)
{
    setSetting(QStringLiteral("NO_BGR_BEI_NEUAUFNAHME"), 1);
    frmPateinneux1& s = newPatient();
    s.setBoxState(S::Box::ChBgrBest, 0);
    s.setFieldText(S::Field::TSVNR, QStringLiteral("SV42"));
    s.setCaption(S::Caption::L_Titel, QStringLiteral("DR."));
    s.setCaption(S::Caption::L_Geburtsname, QStringLiteral("ALT"));
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    const db::Recordset m = db().query(QStringLiteral("SELECT * FROM patstamm"));
    ASSERT_EQ(m.RecordCount(), 1);
    const QString key = m.text(QStringLiteral("intPST"));
    EXPECT_EQ(key, "M24030012024.03.1514:22:01");
    EXPECT_EQ(m.text(QStringLiteral("pnr")), "M2403001");
    EXPECT_EQ(m.text(QStringLiteral("Name")), "MUSTER");
    EXPECT_EQ(m.text(QStringLiteral("Vorname")), "EVA");
    EXPECT_EQ(m.text(QStringLiteral("Gdat")), "07.03.1961");
    EXPECT_EQ(m.text(QStringLiteral("Gebdat")), "1961.03.07");
    // The queue step left the group empty before the master row.
    EXPECT_EQ(m.text(QStringLiteral("Bgr")), "");
    EXPECT_EQ(m.text(QStringLiteral("Geschlecht")), "W");
    EXPECT_EQ(m.text(QStringLiteral("svnr")), "SV42");
    // No hospital number: the taken person's, none.
    EXPECT_EQ(vb::trim(m.text(QStringLiteral("dvnr1"))), "");
    EXPECT_EQ(m.field(QStringLiteral("aktiv")).toInt(), -1);
    EXPECT_EQ(value(QStringLiteral("SELECT titel FROM titel WHERE intpst = ?"), {key}), "DR.");
    EXPECT_EQ(value(QStringLiteral("SELECT prename FROM prename WHERE intpst = ?"), {key}), "ALT");
}

TEST_P(AdmissionStore, KnownPatientWithALongRemark)
{
    frmPateinneux1& s = knownPatient();
    ASSERT_EQ(s.caption(S::Caption::LAufnahme), "0002");
    const int longest = settings::integer(QStringLiteral("ANM1_MAX_LEN"));
    ASSERT_EQ(s.fieldMaxLength(S::Field::TAnm), longest);
    const QString remark = QString(longest - 1, QLatin1Char('x')) + QStringLiteral("ä");
    s.setFieldText(S::Field::TAnm, remark);
    s.setFieldText(S::Field::TInt, remark);
    s.setFieldText(S::Field::Arzt_0, QStringLiteral("weiss"));
    s.setCaption(S::Caption::L_titel_mehrfach, QStringLiteral("PROF."));
    s.setCaption(S::Caption::L_GebName_Mehrfach, QStringLiteral(" "));
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(value(QStringLiteral("SELECT Anm1 FROM Dat_An WHERE pnr = 'M2403001' AND Aufnahme = '0002'")), remark);
    EXPECT_EQ(value(QStringLiteral("SELECT Anm FROM IntAnm WHERE pnr = 'M2403001' AND Aufnahme = '0002'")), remark);
    EXPECT_EQ(value(QStringLiteral("SELECT anf_pers FROM anf_pers WHERE pnr = 'M2403001' AND Aufnahme = '0002'")), "WEISS");
    // Title on the master key; a blank birth name writes nothing; the master row stays as it was.
    EXPECT_EQ(column(QStringLiteral("SELECT intpst || '=' || titel FROM titel")), QStringList{"M2403001MUSTER=PROF."});
    EXPECT_EQ(count(QStringLiteral("prename")), 0);
    EXPECT_EQ(count(QStringLiteral("patstamm")), 1);
    EXPECT_EQ(count(QStringLiteral("Patdat"), QStringLiteral("aktiv = -1")), 2);
    EXPECT_EQ(gAdmPnr, "M2403001");
    EXPECT_EQ(gAdmAufnahme, "0002");
}

TEST_P(AdmissionStore, SerumCounterCheckQuestion)
{
    setSetting(QStringLiteral("CHECKPAT4SGPDETAIL"), 1);
    frmPateinneux1& s = knownPatient();
    s.sKreuzblutBis() = QStringLiteral("202403151622");
    s.setFieldText(S::Field::TDiagnose, QStringLiteral("D"));
    platform::script::clearShown();
    platform::script::answer(platform::vbCancel);
    EXPECT_EQ(s.commit(), S::CommitOutcome::Cancelled);
    ASSERT_EQ(platform::script::shown().size(), 1);
    const platform::ShownDialog& q = platform::script::shown().first();
    EXPECT_EQ(q.prompt, "Für diesen Patienten gibt es noch keine BGR-Bestimmung mit einer Serumgegenprobe \r\n"
                        "Wollen sie diese jetzt durchführen ?");
    EXPECT_EQ(q.title, "Patientenaufnahme");
    EXPECT_EQ(q.buttons, platform::vbQuestion | platform::vbYesNoCancel);
    EXPECT_EQ(admissionRows(QStringLiteral("M2403001")), 0);
    EXPECT_EQ(s.sKreuzblutBis(), "202403151622");
    EXPECT_EQ(s.fieldText(S::Field::TDiagnose), "D");
    for (S::Button b : {S::Button::CWeiter, S::Button::CAbbrPatDat, S::Button::Command1}) EXPECT_TRUE(s.isButtonEnabled(b));

    // No goes on; a patient with a serum counter-check reading is not asked.
    platform::script::answer(platform::vbNo);
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(count(QStringLiteral("Patdat"), QStringLiteral("Aufnahme = '0002'")), 1);
    row("rohdata", {"introhdata", "pnr", "aufnahme", "gruppe", "aktiv"},
        {QStringLiteral("R1"), QStringLiteral("M2403001"), QStringLiteral("0001"), QStringLiteral("Serum-GP"), -1});
    frmPateinneux1& again = knownPatient(false);
    platform::script::clearShown();
    EXPECT_EQ(again.commit(), S::CommitOutcome::Stored);
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_P(AdmissionStore, DailyDayNumberAndOrderExtension)
{
    setSetting(QStringLiteral("PAT_LFDNR"), 1);
    EXPECT_EQ(newPatient().commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(patdat(QStringLiteral("TAGESNUMM")), "20240315001");

    // An order extension keeps the number of the last admission and draws none.
    db().execute(QStringLiteral("DELETE FROM patdat"));
    frmPateinneux1& s = knownPatient();
    s.setBoxState(S::Box::C_auftrag, 1);
    s.setCaption(S::Caption::Label7, QStringLiteral("20240314005 "));
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(value(QStringLiteral("SELECT TAGESNUMM FROM Patdat WHERE pnr = 'M2403001' AND Aufnahme = '0002'")), "20240314005 ");
    EXPECT_EQ(value(QStringLiteral("SELECT LFDNR FROM lfdnr")), "20240315001");
    // Without the last number it draws one.
    db().execute(QStringLiteral("DELETE FROM patdat"));
    db().execute(QStringLiteral("DELETE FROM patstamm"));
    frmPateinneux1& t = knownPatient();
    t.setBoxState(S::Box::C_auftrag, 1);
    t.setCaption(S::Caption::Label7, QStringLiteral(" "));
    EXPECT_EQ(t.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(value(QStringLiteral("SELECT TAGESNUMM FROM Patdat WHERE pnr = 'M2403001' AND Aufnahme = '0002'")), "20240315002");
    EXPECT_TRUE(shownDayNumbers.isEmpty());
}

TEST_P(AdmissionStore, AssociationDayNumber)
{
    setSetting(QStringLiteral("PAT_LFDNR"), 1);
    setSetting(QStringLiteral("TAGESNUMMER_QRM"), 1);
    setSetting(QStringLiteral("AUTOVUE_PATNRTYP"), 4);
    const auto admit = [&](const QString& kisnr, bool request) {
        frmPateinneux1& s = newPatient();
        s.setCaption(S::Caption::tkisnr3, kisnr);
        for (S::Box b : {S::Box::ChBgrBest, S::Box::C_AK_scr}) s.setBoxState(b, request ? 1 : 0);
        return s.commit();
    };
    // A new number with its running number; the window shows it with the patient.
    EXPECT_EQ(admit(QStringLiteral("AZ9"), true), S::CommitOutcome::Stored);
    EXPECT_EQ(patdat(QStringLiteral("TAGESNUMM")), "BB-24-00001");
    EXPECT_EQ(patdat(QStringLiteral("STAND_KST")), "1");
    EXPECT_EQ(shownDayNumbers, QStringList{"BB-24-00001|MUSTER EVA 07.03.1961"});

    // The same case again: Yes takes the number (no row, no running number), No draws the next.
    for (int answer : {platform::vbYes, platform::vbNo}) {
        platform::script::clearShown();
        platform::script::answer(answer);
        EXPECT_EQ(admit(QStringLiteral("AZ9"), true), S::CommitOutcome::Stored);
        EXPECT_EQ(prompts(), QStringList{"Für diese AZ: AZ9 gibt es bereits eine Tagesnummer - BB-24-00001\r\n Soll diese verwendet werden ?"});
    }
    const QString pnrs[] = {QStringLiteral("M2403002"), QStringLiteral("M2403003")};
    EXPECT_EQ(patdat(QStringLiteral("TAGESNUMM"), pnrs[0]), "BB-24-00001");
    EXPECT_EQ(patdat(QStringLiteral("STAND_KST"), pnrs[0]), "<NULL>");
    EXPECT_EQ(patdat(QStringLiteral("TAGESNUMM"), pnrs[1]), "BB-24-00002");
    EXPECT_EQ(patdat(QStringLiteral("STAND_KST"), pnrs[1]), "2");
    EXPECT_EQ(count(QStringLiteral("QRMTagesnummer")), 2);

    // Nothing requested: no number, but the window still opens.
    shownDayNumbers.clear();
    EXPECT_EQ(admit(QStringLiteral("AZ8"), false), S::CommitOutcome::Stored);
    EXPECT_EQ(patdat(QStringLiteral("TAGESNUMM"), QStringLiteral("M2403004")), " ");
    EXPECT_EQ(shownDayNumbers, QStringList{"|MUSTER EVA 07.03.1961"});
    // No case number: the admission is stored under patient and admission number.
    EXPECT_EQ(admit(QString(), true), S::CommitOutcome::Stored);
    EXPECT_EQ(patdat(QStringLiteral("kisnr"), QStringLiteral("M2403005")), "M24030050001");
    EXPECT_EQ(patdat(QStringLiteral("TAGESNUMM"), QStringLiteral("M2403005")), "BB-24-00003");
}

TEST_P(AdmissionStore, InternalNumber)
{
    setSetting(QStringLiteral("GET_FROM_MUNIZIPAL"), 1);
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Stored as the person gate took it: trimmed, as the case number.
    const Case cases[] = {{"123456789012  ", "123456789012"}, {"1234567890123", " "}};
    int n = 0;
    for (const Case& c : cases) {
        frmPateinneux1& s = newPatient();
        s.setFieldText(S::Field::TKisNr, QString::fromLatin1(c.typed));
        EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
        EXPECT_EQ(patdat(QStringLiteral("INTNUMMER"), QStringLiteral("M240300%1").arg(++n)), c.stored) << c.typed;
    }
    // Another patient under the first one's short case number: refused naming her, nothing stored.
    (void)prompts();
    frmPateinneux1& s = newPatient();
    s.setFieldText(S::Field::TKisNr, QStringLiteral("123456789012 "));
    EXPECT_NE(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(prompts(), QStringList{QStringLiteral(
                             "Die kurze Fallnummer 123456789012 gehört zu Patient M2403001, nicht zu Patient M2403003: es wird nichts gespeichert.")});
    EXPECT_EQ(count(QStringLiteral("Patdat"), QStringLiteral("pnr = 'M2403003'")), 0);
}

// A step that fails inside the store undoes every row of the admission and the numbers it drew,
// whatever the user chooses; the screen keeps its entries for another try.
TEST_P(AdmissionStore, AFailureInsideTheStoreLeavesNothing)
{
    setSetting(QStringLiteral("PAT_LFDNR"), 1);
    setSetting(QStringLiteral("TAGESNUMMER_QRM"), 1);
    frmPateinneux1& s = knownPatient();
    fillTexts(s);
    s.setBoxState(S::Box::ChBgrBest, 1);
    s.setCaption(S::Caption::L_titel_mehrfach, QStringLiteral("DR."));
    s.sKreuzblutBis() = QStringLiteral("202403151622");
    // The lab values stand or fall with the admission.
    setSetting(QStringLiteral("RB_BEI_AUFNAHME"), 1);
    s.addGridRow(S::Grid::SSDBGrid_RB, {QStringLiteral("HB"), QStringLiteral("12,5")});
    s.setGridVisible(S::Grid::SSDBGrid_RB, true);
    const QList<QList<int>> choices = {{ErrDesk::ContinueNext, ErrDesk::ContinueNext},
                                       {ErrDesk::LeaveProcedure, ErrDesk::LeaveProcedure}};
    for (const QList<int>& c : choices) {
        Proc::failStepForTest(QStringLiteral("write_to_diagnose"), 2);
        ErrDesk::instance().scriptChoices(c);
        EXPECT_EQ(s.commit(), S::CommitOutcome::Failed) << c.first();
        EXPECT_EQ(ErrDesk::instance().errorsWaiting(), 0);
        EXPECT_EQ(admissionRows(QStringLiteral("M2403001")), 0) << c.first();
        EXPECT_EQ(count(QStringLiteral("rb_daten")), 0) << c.first();
        EXPECT_TRUE(s.isGridVisible(S::Grid::SSDBGrid_RB));
        EXPECT_EQ(s.fieldText(S::Field::TDiagnose), "Hüft-TEP");
        EXPECT_EQ(s.caption(S::Caption::LAufnahme), "0002");
        EXPECT_EQ(s.sKreuzblutBis(), "202403151622");
        for (S::Button b : {S::Button::CWeiter, S::Button::CAbbrPatDat, S::Button::Command1}) EXPECT_TRUE(s.isButtonEnabled(b));
    }
    // Ending the program stores nothing either.
    Proc::failStepForTest(QStringLiteral("write_to_diagnose"), 2);
    ErrDesk::instance().scriptChoices({ErrDesk::EndProgram});
    EXPECT_THROW(s.commit(), ProgramEnded);
    EXPECT_EQ(admissionRows(QStringLiteral("M2403001")), 0);
    EXPECT_TRUE(shownDayNumbers.isEmpty());

    // The entries as they stand store whole on the next press.
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(value(QStringLiteral("SELECT TAGESNUMM FROM Patdat WHERE Aufnahme = '0002'")), "BB-24-00001");
    EXPECT_EQ(count(QStringLiteral("Diagnose")), 1);
    EXPECT_EQ(count(QStringLiteral("titel")), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT Aufnahme || '=' || Parameter || '=' || Wert FROM rb_daten")), QStringList{"0002=HB=12,5"});
    EXPECT_FALSE(s.isGridVisible(S::Grid::SSDBGrid_RB));
}

// Two desks admitting one patient: the number proposed at the take-over was stored by the other desk
// first. The store draws the number again under the lock of the admissions and goes on under the
// next free one; the other desk's admission keeps its rows.
TEST_P(AdmissionStore, TwoDesksNeverShareAnAdmissionNumber)
{
    frmPateinneux1& s = knownPatient();
    ASSERT_EQ(s.caption(S::Caption::LAufnahme), "0002");
    s.setFieldText(S::Field::Arzt_0, QStringLiteral("weiss"));
    setSetting(QStringLiteral("RB_BEI_AUFNAHME"), 1);
    s.addGridRow(S::Grid::SSDBGrid_RB, {QStringLiteral("HB"), QStringLiteral("12,5")});
    s.setGridVisible(S::Grid::SSDBGrid_RB, true);
    db::Database desk = openAnother();
    desk.execute(QStringLiteral("INSERT INTO patdat (intPd, pnr, Aufnahme, aktiv) VALUES ('DESK2', 'M2403001', '0002', -1)"));
    desk.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('DESK2', 'M2403001', '0002', 'CHI', -1)"));
    desk.close();
    platform::script::clearShown();
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Aufnahmenummer 0002 wurde inzwischen an einem anderen Arbeitsplatz vergeben.\r\n"
                                                    "Die Aufnahme ist unter der Nummer 0003 gespeichert.")});
    EXPECT_EQ(column(QStringLiteral("SELECT Aufnahme || '=' || intPd FROM patdat WHERE aktiv = -1 AND intPd IN ('OLD1', 'DESK2') ORDER BY Aufnahme")),
              (QStringList{"0001=OLD1", "0002=DESK2"}));
    EXPECT_EQ(count(QStringLiteral("patdat"), QStringLiteral("Aufnahme = '0003' AND aktiv = -1")), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT Aufnahme || '=' || stat FROM Pat_stat ORDER BY Aufnahme")),
              (QStringList{"0002=CHI", "0003=STAT1"}));
    EXPECT_EQ(value(QStringLiteral("SELECT Aufnahme FROM anf_pers WHERE pnr = 'M2403001'")), "0003");
    // The lab values hang on the admission stored, not on the other desk's.
    EXPECT_EQ(column(QStringLiteral("SELECT Aufnahme || '=' || Parameter FROM rb_daten")), QStringList{"0003=HB"});
    EXPECT_EQ(gAdmAufnahme, "0003");
}

// The person is decided again in the store's unit of work: a new patient carrying a hospital number
// another desk gave a row meanwhile, or a further admission under a case of another hospital number,
// is refused naming both, and nothing of the admission stands.
TEST_P(AdmissionStore, NoAdmissionJoinsAnotherHospitalPatient)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    setSetting(QStringLiteral("NO_BGR_BEI_NEUAUFNAHME"), 1);
    frmPateinneux1& s = newPatient();
    s.setBoxState(S::Box::ChBgrBest, 0);
    s.setCaption(S::Caption::LKisNr1, QStringLiteral("L1"));
    db::Database desk = openAnother();
    desk.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, dvnr1, aktiv) VALUES ('P1x', 'P1', 'KRAUSE', 'L1', -1)"));
    desk.close();
    platform::script::clearShown();
    EXPECT_NE(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die KIS-Patientennummer L1 trägt bereits Patient P1: es wird kein neuer "
                                                    "Patient angelegt.")});
    EXPECT_EQ(admissionRows(QStringLiteral("M2403001")), 0);
    EXPECT_EQ(count(QStringLiteral("patstamm"), QStringLiteral("dvnr1 = 'L1'")), 1);
    closeScreen();

    frmPateinneux1& k = knownPatient();
    db().execute(QStringLiteral("UPDATE patstamm SET dvnr1 = 'L1' WHERE pnr = 'M2403001'"));
    row("InPat", {"IntPatPK", "MAC", "LIC", "Aktiv"}, {QStringLiteral("20260000000001"), QStringLiteral("AZ9"), QStringLiteral("L2"), -1});
    k.setCaption(S::Caption::tkisnr3, QStringLiteral("AZ9"));
    platform::script::clearShown();
    EXPECT_NE(k.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Der KIS-Fall AZ9 gehört zur KIS-Patientennummer L2, Patient M2403001 trägt L1: "
                                                    "die Aufnahme wird nicht gespeichert.")});
    EXPECT_EQ(admissionRows(QStringLiteral("M2403001")), 0);
}

// The takeover decided the person and the case: a case typed after it, or another patient on the
// screen, is not stored under that decision.
TEST_P(AdmissionStore, TheStoreAdmitsThePersonAndCaseTheTakeoverTook)
{
    frmPateinneux1& s = knownPatient();
    const struct {
        const char* taken;
        const char* typed;
        const char* shown;
    } refused[] = {
        {"M2403001", "AZ2", "Der KIS-Fall AZ2 wurde nach der Übernahme geändert (übernommen: AZ1): bitte erneut übernehmen."},
        {"M2403009", "AZ1", "Patient M2403001 wurde nach der Übernahme geändert (übernommen: M2403009): bitte erneut übernehmen."},
    };
    for (const auto& c : refused) {
        s.setTaken(takenAs(QString::fromLatin1(c.taken), QString(), QStringLiteral("AZ1")));
        s.setCaption(S::Caption::tkisnr3, QString::fromLatin1(c.typed));
        platform::script::clearShown();
        EXPECT_NE(s.commit(), S::CommitOutcome::Stored) << c.shown;
        EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(c.shown)});
        EXPECT_EQ(admissionRows(QStringLiteral("M2403001")), 0);
    }

    // Taken by name and birth date, her birth date corrected on another workstation before the
    // store: nothing is stored under the case.
    s.setCaption(S::Caption::tkisnr3, QStringLiteral("AZ1"));
    const person::Decided byName = person::chosen(
        db(), person::Outside{QStringLiteral("L5"), QStringLiteral("Muster"), QStringLiteral("Eva"), QStringLiteral("01.02.1970"), QStringLiteral("AZ1")},
        QStringLiteral("M2403001"));
    ASSERT_TRUE(byName && byName.taken->byName()) << byName.refusal.toStdString();
    s.setTaken(byName.taken);
    db::Database other = openAnother();
    other.execute(QStringLiteral("UPDATE patstamm SET Gdat = '01.02.1971' WHERE pnr = 'M2403001'"));
    other.close();
    platform::script::clearShown();
    EXPECT_NE(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Patient M2403001 wurde nach der Übernahme geändert (Name oder Geburtsdatum): bitte erneut übernehmen.")});
    EXPECT_EQ(admissionRows(QStringLiteral("M2403001")), 0);

    s.setTaken(takenAs(QStringLiteral("M2403001"), QString(), QStringLiteral("AZ1")));
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(patdat(QStringLiteral("kisnr")), "AZ1");
}

// A new patient without blood-group determination where the site writes no master row at once gets
// no queue row either: its hospital number is carried by a master row all the same, so a second
// workstation admitting the same hospital patient as new is refused it.
TEST_P(AdmissionStore, ANewPatientWithoutQueueRowStillCarriesItsHospitalNumber)
{
    setSetting(QStringLiteral("NO_BGR_BEI_NEUAUFNAHME"), 2);  // the box free to clear, no master row at once
    frmPateinneux1& s = newPatient();
    ASSERT_TRUE(s.isBoxEnabled(S::Box::ChBgrBest));
    s.setBoxState(S::Box::ChBgrBest, 0);
    s.setCaption(S::Caption::LKisNr1, QStringLiteral("L1"));
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(count(QStringLiteral("patein")), 0);
    db::Database desk = openAnother();
    desk.transaction([&] {
        const person::NewPatient second = person::newPatient(desk, QStringLiteral("M2403002"), QStringLiteral("L1"), QString());
        EXPECT_FALSE(second.taken.has_value());
        EXPECT_EQ(second.refusal, "Die KIS-Patientennummer L1 trägt bereits Patient M2403001: es wird kein neuer Patient angelegt.");
    });
    desk.close();
    const db::Recordset m = db().query(QStringLiteral("SELECT pnr, dvnr1, Bgr, Name FROM patstamm WHERE aktiv = -1"));
    ASSERT_EQ(m.RecordCount(), 1);
    EXPECT_EQ(m.text(QStringLiteral("pnr")), "M2403001");
    EXPECT_EQ(vb::trim(m.text(QStringLiteral("dvnr1"))), "L1");
    EXPECT_EQ(vb::trim(m.text(QStringLiteral("Bgr"))), "");  // nobody determined a group
    EXPECT_EQ(m.text(QStringLiteral("Name")), "MUSTER");
}

TEST_P(AdmissionStore, FoundPatientsStayListedAfterTheStore)
{
    // A second patient of the same name: the person takes the next one from the same list.
    patient(QStringLiteral("M2403002"), QStringLiteral("MUSTER"), QStringLiteral("ERIKA"));
    frmPateinneux1& s = knownPatient();
    s.show();
    ASSERT_EQ(s.gridRowCount(S::Grid::PatDat), 2);
    for (bool nameFirst : {false, true}) {
        setSetting(QStringLiteral("NAME_FIRST"), nameFirst ? 1 : 0);
        if (nameFirst) {
            s.selectGridRow(S::Grid::PatDat, 1);
            s.CAufnehmen_Click();
            s.chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"));
        }
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored) << nameFirst;
        if (nameFirst) s.Timer5_Timer();
        QApplication::processEvents();
        EXPECT_EQ(s.gridRowCount(S::Grid::PatDat), 2) << nameFirst;
        EXPECT_TRUE(s.isGridVisible(S::Grid::PatDat)) << nameFirst;
    }
    // Typing a new search still puts the old list away.
    child<QLineEdit>("TPnr")->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    child<QLineEdit>("Tname")->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(s.isGridVisible(S::Grid::PatDat));
}

HEMORA_DB_TEST_SUITE(AdmissionStore);

}  // namespace
}  // namespace hemora::test
