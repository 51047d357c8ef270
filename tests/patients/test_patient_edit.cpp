// The patient data window's blood-group panel, the correction of a master record as a new version,
// the delete, and the stored blood-group text's split on every layout the system writes.
#include "PatEditFixture.h"
#include "data/WriterTables.h"

#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "core/CurrentRow.h"
#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "data/Module7_lookups.h"

#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <thread>

using namespace hemora;
using namespace hemora::test;

namespace {

TEST(BloodGroupText, ComposedAsStored)
{
    struct Case {
        const char *ab0, *rh, *c, *d, *e, *kell, *text;
    };
    const Case cases[] = {
        {"0 ", "+", "Cc", "D.", "ee", "negativ", "0 +CcD.ee -"},
        {"B ", "-", "", "", "", "positiv", "B -       +"},
        {"AB", "-", "cc", "dd", "ee", "       ", "AB-ccddee"},
        // A partial formula is left out; the Kell sign still stands at 11.
        {"B ", "-", "Cc", "D.", "", "positiv", "B -       +"},
        {"A ", "N", "", "", "", "", "A N"},
        {"A ", "+", "CwC", "D.", "Ee", "negativ", "A +CwCD.Ee-"},
        // ABO or Rh missing: nothing to show.
        {" ", "+", "Cc", "D.", "ee", "negativ", ""},
        {"A ", "", "Cc", "D.", "ee", "negativ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(patlist::composeBgr(QString::fromLatin1(c.ab0), QString::fromLatin1(c.rh), QString::fromLatin1(c.c),
                                      QString::fromLatin1(c.d), QString::fromLatin1(c.e), QString::fromLatin1(c.kell)),
                  QString::fromLatin1(c.text));
    }
}

// The save splits the text it stores; each composer of the system keeps its own layout.
TEST(BloodGroupText, SplitOfEveryStoredLayout)
{
    struct Case {
        const char *bgr, *rh, *kell;
    };
    const Case cases[] = {
        {"0 +CcD.ee -", "CcD.ee ", "-"},   // this window: Kell at 11
        {"0 +CcD.ee-", "CcD.ee", "-"},     // readings and patient form: Kell after the formula
        {"0 +CcD.ee  +", "CcD.ee  ", "+"}, // master form: formula padded to 8, Kell at 12
        {"AB-ccddee", "ccddee", " "},
        {"A +", " ", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bgr);
        QString rh, kell;
        Module7::get_rh_and_kell(QString::fromLatin1(c.bgr), rh, kell);
        EXPECT_EQ(rh, QString::fromLatin1(c.rh));
        EXPECT_EQ(kell, QString::fromLatin1(c.kell));
    }
}

}  // namespace

struct PatientEdit : PatEditTest {
    void SetUp() override
    {
        PatEditTest::SetUp();
        if (IsSkipped()) return;
        patient(QStringLiteral("A2401001"), QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("W"), -1,
                QStringLiteral("A +"), QStringLiteral("1234"), QStringLiteral("KH1"));
        db().execute(QStringLiteral("UPDATE patstamm SET dvnr1 = 'LIC9', DWLang = 'Dweak 1', RHPosNeg = -1 WHERE pnr = 'A2401001'"));
    }
    vlxChoice& choice(const char* name) { return *w<vlxChoice>(name); }
    void pick(const char* control, const QString& value) { ASSERT_TRUE(userPick(choice(control), value)) << control; }
    void kell(const QString& state) { ASSERT_TRUE(userChoose(*w<vlxPosNegNT>("vlxPosNegNT1"), state)); }
    QString composed() { return w<QLabel>("LblBGR")->isVisible() ? w<QLabel>("LblBGR")->text() : QStringLiteral("<hidden>"); }
    void leave(const char* field, const QString& text)
    {
        type(field, text);
        w<QLineEdit>("Text8")->setFocus();
        QApplication::processEvents();
    }
    void patend(const QString& key, const QVariant& komplika)
    {
        row("patend", {"INTPAEND", "pnr", "aufnahme", "name", "vorname", "geschlecht", "gebdat", "komplika", "aktiv"},
            {key, QStringLiteral("A2401001"), QStringLiteral("1"), QStringLiteral("HUBER"), QStringLiteral("ANNA"),
             QStringLiteral("W"), QStringLiteral("1970.02.01"), komplika, -1});
    }
};

