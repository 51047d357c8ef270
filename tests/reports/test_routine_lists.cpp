// The receipt and autologous labels and the routine lists: arguments and settings -> template,
// report name, printer, copies, destination and the values the engine carried; the shipped
// templates' fields and their own selection on every engine.
#include "BefundFixture.h"
#include "FieldRecorder.h"

#include "core/mod_tools.h"
#include "reports/FrmReport.h"
#include "reports/HMLOCREP_1_alarm.h"
#include "reports/HMLOCREP_1_daylists.h"
#include "reports/HMLOCREP_1_labels.h"
#include "reports/HMLOCREP_1_output.h"

#include <functional>

using namespace hemora;
using namespace hemora::test;

namespace {

using Fields = QMap<QString, QString>;

// Drives the label and list procedures of HMLOCREP_1 against recording printers and checks what
// reached the output. SetUp puts the shipped templates into a temporary folder, installs a
// FieldRecorder as the printer system and names the printer sets. A test then calls a procedure
// and reads three sources: the recorder's jobs, the formula values and log-on counts in
// recorder->filled, and the print log on disk. jobs() and filled run in parallel, so filled[i]
// describes jobs()[i]. Jobs, values and log lines pile up, so a test that prints in several rounds
// calls reset() in between.
struct RoutineLists : BefundTest {
    // Adds to the base fixture's catalogue instead of replacing it, since the patient and unit
    // tables used below come from there. Without inst the insert of a supplier in the address test
    // would have no table to go to.
    void addTables(schema::Catalog& c) override
    {
        BefundTest::addTables(c);
        // The suppliers the order letter names (the units' table, as the site has it).
        schema::Table inst;
        inst.name = QStringLiteral("inst");
        inst.columns = {schema::text("INSTNR", 10), schema::text("INSTNAME", 60), schema::col("Aktiv", schema::Type::Short),
                        schema::text("ORT", 50), schema::text("STRASSE", 50)};
        c.add(inst);
    }
    void SetUp() override
    {
        BefundTest::SetUp();
        // A skip raised in the base SetUp ends only that function, not the test's whole
        // preparation, so it has to be asked for here before the remaining steps run.
        if (IsSkipped()) return;
        useShippedTemplatesIn(tpl.path());
        QList<reports::InstalledPrinter> installed = labelPrinters();
        // siteSettings() names Etik6 for set 6 and Laser3 for set 3; both are added here to the
        // shared label printers, so that the names in the settings belong to installed printers.
        installed << reports::InstalledPrinter{QStringLiteral("Etik6"), QStringLiteral("zebra"), QStringLiteral("USB7")}
                  << reports::InstalledPrinter{QStringLiteral("Laser3"), QStringLiteral("winspool"), QStringLiteral("NE03:")};
        recorder = std::make_shared<FieldRecorder>(installed, pdfDir.path());
        reports::setPrinterSystem(recorder);
        // The log carries the day in its name and is appended to, so lines from an earlier test of
        // the same day would otherwise turn up in forms().
        QFile::remove(printLog());
        siteSettings();
    }
    void TearDown() override
    {
        // The hook outlives the test that set it. The lambda in the print-PDF test refers to a
        // local list by reference, so leaving it installed would let a later export write into a
        // list that is gone.
        reports::setPrintFile({});
        // The viewer is one shared instance. A preview case leaves it filled, so it is closed
        // before the base fixture takes its things down.
        if (reports::FrmReport::exists()) reports::FrmReport::instance().close();
        BefundTest::TearDown();
    }
    // Starts from the default parameters and lays the site's values over them; the other order
    // would lose the printer names. The destination test calls it again before each case, so that
    // a case does not start with what the one before it set.
    void siteSettings()
    {
        Module10::syspara_defaults();
        const QStringList names = {"Laser1", "", "Laser3", "Etik4", "Etik5", "Etik6"};
        // The list counts from 0 and the settings from 1: n = 4 takes names[3], so PRINTER_NAME_4
        // becomes Etik4. Set 2 stays empty on purpose of the list, which has an empty text in that
        // place.
        for (int n = 1; n <= 6; ++n) settings::setText(QStringLiteral("PRINTER_NAME_%1").arg(n), names[n - 1]);
        // forms() reads the print log, so logging has to be on for the report names to be there at
        // all.
        setInt("REPORT_LOGGING", 1);
    }
    // Builds the name from the same clock the tests run on, not from the system date: on 5 March
    // 2024 it gives PrintOutLogging20240305.txt.
    static QString printLog()
    {
        return platform::ProgramFile(QStringLiteral("PrintOutLogging") + clock::now().toString(QStringLiteral("yyyyMMdd")) +
                                     QStringLiteral(".txt"));
    }
    // The report names handed to the output, in order ("Drucker: x -- Report: y").
    static QStringList forms()
    {
        QStringList out;
        // Lines end in CR LF, so the piece after the last one is empty and is skipped. A line
        // without the separator yields an empty name, which makes the comparison with the expected
        // list fail instead of passing unnoticed.
        for (const QString& l : QString::fromLatin1(readFile(printLog())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            out << l.section(QStringLiteral(" -- Report: "), 1);
        return out;
    }
    // Joins the text lines recorded for one job so that a single contains() can search them. The
    // index must exist, so the callers check the number of jobs first.
    QString jobText(int i) const { return recorder->jobs().at(i).text.join(QLatin1Char('\n')); }
    // Compares just the fields named by the caller; further formulas of the report are not looked
    // at. A field the report does not have reads as "<fehlt>", which keeps it apart from a field
    // that was filled with an empty text.
    void expectFields(int job, const Fields& fields)
    {
        for (auto it = fields.begin(); it != fields.end(); ++it)
            EXPECT_EQ(recorder->filled.at(job).formulas.value(it.key(), QStringLiteral("<fehlt>")), it.value())
                << it.key().toStdString();
    }
    // Jobs and filled values are emptied together. If one of them kept its entries, the same index
    // would point to different jobs in the two lists. The log goes too, because forms() reads the
    // whole file.
    void reset()
    {
        recorder->clear();
        recorder->filled.clear();
        QFile::remove(printLog());
    }

    // Belongs to one test and goes with it, so a test may overwrite a template here without
    // changing the shipped one.
    QTemporaryDir tpl;
    // Shared with the printer system, which prints into it, while the tests keep this pointer to
    // read the results.
    std::shared_ptr<FieldRecorder> recorder;
};

// ---- Receipt labels ----------------------------------------------------------------------------

TEST_P(RoutineLists, ReceiptLabelsCarryTheFiveFieldsOnPrinterSet4)
{
    // The product is passed below as " HUMALB " and expected without its blanks, so the label
    // trims it. The running number stays text, "3", as it was handed over.
    const Fields expected{{"BART", "HUMALB"}, {"KNR", "L2024-77"}, {"LfdNr", "3"}, {"AblDat", "30.09.2026"}, {"Hersteller", "Firma O'Neil {A}"}};
    using Label = void (*)(const QString&, const QString&, const QString&, const QString&, const QString&);
    // Both procedures take the same five texts, so pointers to them can stand in one table and run
    // through identical checks; just the template differs.
    const std::vector<std::tuple<const char*, Label>> cases = {{"KNO_EINGANG_ETIK.RPT", &HMLOCREP_1::KNO_EINGANG_ETIKETTE},
                                                               {"APO_EINGANG_ETIK.RPT", &HMLOCREP_1::APO_EINGANG_ETIKETTE}};
    for (const auto& [document, label] : cases) {
        SCOPED_TRACE(document);
        reset();
        label(QStringLiteral(" HUMALB "), QStringLiteral("L2024-77"), QStringLiteral("3"), QStringLiteral("30.09.2026"),
              QStringLiteral("Firma O'Neil {A}"));
        ASSERT_EQ(recorder->jobs().size(), 1);
        EXPECT_EQ(recorder->jobs()[0].document, QString::fromLatin1(document));
        EXPECT_EQ(recorder->jobs()[0].printer, QStringLiteral("Etik4"));
        EXPECT_EQ(recorder->jobs()[0].copies, 1);
        EXPECT_EQ(forms(), QStringList{QString::fromLatin1(document)});
        expectFields(0, expected);
        // Values are data: the apostrophe and the braces print as they are.
        EXPECT_TRUE(jobText(0).contains(QStringLiteral("Firma O'Neil {A}")));
    }
    // A print can come about although an error dialog was shown and gone on from, so the count of
    // dialogs is checked apart from the jobs.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(RoutineLists, ReceiptLabelFieldsAreFoundInAnyLetterCase)
{
    writeFile(tpl.filePath(QStringLiteral("KNO_EINGANG_ETIK.RPT")),
              R"(<report><page width="60" height="30" left="2" top="2" right="2" bottom="2"/><formula name="lfdnr">x</formula>
<formula name="bart"/><formula name="Eigenes">bleibt</formula><detail height="5"><text>{@lfdnr} {@bart} {@Eigenes}</text></detail></report>)");
    // The template written above offers two of the label's five fields, spelt in small letters,
    // and one field of its own. The label still has to print: missing fields are passed over and
    // the foreign field keeps its text.
    HMLOCREP_1::KNO_EINGANG_ETIKETTE(QStringLiteral("EK"), QStringLiteral("1"), QStringLiteral("12"), QString(""), QString(""));
    ASSERT_EQ(recorder->jobs().size(), 1);
    // The keys follow the template's spelling, because the recorded values are listed under the
    // names the template gives them: "lfdnr" holds what the label sets as LfdNr.
    expectFields(0, {{"lfdnr", "12"}, {"bart", "EK"}, {"Eigenes", "bleibt"}});
}

TEST_P(RoutineLists, WithPrintPdfBothReceiptLabelsGoThroughTheExportedFile)
{
    QStringList printed;
    // Takes the place of handing the exported file to a printer and notes suffix and printer, such
    // as "pdf@Etik4". It must be set before the labels are called.
    reports::setPrintFile([&](const QString& file, const QString& printer) { printed << QFileInfo(file).suffix() + QLatin1Char('@') + printer; });
    // One setting, named after one of the labels, switches both of them; the second call below
    // relies on that and sets nothing of its own.
    setInt("APO_EINGANG_ETIK_PRINTPDF", 1);
    HMLOCREP_1::APO_EINGANG_ETIKETTE(QStringLiteral("HUMALB"), QStringLiteral("1"), QStringLiteral("1"), QString(""), QString(""));
    HMLOCREP_1::KNO_EINGANG_ETIKETTE(QStringLiteral("HUMALB"), QStringLiteral("1"), QStringLiteral("1"), QString(""), QString(""));
    // The exported file goes through the hook, so no job may reach the recorder as well; otherwise
    // a label would come out twice.
    EXPECT_EQ(recorder->jobs().size(), 0);
    ASSERT_EQ(printed.size(), 2);
    for (const QString& p : printed) EXPECT_TRUE(p.endsWith(QStringLiteral("@Etik4"))) << p.toStdString();
    // The print log is written on this way too, in the order of the calls and with the template
    // names, not with the names of the exported files.
    EXPECT_EQ(forms(), (QStringList{QStringLiteral("APO_EINGANG_ETIK.RPT"), QStringLiteral("KNO_EINGANG_ETIK.RPT")}));
}

// ---- Autologous-blood labels -------------------------------------------------------------------

TEST_P(RoutineLists, AutologousLabelOnPrinterSet6)
{
    HMLOCREP_1::EIGENBLUT_ETIKETTE(QStringLiteral("O'Brien"), QStringLiteral("Anna"), QStringLiteral("07.03.1950"), QStringLiteral("A Rh pos"));
    ASSERT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(recorder->jobs()[0].document, QStringLiteral("EBETIK.RPT"));
    // Set 6 serves this label alone here; the receipt labels and the divided donation below go to
    // set 4.
    EXPECT_EQ(recorder->jobs()[0].printer, QStringLiteral("Etik6"));
    EXPECT_EQ(recorder->jobs()[0].copies, 1);
    expectFields(0, {{"Name", "O'Brien"}, {"Vorname", "Anna"}, {"Geburtsdatum", "07.03.1950"}, {"Blutgruppe", "A Rh pos"}});
    EXPECT_TRUE(jobText(0).contains(QStringLiteral("O'Brien, Anna")));
    // The role keeps its printer.
    EXPECT_EQ(settings::text(QStringLiteral("PRINTER_NAME_6")), QStringLiteral("Etik6"));
}

TEST_P(RoutineLists, SplitDonationGivesTheRedCellLabelThenThePlasmaLabel)
{
    struct Case {
        const char* abnahme;
        const char* label;   // "Abnahmedatum"
        const char* ery;     // expiry of the red cells
        const char* plasma;  // expiry of the plasma
    };
    // The red cells expire 49 days after collection and the plasma after 365. From 31.01.2020, 29
    // days lead to 29 February and 20 more to 20.03.2020; 365 days end on 30.01.2021, one day
    // short of the same date because of the leap day. Adding a calendar year or a fixed number of
    // months would fail in this row.
    const std::vector<Case> cases = {
        {"2020.01.31", "31.01.2020", "20.03.2020", "30.01.2021"},  // leap February
        {"2021.12.20", "20.12.2021", "07.02.2022", "20.12.2022"},  // year change
        {"2019.01.31", "31.01.2019", "21.03.2019", "31.01.2020"},
        {"2024.02.29", "29.02.2024", "18.04.2024", "28.02.2025"},
        {"2023.11.30", "30.11.2023", "18.01.2024", "29.11.2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.abnahme);
        reset();
        HMLOCREP_1::EIGENBLUT_ETIKETTE_ERY_PLASMA(QStringLiteral("Huber"), QStringLiteral("Anna"), QStringLiteral("07.03.1950"),
                                                  QStringLiteral("0 Rh neg"), QString::fromLatin1(c.abnahme), QStringLiteral("E123"));
        // Must hold before the loop, since both indexes are read there. One call gives two jobs on
        // the same template, and their order is part of the check.
        ASSERT_EQ(recorder->jobs().size(), 2);
        for (int i : {0, 1}) {
            EXPECT_EQ(recorder->jobs()[i].document, QStringLiteral("EBETIK_1.RPT"));
            EXPECT_EQ(recorder->jobs()[i].printer, QStringLiteral("Etik4"));
        }
        // Job 0 is the red cell label: the unit number E123 gets the ending -E, and the bar code
        // field repeats it between asterisks. The collection date arrives year first and is
        // printed day first.
        expectFields(0, {{"Abnahmedatum", c.label}, {"KNR", "E123-E"}, {"KNR_BAR", "*E123-E*"}, {"BLUTART", "AUTOLOGES ERY"},
                         {"Verfalldatum", c.ery}, {"Name", "Huber"}, {"Blutgruppe", "0 Rh neg"}});
        expectFields(1, {{"Abnahmedatum", c.label}, {"KNR", "E123-P"}, {"KNR_BAR", "*E123-P*"}, {"BLUTART", "AUTOLOGES PLASMA"},
                         {"Verfalldatum", c.plasma}});
        EXPECT_EQ(forms(), (QStringList{QStringLiteral("EBETIK_1.RPT"), QStringLiteral("EBETIK_1.RPT")}));
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(RoutineLists, ACollectionDateThatIsNoDateIsAnErrorAndPrintsNothing)
{
    // Queues the answer to the error dialog before the call that raises it, so the test does not
    // wait for a person; with 2 the procedure is left.
    ErrDesk::instance().scriptChoices({2});
    // The text is a day of the calendar, but day first. The divided donation above passes
    // 2020.01.31, year first, and that is the form the label reads; 31.01.2020 counts as no date
    // here.
    HMLOCREP_1::EIGENBLUT_ETIKETTE_PLASMA(QStringLiteral("Huber"), QStringLiteral("Anna"), QString(""), QString(""),
                                          QStringLiteral("31.01.2020"), QStringLiteral("E1"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(recorder->jobs().size(), 0);
}

// ---- Unit and reagent lists --------------------------------------------------------------------

TEST_P(RoutineLists, EachListGoesToItsDestinationUnderItsReportName)
{
    reports::RecordingPrinters* rec = recorder.get();
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* document;  // the template opened
        const char* form;      // the report name in the print log ("" for a preview)
        const char* printer;   // "" for a preview
        Fields fields;
    };
    // Template and report name are kept apart because they are compared letter by letter and may
    // differ in case: the order letter opens konsbest.rpt and is logged as KonsBest.rpt. An empty
    // printer marks a preview, for which no fields are compared.
    const std::vector<Case> cases = {
        {"order letter", [] { HMLOCREP_1::kons_best_druck(QStringLiteral("7")); }, "konsbest.rpt", "KonsBest.rpt", "Laser1", {}},
        {"stock list printed", [] { HMLOCREP_1::kons_lager_druck(1, 0); }, "Blutbank.rpt", "Blutbank.rpt", "Laser1",
         {{"instname", "Klinikum Nord"}, {"abteilung", "Blutdepot"}, {"compname", "PC07"}}},
        {"compressed stock list", [] {
             // Set inside the case, after siteSettings() has run, since the compressed list takes
             // its template from this setting; konservenbericht.rpt then prints in place of
             // Blutbank.rpt.
             settings::setText(QStringLiteral("KOMP_BB_REPORT"), QStringLiteral("konservenbericht.rpt"));
             HMLOCREP_1::kons_lager_druck(1, 1);
         }, "konservenbericht.rpt", "konservenbericht.rpt", "Laser1", {{"instname", "Klinikum Nord"}}},
        {"stock list preview", [] { HMLOCREP_1::kons_lager_druck(0, 0); }, "Blutbank.rpt", "", "", {}},
        {"unit history", [] { HMLOCREP_1::LONG_DEPOTREPORT_druck(); }, "konservenbericht.rpt", "konservenbericht.rpt", "Laser1",
         {{"tage", "0"}, {"instname", "Klinikum Nord"}, {"abteilung", "Blutdepot"}}},
        {"sub-depot preview", [] { HMLOCREP_1::kons_subdepot_druck(0); }, "Subdepot.rpt", "", "", {}},
        {"sub-depot printed", [] { HMLOCREP_1::kons_subdepot_druck(1); }, "Subdepot.rpt", "Subdepot.rpt", "Laser1",
         {{"abteilung", "Blutdepot"}}},
        {"reagent status printed", [] { HMLOCREP_1::reagenz_status(QStringLiteral(" 04.03.2024 "), 1); }, "reagenzien.RPT",
         "reagenzien.RPT", "Laser1", {{"pruefdatum", "04.03.2024"}}},
        {"reagent status on screen", [] { HMLOCREP_1::reagenz_status(QStringLiteral("04.03.2024"), 0); }, "reagenzien.RPT", "", "", {}},
        {"day overview printed", [] { HMLOCREP_1::PrintDaylist(1, QStringLiteral("05.03.2024")); }, "daylist.RPT", "DayList.RPT",
         "Laser1", {{"tagesdatum", "05.03.2024"}}},
        {"donor list", [] { HMLOCREP_1::eigenblut_liste(QStringLiteral("2024.03.05")); }, "EB_LISTE_32.RPT", "EB_LISTE_32.RPT",
         "Laser1", {{"ABNAHMEDATUM", "2024.03.05"}, {"instname", "Klinikum Nord"}}},
        {"validation list", [] { HMLOCREP_1::vidierungs_liste_druck(QStringLiteral("01.03.2024"), QStringLiteral("05.03.2024")); },
         "tagesliste_vidierung.rpt", "tagesliste_vidierung.rpt", "Laser1", {{"instname", "Klinikum Nord"}, {"abteilung", "Blutdepot"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        siteSettings();
        reset();
        // Empties the shared viewer before the call. Otherwise the report of an earlier preview
        // would still be there, and a preview that showed nothing could pass.
        if (reports::FrmReport::exists()) reports::FrmReport::instance().Report1()->setReportSource(nullptr);
        c.call();
        const bool preview = QByteArray(c.printer).isEmpty();
        if (preview) {
            // A preview must not reach a printer. What it shows is judged by the file name of the
            // template behind the viewer's report, as there is no job to look at.
            EXPECT_EQ(rec->jobs().size(), 0);
            ASSERT_TRUE(reports::FrmReport::exists());
            const reports::ReportPtr shown = reports::FrmReport::instance().Report1()->reportSource();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(QFileInfo(shown->design().path).fileName(), QString::fromLatin1(c.document));
            continue;
        }
        ASSERT_EQ(rec->jobs().size(), 1);
        EXPECT_EQ(rec->jobs()[0].document, QString::fromLatin1(c.document));
        EXPECT_EQ(rec->jobs()[0].printer, QString::fromLatin1(c.printer));
        EXPECT_EQ(rec->jobs()[0].copies, 1);
        EXPECT_EQ(forms(), QStringList{QString::fromLatin1(c.form)});
        expectFields(0, c.fields);
        // Every list with a query reads through the report log-on a second time (other connection 1 or 4);
        // the reagent status selects the lots of its day too.
        EXPECT_EQ(recorder->filled[0].logOns, 2);
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(RoutineLists, DonorListPassesConnDruckEbAsTheSecondLogOn)
{
    // Only a connection number from 1 up brings the second log-on: 1 gives two log-ons, 0 and -1
    // leave it at the first one.
    for (short conn : {1, 0, -1}) {
        SCOPED_TRACE(conn);
        reset();
        setInt("CONN_DRUCK_EB", conn);
        HMLOCREP_1::eigenblut_liste(QStringLiteral("2024.03.05"));
        ASSERT_EQ(recorder->filled.size(), 1);
        EXPECT_EQ(recorder->filled[0].logOns, conn >= 1 ? 2 : 1);
    }
}

TEST_P(RoutineLists, OrderLetterListsOneOrderOrEveryUnsentOrder)
{
    // Writes an active order head. gesendet is 0 for an order still to be sent and -1 for one that
    // has gone out, which decides whether the list without a number includes it.
    auto header = [&](int bnr, int gesendet, const char* instnr) {
        db().execute(QStringLiteral("INSERT INTO b_header (bnr, instnr, status, Wannein, gesendet, aktiv) VALUES (?, ?, 'OFFEN', '2024.03.04', ?, -1)"),
                     {bnr, QString::fromLatin1(instnr), gesendet});
    };
    // Writes one position of an order. The key joins order and position, so order 7, position 1
    // becomes "7-1" and stays distinct over the orders.
    auto line = [&](int bnr, int posnr, const char* bart, int anz) {
        db().execute(QStringLiteral("INSERT INTO b_pos (INTBPOS, bnr, posnr, bgr, blutart, anz, erhalten, aktiv) VALUES (?, ?, ?, 'A  pos', ?, ?, 0, -1)"),
                     {QStringLiteral("%1-%2").arg(bnr).arg(posnr), bnr, posnr, QString::fromLatin1(bart), anz});
    };
    header(7, 0, "LIEF7");
    line(7, 1, "EKSIEBEN", 4);
    header(8, 0, "LIEF8");
    line(8, 1, "FFPACHT", 2);
    header(9, -1, "LIEF9");
    line(9, 1, "TKNEUN", 1);

    // Order 9 is marked as sent and prints all the same: a number given by the caller selects that
    // order whatever its state.
    HMLOCREP_1::kons_best_druck(QStringLiteral("9"));
    ASSERT_EQ(recorder->jobs().size(), 1);
    EXPECT_TRUE(jobText(0).contains(QStringLiteral("TKNEUN")));
    EXPECT_FALSE(jobText(0).contains(QStringLiteral("EKSIEBEN")));

    reset();
    // Without a number the unsent orders are taken, here 7 and 8. Order 9 stays out, so the letter
    // has two pages.
    HMLOCREP_1::kons_best_druck(QString(""));
    ASSERT_EQ(recorder->jobs().size(), 1);
    const QString all = pdfText(recorder->jobs()[0].file);
    EXPECT_TRUE(all.contains(QStringLiteral("EKSIEBEN")));
    EXPECT_TRUE(all.contains(QStringLiteral("FFPACHT")));
    EXPECT_TRUE(all.contains(QStringLiteral("LIEF8")));
    EXPECT_FALSE(all.contains(QStringLiteral("TKNEUN")));
    // One order per page.
    EXPECT_EQ(recorder->jobs()[0].pages, 2);
}

TEST_P(RoutineLists, OrderLetterNamesTheOrderingSiteAndTheSuppliersAddress)
{
    db().execute(QStringLiteral("INSERT INTO inst (INSTNR, INSTNAME, STRASSE, ORT, Aktiv) VALUES ('LIEF7', 'Blutspendedienst Ost', "
                                "'Spenderweg 3', '12345 Nordstadt', -1)"));
    db().execute(QStringLiteral("INSERT INTO b_header (bnr, instnr, status, Wannein, gesendet, aktiv) VALUES (7, 'LIEF7', 'OFFEN', '2024.03.04', 0, -1)"));
    // The site's names are globals which the letter reads while it prints, so they are set before
    // the call.
    gInstName = QStringLiteral("Klinikum Nord");
    gDeptName = QStringLiteral("Blutdepot");
    HMLOCREP_1::kons_best_druck(QStringLiteral("7"));
    ASSERT_EQ(recorder->jobs().size(), 1);
    const QString text = pdfText(recorder->jobs()[0].file);
    for (const char* expected : {"Klinikum Nord", "Blutdepot", "Blutspendedienst Ost", "Spenderweg 3", "12345 Nordstadt"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_P(RoutineLists, StockListPrintsAGroupsUnitsByExpiryDate)
{
    // The dates are stored as day-first text and the rows in another order than expected. Sorted
    // as text, 03.05.2026 would stand before 20.04.2026; sorted as dates the list runs April, May,
    // January 2027.
    db().execute(QStringLiteral("INSERT INTO kon_temp (intk_tmp, knr, stat, bgr, bart, abldatum, aktiv, compname) VALUES "
                                "('1', 'KMAI', 'FREI', 'A  pos', 'EK', '03.05.2026', -1, 'PC07'), "
                                "('2', 'KAPRIL', 'FREI', 'A  pos', 'EK', '20.04.2026', -1, 'PC07'), "
                                "('3', 'KJAN', 'FREI', 'A  pos', 'EK', '31.01.2027', -1, 'PC07')"));
    HMLOCREP_1::kons_lager_druck(1, 0);
    ASSERT_EQ(recorder->jobs().size(), 1);
    const QString text = pdfText(recorder->jobs()[0].file);
    const qsizetype april = text.indexOf(QStringLiteral("KAPRIL")), may = text.indexOf(QStringLiteral("KMAI")),
                    january = text.indexOf(QStringLiteral("KJAN"));
    // indexOf gives -1 for a text that is missing. With the first position at 0 or above and each
    // following one greater, the three checks together also show that all three units are printed.
    ASSERT_GE(april, 0);
    EXPECT_LT(april, may);
    EXPECT_LT(may, january);
}

TEST_P(RoutineLists, AlarmListPrintsOnlyWithRowsAndNamesTheWorkstationForOtherTemplates)
{
    // kalarm is still empty here, and the call must end without a job; the row for the other calls
    // is inserted after it.
    HMLOCREP_1::kons_alarm_druck(QStringLiteral("kaalarm.rpt"), db());
    EXPECT_EQ(recorder->jobs().size(), 0);
    db().execute(QStringLiteral("INSERT INTO kalarm (intkala, name, pnr, konsanz, compname) VALUES ('1', 'Huber', 'P1', 2, 'PC07')"));
    // A list that offers compname under the exact name, too.
    writeFile(tpl.filePath(QStringLiteral("kaalarm.rpt")), readFile(tpl.filePath(QStringLiteral("apoalarm.rpt"))));
    // kaalarm.rpt now has the content of apoalarm.rpt, so the three names lead to templates with
    // the same fields. Any difference in compname comes from the name passed, not from the
    // template.
    for (const char* name : {"kaalarm.rpt", "KAALARM.RPT", "apoalarm.rpt"}) {
        SCOPED_TRACE(name);
        reset();
        HMLOCREP_1::kons_alarm_druck(QString::fromLatin1(name), db());
        ASSERT_EQ(recorder->filled.size(), 1);
        // The comparison keeps to upper and lower case: kaalarm.rpt goes without the workstation,
        // while KAALARM.RPT counts as another template and gets it.
        const bool named = QByteArray(name) != "kaalarm.rpt";
        EXPECT_EQ(recorder->filled[0].formulas.contains(QStringLiteral("compname")) &&
                      recorder->filled[0].formulas.value(QStringLiteral("compname")) == QStringLiteral("PC07"),
                  named);
    }
}

// ---- Templates ---------------------------------------------------------------------------------

TEST_P(RoutineLists, EveryShippedTemplateOffersItsFieldsAndRunsItsSelection)
{
    struct Case {
        const char* file;
        QStringList formulas, parameters;
    };
    const std::vector<Case> cases = {
        {"EBETIK.RPT", {"Name", "Vorname", "Geburtsdatum", "Blutgruppe"}, {}},
        {"EBETIK_1.RPT", {"Name", "Vorname", "Geburtsdatum", "Blutgruppe", "Abnahmedatum", "KNR", "KNR_BAR", "BLUTART", "Verfalldatum"}, {}},
        {"KNO_EINGANG_ETIK.RPT", {"BART", "KNR", "LfdNr", "AblDat", "Hersteller"}, {}},
        {"APO_EINGANG_ETIK.RPT", {"BART", "KNR", "LfdNr", "AblDat", "Hersteller"}, {}},
        {"daylist.RPT", {"tagesdatum"}, {}},
        {"konsbest.rpt", {}, {"bestell_nr"}},
        {"Blutbank.rpt", {"instname", "abteilung"}, {}},
        {"konservenbericht.rpt", {"tage", "instname", "abteilung"}, {}},
        {"Subdepot.rpt", {"instname", "abteilung"}, {}},
        {"reagenzien.RPT", {"pruefdatum"}, {}},
        {"EB_LISTE_32.RPT", {"ABNAHMEDATUM", "instname", "abteilung"}, {}},
        {"tagesliste_vidierung.rpt", {"instname", "abteilung"}, {"Datum_Von", "Datum_Bis"}},
        {"honorarnote.rpt",
         {"BPnr", "BAufnahme", "PatName", "PatVorname", "PatGebDat", "PatBgr", "AnaDatum", "instname", "abteilung", "Hemorauser"},
         {}},
    };
    reports::Application app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        reports::ReportPtr r = app.OpenReport(reports::templatePath(QString::fromLatin1(c.file)));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->design().copies, 1);
        // setFormula reports whether the field exists, so filling it with a dummy text is the
        // check itself. It must come before the page count, which makes the report run.
        for (const QString& f : c.formulas) EXPECT_TRUE(r->setFormula(f, QStringLiteral("X"))) << f.toStdString();
        for (const QString& f : c.parameters) {
            // Parameters are looked up in the list by their exact spelling, in keeping with the
            // validation list, which fills them by exact name.
            const bool found = std::any_of(r->ParameterFields().begin(), r->ParameterFields().end(),
                                           [&](const reports::Field& p) { return p.plainName == f; });
            EXPECT_TRUE(found) << f.toStdString();
        }
        // The selection runs on this engine (an empty database gives empty lists).
        EXPECT_GE(r->pageCount(), 1);
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(RoutineLists, DayOverviewShowsTheDaysAdmissionsReadingsAndIssues)
{
    patient(QStringLiteral("P1"), QStringLiteral("A"), QStringLiteral("Huber"));
    patient(QStringLiteral("P2"), QStringLiteral("0"), QStringLiteral("Gruber"));
    patient(QStringLiteral("P3"), QStringLiteral("B"), QStringLiteral("Moser"));
    db().execute(QStringLiteral("INSERT INTO patdat (pnr, aufnahme, eindatum, eindat, tagesnumm, aktiv) VALUES "
                                "('P1', '0001', '05.03.2024', '2024.03.05', 'T17', -1), "
                                "('P3', '0001', '04.03.2024', '2024.03.04', 'T99', -1)"));
    // wanncode1 holds day and time with nothing between them: 2024.03.0510:00:00 is 5 March at
    // 10:00. The row of 4 March must stay out. Group and rh lie in two columns and are printed as
    // one text, "NULL-GRUPPE neg".
    db().execute(QStringLiteral("INSERT INTO patbgr_a (pnr, aufnahme, bgr, rh, wanncode1, aktiv) VALUES "
                                "('P2', '0003', 'NULL-GRUPPE', 'neg', '2024.03.0510:00:00', -1), "
                                "('P3', '0001', 'B-GESTERN', 'pos', '2024.03.0410:00:00', -1)"));
    db().execute(QStringLiteral("INSERT INTO konsbew (pnr, aufnahme, knr, bart, ausdatum, aktiv) VALUES "
                                "('P2', '0003', 'K4711', 'EKHEUTE', '05.03.2024', -1)"));
    struct Case {
        const char* datum;
        QStringList shown, hidden;
    };
    // The day is matched in the form with leading zeros. 5.3.2024 names the same day but finds
    // nothing, and so does an empty text; both still print a page that says there are no entries.
    const std::vector<Case> cases = {
        {"05.03.2024", {"Aufnahmen", "Huber", "T17", "Blutgruppenbestimmungen", "NULL-GRUPPE neg", "Konservenausgaben", "EKHEUTE K4711"},
         {"Moser", "B-GESTERN", "T99"}},
        {"5.3.2024", {"keine Einträge"}, {"Huber", "Gruber", "Moser"}},
        {"", {"keine Einträge"}, {"Huber"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datum);
        reset();
        HMLOCREP_1::PrintDaylist(1, QString::fromLatin1(c.datum));
        ASSERT_EQ(recorder->jobs().size(), 1);
        const QString text = pdfText(recorder->jobs()[0].file);
        for (const QString& s : c.shown) EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
        for (const QString& s : c.hidden) EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

TEST_P(RoutineLists, DonorAndValidationListsSelectTheirDates)
{
    patient(QStringLiteral("P1"), QStringLiteral("A"), QStringLiteral("Huber"), QStringLiteral("Anna"));
    patient(QStringLiteral("P2"), QStringLiteral("0"), QStringLiteral("Gruber"), QStringLiteral("Berta"));
    db().execute(QStringLiteral("INSERT INTO eigspend (intpd, pnr, aufnahme, knr, abnahmed, menge, aktiv) VALUES "
                                "('1', 'P1', '0001', 'EB-HEUTE', '2024.03.05', 450, -1), "
                                "('2', 'P2', '0001', 'EB-FRUEHER', '2024.02.01', 450, -1)"));
    // Three rows for the range from 1 to 5 March: one on the first day, which is included, one on
    // 6 March, after its end, and one with code3 at 0 and no time, which is not yet validated.
    db().execute(QStringLiteral("INSERT INTO patbgr_a (pnr, aufnahme, bgr, code3, wanncode3, aktiv) VALUES "
                                "('P1', '0001', 'A-VIDIERT', 12, '2024.03.0109:30:00', -1), "
                                "('P2', '0002', '0-SPAETER', 12, '2024.03.0609:30:00', -1), "
                                "('P2', '0003', '0-OFFEN', 0, NULL, -1)"));
    HMLOCREP_1::eigenblut_liste(QStringLiteral("2024.03.05"));
    HMLOCREP_1::vidierungs_liste_druck(QStringLiteral("01.03.2024"), QStringLiteral("05.03.2024"));
    // An empty range selects no row but still prints, so three jobs come out and index 2 belongs
    // to this call.
    HMLOCREP_1::vidierungs_liste_druck(QString(""), QString(""));
    ASSERT_EQ(recorder->jobs().size(), 3);
    const QString donors = pdfText(recorder->jobs()[0].file);
    EXPECT_TRUE(donors.contains(QStringLiteral("EB-HEUTE")));
    EXPECT_TRUE(donors.contains(QStringLiteral("Huber, Anna")));
    EXPECT_FALSE(donors.contains(QStringLiteral("EB-FRUEHER")));
    const QString validated = pdfText(recorder->jobs()[1].file);
    SCOPED_TRACE(validated.toStdString());
    EXPECT_TRUE(validated.contains(QStringLiteral("A-VIDIERT")));
    // Stored as 2024.03.0109:30:00, the time is taken apart for printing: day first, a blank, then
    // the hour.
    EXPECT_TRUE(validated.contains(QStringLiteral("01.03.2024 09:30:00")));
    EXPECT_TRUE(validated.contains(QStringLiteral("Huber, Anna")));
    EXPECT_FALSE(validated.contains(QStringLiteral("0-SPAETER")));
    EXPECT_FALSE(validated.contains(QStringLiteral("0-OFFEN")));
    EXPECT_FALSE(jobText(2).contains(QStringLiteral("VIDIERT")));
}

TEST_P(RoutineLists, StockHistoryAndSubDepotListsShowTheirTablesRows)
{
    // The stock list prints this workstation's rows only.
    db().execute(QStringLiteral("INSERT INTO kon_temp (intk_tmp, knr, stat, bgr, bart, abldatum, aktiv, compname) VALUES "
                                "('1', 'KT-FREI', 'FREI', 'A  pos', 'EK', '2024.04.01', -1, 'PC07'), "
                                "('2', 'KT-ANDERER', 'FREI', 'A  pos', 'EK', '2024.04.01', -1, 'PC08')"));
    db().execute(QStringLiteral("INSERT INTO kons_gesamt_info (int_gesamtinfo, knr, bart, bgr, stat, name) VALUES "
                                "('1', 'KG-HIST', 'EK', '0  neg', 'AUS', 'Huber')"));
    db().execute(QStringLiteral("INSERT INTO kons_subdepot (Intb1old, KNR, Bart, Bgr, Pnr, Name, subdepot, Aktiv) VALUES "
                                "('1', 'KS-DEPOT', 'EK', 'B  pos', 'P1', 'Moser', 'OP1', -1), "
                                "('2', 'KS-ALT', 'EK', 'B  pos', 'P1', 'Moser', 'OP1', 0)"));
    // The order of these three calls fixes the job numbers used below: 0 is the stock list, 1 the
    // history, 2 the sub-depot list.
    HMLOCREP_1::kons_lager_druck(1, 0);
    HMLOCREP_1::LONG_DEPOTREPORT_druck();
    HMLOCREP_1::kons_subdepot_druck(1);
    ASSERT_EQ(recorder->jobs().size(), 3);
    EXPECT_TRUE(pdfText(recorder->jobs()[0].file).contains(QStringLiteral("KT-FREI")));
    EXPECT_FALSE(pdfText(recorder->jobs()[0].file).contains(QStringLiteral("KT-ANDERER")));
    EXPECT_TRUE(jobText(1).contains(QStringLiteral("KG-HIST")));
    EXPECT_TRUE(jobText(1).contains(QStringLiteral("Tage: 0")));
    EXPECT_TRUE(jobText(2).contains(QStringLiteral("KS-DEPOT")));
    EXPECT_FALSE(jobText(2).contains(QStringLiteral("KS-ALT")));
}

TEST_P(RoutineLists, ValidationParametersAreFoundByTheirExactNames)
{
    writeFile(tpl.filePath(QStringLiteral("tagesliste_vidierung.rpt")),
              R"(<report><parameter name="datum_von">alt</parameter><parameter name="Datum_Bis"/><parameter name="Andere">bleibt</parameter>
<detail height="5"><text>{?datum_von}|{?Datum_Bis}|{?Andere}</text></detail></report>)");
    // Unlike the formula fields of the receipt label, parameters are matched with their case.
    // datum_von is therefore not the Datum_Von the list fills and keeps "alt", while Datum_Bis
    // takes the second date.
    HMLOCREP_1::vidierungs_liste_druck(QStringLiteral("01.03.2024"), QStringLiteral("05.03.2024"));
    ASSERT_EQ(recorder->jobs().size(), 1);
    EXPECT_TRUE(jobText(0).contains(QStringLiteral("alt|05.03.2024|bleibt"))) << jobText(0).toStdString();
}

// The TEST_P bodies above are patterns until their suite is instantiated; without this line they
// would not run.
HEMORA_DB_TEST_SUITE(RoutineLists);

}  // namespace
