// The blood-group card, the antibody-screening finding and the haemostasis findings: fixtures and
// arguments -> summaries, formula values, printed results, file names and log lines.
#include "BefundFixture.h"
#include "FieldRecorder.h"
#include "support/Released.h"

#include "core/Proc.h"
#include "reports/FrmReport.h"
#include "reports/HMLOCREP_1_findings.h"

#include <functional>

using namespace hemora;
using namespace hemora::test;

namespace {

// Adds to the base fixture what printing needs: templates in a temporary folder, which a test may
// edit or delete, and a recorder in the place of the printers, from which the tests read jobs and
// formula values.
struct Findings : BefundTest {
    void SetUp() override
    {
        BefundTest::SetUp();
        // A skip in the base SetUp ends only that function, so it has to be asked for here.
        // Without this return the lines below would run for a skipped test.
        if (IsSkipped()) return;
        useShippedTemplatesIn(tpl.path());
        recorder = std::make_shared<FieldRecorder>(labelPrinters(), pdfDir.path());
        // The fixture and the printer system share the recorder, so the tests can read what was
        // printed after the call under test has returned.
        reports::setPrinterSystem(recorder);
        setText("PRINTER_NAME_1", QStringLiteral("Laser1"));
        // AKText4BefundStandard and bgrausweis_druck are called without a database argument, so
        // the call itself cannot tell them which database the test uses. These globals hold the
        // values of the current one.
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        // The viewer is a single shared instance that can outlive a test. It is closed before and
        // after each test, because a report left open would break checks such as the one that a
        // failed card shows nothing.
        if (reports::FrmReport::exists()) reports::FrmReport::instance().close();
    }
    void TearDown() override
    {
        // The viewer closes first, while the set-up of the base fixture is still in place.
        if (reports::FrmReport::exists()) reports::FrmReport::instance().close();
        BefundTest::TearDown();
    }
    // The key intak is put together from patient and admission: 'P1' and '0001' give 'P10001'. One
    // patient therefore gets one finding per admission number. The finding is a QVariant so that a
    // case can store NULL; aktiv is -1 for a current row and 0 for a withdrawn one.
    void akBefund(const QString& pnr, const QString& auf, const QVariant& befund, int aktiv = -1)
    {
        db().execute(QStringLiteral("INSERT INTO ak_befun (intak, pnr, aufnahme, befund, aktiv) VALUES (?, ?, ?, ?, ?)"),
                     {pnr + auf, pnr, auf, befund, aktiv});
    }
    void akScree(const QString& pnr, const QString& auf, const QVariant& erg, int aktiv = -1)
    {
        db().execute(QStringLiteral("INSERT INTO ak_scree (intaks, pnr, aufnahme, erg, aktiv) VALUES (?, ?, ?, ?, ?)"),
                     {pnr + auf, pnr, auf, erg, aktiv});
    }
    // The default '<fehlt>' separates a formula that was not set from one set to "". A job number
    // that does not exist gives the same default, so a missing print shows up as a failed
    // comparison.
    QString formula(int job, const char* name) const
    {
        return recorder->filled.value(job).formulas.value(QString::fromLatin1(name), QStringLiteral("<fehlt>"));
    }
    // Text pieces are joined by line feeds, so a search finds a phrase only if it lies within one
    // piece.
    QString jobText(int job) const { return recorder->jobs().value(job).text.join(QLatin1Char('\n')); }
    // The log is read as bytes, which lets the tests compare its line ends as well.
    static QByteArray befuLog() { return readFile(platform::ProgramFile(QStringLiteral("PC07_befu.log"))); }