TEST_P(PatientEdit, PanelComposesAndTakesOverTheBloodGroup)
{
    settings::setInteger(QStringLiteral("DWLANG"), 1);
    settings::setInteger(QStringLiteral("RHPOSNEG"), 1);
    row("DWLang", {"DWWert", "pos", "aktiv"}, {QStringLiteral("Dweak 2"), 1, -1});
    show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
    press("CAendern");
    EXPECT_TRUE(w("Blutgruppe")->isVisible());

    // ABO never picked: whatever else is entered, nothing can be taken over.
    pick("vlxRhplus1", QStringLiteral("+"));
    pick("vlxRhC1", QStringLiteral("Cc"));
    EXPECT_EQ(composed(), "<hidden>");
    EXPECT_FALSE(w("Command1")->isVisible());

    // The Rh factor preset the D part; with C and E the formula is complete; Kell at 11.
    pick("vlxBlutgruppePlus1", QStringLiteral("0"));
    EXPECT_EQ(choice("vlxRhD_1_m1").value(), "D.");
    EXPECT_TRUE(w("cmbDWLang")->isVisible());
    pick("vlxRhE1", QStringLiteral("ee"));
    kell(vlxPosNegNT::Negative);
    EXPECT_EQ(composed(), "0 +CcD.ee -");
    EXPECT_TRUE(w("Command1")->isVisible());

    // Rh not determined: the D part and the weak-D text go, the formula is short.
    w<QComboBox>("cmbDWLang")->setEditText(QStringLiteral("Dweak 2"));
    pick("vlxRhplus1", QStringLiteral("N"));
    EXPECT_EQ(choice("vlxRhD_1_m1").value(), "");
    EXPECT_FALSE(w("cmbDWLang")->isVisible());
    EXPECT_EQ(w<QComboBox>("cmbDWLang")->currentText(), "");
    EXPECT_EQ(composed(), "0 N       -");

    // The take-over copies the text, the weak-D text and the recipient/donor mark.
    pick("vlxRhplus1", QStringLiteral("-"));
    EXPECT_EQ(choice("vlxRhD_1_m1").value(), "dd");
    w<QCheckBox>("chkRHPosNeg")->setChecked(true);
    press("Command1");
    EXPECT_EQ(w<QLineEdit>("Text7")->text(), "0 -Ccddee -");
    EXPECT_EQ(w<QLineEdit>("txtDWLang")->text(), "");
    EXPECT_TRUE(w<QCheckBox>("chkRhPOsNegInfo")->isChecked());
}

TEST_P(PatientEdit, OnlyDwAsResultAndWithoutTheTwoSettings)
{
    settings::setInteger(QStringLiteral("ONLY_DW_ALS_ERGEBNIS"), 1);
    show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
    const QString dwBefore = w<QLineEdit>("txtDWLang")->text();
    press("CAendern");
    pick("vlxBlutgruppePlus1", QStringLiteral("AB"));
    pick("vlxRhplus1", QStringLiteral("+"));
    pick("vlxRhC1", QStringLiteral("CC"));
    pick("vlxRhD_1_m1", QStringLiteral("Du"));
    pick("vlxRhE1", QStringLiteral("EE"));
    EXPECT_EQ(choice("vlxRhD_1_m1").value(), "Dw");
    EXPECT_EQ(composed(), "AB+CCDwEE");
    // DWLANG and RHPOSNEG 0: only the text is taken over.
    w<QCheckBox>("chkRHPosNeg")->setChecked(true);
    press("Command1");
    EXPECT_EQ(w<QLineEdit>("Text7")->text(), "AB+CCDwEE");
    EXPECT_EQ(w<QLineEdit>("txtDWLang")->text(), dwBefore);
    EXPECT_FALSE(w<QCheckBox>("chkRhPOsNegInfo")->isChecked());
}

