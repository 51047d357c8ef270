// The blood-group finding: the gate, the patient data, the formula fields, the print decision, the
// logs, the exports and the end.
#include "BefundFixture.h"
#include "core/ErrDesk.h"

#include "core/Proc.h"
#include "data/FindingRelease.h"
#include "data/LookupServices.h"
#include "data/Module5.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>

using namespace hemora;
using namespace hemora::test;

namespace {

// The patient number shared by nearly every test here. It shows up again as 4711 in the expected
// export and log lines, so changing it means changing those strings too.
const QString P = QStringLiteral("4711");

// Adds two set-ups to the base fixture. The tests combine them with one-off SQL updates and then
// read the result from the recorded print jobs, the recorded export calls and the gHl7Befund
// globals.
struct Bgrbef : BefundTest {
    // A patient with two admissions and a confirmed blood group; the findings printed for 0002.
    // The finding goes to every peer: HL7, the hospital's text file, PCS and the MPA archive.
    void handedOverEverywhere()
    {
        // Path and file name both have to be set for the text file to go out: TheExportGates shows
        // that a blank name alone suppresses it.
        setText("REP_EXPORT_PATH", QStringLiteral("/kis"));
        setText("REP_EXPORT_FNAME", QStringLiteral("bef.txt"));
        setInt("HL7_BEFUND_BEI_BGR_KONTROLLE", 1);
        setInt("BEFUNDSENDEN", 1);
        setInt("BEFUNDSENDEN_BGR_PCS", 1);
        mpaArchive();
    }
    // CODE1 is 12 and CODE2 is 17 on both admissions, so two different people stand behind the
    // group and the finding counts as confirmed. The row of 0002 carries the date 2024.03.04,
    // which the tests later look for as "Analysedatum: 04.03.2024".
    void confirmedPatient(const QString& bgr = QStringLiteral("A +ccDee-"))
    {
        patient(P, bgr);
        admission(P, QStringLiteral("0001"), QStringLiteral("K100"), QStringLiteral("T-1"), QStringLiteral("CHI"));
        admission(P, QStringLiteral("0002"), QStringLiteral("K200"), QStringLiteral("T-2"), QStringLiteral("INT"));
        bgrRow(P, QStringLiteral("0001"), 12, 17, 0);
        bgrRow(P, QStringLiteral("0002"), 12, 17, 0, QStringLiteral("2024.03.0407:30:00"));
        user(12, QStringLiteral("Maier"), QStringLiteral("Eva"));
        user(17, QStringLiteral("Koch"), QStringLiteral("Paul"));
        // Ties the ward INT of admission 0002 to account 4711.6. The page and the HL7 hand-over
        // line are both checked for that account, so without this row those expectations fail.
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, abtname, aktiv) VALUES ('INT', '4711.6', 'Intensiv', -1)"));
    }
    QString befuLog() const { return fromAnsi(test::readFile(platform::ProgramFile(QStringLiteral("PC07_befu.log")))); }
};

// Checks the gate in front of the print. The refusal needs three things together: a first
// determination without a second reader, provisional printing switched off, and a request for an
// admission other than the one holding that determination.
TEST_P(Bgrbef, TheTwoPersonRuleRefusesOnlyWhatItMust)
{
    struct Case {
        const char* admission;
        QVariant code2;
        short vorl;
        bool message;
    };
    const QString text = QStringLiteral("Es gibt keinen Blutgruppenbefund wenn nicht bei der Ersterfassung eines "
                                        "Patienten die Blutgruppe von zwei Personen erfaßt wurde!");
    // CODE2 of 0 and of NULL both mean that nobody has confirmed. Asking for 0003 is then refused,
    // while VORL_BEFUNDDRUCK = 1, asking for 0001 itself, or a CODE2 of 5 lets the request through
    // without the message.
    for (const Case& c : {Case{"0003", 0, 0, true}, Case{"0003", QVariant(), 0, true}, Case{"0003", 0, 1, false},
                          Case{"0001", 0, 0, false}, Case{"0003", 5, 0, false}}) {
        SCOPED_TRACE(c.admission);
        // The gate depends on which rows the patient has, so each case starts with exactly one
        // row, on admission 0001.
        db().execute(QStringLiteral("DELETE FROM patbgr_a"));
        bgrRow(P, QStringLiteral("0001"), 12, c.code2);
        setInt("VORL_BEFUNDDRUCK", c.vorl);
        platform::script::clearShown();
        printers->clear();
        print(P, QString::fromLatin1(c.admission));
        EXPECT_EQ(platform::script::shownPrompts().contains(text), c.message);
        // A refusal must also leave the printer empty. The passing cases are checked for the
        // absent message alone, since later rules may still decide against printing.
        if (c.message) {
            EXPECT_TRUE(printers->jobs().isEmpty());
        }
    }
}