    QTemporaryDir tpl;
    std::shared_ptr<FieldRecorder> recorder;
};

// ---- blood-group card

TEST_P(Findings, AntibodySummaryOfTheCard)
{
    struct Case {
        const char* name;
        QList<QVariant> befunde;     // one active finding per admission, in admission order
        QList<QVariant> screenings;  // one active screening per admission
        const char* summary;
    };
    const QVariant null;
    // The cases fix both the format and the precedence. 'Anti-D;Anti-C' in one admission and
    // 'Anti-D' in the next give 'Anti-D; Anti-C': split at the semicolon, repeats dropped across
    // admissions, joined with semicolon and blank. A named antibody wins over a positive
    // screening, and 'not specifiable' over the enzyme reaction. The screening result is compared
    // without regard to case or outer blanks.
    const std::vector<Case> cases = {
        {"each antibody once, in reading order", {QStringLiteral("Anti-D;Anti-C"), QStringLiteral("Anti-D")}, {}, "Anti-D; Anti-C"},
        {"blank after the separator and a rest without one", {QStringLiteral("Anti-E; Auto-Antikörper; Anti-E")}, {}, "Anti-E; Auto-Antikörper"},
        {"an antibody with its titre is named as given", {QStringLiteral("Anti-D Titer 1:16")}, {}, "Anti-D Titer 1:16"},
        {"a titre beside other antibodies", {QStringLiteral("Anti-K; Anti-D Titer 1:16")}, {QStringLiteral("positiv")}, "Anti-K; Anti-D Titer 1:16"},
        {"cold agglutinins alone", {QStringLiteral("Kälteagglutinine positiv")}, {}, ""},
        {"no antibody beside cold agglutinins", {QStringLiteral("Kein Antikörper nachweisbar; Kälteagglutinine positiv")}, {}, "Keine Antikörper nachweisbar"},
        {"unspecific enzyme reaction", {QStringLiteral("unspezifische Papainreaktion")}, {}, "Unspezifische Enzymreaktion"},
        {"not specifiable", {QStringLiteral("unspezifische Reaktion")}, {}, "Irreguläre Antikörper nachweisbar, jedoch nicht spezifizierbar"},
        {"not specifiable wins over enzyme", {QStringLiteral("unspezifische Papainreaktion;unspezifische Reaktion")}, {}, "Irreguläre Antikörper nachweisbar, jedoch nicht spezifizierbar"},
        {"the plural is another finding", {QStringLiteral("Keine Antikörper nachweisbar")}, {}, ""},
        {"antibodies win over a positive screening", {QStringLiteral("Anti-K")}, {QStringLiteral("positiv")}, "Anti-K"},
        {"no finding, a positive screening of any admission", {}, {QStringLiteral("negativ"), QStringLiteral(" POSITIV ")}, "Verdacht auf irreguläre Antikörper"},
        {"no finding, negative and empty screenings", {}, {QStringLiteral("negativ"), null}, ""},
        {"blank and empty findings are skipped", {null, QStringLiteral("   ")}, {QStringLiteral("positiv")}, "Verdacht auf irreguläre Antikörper"},
    };
    // The rows of earlier cases stay in the tables, so each case gets its own patient, P1 to P14.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pnr = QStringLiteral("P%1").arg(++n);
        int auf = 0;
        for (const QVariant& b : c.befunde) akBefund(pnr, QStringLiteral("000%1").arg(++auf), b);
        // The count starts again, so the first screening belongs to the same admission 0001 as the
        // first finding. No case has more than two rows of a kind, which leaves 0009 free for the
        // withdrawn ones.
        auf = 0;
        for (const QVariant& s : c.screenings) akScree(pnr, QStringLiteral("000%1").arg(++auf), s);
        // Withdrawn rows never count.
        akBefund(pnr, QStringLiteral("0009"), QStringLiteral("Anti-Fya"), 0);
        akScree(pnr, QStringLiteral("0009"), QStringLiteral("positiv"), 0);
        // The expected value is wrapped in an optional because "" is a valid summary, meaning
        // nothing to report. It must not be confused with nullopt, which stands for a failed read.
        EXPECT_EQ(HMLOCREP_1::AKText4BefundStandard(pnr), std::optional<QString>(QString::fromUtf8(c.summary)));
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// Its errors go to the error window under the archive module's names. A read that failed gives no
// summary, whatever the user chose: "go on" after the findings' read is not "no antibody".
TEST_P(Findings, AntibodySummaryAfterAFailedReadIsNone)
{
    akBefund(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("Anti-K"));
    // Each pair is the step that fails and the answer given in the error window. Step 2 is run
    // with both answers, since neither may turn the failed read into a summary.
    for (const auto& [step, choice] : {std::pair{2, 1}, std::pair{2, 2}, std::pair{7, 2}, std::pair{4, 1}}) {
        SCOPED_TRACE(testing::Message() << "step " << step << " choice " << choice);
        // The reset comes before the failure is set up, so that the single error counted below
        // belongs to this pass.
        ErrDesk::instance().resetForTest();
        // The failure is registered under the name AKText4Befund, although the call goes to
        // AKText4BefundStandard. The error counted below shows that the step was reached.
        Proc::failStepForTest(QStringLiteral("AKText4Befund"), step);
        ErrDesk::instance().scriptChoices({choice});
        EXPECT_EQ(HMLOCREP_1::AKText4BefundStandard(QStringLiteral("P1")), std::nullopt);
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    }
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("Lindgau")));
}