TEST_P(PatientEdit, SaveStoresANewVersionWithItsServiceRowsRemarksAndLog)
{
    settings::setInteger(QStringLiteral("DWLANG"), 1);
    settings::setInteger(QStringLiteral("RHPOSNEG"), 1);
    row("Patdat", {"intPd", "pnr", "Aufnahme", "aktiv"}, {QStringLiteral("A24010012"), QStringLiteral("A2401001"), QStringLiteral("2"), -1});
    patend(QStringLiteral("open"), QVariant());
    patend(QStringLiteral("sent"), 1);
    show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
    press("CAendern");
    EXPECT_FALSE(w("CLoeschen")->isVisible());
    EXPECT_TRUE(w("CSpeichern")->isVisible());

    leave("Text6", QStringLiteral("  maier-huber "));
    EXPECT_EQ(w<QLineEdit>("Text6")->text(), "MAIER-HUBER");
    leave("Text5", QStringLiteral("05.03.1971"));
    w<QRadioButton>("Option5_0")->click();
    w<QPlainTextEdit>("Text_Anm")->setPlainText(QStringLiteral("Name, laut Pass;\nkorrigiert"));
    pick("vlxBlutgruppePlus1", QStringLiteral("0"));
    pick("vlxRhplus1", QStringLiteral("-"));
    kell(vlxPosNegNT::Positive);
    w<QCheckBox>("chkRHPosNeg")->setChecked(true);
    press("Command1");
    press("CSpeichern");

    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001")),
              QStringList{"MAIER-HUBER|ANNA|05.03.1971|1971.03.05|0 -       +||+|M"});  // rh and kell the group's own
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001"), "dvnr1, svnr, DWLang, RHPosNeg"), QStringList{"LIC9|1234||-1"});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = 'A2401001' AND aktiv = 0")), 1);
    // Only the service row not yet exported follows.
    QStringList rows;
    db().forEachRow(QStringLiteral("SELECT INTPAEND, name, vorname, geschlecht, gebdat FROM patend ORDER BY INTPAEND"), {},
                    [&](const QVariantList& v) {
                        QStringList c;
                        for (const QVariant& x : v) c << x.toString();
                        rows << c.join(QLatin1Char('|'));
                    });
    EXPECT_EQ(rows, (QStringList{"open|MAIER-HUBER|ANNA|M|1971.03.05", "sent|HUBER|ANNA|W|1970.02.01"}));
    // The remark, cleaned in the field and in the row, for the latest admission.
    // Stored as typed: only the separated files the remark goes into blank its separators.
    EXPECT_EQ(w<QPlainTextEdit>("Text_Anm")->toPlainText(), "Name, laut Pass;\nkorrigiert");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Aufnahme || '|' || Anm1 FROM Dat_An"))->toString(), "2|Name, laut Pass;\nkorrigiert");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IntAnm")), 0);
    const QStringList log = readLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("PATSTAMM LÖSCHUNG | 12 | A2401001 | ")));
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("frmPatListNew_CSpeichern_50240")));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("PATSTAMM ADD | ")));
    // The header shows the stored first name and blood group; the page leaves edit mode.
    EXPECT_EQ(w<QLabel>("bgr")->text(), "0 -       +");
    EXPECT_FALSE(w("Blutgruppe")->isVisible());
    EXPECT_FALSE(w("Frame_Anmerkungen")->isVisible());
    EXPECT_FALSE(w("CSpeichern")->isVisible());
    EXPECT_TRUE(w("CAendern")->isVisible());
    EXPECT_TRUE(w("CLoeschen")->isVisible());
    EXPECT_FALSE(w("Text6")->isEnabled());
    EXPECT_TRUE(lindgau.isEmpty());
    EXPECT_TRUE(printers->jobs().isEmpty());

    // A new search lists the new version.
    press("CSchliessen2");
    type("Text3", QStringLiteral("MAIER"));
    press("CSuchen");
    EXPECT_EQ(listed(1), QStringList{"MAIER-HUBER"});
}