// Follows the two strings handed in by reference. The admission moves on from 0002 to the newest
// one, 0003, and a job number of "" or "0" is replaced by a generated one, while ward, case number
// and day number still come from 0002.
TEST_P(Bgrbef, PatientDataAdmissionDayNumberJobNumberAndConfirmation)
{
    confirmedPatient();
    admission(P, QStringLiteral("0003"), QString(), QStringLiteral("T-3"));
    // The digits 070350 correspond to the 07.03.1950 that the page is checked for below.
    db().execute(QStringLiteral("UPDATE patstamm SET svnr = '1234 070350'"));
    // The newest blood-group row belongs to 0002, the finding is asked for 0003: confirmed (1).
    for (const char* job : {"", "0"}) {
        // Both strings are overwritten by the call, so they are built anew in each pass. Reusing
        // them would start the second pass with 0003 and a finished job number.
        QString aufnahme = QStringLiteral("0002");
        QString jobnr = QString::fromLatin1(job);
        HMLOCREP_1::bgrbef_dru(P, aufnahme, jobnr, 0, 0, 1, db());
        EXPECT_EQ(aufnahme, QStringLiteral("0003"));
        EXPECT_TRUE(jobnr.startsWith(QStringLiteral("2024.03.0510:11:12"))) << jobnr.toStdString();
        // Date and time alone, "2024.03.0510:11:12", take 18 characters, so a length of 19 or more
        // proves that something follows the time stamp in the generated number.
        EXPECT_GE(jobnr.size(), 19);
    }
    EXPECT_EQ(gHl7BefundBestaetigung, 17);  // newest row 0002 = the admission handed in: its CODE2
    const QString page = printedText();
    for (const char* want : {"Huber, Anna", "07.03.1950", "T-2" /* day number of 0002 */, "0003", "K200", "INT",
                             "4711.6", "A", "Rh pos", "KELL negativ", "ccDee", "Unterschrift des Untersuchers:"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(want))) << want << "\n" << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("VORLÄUFIG")));
    // The context is cleared at the end; the blood group and the archive name stay for the output.
    EXPECT_TRUE(gHl7BefundPnr.isEmpty() && gHl7BefundKisNr.isEmpty() && gHl7BefundName.isEmpty());
    // This global outlives the call on purpose of the output that reads it afterwards, which is
    // why a later finding has to overwrite it even when its own patient has no blood group.
    EXPECT_EQ(gHl7BefundBgr, QStringLiteral("A +ccDee-"));

    // Now the newest admission gets a row of its own with CODE2 = 0. Its missing confirmation
    // decides, although the older rows of 0001 and 0002 are confirmed by 17.
    QString aufnahme = QStringLiteral("0003");
    QString jobnr;
    db().execute(QStringLiteral("INSERT INTO patbgr_a (pnr, aufnahme, code1, code2, aktiv) VALUES (?, '0003', 12, 0, -1)"), {P});
    HMLOCREP_1::bgrbef_dru(P, aufnahme, jobnr, 0, 0, 1, db());
    EXPECT_EQ(gHl7BefundBestaetigung, 0);
    EXPECT_TRUE(printedText().contains(QStringLiteral("VORLÄUFIGER BEFUND")));
}

TEST_P(Bgrbef, SignatureDoctorDuplicateAndProvisionalFields)
{
    confirmedPatient();
    // Puts user 17, Koch Paul, in as the second reader on both rows, so the name can reach the
    // page just through the confirming user.
    db().execute(QStringLiteral("UPDATE patbgr_a SET code3 = NULL, code2 = 17, code1 = 12"));
    struct Case {
        const char* name;
        short dup;
        const char* report;
        short arztBgr;
        QStringList present, absent;
    };
    // The template setting is compared with its case: "bgrbef1.rpt" is the standard one,
    // "BGRBEF1.rpt" counts as another and brings the analysis date. The signature line belongs to
    // a new finding, the mark DUPLIKAT to a duplicate, and the doctor's name to a duplicate with
    // BEFUND_DUPLIKAT_ARZTBGR = 1.
    const std::vector<Case> cases = {
        {"new, standard template", 0, "bgrbef1.rpt", 1, {"Unterschrift des Untersuchers:"}, {"DUPLIKAT", "Koch Paul"}},
        {"duplicate, standard template, confirming user", -1, "bgrbef1.rpt", 1, {"DUPLIKAT", "Koch Paul"}, {"Unterschrift"}},
        {"duplicate, standard template, no doctor", -1, "bgrbef1.rpt", 0, {"DUPLIKAT"}, {"Koch Paul"}},
        {"new, another case of the name", 0, "BGRBEF1.rpt", 1, {"Analysedatum: 04.03.2024", "Unterschrift"}, {"DUPLIKAT"}},
        {"duplicate, another template, logged-on user", -1, "BGRBEF1.rpt", 0, {"DUPLIKAT", "Analysedatum: 04.03.2024"}, {"Koch Paul"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setText("BEFUND_REPORT", QString::fromLatin1(c.report));
        setInt("BEFUND_DUPLIKAT_ARZTBGR", c.arztBgr);
        printers->clear();
        // Seeded with a dummy so that the check at the end of the loop can tell clearing from
        // never having been set: a duplicate empties the archive name, a new finding leaves one in
        // place.
        gMpaFileName = QStringLiteral("x");
        print(P, QStringLiteral("0002"), 1, c.dup);
        // Has to stop the test on failure, because first() on an empty list is invalid.
        ASSERT_EQ(printers->jobs().size(), 1);
        EXPECT_EQ(printers->jobs().first().document.toLower(), QStringLiteral("bgrbef1.rpt"));
        const QString page = printedText();
        for (const QString& s : c.present) EXPECT_TRUE(page.contains(s)) << s.toStdString() << "\n" << page.toStdString();
        for (const QString& s : c.absent) EXPECT_FALSE(page.contains(s)) << s.toStdString();
        EXPECT_EQ(gMpaFileName.isEmpty(), c.dup != 0);
    }
    // The child under a placeholder first name gets its own template and copy count.
    setText("BEFUND_REPORT", QStringLiteral("bgrbef1.rpt"));
    // A first name such as "@K2" stands for a child not yet named. The two copies are expected as
    // one job with a copy count of 2, not as two jobs.
    db().execute(QStringLiteral("UPDATE patstamm SET vorname = '@K2'"));
    setInt("ANZ_BGRBEFUND_KIND", 2);
    printers->clear();
    print(P, QStringLiteral("0002"));
    ASSERT_EQ(printers->jobs().size(), 1);
    EXPECT_EQ(printers->jobs().first().copies, 2);
    EXPECT_TRUE(printedText().contains(QStringLiteral("Blutgruppenbefund Kind")));
    // A patient name with an apostrophe prints as itself.
    db().execute(QStringLiteral("UPDATE patstamm SET vorname = 'Anna', name = 'O''Neill {@mac}'"));
    printers->clear();
    print(P, QStringLiteral("0002"));
    // The doubled quote in the SQL is one apostrophe in the stored name. The braces look like a
    // formula field of the template, so this also proves that data put into a field is not
    // evaluated again as a formula.
    EXPECT_TRUE(printedText().contains(QStringLiteral("O'Neill {@mac}, Anna")));
}

// Tabulates when paper comes out. An unconfirmed finding (0) needs provisional printing,
// DCOOMBS_DRUCK or acute-issue mode; a negative CODE2 such as -3 is not helped by provisional
// printing but is by DCOOMBS_DRUCK; NO_BEFUND_DRUCK stops a confirmed new finding yet lets its
// duplicate through.
TEST_P(Bgrbef, ThePrintDecision)
{
    struct Case {
        int confirmation;  // CODE2 of the row of the admission handed in
        short vorl, dcoombs, noDruck, acute, dup;
        bool printed;
    };
    const std::vector<Case> cases = {
        {0, 1, 0, 0, 0, 0, true},   {0, 0, 0, 0, 0, 0, false}, {0, 0, 1, 0, 0, 0, true},
        {17, 0, 0, 0, 0, 0, true},  {-3, 1, 0, 0, 0, 0, false}, {-3, 0, 1, 0, 0, 0, true},
        {17, 1, 0, 1, 0, 0, false}, {17, 1, 0, 1, 0, -1, true}, {0, 1, 0, 1, 1, 0, true},
        {0, 0, 0, 0, 1, 0, true},
    };
    patient(P, QStringLiteral("0 -"));
    // Admission 0001 stays confirmed through all cases. The case with CODE2 = 0 and every switch
    // off still prints nothing, so an older admission's confirmation does not carry over to 0002.
    bgrRow(P, QStringLiteral("0001"), 12, 17);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.confirmation << c.vorl << c.dcoombs << c.noDruck << c.acute << c.dup);
        // Just the row of 0002 is replaced between cases; a second row for the same admission
        // would leave open which CODE2 decides.
        db().execute(QStringLiteral("DELETE FROM patbgr_a WHERE aufnahme = '0002'"));
        bgrRow(P, QStringLiteral("0002"), 12, c.confirmation);
        setInt("VORL_BEFUNDDRUCK", c.vorl);
        setInt("DCOOMBS_DRUCK", c.dcoombs);
        setInt("NO_BEFUND_DRUCK", c.noDruck);
        // True is -1 for this flag, as it is for the duplicate flag and the aktiv columns.
        gAcuteIssueMode = c.acute ? -1 : 0;
        printers->clear();
        print(P, QStringLiteral("0002"), 1, c.dup);
        EXPECT_EQ(!printers->jobs().isEmpty(), c.printed);
        // In acute-issue mode the provisional mark is left off.
        if (c.printed && c.confirmation == 0) {
            EXPECT_EQ(printedText().contains(QStringLiteral("VORLÄUFIGER BEFUND")), !c.acute);
        }
    }
    // Output mode 2 and 0 print nothing.
    printers->clear();
    // Acute-issue mode and the unconfirmed row are still those of the last case, which did print
    // with output mode 1. The empty printer is therefore due to the output mode alone.
    print(P, QStringLiteral("0002"), 2);
    EXPECT_TRUE(printers->jobs().isEmpty());
}

