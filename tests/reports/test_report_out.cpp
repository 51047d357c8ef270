/*
 * Runs report_out against a test database and checks what reaches printers, files, the trace, the
 * preview window and the error desk. The ReportOut fixture swaps in recording printers and a fixed
 * clock, fills the workstation globals and writes two templates into a temporary folder. Tests
 * then set assignment rows and settings first, because report_out reads them during the call, and
 * go through the helper out() or call the HMLOCREP_1 functions directly. Two statement watchers
 * record into variables at namespace scope, so a test resets those before installing a watcher and
 * removes the watcher before its assertions.
 */
#include "support/Released.h"
#include "ReportTestSupport.h"

#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "reports/FrmReport.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/ReportContext.h"
#include "reports/ReportsSchema.h"
#include "support/DbFixture.h"

#include <QDateTime>
#include <atomic>
#include <QDirIterator>
#include <gtest/gtest.h>

using namespace hemora;
using namespace hemora::reports;

namespace {

// The pieces of this template carry the expectations below: copies="3" is the count used when a
// caller passes 0, instname is a placeholder that out() overwrites, and the Unter footer tells the
// general copy from the archive copy. The detail band takes its text from the rows of rep_p.
const char* kSimple = R"(<report><page size="A4"/><printer copies="3"/>
<formula name="instname">-</formula><formula name="Duplikat"></formula><formula name="Unter">Dr. Unterschrift</formula>
<query>select NAME from rep_p order by NAME</query>
<pageheader height="10"><text w="150">{@instname}</text><text y="5" w="150" showif="{@Duplikat}">{@Duplikat}</text></pageheader>
<detail height="6"><text w="100">{NAME}</text></detail>
<reportfooter height="6"><text w="100">{@Unter}</text></reportfooter>
</report>)";