// A corrected group may differ from the stored one, never from its own sign: "+" with "dd" is
// refused, nothing is stored, and the window keeps the entry.
TEST_P(PatientEdit, ACorrectionWithADPartAgainstItsSignStoresNothing)
{
    show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
    const QStringList before = activeMaster(QStringLiteral("A2401001"));
    press("CAendern");
    w<QLineEdit>("Text7")->setText(QStringLiteral("A +ccddee"));
    press("CSpeichern");
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts()[0].startsWith(QStringLiteral("Der D-Anteil der Rh-Formel (dd) widerspricht dem Rhesusfaktor (+)")));
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001")), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = 'A2401001'")), 1);
    EXPECT_EQ(w<QLineEdit>("Text7")->text(), QStringLiteral("A +ccddee"));

    // Another ABO is a correction the person made: it stands.
    platform::script::clearShown();
    w<QLineEdit>("Text7")->setText(QStringLiteral("B -ccddee"));
    press("CSpeichern");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001"), "Bgr"), QStringList{"B -ccddee"});
}

TEST_P(PatientEdit, SaveChecksRemarkAndRhMarkBeforeWriting)
{
    settings::setInteger(QStringLiteral("EDITPATIENT_ANM_PFLICHT"), 10);
    settings::setInteger(QStringLiteral("RHPOSNEG"), 1);
    const QString remarkMsg = QStringLiteral("Begründung für Änderung bei Anmerkung oder internen Anmerkung eingeben !!");
    const QString rhMsg = QStringLiteral("Eingaben für RH-Faktor und RH-Kennung Empfänger - / Spender + sind nicht plausibel");
    struct Case {
        const char* name;
        const char* anm;
        const char* intAnm;
        const char* bgr;
        bool mark;
        QString message;
        int buttons;
        QString title;
    };
    const Case refused[] = {
        {"remark of 9", "123456789", "", "A -", false, remarkMsg, platform::vbInformation, QString()},
        {"mark with Rh +", "", "1234567890", "A +", true, rhMsg, platform::vbCritical, QStringLiteral("Patientendaten")},
        {"mark without group", "", "1234567890", "", true, rhMsg, platform::vbCritical, QStringLiteral("Patientendaten")},
    };
    show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
    const QStringList before = activeMaster(QStringLiteral("A2401001"));
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        platform::script::clearShown();
        press("CAendern");
        w<QPlainTextEdit>("Text_Anm")->setPlainText(QString::fromLatin1(c.anm));
        w<QPlainTextEdit>("Text_IntAnm")->setPlainText(QString::fromLatin1(c.intAnm));
        w<QLineEdit>("Text7")->setText(QString::fromLatin1(c.bgr));
        w<QCheckBox>("chkRhPOsNegInfo")->setChecked(c.mark);
        press("CSpeichern");
        ASSERT_EQ(platform::script::shown().size(), 1);
        EXPECT_EQ(platform::script::shown()[0].prompt, c.message);
        EXPECT_EQ(platform::script::shown()[0].buttons, c.buttons);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(platform::script::shown()[0].title, c.title);
        }
        EXPECT_EQ(activeMaster(QStringLiteral("A2401001")), before);
        EXPECT_TRUE(readLog().isEmpty());
        EXPECT_TRUE(w("CSpeichern")->isVisible());
    }
    // An internal remark of 10 and the mark on Rh -: the save runs, the mark stored as -1.
    platform::script::clearShown();
    w<QPlainTextEdit>("Text_Anm")->clear();
    w<QPlainTextEdit>("Text_IntAnm")->setPlainText(QStringLiteral("1234567890"));
    w<QLineEdit>("Text7")->setText(QStringLiteral("A -"));
    w<QCheckBox>("chkRhPOsNegInfo")->setChecked(true);
    press("CSpeichern");
    EXPECT_TRUE(prompts().isEmpty());
    // The weak-D text the window did not touch stays with the new version.
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001"), "Bgr, RHPosNeg, DWLang"), QStringList{"A -|-1|Dweak 1"});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Aufnahme || '|' || Anm FROM IntAnm"))->toString(), "1|1234567890");
}