TEST_P(Bgrbef, AnEmergencyGroupIsProvisionalOutsideTheAcuteIssue)
{
    // The emergency reading of one person stands as first and second reading.
    patient(P, QStringLiteral("A +"));
    admission(P, QStringLiteral("0001"), QStringLiteral("K1"));
    // CODE1 and CODE2 are both 12. Together with the reagent AKUT set next, this non-zero CODE2
    // must not pass for a confirmation.
    bgrRow(P, QStringLiteral("0001"), 12, 12);
    db().execute(QStringLiteral("UPDATE patbgr_a SET Reagenz = 'AKUT'"));
    setInt("VORL_BEFUNDDRUCK", 1);
    setInt("BEFUNDSENDEN_BGR_PCS", 1);
    mpaArchive();
    struct Case {
        short acute;
        const char* code2;
        bool provisionalMark, exported;
    } cases[] = {
        {0, "12", true, false},
        {-1, "12", false, false},  // printed for the acute issue, but never exported as confirmed
        {0, "17", false, true},    // a second reader's determination confirms it
    };
    // The reagent stays AKUT in all three cases, so the change of CODE2 from 12 to 17 is what
    // turns the finding into a confirmed one. Acute-issue mode affects the mark on the paper but
    // not the exports.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.acute << " " << c.code2);
        db().execute(QStringLiteral("UPDATE patbgr_a SET code2 = ?"), {QString::fromLatin1(c.code2).toInt()});
        gAcuteIssueMode = c.acute;
        printers->clear();
        exports->calls.clear();
        print(P, QStringLiteral("0001"));
        EXPECT_EQ(printedText().contains(QStringLiteral("VORLÄUFIGER BEFUND")), c.provisionalMark);
        // The confirmation global is the value the exports go by here: it has to be 0 for the
        // self-confirmed reading, even when the page carries no provisional mark.
        EXPECT_EQ(gHl7BefundBestaetigung != 0, c.exported);
        EXPECT_EQ(!exports->calls.isEmpty(), c.exported);
    }
    // The mode is a global, so it is switched off again before other code sees it.
    gAcuteIssueMode = 0;
}

// Tells two kinds of missing group apart. Without a master row the confirmation drops from 17 to 0
// and nothing is exported; with a master row whose bgr is NULL the finding stays confirmed and
// goes out to PCS and the archive.
TEST_P(Bgrbef, NoBloodGroupMarksTheFindingAndStopsTheExports)
{
    // No master row: the blood-group text is empty, the confirmed finding becomes provisional.
    admission(P, QStringLiteral("0001"), QStringLiteral("K1"));
    bgrRow(P, QStringLiteral("0001"), 12, 17);
    setInt("BEFUNDSENDEN_BGR_PCS", 1);
    mpaArchive();
    print(P, QStringLiteral("0001"));
    EXPECT_TRUE(printedText().contains(QStringLiteral("VORLÄUFIGER BEFUND  - KEINE BLUTGRUPPE VORHANDEN!")));
    EXPECT_EQ(gHl7BefundBestaetigung, 0);
    EXPECT_TRUE(exports->calls.isEmpty());
    // A master row without bgr gives "---" and the ABO display "--": no such mark.
    patient(P, QVariant());
    printers->clear();
    print(P, QStringLiteral("0001"));
    EXPECT_FALSE(printedText().contains(QStringLiteral("KEINE BLUTGRUPPE")));
    EXPECT_EQ(exports->calls, (QStringList{"PCS K1 0", "MPA K1 4711"}));
}