// A workstation with two printers that records every job, and the settings of the output.
struct ReportOut : test::DbTest {
    // Besides the report tables the schema needs rep_p, because the query inside kSimple selects
    // from it.
    void addTables(schema::Catalog& c) override
    {
        schema::addReportTables(c);
        schema::Table t;
        t.name = QStringLiteral("rep_p");
        t.columns = {schema::text("NAME", 40)};
        c.add(t);
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        // A skip in the base SetUp only leaves that function, so without this return the code
        // below would go on to use a database that was not prepared.
        if (IsSkipped()) return;
        // The error desk is one shared instance; errors counted in an earlier test would otherwise
        // add to the errorsShown() checks.
        ErrDesk::instance().resetForTest();
        // out() asks for "Labor Laser" by default while most assignment rows name "Etiketten", so
        // a job on "Etiketten" shows that the row won over the caller's printer.
        printers = std::make_shared<RecordingPrinters>(
            QList<InstalledPrinter>{{QStringLiteral("Labor Laser"), QStringLiteral("winspool"), QStringLiteral("NE01:")},
                                    {QStringLiteral("Etiketten"), QStringLiteral("zebra"), QStringLiteral("USB1")}});
        setPrinterSystem(printers);
        // This name is compared with the workstation column of the assignments and also begins the
        // names of the trace file and of the general copies.
        gWorkstation = QStringLiteral("PC07");
        gUserDisplayName = QStringLiteral("Dr. Test");
        gDsn = QStringLiteral("HEMORA");
        gUid = QStringLiteral("hem");
        gPwd = QStringLiteral("geheim");
        // The password is part of this string on purpose: LogOnNeverKeepsThePassword can only
        // prove its absence elsewhere if it was there to begin with.
        gReportLogon = QStringLiteral("DSN=HEMORA;UID=hem;PWD=geheim;");
        gReportPath = dir.path() + QLatin1Char('/');
        // The fixed time makes names and entries predictable: it appears as 20240303140509 in the
        // name of a copy and as 03.03.2024 14:05:09 in the trace.
        clock::setForTest([] { return QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9)); });
        // Both files have the same content, so differences between their outputs come from the
        // report name alone: assignment rows go by it, and so does the archive copy.
        test::writeFile(dir.filePath(QStringLiteral("FreigabeKonserven.rpt")), kSimple);
        test::writeFile(dir.filePath(QStringLiteral("bgrBEFK.rpt")), kSimple);
        // The umlauts and the diaeresis let the tests see whether text survives the way from the
        // database to the print job and the PDF.
        db().execute(QStringLiteral("insert into rep_p (NAME) values (?)"), {QStringLiteral("Zoë Ämmer")});
        // The trace path does not come from dir, so a file left by an earlier test could spoil the
        // checks for its absence and its exact content.
        QFile::remove(tracePath());
        // These are process-wide globals. The archive test leaves a case number behind, which
        // would otherwise still be set in the next test.
        gMpaFileName.clear();
        gReprintForMpa = 0;
        gHl7BefundKisNr.clear();
        gHl7BefundDuplikat = 0;
    }
    // Takes back the two process-wide replacements, printers and clock, before the base class
    // cleans up. The other globals keep their values until the next SetUp writes them.
    void TearDown() override
    {
        setPrinterSystem(nullptr);
        clock::setForTest({});
        test::DbTest::TearDown();
    }
    static QString tracePath() { return platform::ProgramFile(QStringLiteral("PC07_trace.txt")); }
    // The workstation is a QVariant so that a row can hold NULL as well as a blank or a name. Each
    // row is written with aktiv = -1, and the report name is stored exactly as given.
    void assign(const QString& report, const QVariant& ws, const QString& printer, const QString& option = QString())
    {
        db().execute(QStringLiteral("insert into DRUCKER4REPORT (reportname, workstation, drucker, druckOption1, aktiv) values (?, ?, ?, ?, -1)"),
                     {report, ws, printer, option});
    }
    // One output as a print procedure makes it; returns the caller's printer variable afterwards.
    QString out(const QString& file, short desti, short anzahl, QString printer = QStringLiteral("Labor Laser"), const QString& form = QString())
    {
        // Application and report are created anew for each output, because report_out takes both
        // over and leaves the caller's pointers null. A test that wants to look at the report
        // afterwards must hold a second ReportPtr of its own.
        ApplicationPtr app = std::make_shared<Application>();
        ReportPtr r = app->OpenReport(gReportPath + file);
        r->setFormula(QStringLiteral("instname"), QStringLiteral("Spital Nord"));
        hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out(rel, form.isEmpty() ? file : form, desti, 1, printer, QStringLiteral("NE01:"), QStringLiteral("winspool"), 1, anzahl, r, app); });
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(app, nullptr);
        // The parameter is a copy that report_out may overwrite, so the result shows the printer
        // chosen, for example "Etiketten" after "Labor Laser" was passed.
        return printer;
    }
    QTemporaryDir dir;
    test::ScopedSettings settings;
    // Shared with the printer system, so the recorded jobs stay readable here whoever else lets go
    // of the object.
    std::shared_ptr<RecordingPrinters> printers;
};

TEST_P(ReportOut, PrintsCopiesOnTheAssignedPrinterWithItsPaperSource)
{
    platform::ScriptedDialogs dialogs;
    // Report name and workstation are spelled unlike the real ones on purpose: upper case for the
    // one, lower case and a trailing blank for the other. The row must still match
    // FreigabeKonserven.rpt on PC07.
    assign(QStringLiteral("FREIGABEKONSERVEN.RPT"), QStringLiteral("pc07 "), QStringLiteral("Etiketten"), QStringLiteral("4"));
    EXPECT_EQ(out(QStringLiteral("FreigabeKonserven.rpt"), 1, 2), QStringLiteral("Etiketten"));
    EXPECT_EQ(out(QStringLiteral("FreigabeKonserven.rpt"), 1, 0), QStringLiteral("Etiketten"));
    // Stops the test here if a job is missing, since the lines below index into the list.
    ASSERT_GE(printers->jobs().size(), 2);
    EXPECT_EQ(printers->jobs()[0].printer, QStringLiteral("Etiketten"));
    EXPECT_EQ(printers->jobs()[0].paperSource, 4);
    EXPECT_EQ(printers->jobs()[0].copies, 2);
    EXPECT_EQ(printers->jobs()[1].copies, 3);  // 0: the template's own count
    EXPECT_TRUE(printers->jobs()[0].text.contains(QStringLiteral("Zoë Ämmer")));
    EXPECT_TRUE(printers->jobs()[0].text.contains(QStringLiteral("Spital Nord")));
    // The role the caller took its printer from keeps its printer: the next report of the role
    // without an assignment of its own goes to the role's printer, not to the last assigned one.
    settings.set(QStringLiteral("PRINTER_NAME_1"), QStringLiteral("Labor Laser"));
    PrinterSet role = printerSet(1);
    EXPECT_EQ(out(QStringLiteral("FreigabeKonserven.rpt"), 1, 1, role.name), QStringLiteral("Etiketten"));
    EXPECT_EQ(printerSet(1).name, QStringLiteral("Labor Laser"));
    role = printerSet(1);
    // No assignment row exists for bgrBEFK.rpt, so the printer handed in is the one that must be
    // used.
    out(QStringLiteral("bgrBEFK.rpt"), 1, 1, role.name);
    EXPECT_EQ(printers->jobs().last().printer, QStringLiteral("Labor Laser"));
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_FALSE(QFile::exists(tracePath()));  // TRACE 0 touches no trace file
}