TEST_P(PatientEdit, FailingStepLeavesThePatientAsBefore)
{
    settings::setInteger(QStringLiteral("RHPOSNEG"), 1);
    patend(QStringLiteral("open"), QVariant());
    show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
    const QStringList before = activeMaster(QStringLiteral("A2401001"), "intPST, Name, DWLang, RHPosNeg");
    press("CAendern");
    leave("Text6", QStringLiteral("MAIER"));
    w<QCheckBox>("chkRhPOsNegInfo")->setChecked(false);
    // The Rh mark's writer fails: the save is undone first, then its one window asks, and the
    // user leaves the save.
    Proc::failStepForTest(QStringLiteral("UpdateRHPosNeg4Patstammm"), 1);
    ErrDesk::instance().scriptChoices({2});
    press("CSpeichern");
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001"), "intPST, Name, DWLang, RHPosNeg"), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = 'A2401001'")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT name FROM patend"))->toString(), "HUBER");
    // The log lines were written by their writers inside the unit and stay.
    EXPECT_EQ(readLog().count(QStringLiteral("\r\n")), 2);
    // Left after the failure: the buttons stay hidden until the next display.
    EXPECT_FALSE(w("CAendern")->isVisible());
    EXPECT_FALSE(w("CSpeichern")->isVisible());
}

// Two workstations saving one patient at once: each save stands or falls whole, and the patient
// keeps exactly one current master row.
constexpr int kSavesPerWorker = 15;

TEST_P(PatientEdit, TwoWorkstationsSavingOnePatientLeaveOneActiveRow)
{
    QList<QProcess*> workers;
    for (int i = 0; i < 2; ++i) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HEMORA_RACE_ART"), dbArt());
        env.insert(QStringLiteral("HEMORA_RACE_NAME"), dbName());
        env.insert(QStringLiteral("HEMORA_RACE_CONNECT"), dbConnect());
        env.insert(QStringLiteral("HEMORA_RACE_WORKER"), QString::number(i));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=MasterSaveRaceWorker.*")});
        workers << p;
    }
    for (QProcess* p : workers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString() << p->readAllStandardOutput().toStdString();
        delete p;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = 'A2401001' AND aktiv = -1")), 1);
    // Every stored version carries its weak-D text and Rh mark.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = 'A2401001' AND aktiv = 0 AND intPST <> ? "
                                   "AND (DWLang IS NULL OR RHPosNeg IS NULL)"),
                    {QStringLiteral("A2401001HUBERA +")}),
              0);
}

// The patient window saves no hospital number another patient carries: a new admission on another
// workstation gave it to P9 meanwhile; refused naming P9, nothing written. The patient's own number
// and an empty one stay savable.
TEST_P(PatientEdit, TheWindowNeverSavesANumberAnotherPatientCarries)
{
    db::Database desk = openAnother();
    desk.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, dvnr1, aktiv) VALUES ('P9x', 'P9', 'KRAUSE', 'L1', -1)"));
    desk.close();
    const auto save = [&](const QString& lic) {
        patlist::MasterVersion v;
        v.pnr = QStringLiteral("A2401001");
        v.name = QStringLiteral("HUBER");
        v.vorname = QStringLiteral("ANNA");
        v.bgr = QStringLiteral("A +");
        v.lic = lic;
        patlist::storeMasterVersion(db(), v, QStringLiteral("test"));
    };
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM patstamm"));
    try {
        save(QStringLiteral(" L1 "));
        ADD_FAILURE() << "a carried number was saved";
    } catch (const patlist::NumberCarried& carried) {
        EXPECT_EQ(carried.text, "Die KIS-Patientennummer L1 trägt bereits Patient P9: Ihre Änderung wurde nicht gespeichert.");
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm")), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE dvnr1 = 'L1'")), 1);
    save(QStringLiteral("L2"));
    save(QStringLiteral("L2"));
    save(QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = 'A2401001' AND aktiv = -1")), 1);
}