// Runs one finding through combinations of output mode, duplicate flag, send level and settings,
// and compares the exact sequence of hand-overs. Output mode 1 prints and exports, 2 exports
// without paper, 3 prints without exporting.
TEST_P(Bgrbef, TheExportGates)
{
    confirmedPatient();
    struct Case {
        const char* name;
        short ausgabe, dup, sendestufe;
        int code2;
        std::vector<std::pair<const char*, QString>> settings;
        short reprint;
        QStringList calls;
    };
    // Case number, ward and account are those of admission 0002 (K200, INT, 4711.6), not those of
    // 0001 (K100, CHI).
    const QString hl7 = QStringLiteral("HL7 K200 A  pos INT 4711.6 4711 0002");
    // With everything on, a duplicate or a provisional finding still goes to HL7 but to none of
    // the other three. Send level 2 lets a duplicate into the text file. The reprint case expects
    // the HL7 line twice, because the reprint with DUKO_BEFUND_DUPLIKAT = 2 sends once more on top
    // of the control setting.
    const std::vector<Case> cases = {
        {"all on, new", 1, 0, 0, 17,
         {{"HL7_BEFUND_BEI_BGR_KONTROLLE", "1"}, {"BEFUNDSENDEN", "1"}, {"BEFUNDSENDEN_BGR_PCS", "1"}, {"MPA_REPORT", "/mpa"}},
         0, {hl7, "TEXT K200 4711 J1", "PCS K200 4712", "MPA K200 4711"}},
        {"all on, duplicate", 1, -1, 0, 17,
         {{"HL7_BEFUND_BEI_BGR_KONTROLLE", "1"}, {"BEFUNDSENDEN", "1"}, {"BEFUNDSENDEN_BGR_PCS", "1"}, {"MPA_REPORT", "/mpa"}},
         0, {hl7}},
        {"duplicate, sendestufe 2", 2, -1, 2, 17, {{"BEFUNDSENDEN", "1"}}, 0, {"TEXT K200 4711 J1"}},
        {"archive reprint and HL7 on every finding", 1, -1, 0, 17,
         {{"DUKO_BEFUND_DUPLIKAT", "2"}, {"HL7_BEFUND_BEI_BGR_KONTROLLE", "1"}}, -1, {hl7, hl7}},
        {"provisional", 1, 0, 0, 0,
         {{"HL7_BEFUND_BEI_BGR_KONTROLLE", "1"}, {"BEFUNDSENDEN", "1"}, {"BEFUNDSENDEN_BGR_PCS", "1"}, {"MPA_REPORT", "/mpa"}},
         0, {hl7}},
        {"print only", 3, 0, 0, 17, {{"HL7_BEFUND_BEI_BGR_KONTROLLE", "1"}, {"BEFUNDSENDEN", "1"}}, 0, {}},
        {"export only writes the archive index", 2, 0, 0, 17, {{"MPA_REPORT", "/mpa"}}, 0, {"MPA K200 4711"}},
        {"archive index switched off", 1, 0, 0, 17, {{"MPA_REPORT", "/mpa"}, {"MPA_BEFUND_BEI_VIDIERUNG", "1"}}, 0, {}},
        {"no file name", 1, 0, 0, 17, {{"BEFUNDSENDEN", "1"}, {"REP_EXPORT_FNAME", " "}, {"BEFUND_TO_MFD", "1"}}, 0, {}},
        {"to HL7 instead", 1, 0, 0, 17, {{"BEFUNDSENDEN", "1"}, {"BEFUND_TO_MFD", "1"}}, 0, {hl7}},
        {"to RFC: no text file", 1, 0, 0, 17, {{"BEFUNDSENDEN", "1"}, {"BEFUND_TO_RFC", "1"}}, 0, {}},
        {"customer version", 1, 0, 0, 17, {{"BEFUNDSENDEN", "1"}, {"BGRBEFUND_VARDEN_VERSION", "1"}}, 0, {"VARDEN K200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the settings back to their defaults so that no switch from the previous case
        // survives. The base values follow, and the case's own settings come last so that they can
        // override them, as the blank file name does.
        Module10::syspara_defaults();
        settings::setText(QStringLiteral("KONSBEGLEITSCHEIN_AZ_TAGESNUMMER"), QStringLiteral("TAGESNUMMER"));
        setText("REP_EXPORT_PATH", QStringLiteral("/kis"));
        setText("REP_EXPORT_FNAME", QStringLiteral("bef.txt"));
        db().execute(QStringLiteral("UPDATE patbgr_a SET code2 = ? WHERE aufnahme = '0002'"), {c.code2});
        for (const auto& [key, value] : c.settings) {
            // The value "/mpa" is a mere marker: mpaArchive() sets up the archive itself. For the
            // others the setting's declared kind picks the setter, so a name in the table has to
            // be a known setting.
            const QString k = QString::fromLatin1(key);
            if (k == QLatin1String("MPA_REPORT")) mpaArchive();
            else if (settings::find(k)->kind == settings::Kind::Int) settings::setInteger(k, value.toShort());
            else settings::setText(k, value);
        }
        gReprintForMpa = c.reprint;
        exports->calls.clear();
        QString aufnahme = QStringLiteral("0002"), jobnr = QStringLiteral("J1");
        // The three numbers are the duplicate flag, the send level and the output mode, in that
        // order. J1 is neither empty nor "0", so it is kept and can be expected in the TEXT line.
        HMLOCREP_1::bgrbef_dru(P, aufnahme, jobnr, c.dup, c.sendestufe, c.ausgabe, db());
        EXPECT_EQ(exports->calls, c.calls);
        if (c.reprint) {
            // The reprint request holds for one finding: the call uses it up, and the next one
            // must not send again because of it.
            EXPECT_EQ(gReprintForMpa, 0);
        }
    }
}

TEST_P(Bgrbef, AFindingWithAFailedStepIsNeitherPrintedNorHandedOver)
{
    // The content rows (antibodies), the remarks, the template: after any of them failed and the
    // user went on, the paper would read final without them and go to every peer.
    confirmedPatient();
    handedOverEverywhere();
    const QStringList everything{"HL7 K200 A  pos INT 4711.6 4711 0002", "TEXT K200 4711 J1", "PCS K200 4712", "MPA K200 4711"};
    const auto mpaFiles = [&] { return QDir(pdfDir.path()).entryList({QStringLiteral("K200*")}, QDir::Files); };
    struct Case {
        const char* procedure;
        int step;
        bool printed;
    } cases[] = {{"bgrbef_dru", 15, false}, {"bgrbef_dru", 16, false}, {"bgrbef_dru", 205, false},
                 // The print itself: no copy for the archive, nothing handed over.
                 {"report_out", 11, false}, {"", 0, true}};
    // The last entry, with step 0, arms no failure. It proves that the same set-up does print,
    // write the archive copy and reach all four peers, so the empty results of the other cases
    // come from the failed step.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.procedure) + " " + std::to_string(c.step));
        printers->clear();
        exports->calls.clear();
        platform::script::clearShown();
        // Copies from an earlier case would otherwise be counted as written by this one.
        for (const QString& f : mpaFiles()) QFile::remove(QDir(pdfDir.path()).filePath(f));
        if (c.step) {
            Proc::failStepForTest(QString::fromLatin1(c.procedure), c.step);
            // Answers the error dialog with "go on", the choice under which the procedure runs to
            // its end and could hand over an incomplete finding.
            ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
        }
        QString aufnahme = QStringLiteral("0002"), jobnr = QStringLiteral("J1");
        HMLOCREP_1::bgrbef_dru(P, aufnahme, jobnr, 0, 0, 1, db());
        EXPECT_EQ(!printers->jobs().isEmpty(), c.printed && c.step == 0);
        EXPECT_EQ(exports->calls, c.printed ? everything : QStringList{});
        EXPECT_EQ(!mpaFiles().isEmpty(), c.printed);
        // Compares the whole list of prompts: a held-back finding tells the user exactly once, and
        // a complete one says nothing.
        EXPECT_EQ(platform::script::shownPrompts(), c.printed ? QStringList{} : QStringList{findings::kHeldBackText});
    }
}

// A step of the finding or of its print fails at random, and the person goes on or leaves: the paper
// prints only when every step before it completed, each hand-over only when every step before it
// did, and nothing is left beside the archive copy.
TEST_P(Bgrbef, AStepFailingAnywhereLeavesNothingPrintedOrSentThatItVouchedFor)
{
    confirmedPatient();
    handedOverEverywhere();
    // The hand-overs in the order their steps run (302 to 305).
    const QStringList everything{"HL7 K200 A  pos INT 4711.6 4711 0002", "TEXT K200 4711 J1", "PCS K200 4712", "MPA K200 4711"};
    const auto mpaFiles = [&] { return QDir(pdfDir.path()).entryList({QStringLiteral("K200*")}, QDir::Files); };
    // Step numbers inside bgrbef_dru where a failure can be planted. Those up to 207 lie before
    // the print, those from 302 on after it, so the position alone tells what may already have
    // left.
    const int finding[] = {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 201, 202, 204, 205, 207, 302, 303, 304, 305, 306, 307};
    // The fixed seed gives the same 40 rounds in each run, so a failing round can be repeated.
    QRandomGenerator rng(134);
    for (int round = 0; round < 40; ++round) {
        // Half the rounds in the finding's own steps, half in its print's.
        const bool inPrint = rng.bounded(2) == 1;
        // bounded(17) yields 0 to 16, so the print's steps run from 1 to 17.
        const int step = inPrint ? 1 + int(rng.bounded(17)) : finding[rng.bounded(int(std::size(finding)))];
        const int choice = rng.bounded(2) ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
        const char* procedure = inPrint ? "report_out" : "bgrbef_dru";
        SCOPED_TRACE(QStringLiteral("round %1: %2 step %3, choice %4").arg(round).arg(QString::fromLatin1(procedure)).arg(step).arg(choice).toStdString());
        printers->clear();
        exports->calls.clear();
        platform::script::clearShown();
        // Hidden files are removed as well, since the check at the end of the round looks for
        // leftovers among them.
        for (const QString& f : QDir(pdfDir.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(QDir(pdfDir.path()).filePath(f));
        Proc::failStepForTest(QString::fromLatin1(procedure), step);
        // Ten equal answers, so that further errors following from the planted one get the same
        // choice instead of running out of answers.
        ErrDesk::instance().scriptChoices(QList<int>(10, choice));
        QString aufnahme = QStringLiteral("0002"), jobnr = QStringLiteral("J1");
        const Proc::Outcome outcome = Proc::outcomeOf([&] { HMLOCREP_1::bgrbef_dru(P, aufnahme, jobnr, 0, 0, 1, db()); });
        // Disarms the failure. A step that this round never reached would otherwise fail in a
        // later one.
        Proc::failStepForTest(QString(), 0);
        const bool failed = outcome != Proc::Completed;
        // Where the failure stands against the print (208) and the hand-overs (302 to 305); a step of the
        // print after its paper (12 and on) fails after the paper went.
        const int at = !failed ? 1000 : inPrint ? (step >= 12 ? 209 : 208) : step;
        // Examples: finding step 205 gives no paper; step 303 gives paper; print step 11 maps to
        // 208 and gives none, while print step 13 maps to 209 and does. A round whose step was not
        // reached maps to 1000 and counts as complete.
        const bool paper = at > 208;
        EXPECT_EQ(!printers->jobs().isEmpty(), paper);
        QStringList sent;
        // A failure at step 304 leaves HL7 (302) and TEXT (303) sent and nothing more; at 306 all
        // four have gone. A failure inside the print sends nothing, even when the paper is already
        // out.
        if (at > 208 && !inPrint)
            for (int i = 0; i < everything.size(); ++i)
                if (302 + i < at) sent << everything.at(i);
        // Needed for a print round whose planted step was not reached: the loop above skips print
        // rounds, yet the finding completed and went everywhere.
        if (!failed) sent = everything;
        EXPECT_EQ(exports->calls, sent);
        // The archive copy is the print's step 14.
        EXPECT_EQ(!mpaFiles().isEmpty(), !failed || (inPrint ? step > 14 : at > 208)) << "the archive copy";
        // Left in the request's gate (to 8) the finding never started: nothing to hold back.
        const bool leftInGate = !inPrint && step <= 8 && choice == ErrDesk::LeaveProcedure;
        // The message is due for a failure before or inside the print. Print step 15 therefore
        // shows it although paper exists, because the hand-overs are withheld; finding step 303
        // does not; step 8 shows it when the user goes on but not when the user leaves.
        EXPECT_EQ(platform::script::shownPrompts().contains(findings::kHeldBackText), failed && !leftInGate && (inPrint || at <= 208));
        for (const QString& f : QDir(pdfDir.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(f.startsWith(QLatin1Char('~'))) << "left beside: " << f.toStdString();
        // Stops at the first bad round, so its trace is not buried under follow-up errors.
        if (HasFailure()) break;
    }
}

// With no exporter installed, a required export must end up as an error in the protocol rather
// than vanish or bother the user with a prompt.
TEST_P(Bgrbef, WithoutExportsASwitchedOnExportIsAnInternalError)
{
    confirmedPatient();
    reports::setBefundExports(nullptr);
    EXPECT_FALSE(reports::befundExportsInstalled());
    setInt("HL7_BEFUND_BEI_BGR_KONTROLLE", 1);
    setInt("DUKO_BEFUND_DUPLIKAT", 2);
    gReprintForMpa = -1;
    // Two answers for two attempts: as in the reprint case of TheExportGates, the control setting
    // and the reprint each ask for the HL7 hand-over.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    print(P, QStringLiteral("0002"), 2, -1);
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("Befund an den HL7-Ausgang ist nicht verfügbar")));
}

TEST_P(Bgrbef, ArchiveHandOverAndOutputModeZero)
{
    confirmedPatient();
    QString inhalt = QStringLiteral("alt"), datum;
    // Leaves one stored row with job number "0" as a witness. A normal run clears such rows for
    // its workstation, so a count that stays 1 proves that the clearing did not run.
    Module5::write_to_befuakan(QStringLiteral("0001"), QStringLiteral("x"), inhalt, QString(), datum, QStringLiteral("0"), 1, db());
    // Output mode 0: nothing at all, not even the clearing.
    print(P, QStringLiteral("0002"), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM befuakan"))->toInt(), 1);
    EXPECT_TRUE(printers->jobs().isEmpty());

    setInt("BEFUND_LINDGAU", 1);
    // The LINDGAU switch is looked at before the output mode: even mode 0 reaches the hand-over
    // and, with no handler set, reports the error.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    print(P, QStringLiteral("0002"), 0);
    EXPECT_TRUE(printers->jobs().isEmpty());
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("LINDGAU_bgrbef_dru ist nicht verfügbar")));
    QStringList handed;
    // Records the arguments exactly as they arrive. The expected line shows admission and job
    // number unchanged, then duplicate flag -1, send level 0, output mode 3 and three zeros.
    reports::setLindgauBefund([&](const QString& pnr, QString& auf, QString& jobnr, short dup, short stufe, short ausgabe,
                                  short a, short b, short c, db::Database&) {
        handed << QStringList{pnr, auf, jobnr}.join(QLatin1Char(' ')) +
                      QStringLiteral(" %1 %2 %3 %4%5%6").arg(dup).arg(stufe).arg(ausgabe).arg(a).arg(b).arg(c);
    });
    print(P, QStringLiteral("0002"), 3, -1, QStringLiteral("J9"));
    EXPECT_EQ(handed, QStringList{"4711 0002 J9 -1 0 3 000"});
    EXPECT_TRUE(printers->jobs().isEmpty());
    // Mode 3 would normally print and clear. With the handler in charge the finding's own print
    // and its clearing are both skipped, so the witness row is still there.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM befuakan"))->toInt(), 1);
}

// Pins the limits of the clearing with today at 2024.03.05: a row two days old stays, one three
// days old goes, and job number "0" goes at any age shown here. Rows of PC08 stay, however old.
TEST_P(Bgrbef, OldPrintRowsAreClearedForThisWorkstationOnly)
{
    confirmedPatient();
    const auto row = [&](const char* key, const char* ws, const char* job, const char* date) {
        db().execute(QStringLiteral("INSERT INTO befuakan (intbakan, compname, jobnr, printdate, aktiv) VALUES (?, ?, ?, ?, -1)"),
                     {QString::fromLatin1(key), QString::fromLatin1(ws), QString::fromLatin1(job), QString::fromLatin1(date)});
    };
    row("today", "PC07", "J", "2024.03.05");
    row("two days", "PC07", "J", "2024.03.03");
    row("three days", "PC07", "J", "2024.03.02");
    row("other", "PC08", "J", "2024.01.01");
    row("job 0 here", "PC07", "0", "2024.03.05");
    row("job 0 there", "PC08", "0", "2024.03.05");
    print(P, QStringLiteral("0002"), 3);
    QStringList left;
    // Restricting the query to the jobs J and 0 keeps rows written under another job number out of
    // the comparison.
    for (db::Recordset rs = db().query(QStringLiteral("SELECT intbakan FROM befuakan WHERE jobnr IN ('J', '0') ORDER BY intbakan"));
         !rs.isEOF(); rs.MoveNext())
        left << rs.text(QStringLiteral("intbakan"));
    // Sorted again in the program, so that the databases' differing collations cannot change the
    // expected order.
    left.sort();
    EXPECT_EQ(left, (QStringList{"job 0 there", "other", "today", "two days"}));
}

// The watcher is passed as a plain function pointer and cannot capture anything, so its counters
// live at namespace scope. Being atomic, they also count correctly if statements come from more
// than one thread.
std::atomic<int> groupReads{0}, userReads{0}, clearings{0}, admissionReads{0};
// Classifies each statement by its text, without regard to case. A statement can raise more than
// one counter, so a join that names several tables is counted for each pattern it contains.
void watchFindingReads(const db::Database&, const QString& sql)
{
    if (sql.contains(QLatin1String("FROM patbgr_a"), Qt::CaseInsensitive)) ++groupReads;
    // The word boundaries keep longer names that merely contain patdat from counting, whatever
    // stands before the table name in the statement.
    static const QRegularExpression admissions(QStringLiteral("\\bpatdat\\b"), QRegularExpression::CaseInsensitiveOption);
    if (sql.contains(admissions)) ++admissionReads;
    if (sql.contains(QLatin1String("FROM pcode"), Qt::CaseInsensitive)) ++userReads;
    if (sql.contains(QLatin1String("DELETE FROM befuakan"), Qt::CaseInsensitive)) ++clearings;
}

// A print reads the patient's blood-group rows once (the newest admission's first reading with
// them), her admissions once (the day number with them), the confirming user only where a
// duplicate names the physician, and clears the workstation's old print rows once; what the paper
// shows stays.
TEST_P(Bgrbef, APrintReadsTheGroupRowsOnceAndTheConfirmingUserOnlyWhereShown)
{
    confirmedPatient();
    db().execute(QStringLiteral("UPDATE patbgr_a SET code3 = NULL, code2 = 17, code1 = 12"));
    // This spelling selects the template that shows the analysis date, so the page can prove that
    // the single read still delivers it.
    setText("BEFUND_REPORT", QStringLiteral("BGRBEF1.rpt"));
    const struct {
        short dup, arztBgr;
        int userReads;
        const char* doctor;  // on the paper, or nullptr: "Koch Paul" absent
    } cases[] = {{0, 1, 0, nullptr}, {-1, 0, 0, nullptr}, {-1, 1, 1, "Koch Paul"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dup << " " << c.arztBgr);
        setInt("BEFUND_DUPLIKAT_ARZTBGR", c.arztBgr);
        printers->clear();
        // Counters are zeroed before the watcher goes in, and it comes out right after the print,
        // so the test's own SQL does not add to the counts.
        groupReads = userReads = clearings = admissionReads = 0;
        db::setStatementWatcher(&watchFindingReads);
        print(P, QStringLiteral("0002"), 1, c.dup);
        db::setStatementWatcher(nullptr);
        EXPECT_EQ(groupReads, 1);
        EXPECT_EQ(admissionReads, 1);
        // One read in the third case alone, where a duplicate and the doctor setting meet. A new
        // finding with the setting on, or a duplicate with it off, must not look up the user.
        EXPECT_EQ(userReads, c.userReads);
        EXPECT_EQ(clearings, 1);
        ASSERT_EQ(printers->jobs().size(), 1);
        const QString page = printedText();
        EXPECT_TRUE(page.contains(QStringLiteral("Analysedatum: 04.03.2024"))) << page.toStdString();
        EXPECT_EQ(page.contains(QStringLiteral("Koch Paul")), c.doctor != nullptr) << page.toStdString();
    }
}

TEST_P(Bgrbef, ThePrintLogLinesByteForByte)
{
    confirmedPatient();
    const QString job = QStringLiteral("J77");
    // Both rows carry today's print date and the job handed to the print, so they survive the
    // clearing and are the ones read back.
    db().execute(QStringLiteral("INSERT INTO befuakan (intbakan, aufnahme, art, inhalt, anm, datum, jobnr, compname, "
                                "printdate, aktiv) VALUES ('0001a', '0001', 'Anm.:', 'Größe', 'x', '01.03.2024', ?, 'PC07', "
                                "'2024.03.05', -1), ('0001b', '0001', NULL, 'Text', NULL, '', ?, 'PC07', '2024.03.05', -1)"),
                 {job, job});
    print(P, QStringLiteral("0002"), 3, 0, job);
    const QByteArray log = test::readFile(platform::ProgramFile(QStringLiteral("PC07_befu.log")));
    // The second row, whose art and anm are NULL, leaves neither the prefix nor its content "Text"
    // in the log, just blanks, job and workstation. Whoever touches the line building must keep
    // this.
    const QString want = QStringLiteral("READFROMDB Anm.: Größe x 01.03.2024  J77 PC07\r\n"
                                        "   J77 PC07\r\n"
                                        "REPORT 4711 0002 Huber PC07  J77\r\n");
    // Compares raw bytes in the ANSI encoding, so a switch to UTF-8 would fail on "Größe", as
    // would other line ends.
    EXPECT_EQ(log, toAnsi(want)) << fromAnsi(log).toStdString();
}

// Reads the text back from the produced PDF, for the ordinary and for the child template, so it
// also catches fields that were filled but do not appear on the page.
TEST_P(Bgrbef, TheWholeFindingRenderedToPdf)
{
    confirmedPatient(QStringLiteral("0 -ccDwee-"));
    setInt("DWLANG", 1);
    // With DWLANG on, this stored text takes the place of Dw in the formula: ccDwee is expected on
    // the page as "cc weak D 1 ee".
    db().execute(QStringLiteral("UPDATE patstamm SET dwlang = 'weak D 1 '"));
    result(QStringLiteral("dCoombs"), P, QStringLiteral("0001"), QStringLiteral("negativ, 4 Grad"));
    db().execute(QStringLiteral("UPDATE patbgr_a SET code2 = 17"));
    for (const char* child : {"Anna", "@K1"}) {
        db().execute(QStringLiteral("UPDATE patstamm SET vorname = ?"), {QString::fromLatin1(child)});
        printers->clear();
        print(P, QStringLiteral("0002"));
        ASSERT_EQ(printers->jobs().size(), 1);
        // simplified() folds line breaks and runs of blanks into single blanks, so the expected
        // phrases match however the PDF splits its text.
        const QString text = test::pdfText(printers->jobs().first().file).simplified();
        for (const char* want : {"Blutgruppenbefund", "Klinikum Nord", "Huber", "Dweak Als Spender Rhesus POSITIV",
                                 "DCT: negativ, 4 Grad", "cc weak D 1 ee", "Aufnahme 0001"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
    }
}

// Counts the files in the copy directory after three prints. The first, confirmed one writes two,
// the last by name carrying the blood group; the provisional one and the one without a group must
// leave the count at 2.
TEST_P(Bgrbef, OnlyAConfirmedFindingWithItsOwnBloodGroupLeavesAsHl7File)
{
    QTemporaryDir copies;
    setInt("HL7BEFUND", 1);
    setText("REPORT_COPY", copies.path());
    setText("HL7BEFUNDMSH", QStringLiteral("MSH|^~\\&|HEMORA|BB|KIS|SP|"));
    setText("HL7BEFUNDBGRMSH", QStringLiteral("MSH|^~\\&|HEMORA|BB|LAB|SP|"));
    const auto files = [&] { return QDir(copies.path()).entryList({QStringLiteral("*.hl7")}, QDir::Files, QDir::Name); };
    confirmedPatient();
    print(P, QStringLiteral("0002"));
    ASSERT_EQ(files().size(), 2);
    EXPECT_TRUE(fromAnsi(test::readFile(copies.filePath(files().last()))).contains(QStringLiteral("AB0^Blutgruppe||A|")));
    // Provisional: nothing is sent.
    db().execute(QStringLiteral("UPDATE patbgr_a SET code2 = 0 WHERE aufnahme = '0002'"));
    // Moves the clock on by a minute, so that a file named after the time could not overwrite an
    // earlier one and hide behind an unchanged count.
    clock::setForTest([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 12, 0)); });
    print(P, QStringLiteral("0002"));
    EXPECT_EQ(files().size(), 2);
    // Patient B without master row but with a case number: never patient A's blood group.
    admission(QStringLiteral("4712"), QStringLiteral("0001"), QStringLiteral("K300"));
    bgrRow(QStringLiteral("4712"), QStringLiteral("0001"), 12, 17);
    clock::setForTest([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 13, 0)); });
    print(QStringLiteral("4712"), QStringLiteral("0001"));
    // The jobs are not cleared in this test, so 3 means that all three findings were printed and
    // just the sending was withheld.
    EXPECT_EQ(printers->jobs().size(), 3);
    EXPECT_EQ(files().size(), 2);
    // Patient A's finding left "A +ccDee-" in this global. It has to be emptied for a patient
    // without a group, or the value would go out under the wrong name.
    EXPECT_TRUE(gHl7BefundBgr.isEmpty());
}