// The watcher is a plain function and cannot capture, so its counter lives outside the test. Being
// atomic, the count stays right even if statements run on more than one thread.
std::atomic<int> assignmentReads{0};
// The match on "from DRUCKER4REPORT" counts selects but leaves out the insert of assign() and the
// update in the test below, neither of which contains "from". A delete would be counted.
void watchAssignmentReads(const db::Database&, const QString& sql)
{
    if (sql.contains(QLatin1String("from DRUCKER4REPORT"), Qt::CaseInsensitive)) ++assignmentReads;
}

// A printer assignment can change at any time, so each print reads it anew, but once: the printer
// and its tray come from the same rows.
TEST_P(ReportOut, EachOutputReadsItsPrinterAssignmentOnce)
{
    assign(QStringLiteral("FREIGABEKONSERVEN.RPT"), QStringLiteral("PC07"), QStringLiteral("Etiketten"), QStringLiteral("4"));
    assignmentReads = 0;
    db::setStatementWatcher(&watchAssignmentReads);
    const QString first = out(QStringLiteral("FreigabeKonserven.rpt"), 1, 1);
    // The watcher stays installed for the second print, so the first count is saved here: 1 after
    // the first output, 2 in total after the second.
    const int reads = assignmentReads;
    // Printer and tray change together. A second print that reused the earlier rows would still go
    // to "Etiketten" with tray 4 instead of "Labor Laser" with tray 2.
    db().execute(QStringLiteral("update DRUCKER4REPORT set drucker = 'Labor Laser', druckOption1 = '2'"));
    const QString second = out(QStringLiteral("FreigabeKonserven.rpt"), 1, 1);
    // Removed before the assertions, because a failing ASSERT returns at once and would leave the
    // watcher installed for later tests.
    db::setStatementWatcher(nullptr);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(assignmentReads, 2);
    EXPECT_EQ(first, QStringLiteral("Etiketten"));
    EXPECT_EQ(second, QStringLiteral("Labor Laser"));
    ASSERT_EQ(printers->jobs().size(), 2);
    EXPECT_EQ(printers->jobs()[0].paperSource, 4);
    EXPECT_EQ(printers->jobs()[1].paperSource, 2);
}

QStringList readSessions;
// Notes the connection name for two kinds of statement, the printer lookup and the template's own
// query, so one print adds two entries.
void watchPrintSessions(const db::Database& database, const QString& sql)
{
    if (sql.contains(QLatin1String("from DRUCKER4REPORT"), Qt::CaseInsensitive) || sql.contains(QLatin1String("from rep_p"), Qt::CaseInsensitive))
        readSessions << database.connectionName();
}