TEST(MasterSaveRaceWorker, Save)
{
    const QString art = qEnvironmentVariable("HEMORA_RACE_ART");
    if (art.isEmpty()) GTEST_SKIP() << "only as a child of the race test";
    settings::applyBuiltIns();
    // The writers' guards as the program knows them from its start.
    schema::Catalog writers;
    schema::addWriterTables(writers);
    gUserCode = QStringLiteral("1") + qEnvironmentVariable("HEMORA_RACE_WORKER");
    gLogPatstamm = QStringLiteral("race_Patstamm.log");
    lookupServices().UpdateDWLang4Patstamm = &mod_rhformel::UpdateDWLang4Patstamm;
    lookupServices().UpdateRHPosNeg4Patstammm = &mod_rhformel::UpdateRHPosNeg4Patstammm;
    db::Database db = db::Database::open(art, qEnvironmentVariable("HEMORA_RACE_NAME"), qEnvironmentVariable("HEMORA_RACE_CONNECT"));
    for (int i = 0; i < kSavesPerWorker; ++i) {
        patlist::MasterVersion v;
        v.pnr = QStringLiteral("A2401001");
        v.name = QStringLiteral("W") + qEnvironmentVariable("HEMORA_RACE_WORKER") + QString::number(i);
        v.vorname = QStringLiteral("ANNA");
        v.bgr = QStringLiteral("A -");
        v.dwLang = QStringLiteral("Dweak");
        v.rhPosNeg = QStringLiteral("-1");
        v.writeDwLang = v.writeRhPosNeg = true;
        patlist::storeMasterVersion(db, v, QStringLiteral("race"));
    }
    ASSERT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(PatientEdit, DeleteAsksInTheSitesVerbAndDeactivatesOnlyTheMasterRow)
{
    settings::setText(QStringLiteral("DELETE_PATIENT_TEXT"), QStringLiteral("Entfernen"));
    const QString stock = QStringLiteral(
        "Für diesen Patienten sind in der aktuellen Blutbank Konserven zugeteilt!\r"
        "Die Referenz zu diesen Konserven geht mit der Löschung/Deaktivierung der Daten verloren!\r"
        "Ein Entfernen des Patienten ist hier nicht möglich. Arbeiten Sie die Konserven für diesen Patienten zuerst ab, "
        "dann können Sie den Patienten Entfernen.");
    const QString history = QStringLiteral(
        "Für diesen Patienten sind in der historischen Blutbank Konserven zugeteilt!\r"
        "Die Referenz zu diesen Konserven geht mit der Löschung / Deaktivierung der Daten verloren!\r"
        "Wollen Sie dennoch Entfernen?");
    const QString final = QStringLiteral(
        "ACHTUNG: Das Entfernen eines Patienten kann nicht mehr rückgängig gemacht werden!!\r\r"
        "Wollen Sie diesen Patienten wirklich Entfernen?");
    struct Case {
        const char* name;
        const char* unitTable;  // "" none
        QList<int> answers;
        QStringList prompts;
        QList<int> buttons;
        bool deleted;
    };
    const QList<Case> cases = {
        {"unit in stock", "blutban1", {}, {stock}, {platform::vbOKOnly}, false},
        {"unit in history, No", "ban1old", {platform::vbNo}, {history}, {platform::vbYesNo | platform::vbQuestion}, false},
        {"history Yes, final No", "ban1old", {platform::vbYes, platform::vbNo}, {history, final},
         {platform::vbYesNo | platform::vbQuestion, platform::vbYesNo | platform::vbQuestion}, false},
        {"no units, final Yes", "", {platform::vbYes}, {final}, {platform::vbYesNo | platform::vbQuestion}, true},
    };
    row("Dat_An", {"Intpd", "Pnr", "Aufnahme", "Anm1", "aktiv"}, {QStringLiteral("x"), QStringLiteral("A2401001"), QStringLiteral("1"),
                                                                  QStringLiteral("alt"), -1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        db().execute(QStringLiteral("DELETE FROM ban1old"));
        if (*c.unitTable)
            db().execute(QStringLiteral("INSERT INTO %1 (KNR, Pnr, AKTIV) VALUES ('K1', 'A2401001', -1)").arg(QString::fromLatin1(c.unitTable)));
        show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
        platform::script::clearShown();
        for (int a : c.answers) platform::script::answer(a);
        press("CLoeschen");
        EXPECT_EQ(prompts(), c.prompts);
        for (int i = 0; i < c.buttons.size() && i < platform::script::shown().size(); ++i)
            EXPECT_EQ(platform::script::shown()[i].buttons, c.buttons[i]);
        EXPECT_EQ(activeMaster(QStringLiteral("A2401001")).size(), c.deleted ? 0 : 1);
        EXPECT_EQ(w("Picture11")->isVisible(), !c.deleted);
    }
    // Admissions and remarks stay; the log has the delete's line.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Patdat WHERE aktiv = -1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Dat_An WHERE aktiv = -1")), 1);
    EXPECT_TRUE(readLog().trimmed().endsWith(QStringLiteral("frmPatListNew_CLoeschen_50060")));
    // Found again only with the deleted patients ticked.
    type("Text3", QStringLiteral("HUBER"));
    press("CSuchen");
    EXPECT_TRUE(w("patdat")->isHidden());
    w<QCheckBox>("CheckBox1")->setChecked(true);
    EXPECT_EQ(listed(7), QStringList{"NEIN"});
}

TEST_P(PatientEdit, BirthDateCheckOnLeaving)
{
    show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
    press("CAendern");
    platform::script::clearShown();
    leave("Text5", QStringLiteral("01.04.2026"));
    EXPECT_EQ(prompts(), QStringList{"Datum muß kleiner oder gleich dem heutigen Datum sein!"});
    EXPECT_EQ(w<QLineEdit>("Text5")->text(), "");
    EXPECT_FALSE(w("CSpeichern")->isEnabled());
    leave("Text5", QStringLiteral("31.03.2026"));
    EXPECT_EQ(w<QLineEdit>("Text5")->text(), "31.03.2026");
    EXPECT_TRUE(w("CSpeichern")->isEnabled());
    platform::script::clearShown();
    leave("Text5", QStringLiteral("32.13.1990"));
    ASSERT_FALSE(prompts().isEmpty());
    EXPECT_EQ(prompts().last(), "Sie haben ein falsches Datumsformat eingegeben!");
    EXPECT_EQ(w<QLineEdit>("Text5")->text(), "");
    EXPECT_FALSE(w("CSpeichern")->isEnabled());
    // An empty birth date changes nothing.
    leave("Text5", QString());
    EXPECT_FALSE(w("CSpeichern")->isEnabled());
}

// With "Gelöschte Patienten anzeigen" an old version is listed; it is shown, never changed, deleted
// or saved over the current one.
TEST_P(PatientEdit, AnOldVersionIsShownButNeverOfferedForChanges)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("W"), 0, QStringLiteral("B +"));
    open();
    w<QCheckBox>("CheckBox1")->setChecked(true);
    type("Text3", QStringLiteral("HUBER"));
    press("CSuchen");
    const auto rowWith = [&](const char* aktiv) {
        for (int r = 0; r < window()->ListView1()->rowCount(); ++r)
            if (window()->ListView1()->subItem(r, 7) == QLatin1String(aktiv)) return r;
        return -1;
    };
    ASSERT_GE(rowWith("NEIN"), 0);
    userDoubleClickItem(*window()->ListView1(), rowWith("NEIN"));
    EXPECT_EQ(w<QLineEdit>("Text7")->text(), "B +");
    for (const char* b : {"CAendern", "CLoeschen", "CSpeichern"}) EXPECT_TRUE(w(b)->isHidden()) << b;
    press("CSchliessen2");
    userDoubleClickItem(*window()->ListView1(), rowWith("JA"));
    EXPECT_EQ(w<QLineEdit>("Text7")->text(), "A +");
    EXPECT_FALSE(w("CAendern")->isHidden());
}