TEST_P(Bgrbef, TheHl7NameKeepsSurnameAndFirstNameInTheirComponents)
{
    QTemporaryDir copies;
    setInt("HL7BEFUND", 1);
    setText("REPORT_COPY", copies.path());
    setText("HL7BEFUNDMSH", QStringLiteral("MSH|^~\\&|HEMORA|BB|KIS|SP|"));
    setText("HL7BEFUNDBGRMSH", QStringLiteral("MSH|^~\\&|HEMORA|BB|LAB|SP|"));
    confirmedPatient();
    db().execute(QStringLiteral("UPDATE patstamm SET name = ?, vorname = ?"), {QStringLiteral("Maier^Huber"), QStringLiteral("Eva&Anna")});
    print(P, QStringLiteral("0002"));
    const QStringList files = QDir(copies.path()).entryList({QStringLiteral("*.hl7")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    const QStringList pid = fromAnsi(test::readFile(copies.filePath(files.first()))).split(QStringLiteral("\r\n")).filter(QStringLiteral("PID|"));
    ASSERT_EQ(pid.size(), 1);
    // Section 0 is the segment name PID, so section 5 is the field PID-5, the patient name. The
    // one unescaped caret after Huber is the real border between surname and first name.
    EXPECT_EQ(pid.first().section(QLatin1Char('|'), 5, 5), QStringLiteral("Maier\\S\\Huber^Eva\\T\\Anna^^^^"));
}

TEST_P(Bgrbef, GetDWLangThroughItsSlot)
{
    // The slot is a global that other modules call through, so the test fills it, calls it by way
    // of service(), and empties it again at the end.
    lookupServices().GetDWLang = [](const QString& pnr, db::Database& db) { return HMLOCREP_1::GetDWLang(pnr, db); };
    patient(P, QStringLiteral("0 -"));
    db().execute(QStringLiteral("UPDATE patstamm SET dwlang = 'Dw 4.0 '"));
    // The number is passed with trailing blanks and must still find patient 4711, while the
    // trailing blank of the stored text has to come back untouched.
    EXPECT_EQ(service(lookupServices().GetDWLang, "GetDWLang")(QStringLiteral("4711  "), db()), QStringLiteral("Dw 4.0 "));
    lookupServices().GetDWLang = {};
}

// GoogleTest runs TEST_P bodies just through an instantiation of their suite; this line supplies
// it for the fixture.
HEMORA_DB_TEST_SUITE(Bgrbef);

}  // namespace