// A print's printer assignment and its rows are read on one kept session, and one that only reads.
TEST_P(ReportOut, APrintReadsItsPrinterAndItsRowsOnOneSessionThatOnlyReads)
{
    assign(QStringLiteral("FREIGABEKONSERVEN.RPT"), QStringLiteral("PC07"), QStringLiteral("Etiketten"), QStringLiteral("4"));
    readSessions.clear();
    db::setStatementWatcher(&watchPrintSessions);
    EXPECT_EQ(out(QStringLiteral("FreigabeKonserven.rpt"), 1, 1), QStringLiteral("Etiketten"));
    db::setStatementWatcher(nullptr);
    // Guards the indexing below; on failure the message lists the sessions that were seen.
    ASSERT_EQ(readSessions.size(), 2) << readSessions.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readSessions[0], readSessions[1]);
    // db() is the fixture's writing connection, so a different name shows that the print did not
    // borrow it.
    EXPECT_NE(readSessions[0], db().connectionName());
    ASSERT_EQ(printers->jobs().size(), 1);
    EXPECT_TRUE(printers->jobs()[0].text.contains(QStringLiteral("Zoë Ämmer")));
    // The kept session is the one the next reader gets, and it refuses a write.
    db::Database reader = db::Database::openReadOnly(gDbArt, gDbName, gDbConnect);
    EXPECT_EQ(reader.connectionName(), readSessions[0]);
    EXPECT_THROW(reader.execute(QStringLiteral("delete from rep_p")), HemoraError);
    // Counted over the writing connection: the row from SetUp is still there, so the refused
    // delete changed nothing.
    EXPECT_EQ(db().query(QStringLiteral("select NAME from rep_p")).RecordCount(), 1);
}

TEST_P(ReportOut, PrinterLookupPrefersTheWorkstationRow)
{
    // One set of assignment rows, inserted in the listed order, and the printer the lookup must
    // return for them. The name appears in the message when a case fails.
    struct Case {
        const char* name;
        QList<std::pair<QVariant, QString>> rows;
        QString printer;
    };
    // General rows are those whose workstation is NULL, empty or "-", and a result of "-" means
    // nothing was found. In the last case G2 is inserted first and still wins, because its "-"
    // sorts after the empty and the NULL workstation; insertion order does not matter. "W2  "
    // comes back as "W2", so trailing blanks of the printer are dropped.
    const QList<Case> cases = {
        {"workstation beats general rows", {{QVariant(), QStringLiteral("G1")}, {QStringLiteral("PC07"), QStringLiteral("W")}, {QStringLiteral("-"), QStringLiteral("G2")}}, QStringLiteral("W")},
        {"other workstation only", {{QStringLiteral("PC08"), QStringLiteral("X")}}, QStringLiteral("-")},
        {"blank workstation printer falls to general", {{QStringLiteral("PC07"), QStringLiteral("   ")}, {QString(), QStringLiteral("G")}}, QStringLiteral("G")},
        {"case and trailing blanks of the workstation", {{QStringLiteral("pc07   "), QStringLiteral("W2  ")}}, QStringLiteral("W2")},
        {"no row", {}, QStringLiteral("-")},
        {"several general rows: the last in workstation order", {{QStringLiteral("-"), QStringLiteral("G2")}, {QString(""), QStringLiteral("G3")}, {QVariant(), QStringLiteral("G1")}}, QStringLiteral("G2")},
    };
    ApplicationPtr app = std::make_shared<Application>();
    // The lookup is given only the report, so the name it compares with the upper-case rows has to
    // come from this object.
    ReportPtr r = app->OpenReport(gReportPath + QStringLiteral("freigabekonserven.rpt"));
    for (const Case& c : cases) {
        // Rows of the previous case would otherwise take part in this one.
        db().execute(QStringLiteral("delete from DRUCKER4REPORT"));
        for (const auto& [ws, printer] : c.rows) assign(QStringLiteral("FREIGABEKONSERVEN.RPT"), ws, printer);
        EXPECT_EQ(HMLOCREP_1::GetDrucker4Report(r), c.printer) << c.name;
    }
    // Stands last in the test, because from here on the globals name a database file that does not
    // exist. The lookup must answer "-" instead of throwing.
    gDbName = dir.filePath(QStringLiteral("fehlt.mdb"));
    gDbArt = QStringLiteral("ACCESS");
    EXPECT_EQ(HMLOCREP_1::GetDrucker4Report(r), QStringLiteral("-"));  // no database: nothing assigned
}