// A correction saved from the window takes every value the user left as shown from the current row,
// read under its lock: a blood group the laboratory stored meanwhile is never set back. A value the
// user changed that changed meanwhile too refuses the save.
TEST_P(PatientEdit, ASaveNeverWritesBackWhatAnotherWorkstationStoredMeanwhile)
{
    show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
    press("CAendern");
    leave("Text6", QStringLiteral("MAIER"));
    db::Database lab = openAnother();
    lab.execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A +CcD.ee-', rh = 'CcD.ee', kell = '-', svnr = '5678' "
                               "WHERE pnr = 'A2401001' AND aktiv = -1"));
    press("CSpeichern");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001"), "Name, Vorname, Bgr, rh, kell, svnr, dvnr1, DWLang, RHPosNeg"),
              QStringList{"MAIER|ANNA|A +CcD.ee-|CcD.ee|-|5678|LIC9|Dweak 1|-1"});
    // The page shows the version stored.
    EXPECT_EQ(w<QLineEdit>("Text7")->text(), "A +CcD.ee-");

    platform::script::clearShown();
    press("CAendern");
    w<QLineEdit>("Text7")->setText(QStringLiteral("0 -"));
    lab.execute(QStringLiteral("UPDATE patstamm SET Bgr = 'B +' WHERE pnr = 'A2401001' AND aktiv = -1"));
    press("CSpeichern");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Patientendaten wurden inzwischen an einem anderen Arbeitsplatz geändert "
                                                    "(Blutgruppe)!\rIhre Änderung wurde nicht gespeichert. Bitte rufen Sie den "
                                                    "Patienten neu auf.")});
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001"), "Name, Bgr"), QStringList{"MAIER|B +"});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = 'A2401001'")), 2);

    // A patient deleted meanwhile is not brought back by a save from the screen.
    platform::script::clearShown();
    press("CAendern");
    leave("Text6", QStringLiteral("MAIER-HUBER"));
    lab.execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'A2401001'"));
    press("CSpeichern");
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("(gelöscht)")));
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001")), QStringList{});
    lab.close();
}