// A plain TEST is enough here, because the split works on the string alone and needs no database.
TEST(CardBloodGroup, StoredBloodGroupSplitForTheCard)
{
    struct Case {
        const char* stored;
        const char *bgr, *rh, *formel, *kell;
    };
    // The group takes the first two places, then come the Rh sign, the formula and a closing Kell
    // sign. 'A +CcDee-' gives 'A ', '+', 'CcDee' and '-'. The group keeps its filling blank, but a
    // bare 'A' is not padded. Trailing blanks, as in '0 -  ', do not count as a formula.
    for (const Case& c : {Case{"A +CcDee-", "A ", "+", "CcDee", "-"}, Case{"AB+", "AB", "+", "", ""},
                          Case{"0 +", "0 ", "+", "", ""}, Case{"0 -  ", "0 ", "-", "", ""},
                          Case{"B -ccddee+", "B ", "-", "ccddee", "+"}, Case{"A +CcDee", "A ", "+", "CcDee", ""},
                          Case{"AB", "AB", "", "", ""}, Case{"A", "A", "", "", ""}, Case{"", "", "", "", ""}}) {
        SCOPED_TRACE(c.stored);
        // The outputs start as 'x' so that a part left unwritten is noticed. Starting from empty
        // strings, the cases that expect "" would pass without any assignment.
        QString bgr = QStringLiteral("x"), rh = QStringLiteral("x"), formel = QStringLiteral("x"), kell = QStringLiteral("x");
        HMLOCREP_1::bgrausweisTeile(QString::fromLatin1(c.stored), bgr, rh, formel, kell);
        EXPECT_EQ(bgr, QString::fromLatin1(c.bgr));
        EXPECT_EQ(rh, QString::fromLatin1(c.rh));
        EXPECT_EQ(formel, QString::fromLatin1(c.formel));
        EXPECT_EQ(kell, QString::fromLatin1(c.kell));
    }
}