TEST_P(ReportOut, AlternativeReportAndItsRefusedTemplateNames)
{
    QString vorlage, drucker;
    // Both results are output parameters, and "NO" in either means that nothing was found for it.
    HMLOCREP_1::GetDruckAlternativReport(QStringLiteral("DIAMEDETIK"), QStringLiteral("PC07"), vorlage, drucker);
    EXPECT_EQ(vorlage, QStringLiteral("NO"));
    EXPECT_EQ(drucker, QStringLiteral("NO"));
    // Template and printer are judged separately: the name is returned without its trailing
    // blanks, while the NULL printer still gives "NO".
    db().execute(QStringLiteral("insert into DRUCK_ALTERNATIV_REPORT (REPORTNAME, WORKSTATION, reportvorlage, drucker, aktiv) values ('DIAMEDETIK', 'PC07', 'DIAMED2.RPT  ', NULL, -1)"));
    HMLOCREP_1::GetDruckAlternativReport(QStringLiteral("DIAMEDETIK "), QStringLiteral("PC07"), vorlage, drucker);
    EXPECT_EQ(vorlage, QStringLiteral("DIAMED2.RPT"));
    EXPECT_EQ(drucker, QStringLiteral("NO"));
    // A template name with folder parts must raise an error and not be returned, since it would
    // lead out of the report folder.
    db().execute(QStringLiteral("update DRUCK_ALTERNATIV_REPORT set reportvorlage = '..\\..\\etc\\x.rpt'"));
    EXPECT_THROW(HMLOCREP_1::GetDruckAlternativReport(QStringLiteral("DIAMEDETIK"), QStringLiteral("PC07"), vorlage, drucker), HemoraError);
}

TEST_P(ReportOut, TraceAndDemoWriteTheBeforeAndAfterEntriesOnly)
{
    platform::ScriptedDialogs dialogs;
    settings.set(QStringLiteral("TRACE"), QStringLiteral("1"));
    settings.set(QStringLiteral("DEMO"), QStringLiteral("1"));
    // A copy folder is set although none is expected: the last check of this part shows that DEMO
    // suppresses the copy as well as the print.
    settings.set(QStringLiteral("REPORT_COPY"), dir.path());
    out(QStringLiteral("FreigabeKonserven.rpt"), 1, 1);
    EXPECT_TRUE(printers->jobs().isEmpty());
    // An entry is two lines, first time and user, then the text. With DEMO on there are just two
    // entries, one before and one after the output.
    EXPECT_EQ(test::readFile(tracePath()),
              QByteArray("03.03.2024 14:05:09 Dr. Test\r\nHMLOCREP_1 - REPORT_OUT - VOR report_out\r\n"
                         "03.03.2024 14:05:09 Dr. Test\r\nHMLOCREP_1 - REPORT_OUT - NACH report_out\r\n"));
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("- -")});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("PC07_FreigabeKonserven_20240303140509.rpt"))));

    // Without DEMO: one entry per installed printer between them, and the printer message boxes.
    settings.set(QStringLiteral("DEMO"), QStringLiteral("0"));
    // Removed so that the line count below covers the second output alone.
    QFile::remove(tracePath());
    platform::script::clearShown();
    // Case and trailing blanks differ from the installed "Etiketten". The trace keeps the spelling
    // of the caller, blanks included, while the job goes to the installed name.
    out(QStringLiteral("FreigabeKonserven.rpt"), 1, 1, QStringLiteral("etiketten  "));
    const QString trace = QString::fromLatin1(test::readFile(tracePath()));
    // Four entries of two lines each: one before, one for each of the two printers, one after.
    EXPECT_EQ(trace.count(QStringLiteral("\r\n")), 8);
    EXPECT_TRUE(trace.contains(QStringLiteral("etiketten   ---- Labor Laser\r\n")));
    EXPECT_EQ(platform::script::shownPrompts(), (QStringList{QStringLiteral("- -"), QStringLiteral("Etiketten 0")}));
    EXPECT_EQ(printers->jobs().at(0).printer, QStringLiteral("Etiketten"));
}