// Another workstation replaces the master version (same data, a new row) while the save waits for
// its lock: the save reads the version that stands, never takes it as deleted.
TEST_P(PatientEdit, ASaveWhileTheMasterIsReplacedReadsTheVersionThatStands)
{
    show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
    press("CAendern");
    leave("Text6", QStringLiteral("MAIER"));
    std::atomic<bool> holding{false};
    std::thread lab([&] {
        db::Database own = openAnother();
        own.transaction([&] {
            // The copy of the row it holds under lock, as every version writer takes it.
            db::readCurrentForUpdate(own, QStringLiteral("patstamm"), {QStringLiteral("A2401001")},
                                     QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {QStringLiteral("A2401001")});
            own.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Bgr, rh, kell, svnr, dvnr1, "
                                       "Geschlecht, DWLang, RHPosNeg, aktiv) SELECT 'COPY1', pnr, Name, Vorname, Gdat, Gebdat, Bgr, rh, "
                                       "kell, svnr, dvnr1, Geschlecht, DWLang, RHPosNeg, -2 FROM patstamm WHERE pnr = 'A2401001' "
                                       "AND aktiv = -1"));
            own.execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'A2401001' AND aktiv = -1"));
            own.execute(QStringLiteral("UPDATE patstamm SET aktiv = -1 WHERE pnr = 'A2401001' AND aktiv = -2"));
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!holding) std::this_thread::yield();
    press("CSpeichern");
    lab.join();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001"), "Name"), QStringList{"MAIER"});
}

HEMORA_DB_TEST_SUITE(PatientEdit);