TEST_P(Findings, CardShowsTheTenPartsAndStoresItsPdfInsideTheCopyFolder)
{
    QTemporaryDir copies;
    setText("REPORT_COPY", copies.path());
    struct Case {
        const char *name, *vorname, *file;
    };
    // The file name is made of the prefix, the name, the first name and the time. Trailing blanks
    // go and inner ones stay, while slash, backslash and colon become '_': '../../Huber' turns
    // into '.._.._Huber', which cannot lead out of the folder. The time digits are the same in
    // each case, so the test depends on a fixed clock.
    for (const Case& c : {Case{"Huber  ", "Anna", "BGRAUSWEIS_Huber_Anna20240305101112.pdf"},
                          Case{"Mc Donald", "Mary Ann", "BGRAUSWEIS_Mc Donald_Mary Ann20240305101112.pdf"},
                          Case{"../../Huber", "A/B\\C", "BGRAUSWEIS_.._.._Huber_A_B_C20240305101112.pdf"},
                          Case{"C:Huber", "Anna", "BGRAUSWEIS_C_Huber_Anna20240305101112.pdf"}}) {
        SCOPED_TRACE(c.name);
        // The print procedures take a Released as their first argument; released() calls the
        // lambda with one.
        released([&](const Released& r) { HMLOCREP_1::bgrausweis_druck(r, QString::fromLatin1(c.name), QString::fromLatin1(c.vorname), QStringLiteral("1950.03.07"),
                                     QStringLiteral("A "), QStringLiteral("+"), QStringLiteral("CcDee"), QStringLiteral("-"),
                                     QStringLiteral("Anti-D; Anti-C"), QString(""), QStringLiteral("1234070350")); });
        // The whole folder listing is compared, so an extra file fails as well as a missing one.
        // The assertion also makes the call of first() below valid.
        const QStringList written = QDir(copies.path()).entryList(QDir::Files);
        ASSERT_EQ(written, QStringList{QString::fromLatin1(c.file)});
        EXPECT_TRUE(pdfText(copies.filePath(written.first())).contains(QStringLiteral("Anti-D; Anti-C")));
        // The file is removed so that the next case again finds exactly one.
        QFile::remove(copies.filePath(written.first()));
    }
    // Shown in the viewer (the user prints from there), nothing printed directly.
    EXPECT_TRUE(recorder->jobs().isEmpty());
    ASSERT_TRUE(reports::FrmReport::exists());
    const reports::ReportPtr shown = reports::FrmReport::instance().Report1()->reportSource();
    ASSERT_NE(shown, nullptr);
    // The viewer still holds the card of the last case. NAME is 'C:Huber', which shows that the
    // characters are replaced for the file name only. The birth date is turned round from
    // '1950.03.07' to '07.03.1950', and the group 'A ' loses its blank.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"NAME", "C:Huber"}, {"VORNAME", "Anna"},  {"GEBDAT", "07.03.1950"},     {"BGR", "A"},           {"RHFAKTOR", "+"},
        {"RHFORMEL", "CcDee"}, {"AK", "Anti-D; Anti-C"}, {"JOURNALNR", ""}, {"KELL", "-"}, {"SVNR", "1234070350"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(shown->formula(QString::fromLatin1(name)), QString::fromLatin1(value)) << name;
    // A birth date not in the stored form passes unchanged; without REPORT_COPY no file is written.
    setText("REPORT_COPY", QString(""));
    released([&](const Released& r) { HMLOCREP_1::bgrausweis_druck(r, QStringLiteral("Huber"), QStringLiteral("Anna"), QStringLiteral("07.03.1950 "), QString(""),
                                 QString(""), QString(""), QString(""), QString(""), QStringLiteral("J-17"), QString("")); });
    // The report source is fetched again, because 'shown' still points to the card of the last
    // case above.
    EXPECT_EQ(reports::FrmReport::instance().Report1()->reportSource()->formula(QStringLiteral("GEBDAT")), QStringLiteral("07.03.1950"));
    EXPECT_EQ(reports::FrmReport::instance().Report1()->reportSource()->formula(QStringLiteral("JOURNALNR")), QStringLiteral("J-17"));
    // This holds only because the loop removed each of its files.
    EXPECT_TRUE(QDir(copies.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// A card whose template cannot be opened reports the error and shows and stores nothing.
TEST_P(Findings, CardWithoutTemplateReportsTheError)
{
    QTemporaryDir copies;
    setText("REPORT_COPY", copies.path());
    // The template is deleted from the temporary folder of this test, so other tests still find
    // theirs.
    QFile::remove(tpl.filePath(QStringLiteral("BGRAUSWEIS.RPT")));
    ErrDesk::instance().scriptChoices({1});
    // The scripted answer 1 is 'go on'. The card must stay away even then, since there is no
    // template to fill.
    released([&](const Released& r) { HMLOCREP_1::bgrausweis_druck(r, QStringLiteral("Huber"), QStringLiteral("Anna"), QString(""), QString(""), QString(""),
                                 QString(""), QString(""), QString(""), QString(""), QString("")); });
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("bgrausweis_druck")));
    // Asking exists() first means that instance() is not called when there is no viewer; no viewer
    // at all is a pass too.
    EXPECT_FALSE(reports::FrmReport::exists() && reports::FrmReport::instance().isVisible());
    EXPECT_TRUE(QDir(copies.path()).entryList(QDir::Files).isEmpty());
}

// ---- antibody-screening finding

TEST_P(Findings, ScreeningFindingCarriesPatientAdmissionWardAndRemark)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +CcDee-"));
    // Admission 0002 is entered before 0001, and its case number has blanks around it, which the
    // printed 'K2' must not have.
    admission(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral(" K2 "), QString(), QStringLiteral("CHI"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("K1"));
    // The last admission, without case number.
    db().execute(QStringLiteral("INSERT INTO patdat (pnr, aufnahme, kisnr, aktiv) VALUES ('P1', '0003', NULL, -1)"));
    db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', '4711', -1)"));
    db().execute(QStringLiteral("INSERT INTO dat_an (intpd, pnr, aufnahme, anm1, aktiv) VALUES "
                                "('P100022', 'P1', '0002', 'zweite', -1), ('P100011', 'P1', '0001', 'erste', -1)"));
    struct Case {
        const char* name;
        const char* aufnahmeIn;
        const char* aufnahmeOut;
        const char* mac;
    };
    // With an empty admission the last one, 0003, is taken. Its case number is NULL, so mac falls
    // back to 'K2' of admission 0002. An admission that was given gets no such help from others:
    // 0009 has no row, is printed as given and leaves mac empty.
    for (const Case& c : {Case{"an empty admission takes the last one", "", "0003", "K2"},
                          Case{"the admission given", "0001", "0001", "K1"},
                          Case{"an admission without row", "0009", "0009", ""}}) {
        SCOPED_TRACE(c.name);
        // The admission is passed as a variable because akscree_dru writes the one it found back
        // into it: "" becomes '0003'.
        QString aufnahme = QString::fromLatin1(c.aufnahmeIn);
        released([&](const Released& r) { HMLOCREP_1::akscree_dru(r, QStringLiteral("P1"), aufnahme, QStringLiteral("Antkörper-Suchtest POSITIV"), db()); });
        EXPECT_EQ(aufnahme, QString::fromLatin1(c.aufnahmeOut));
        // The recorder is not cleared between the cases, so the newest job is the last one. With
        // no job at all the index would be -1, which the assertion stops.
        const int job = static_cast<int>(recorder->jobs().size()) - 1;
        ASSERT_GE(job, 0);
        EXPECT_EQ(formula(job, "BAufnahme"), QString::fromLatin1(c.aufnahmeOut));
        EXPECT_EQ(formula(job, "mac"), QString::fromLatin1(c.mac));
    }
    ASSERT_EQ(recorder->jobs().size(), 3);
    // These are the values of job 0, printed for 0003. Ward and remark come from 0002, as 0003 has
    // neither, and the ward 'CHI' leads to account 4711 through konten. The group 'A +CcDee-' is
    // spread over PatBgr, PatRh, Rhform and Kell.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"BPnr", "P1"},        {"PatName", "Huber"},  {"PatVorname", "Anna"}, {"PatGebDat", "07.03.1950"},
        {"PatGeschl", "W"},    {"PatStat", "CHI"},    {"PatKonto", "4711"},   {"PatBgr", "A"},
        {"PatRh", "pos"},      {"ergebnis", "Antkörper-Suchtest POSITIV"},   {"anm", "zweite"},
        {"instname", "Klinikum Nord"}, {"abteilung", "Blutdepot"}, {"Kell", "KELL negativ"}, {"Rhform", "CcDee"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(formula(0, name), QString::fromUtf8(value)) << name;
    const reports::PrintJob& job = recorder->jobs().first();
    EXPECT_EQ(job.document, QStringLiteral("akscree.rpt"));
    EXPECT_EQ(job.printer, QStringLiteral("Laser1"));
    EXPECT_EQ(job.copies, 1);
    EXPECT_TRUE(jobText(0).contains(QStringLiteral("Antkörper-Suchtest POSITIV")));
    // One line per print, in the order of the calls. The first names 0003, so the log gets the
    // admission that was found and not the empty one passed in.
    EXPECT_EQ(befuLog(), QByteArray("REPORT-AKSCREE P1 0003 Huber PC07\r\nREPORT-AKSCREE P1 0001 Huber PC07\r\n"
                                    "REPORT-AKSCREE P1 0009 Huber PC07\r\n"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(Findings, ScreeningFindingWithMissingData)
{
    // The template's own Kell text stays where the blood group has no Kell sign.
    QByteArray t = readFile(tpl.filePath(QStringLiteral("akscree.rpt")));
    // The text 'Vorlage' is put into the template to tell a Kell formula that was left alone from
    // one that was overwritten with "".
    writeFile(tpl.filePath(QStringLiteral("akscree.rpt")), t.replace("<formula name=\"Kell\"></formula>", "<formula name=\"Kell\">Vorlage</formula>"));
    // The date of birth is missing in gdat but present in gebdat. The finding is expected to print
    // '--..--', so gebdat does not step in for gdat. The group '0 +' has neither formula nor Kell
    // sign.
    db().execute(QStringLiteral("INSERT INTO patstamm (pnr, name, vorname, gdat, gebdat, geschlecht, bgr, aktiv) "
                                "VALUES ('P2', NULL, 'Eva', NULL, '1950.03.07', NULL, '0 +', -1)"));
    admission(QStringLiteral("P2"), QStringLiteral("0001"), QString(), QString(), QStringLiteral("ORT"));
    // The ward has an account row whose number is NULL, which has to print as '---'.
    db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('ORT', NULL, -1)"));
    QString aufnahme = QStringLiteral("0001");
    released([&](const Released& r) { HMLOCREP_1::akscree_dru(r, QStringLiteral("P2"), aufnahme, QStringLiteral("Antkörper-Suchtest NEGATIV"), db()); });
    ASSERT_EQ(recorder->jobs().size(), 1);
    // The missing values print differently: '---' for name and account, '-' for the sex, '--..--'
    // for the birth date, and nothing for remark and mac.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"PatName", "---"}, {"PatVorname", "Eva"}, {"PatGebDat", "--..--"}, {"PatGeschl", "-"}, {"PatKonto", "---"},
        {"PatBgr", "0"},    {"PatRh", "pos"},      {"Kell", "Vorlage"},     {"Rhform", ""},     {"anm", ""}, {"mac", ""}};
    for (const auto& [name, value] : expected) EXPECT_EQ(formula(0, name), QString::fromUtf8(value)) << name;

    // No master row: the read fails naming the patient, and nothing is printed for nobody, even
    // after "go on"; the log keeps the attempt.
    ErrDesk::instance().scriptChoices({1});
    // The variable still holds 0001 from the print before. Emptied, it asks for the last
    // admission, which P9 does not have.
    aufnahme.clear();
    released([&](const Released& r) { HMLOCREP_1::akscree_dru(r, QStringLiteral("P9"), aufnahme, QStringLiteral("Antkörper-Suchtest NEGATIV"), db()); });
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("Kein Patient P9 gefunden"))) << ErrDesk::instance().protocolText().toStdString();
    // The one job is still that of P2.
    EXPECT_EQ(recorder->jobs().size(), 1);
    // Admission and name are both empty, so their separators leave three blanks between P9 and
    // PC07. Only the end is compared, because the line of P2 stands before it.
    EXPECT_TRUE(befuLog().endsWith("REPORT-AKSCREE P9   PC07\r\n"));
}

// A finding prints only after every read it shows: a failed read answered "go on" would print it
// without name and group, without the remark ("Anti-K bekannt: nur K-negative Konserven") or the ward.
TEST_P(Findings, AFindingAfterAFailedReadDoesNotPrint)
{
    // The data is complete, so that nothing but the forced failure can keep a finding from
    // printing.
    patient(QStringLiteral("P1"), QStringLiteral("A +CcDee-"));
    admission(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("K2"), QString(), QStringLiteral("CHI"));
    db().execute(QStringLiteral("INSERT INTO dat_an (intpd, pnr, aufnahme, anm1, aktiv) VALUES "
                                "('P100021', 'P1', '0002', 'Anti-K bekannt: nur K-negative Konserven', -1)"));
    struct Case {
        const char* procedure;
        int step;
        std::function<void(const Released&)> print;
    };
    // The admission is a local variable of the lambda, so each run starts from 0002 whatever the
    // run before wrote into it.
    const auto screening = [this](const Released& r) {
        QString aufnahme = QStringLiteral("0002");
        HMLOCREP_1::akscree_dru(r, QStringLiteral("P1"), aufnahme, QStringLiteral("Antkörper-Suchtest POSITIV"), db());
    };
    const auto heparin = [this](const Released& r) { HMLOCREP_1::Hepa_Dru(r, QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("CHI"), 0, db()); };
    // The number is the step within the named procedure. The get_station case shows that a failure
    // in a called procedure has to stop the finding too, and that it is reported once and not
    // again by the caller.
    const Case cases[] = {
        {"akscree_dru", 1, screening},         // name and group
        {"akscree_dru", 2, screening},         // admission and case number
        {"akscree_dru", 4, screening},         // the remark
        {"akscree_dru", 6, screening},         // the group's parts
        {"akscree_dru", 9, screening},         // the fill
        {"get_station", 1, screening},         // a callee's read
        {"Hepa_Dru", 1, heparin},              // name and group
        {"Hepa_Dru", 3, heparin},              // the fill
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.procedure << " step " << c.step);
        // Recorder and error window are both emptied for each case; otherwise the empty job list
        // and the count of one would include earlier passes.
        recorder->clear();
        ErrDesk::instance().resetForTest();
        Proc::failStepForTest(QString::fromLatin1(c.procedure), c.step);
        // 'Go on' is the answer that would let the procedure run through to the print, so the stop
        // has to come from the procedure itself.
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
        released(c.print);
        EXPECT_TRUE(recorder->jobs().isEmpty());
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    }
    // Whole, each prints.
    recorder->clear();
    released(screening);
    released(heparin);
    // This is the counter-check: with the same data and no forced failure both findings print, so
    // the empty job lists above are due to the failed steps.
    EXPECT_EQ(recorder->jobs().size(), 2);
}

// ---- heparin and platelet-function findings

TEST_P(Findings, HaemostasisFindingsPrintTheStoredResultOfTheAdmission)
{
    // The second row belongs to admission 0003 and holds only NULLs. The finding for 0002 must
    // show the texts of the first.
    db().execute(QStringLiteral("INSERT INTO HEPA_BEFUN (INTHEPA, pnr, Aufnahme, s_ANMERKUNG, s_ERGEBNIS, s_BEFUND, werein, wannein, aktiv) "
                                "VALUES ('h1', 'P1', '0002', 'Probe hämolytisch', 'positiv', "
                                "'Verdacht auf HAT bestätigt. Eine entsprechende Therapie ist einzuleiten.', 12, '2024.03.0509:30:00', -1), "
                                "('h2', 'P1', '0003', NULL, NULL, NULL, NULL, NULL, -1)"));
    db().execute(QStringLiteral("INSERT INTO THR_BEFUN (INTTHR, pnr, Aufnahme, s_TCA, d_ADP, b_ADP, d_Kollagen, b_Kollagen, "
                                "d_Epinephrin, b_Epinephrin, d_Ristocetin12, b_Ristocetin12, d_Ristocetin06, b_Ristocetin06, "
                                "d_Ristocetin_Co_F, b_Ristocetin_Co_F, ANALYSEDATUM, s_ANMERKUNG, s_Hipa_Test, werein, wannein, aktiv) "
                                "VALUES ('t1', 'P1', '0002', '212', '95', 'N', '48', '-', '77', 'N', '101', '+', '88', 'N', '', '', "
                                "'05.03.2024', 'Thrombozytenfunktion unauffällig', 'NEU', 12, '2024.03.0510:00:00', -1)"));
    // The haemostasis findings print the stored group whole, as 'A  pos', where the screening
    // finding splits it into group and Rh.
    patient(QStringLiteral("P1"), QStringLiteral("A  pos"));
    // hepa(0) prints nothing yet. It returns a function that the loop calls once the recorder is
    // empty. The flag is captured by value, because the parameter is gone by then.
    const auto hepa = [this](short dup) {
        return [this, dup] {
            released([&](const Released& r) { HMLOCREP_1::Hepa_Dru(r, QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("CHI"), dup, db()); });
        };
    };
    // Layout and date are captured as pointers. That is sound as long as the callers pass string
    // literals, which live until the program ends.
    const auto thrombo = [this](const char* layout, const char* datum, short dup) {
        return [=, this] {
            released([&](const Released& r) {
                HMLOCREP_1::thrombo_dru(r, QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("CHI"), QString::fromLatin1(datum),
                                        QString::fromLatin1(layout), dup, db());
            });
        };
    };
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* document;
        const char* duplikat;
        const char* unter;
        const char* analysedatum;  // nullptr: the heparin finding has none
        QStringList shown;
    };
    const QString signature = QStringLiteral("Unterschrift des Arztes");
    // The duplicate flag decides two formulas at once: 0 sets the signature line, any other value
    // sets DUPLIKAT in its place. The layout argument chooses the template, and only the exact
    // 'NEU' leads to Thrombobef_NEU.rpt; the stored row holds 'NEU' in all three platelet cases
    // and does not change that. The analysis date also follows the argument: "" stays empty
    // although the row has a date.
    const std::vector<Case> cases = {
        {"heparin, first print", hepa(0), "Hepabef.rpt", "", "Unterschrift des Arztes", nullptr,
         {QStringLiteral("positiv"), QStringLiteral("Probe hämolytisch"), QStringLiteral("Verdacht auf HAT bestätigt."), signature}},
        {"heparin, duplicate", hepa(-1), "Hepabef.rpt", "DUPLIKAT", "", nullptr, {QStringLiteral("DUPLIKAT"), QStringLiteral("positiv")}},
        {"heparin, any flag but 0 is a duplicate", hepa(1), "Hepabef.rpt", "DUPLIKAT", "", nullptr, {QStringLiteral("DUPLIKAT")}},
        {"platelet function, current panel", thrombo("NEU", "05.03.2024", 0), "Thrombobef_NEU.rpt", "", "Unterschrift des Arztes",
         "05.03.2024", {QStringLiteral("TRAP-Test"), QStringLiteral("212"), QStringLiteral("101"), QStringLiteral("unauffällig"), signature}},
        {"platelet function, layout compared exactly", thrombo("neu", "05.03.2024", 0), "Thrombobef.rpt", "", "Unterschrift des Arztes",
         "05.03.2024", {QStringLiteral("Kollagen"), QStringLiteral("48")}},
        {"platelet function, earlier panel duplicate", thrombo("", "", -1), "Thrombobef.rpt", "DUPLIKAT", "", "",
         {QStringLiteral("DUPLIKAT"), QStringLiteral("Ristocetin")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks read job 0 and entry 0 of 'filled'. Both lists therefore have to be emptied
        // before the call, or they would show the case before.
        recorder->clear();
        recorder->filled.clear();
        c.call();
        ASSERT_EQ(recorder->jobs().size(), 1);
        const reports::PrintJob& job = recorder->jobs().first();
        EXPECT_EQ(job.document, QString::fromLatin1(c.document));
        EXPECT_EQ(job.printer, QStringLiteral("Laser1"));
        EXPECT_EQ(job.copies, 1);
        EXPECT_EQ(recorder->filled.first().logOns, 2);  // the template's table, then the report log-on
        for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
                 {"BPnr", "P1"}, {"BAufnahme", "0002"}, {"PatName", "Huber"}, {"PatVorname", "Anna"}, {"PatGebDat", "07.03.1950"},
                 {"PatGeschl", "W"}, {"PatBgr", "A  pos"}, {"PatStat", "CHI"}, {"duplikat", c.duplikat}, {"Unter", c.unter}})
            EXPECT_EQ(formula(0, name), QString::fromLatin1(value)) << name;
        // The test is for a null pointer and not for an empty text, so the duplicate with the date
        // "" is still compared.
        if (c.analysedatum) {
            EXPECT_EQ(formula(0, "Analysedatum"), QString::fromLatin1(c.analysedatum));
        }
        const QString text = jobText(0);
        for (const QString& s : c.shown) EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
        // The formulas were compared above; this looks at the printed text, where a first print
        // must not show DUPLIKAT and a duplicate must not show the signature line.
        if (QString::fromLatin1(c.duplikat).isEmpty()) {
            EXPECT_FALSE(text.contains(QStringLiteral("DUPLIKAT")));
        } else {
            EXPECT_FALSE(text.contains(signature));
        }
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// ---- the templates

TEST(FindingsAndLabelTemplates, EachTemplateOffersTheFieldsItsProcedureSets)
{
    const QStringList day{"PatName", "PatVorname", "PatGebDat", "PatGeschl", "PatMAC", "PATTAGNR", "PATTAGNRBC", "PATMACBC", "PatStat"};
    const QStringList haemostasis{"BPnr", "BAufnahme", "PatName", "PatVorname", "PatGebDat", "PatGeschl", "PatBgr", "PatStat", "duplikat", "Unter"};
    struct Case {
        const char* file;
        QStringList formulas;
        bool label;
        QStringList barcodes;  // formulas drawn as Code 39
    };
    // The barcode names stand in the order in which the template holds them, because the lists are
    // compared as they are. An empty list means that the template may have no barcode at all.
    const std::vector<Case> cases = {
        {"TAGETIK.rpt", day, true, {"PATTAGNRBC", "PATMACBC"}},
        {"TAGETIK_KONS.rpt", day, true, {"PATTAGNRBC", "PATMACBC"}},
        {"KONSETIK.rpt", {"KNR", "BART", "ABLDAT", "BGR", "KNRBAR"}, true, {"KNRBAR"}},
        {"KONSETIK_ANF.RPT", {"PatName", "PatVorname", "PatGebDat", "PatGeschl"}, true, {}},
        {"kbegletk.rpt", {"BKNR", "BBart", "PatName", "PatVorname", "PatGebDat", "PatGeschl", "PatStat"}, true, {}},
        {"DIAMEDETIK.RPT", {"PatName", "PatVorname", "PatGebDat", "PatGeschl", "PatMAC", "DiaMedNr", "DiaMedNrBC", "PatMACBC", "PatStat"}, true,
         {"DiaMedNrBC", "PatMACBC"}},
        {"BGRAUSWEIS.RPT", {"NAME", "VORNAME", "GEBDAT", "BGR", "RHFAKTOR", "RHFORMEL", "AK", "JOURNALNR", "KELL", "SVNR"}, false, {}},
        {"akscree.rpt", {"BPnr", "BAufnahme", "PatName", "PatVorname", "PatGebDat", "PatGeschl", "PatStat", "PatKonto", "PatBgr",
                         "PatRh", "mac", "ergebnis", "anm", "instname", "abteilung", "Kell", "Rhform"}, false, {}},
        {"Hepabef.rpt", haemostasis, false, {}},
        {"Thrombobef.rpt", haemostasis + QStringList{"Analysedatum"}, false, {}},
        {"Thrombobef_NEU.rpt", haemostasis + QStringList{"Analysedatum"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        reports::ReportPtr r;
        // The templates are opened from the source folder itself and not from a temporary copy, so
        // no fixture is needed. The assertion ends the test if one does not open, since 'r' would
        // be null below.
        ASSERT_NO_THROW(r = reports::Application().OpenReport(QStringLiteral(HEMORA_TEMPLATE_DIR "/") + QString::fromLatin1(c.file)));
        EXPECT_EQ(r->design().copies, 1);
        // A false result means that the template lacks the field. The 'X' also serves as the
        // filling for the page count at the end.
        for (const QString& f : c.formulas) EXPECT_TRUE(r->setFormula(f, QStringLiteral("X"))) << f.toStdString();
        if (c.label) {
            EXPECT_NEAR(r->design().pageSize.width(), 60, 0.01);
            EXPECT_NEAR(r->design().pageSize.height(), 30, 0.01);
        }
        // A barcode of twelve characters keeps bars of at least 0.19 mm, and lies inside the label
        // with a quiet zone on both sides.
        QStringList drawn;
        for (const reports::Element& e : r->design().detail.elements) {
            if (e.kind != reports::Element::Barcode) continue;
            // A barcode has to consist of a single piece of content, whose text is the name of its
            // formula; front() depends on this.
            ASSERT_EQ(e.content.size(), 1u);
            drawn << e.content.front().text;
            // Twelve characters plus start and stop make 14, each 15 modules wide, with 13 gaps of
            // one module between them: 210 + 13 = 223. At 0.19 mm a barcode thus needs at least
            // 42.37 mm.
            const int modules = 15 * 14 + 13;
            EXPECT_GE(e.rect.width() / modules, 0.19) << e.content.front().text.toStdString();
            // Positions of elements count from the left margin, so the margin is added to get the
            // distance from the edge. On a 60 mm label with margins of 2 mm, usable is 56; the
            // right edge may lie at 55.5 at most, as 60 - 2 - 55.5 leaves the 2.5 mm of quiet
            // zone.
            const double usable = r->design().pageSize.width() - r->design().margins.left() - r->design().margins.right();
            EXPECT_GE(e.rect.left() + r->design().margins.left(), 2.5);
            EXPECT_LE(e.rect.right(), usable);
            EXPECT_GE(r->design().pageSize.width() - r->design().margins.left() - e.rect.right(), 2.5);
        }
        EXPECT_EQ(drawn, c.barcodes);
        // Filled, each lays out on one page.
        if (r->tableCount() == 0) {
            // Templates with a table are left out, as this test gives them no database to read
            // from.
            EXPECT_EQ(r->pageCount(), 1);
        }
    }
}

// The TEST_P cases need this to be run with their parameters. The two plain TESTs, for the split
// blood group and for the templates, do not depend on it.
HEMORA_DB_TEST_SUITE(Findings);

}  // namespace