TEST_P(ReportOut, GeneralCopyAndArchiveCopyOfTheFindingsPrint)
{
    const QString copies = dir.filePath(QStringLiteral("kopien"));
    const QString mpa = dir.filePath(QStringLiteral("mpa"));
    QDir().mkpath(copies);
    QDir().mkpath(mpa);
    settings.set(QStringLiteral("REPORT_COPY"), copies);
    settings.set(QStringLiteral("CREXPORTFORMATTYPE"), QStringLiteral("31"));
    settings.set(QStringLiteral("CREXPORTFORMATTYPE_EXTENSION"), QStringLiteral("pdf"));
    settings.set(QStringLiteral("MPA_REPORT"), mpa);
    settings.set(QStringLiteral("MPA_REPORT_FORMAT_TYPE"), QStringLiteral("31"));
    settings.set(QStringLiteral("MPA_REPORT_EXTENSION"), QStringLiteral("pdf"));
    // The archive file takes its name from this case number, so K4711 becomes K4711_1_1.pdf.
    gMpaFileName = QStringLiteral("K4711");

    out(QStringLiteral("FreigabeKonserven.rpt"), 1, 1);
    // The name is put together from workstation, template name, clock time and the extension
    // setting.
    const QString general = copies + QStringLiteral("/PC07_FreigabeKonserven_20240303140509.pdf");
    ASSERT_TRUE(QFile::exists(general));
    EXPECT_TRUE(test::pdfText(general).contains(QStringLiteral("Dr. Unterschrift")));
    // The archive folder is set up completely, yet this report is not one that is archived;
    // bgrBEFK.rpt further down is.
    EXPECT_FALSE(QFile::exists(mpa + QStringLiteral("/K4711_1_1.pdf")));

    out(QStringLiteral("bgrbefk.rpt"), 1, 1, QStringLiteral("Labor Laser"), QStringLiteral("BGRBEFK.rpt"));
    EXPECT_FALSE(QFile::exists(mpa + QStringLiteral("/K4711_1_1.pdf")));  // the name compares with case

    out(QStringLiteral("bgrBEFK.rpt"), 0, 0);  // a preview writes the copies too
    const QString archive = mpa + QStringLiteral("/K4711_1_1.pdf");
    ASSERT_TRUE(QFile::exists(archive));
    const QString text = test::pdfText(archive);
    // pdftotext joins the spaced letters.
    EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("!KOPIE!"))) << text.toStdString();
    // The signature found in the general copy above must be missing from the archive copy, which
    // carries the copy mark instead.
    EXPECT_FALSE(text.contains(QStringLiteral("Dr. Unterschrift")));
    EXPECT_EQ(FrmReport::instance().Report1()->pagesShown(), 1);
    // The preview window is a single shared instance, so it is closed here to let go of its report
    // before the test goes on.
    FrmReport::instance().close();

    // A case number that would lead out of the archive folder is refused.
    gMpaFileName = QStringLiteral("../K1");
    // The answer to the error has to be queued before the call that raises it.
    ErrDesk::instance().scriptChoices({1});
    out(QStringLiteral("bgrBEFK.rpt"), 1, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("K1_1_1.pdf"))));
}

TEST_P(ReportOut, NonNumericPaperOptionIsAConversionError)
{
    // The printer is installed and valid, so the text "oben" in place of a tray number is the only
    // thing that can fail.
    assign(QStringLiteral("FREIGABEKONSERVEN.RPT"), QStringLiteral("PC07"), QStringLiteral("Labor Laser"), QStringLiteral("oben"));
    ErrDesk::instance().scriptChoices({1});
    out(QStringLiteral("FreigabeKonserven.rpt"), 1, 1);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    // Gone on from, the paper does not print on a tray (or printer) that was not set.
    EXPECT_TRUE(printers->jobs().isEmpty());
}

TEST_P(ReportOut, PreviewKeepsTheReportAfterTheCallerReleasedItAndShowsTheNewer)
{
    // out() has already lost its own pointers when it returns, so a report found in the viewer
    // afterwards is kept alive by the viewer's reference.
    out(QStringLiteral("FreigabeKonserven.rpt"), 0, 0);
    FrmReport& w = FrmReport::instance();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Report"));
    ASSERT_NE(w.Report1()->reportSource(), nullptr);
    // Only the address is kept, for comparison. It must not be dereferenced after the next output,
    // which replaces the viewer's report and may free it.
    const Report* first = w.Report1()->reportSource().get();
    out(QStringLiteral("bgrBEFK.rpt"), 1, -1);  // print with copies below 0 is a preview too
    EXPECT_NE(w.Report1()->reportSource().get(), first);
    EXPECT_TRUE(printers->jobs().isEmpty());
    const QString pdf = dir.filePath(QStringLiteral("viewer.pdf"));
    w.Report1()->exportPdf(pdf);
    EXPECT_TRUE(test::pdfText(pdf).contains(QStringLiteral("Zoë Ämmer")));
    // Neither preview has printed so far, so the single job counted next comes from the viewer's
    // own print command.
    w.Report1()->printReport();
    EXPECT_EQ(printers->jobs().size(), 1);
    w.close();
    EXPECT_FALSE(w.isVisible());
    // Closing must also drop the report, or the shared window would hold it for as long as the
    // program runs.
    EXPECT_EQ(w.Report1()->reportSource(), nullptr);
}

TEST_P(ReportOut, LogOnNeverKeepsThePassword)
{
    ApplicationPtr app = std::make_shared<Application>();
    ReportPtr r = app->OpenReport(gReportPath + QStringLiteral("FreigabeKonserven.rpt"));
    // report_out clears r, so this second reference is what makes the logon data readable
    // afterwards.
    ReportPtr keep = r;
    QString printer;
    hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out(rel, QStringLiteral("FreigabeKonserven.rpt"), 1, 1, printer, {}, {}, 1, 1, r, app); });
    EXPECT_EQ(keep->logOn().count, 2);
    EXPECT_FALSE(keep->logOn().server.contains(QStringLiteral("geheim")));
    settings.set(QStringLiteral("OLEDB_REPORT_CONNECT"), QStringLiteral("1"));
    // Both pointers were cleared by the first call and have to be filled again. The same report is
    // used, now with the connection-string kind of logon.
    r = keep;
    app = std::make_shared<Application>();
    hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out(rel, QStringLiteral("FreigabeKonserven.rpt"), 1, 1, printer, {}, {}, 0, 1, r, app); });
    EXPECT_TRUE(keep->logOn().connectionString);
    EXPECT_FALSE(keep->logOn().server.contains(QStringLiteral("geheim")));
    // The password must not turn up in the call stack lines of the error desk either.
    for (const QString& line : ErrDesk::instance().callStackLines()) EXPECT_FALSE(line.contains(QStringLiteral("geheim")));
}

TEST_P(ReportOut, NoReportIsAnErrorAndATemplateWithoutTablesIsNotLoggedOn)
{
    // Report and application are both null here: the call must show one error and print nothing,
    // not crash.
    ReportPtr none;
    ApplicationPtr app;
    QString printer;
    ErrDesk::instance().scriptChoices({1});
    hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out(rel, QStringLiteral("x.rpt"), 1, 1, printer, {}, {}, 1, 1, none, app); });
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(printers->jobs().isEmpty());

    // This template has no query, so there is nothing to log on to. It must still print, and the
    // one job counted below is its own, as the list was empty before.
    test::writeFile(dir.filePath(QStringLiteral("ETIK.RPT")), "<report><formula name='a'>x</formula><detail height='5'><text>{@a}</text></detail></report>");
    app = std::make_shared<Application>();
    ReportPtr r = app->OpenReport(gReportPath + QStringLiteral("ETIK.RPT"));
    ReportPtr keep = r;
    hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out(rel, QStringLiteral("ETIK.RPT"), 1, 1, printer, {}, {}, 1, 1, r, app); });
    EXPECT_EQ(keep->logOn().count, 0);
    EXPECT_EQ(printers->jobs().size(), 1);
}

// TEST_P only defines test bodies; gtest runs them once for each parameter value of an
// instantiation, so the suite needs this line to run at all.
HEMORA_DB_TEST_SUITE(ReportOut);

}  // namespace
