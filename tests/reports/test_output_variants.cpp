/*
 * Runs the report outputs of HMLOCREP_1 and checks what reaches the printer system, the shell, the
 * preview, the logs and the PDF files for a given destination, number of copies and settings. The
 * Variants fixture puts a recording printer system, a fixed clock and small templates in a
 * temporary folder into the program's global state, and TearDown takes the printer system, the
 * preview hook and the clock out again. An output call takes the report over, so a new one is
 * opened before each call. The last test works without the fixture: it uses the standard printer
 * system on a machine without printers, where a print becomes a PDF and the status line names it.
 */
#include "support/Released.h"
#include "ReportTestSupport.h"

#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/MainMenu.h"
#include "platform/Platform.h"
#include "reports/FrmReport.h"
#include "reports/HMLOCREP_1_output.h"

#include <QDateTime>
#include <QDir>
#include <QMainWindow>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QTest>
#include <QLabel>
#include <QStatusTipEvent>
#include <gtest/gtest.h>

using namespace hemora;
using namespace hemora::reports;

namespace {

// One line of text with a formula that stands at "-" until it is set. "Ausweis Zoë" in a PDF
// therefore shows that the value set on the report reached the output. SetUp writes the same
// template under both report names.
const char* kCard = R"(<report><page width="85" height="54" left="3" top="3" right="3" bottom="3"/>
<formula name="Name">-</formula><detail height="20"><text w="70">Ausweis {@Name}</text></detail></report>)";

// The card, the archive findings and the receipt label outputs on a workstation with one printer.
struct Variants : testing::Test {
    void SetUp() override
    {
        ErrDesk::instance().resetForTest();
        if (FrmReport::exists()) FrmReport::instance().close();
        printers = std::make_shared<RecordingPrinters>(QList<InstalledPrinter>{{QStringLiteral("Karten"), QStringLiteral("drv"), QStringLiteral("USB1")}});
        setPrinterSystem(printers);
        // The workstation name is the prefix of the files looked for later, such as
        // W_bgrausweis.log.
        gWorkstation = QStringLiteral("W");
        // The slash belongs to the path, because report names are appended to it directly.
        gReportPath = dir.path() + QLatin1Char('/');
        gDbArt = QStringLiteral("ACCESS");
        gDbName = dir.filePath(QStringLiteral("keine.db"));
        test::writeFile(dir.filePath(QStringLiteral("BGRAUSWEIS.RPT")), kCard);
        test::writeFile(dir.filePath(QStringLiteral("KNO_EINGANG_ETIK.RPT")), kCard);
        // Output files carry this moment in their names: 14:05:09 on 30.9.2020 becomes
        // 20200930140509.
        clock::setForTest([] { return QDateTime(QDate(2020, 9, 30), QTime(14, 5, 9)); });
        // These logs lie in the program folder, not in the temporary one, so they outlive a test.
        // The tests compare whole contents or count lines, which lines left from an earlier run
        // would upset.
        for (const char* log : {"W_bgrausweis.log", "W_befu.log", "PrintOutLogging20200930.txt"}) QFile::remove(platform::ProgramFile(QString::fromLatin1(log)));
        platform::clearShellCalls();
    }
    void TearDown() override
    {
        // Null brings back the standard printer system, the one the SystemPrinters test prints
        // through.
        setPrinterSystem(nullptr);
        // The hook set by the archive test refers to local variables of that test, so it must not
        // stay installed once the test has ended.
        setBefundVorschau({});
        clock::setForTest({});
        if (FrmReport::exists()) FrmReport::instance().close();
    }
    // Hands back the application as well, because the output functions take both as variables of
    // the caller.
    ReportPtr open(ApplicationPtr& app)
    {
        app = std::make_shared<Application>();
        ReportPtr r = app->OpenReport(gReportPath + QStringLiteral("BGRAUSWEIS.RPT"));
        r->setFormula(QStringLiteral("Name"), QStringLiteral("Zoë"));
        return r;
    }
    // The parameters are copies on purpose: an output may write to the variables it is given, as
    // the archive test shows for desti and anzahl, and such changes end here.
    void card(short desti, short anzahl, QString printer = QStringLiteral("Karten"))
    {
        ApplicationPtr app;
        ReportPtr r = open(app);
        hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out_BGRAUSWEIS(rel, QStringLiteral("BGRAUSWEIS.RPT"), desti, 1, printer, {}, {}, 0, anzahl, r, app, pdf()); });
        // The output has let go of the caller's report, so r cannot be used for a second call.
        EXPECT_EQ(r, nullptr);
    }
    QString pdf() const { return dir.filePath(QStringLiteral("ausweis.pdf")); }
    static QByteArray log(const char* name) { return test::readFile(platform::ProgramFile(QString::fromLatin1(name))); }

    // Declared first and so destroyed last: the settings, which may hold this folder's path, go
    // before the folder is removed.
    QTemporaryDir dir;
    test::ScopedSettings settings;
    std::shared_ptr<RecordingPrinters> printers;
    platform::ScriptedDialogs dialogs;
};

TEST_F(Variants, CardPrintsLogsAndWritesItsPdfOnlyWithReportCopySet)
{
    card(1, 2);
    // Zero copies still make a job; only -1, used further down, leaves the printer out.
    card(1, 0);
    ASSERT_EQ(printers->jobs().size(), 2);
    EXPECT_EQ(printers->jobs()[0].copies, 2);
    EXPECT_EQ(printers->jobs()[0].printer, QStringLiteral("Karten"));
    EXPECT_EQ(log("W_bgrausweis.log"), QByteArray("REPORT Print 1\r\nREPORT Print 2\r\n"));
    EXPECT_FALSE(QFile::exists(pdf()));  // REPORT_COPY empty

    settings.set(QStringLiteral("REPORT_COPY"), dir.path());
    // The number of jobs stays at the two from before, and no preview window appears in place of a
    // print.
    card(1, -1);  // only the PDF
    EXPECT_EQ(printers->jobs().size(), 2);
    // exists() is asked first, so instance() is called only when there is a window.
    EXPECT_FALSE(FrmReport::exists() && FrmReport::instance().isVisible());
    EXPECT_TRUE(test::pdfText(pdf()).contains(QStringLiteral("Ausweis Zoë")));
}

TEST_F(Variants, CardComparesThePrinterNameWithoutTrimming)
{
    // Two trailing blanks are enough to miss the installed "Karten". The job is still printed, but
    // with an empty printer name, just as when no name is given.
    card(1, 1, QStringLiteral("Karten  "));
    card(1, 1, QString());
    ASSERT_EQ(printers->jobs().size(), 2);
    EXPECT_EQ(printers->jobs()[0].printer, QString());  // no match: the default printer
    EXPECT_EQ(printers->jobs()[1].printer, QString());
    // With DEMO at -1 the call leaves no trace: the count stays at two, and no PDF is written
    // although REPORT_COPY is set.
    settings.set(QStringLiteral("DEMO"), QStringLiteral("-1"));
    settings.set(QStringLiteral("REPORT_COPY"), dir.path());
    card(1, 1);
    EXPECT_EQ(printers->jobs().size(), 2);
    EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(Variants, ArchiveFindingsPreviewDoesNotPrintAndWritesThePdf)
{
    settings.set(QStringLiteral("REPORT_COPY"), dir.path());
    QString shownName;
    ReportPtr shown;
    // Keeps what the preview is given, so that file and report can be checked after the call has
    // returned.
    setBefundVorschau([&](const QString& file, const ReportPtr& r) {
        shownName = file;
        shown = r;
    });
    ApplicationPtr app;
    ReportPtr r = open(app);
    // Passed as variables because the preview writes them back: desti goes from 1 to 0 and anzahl
    // from 0 to 1.
    short desti = 1, anzahl = 0;
    QString printer = QStringLiteral("Karten");
    const QString file = dir.filePath(QStringLiteral("befund.pdf"));
    hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out_Lindgau(rel, QStringLiteral("BGRAUSWEIS.RPT"), desti, 1, printer, {}, {}, 1, anzahl, r, app, file, true); });
    EXPECT_EQ(desti, 0);
    EXPECT_EQ(anzahl, 1);
    EXPECT_TRUE(printers->jobs().isEmpty());
    EXPECT_EQ(shownName, file);
    ASSERT_NE(shown, nullptr);  // the preview holds the report after the caller's variables went
    EXPECT_EQ(r, nullptr);
    EXPECT_TRUE(QFile::exists(file));

    // The first call left r empty and changed desti and anzahl, so all three are set up again.
    // This time the last argument is false, which prints instead of previewing.
    r = open(app);
    desti = 1;
    anzahl = 0;
    hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out_Lindgau(rel, QStringLiteral("BGRAUSWEIS.RPT"), desti, 1, printer, {}, {}, 1, anzahl, r, app, file, false); });
    EXPECT_EQ(printers->jobs().size(), 1);
    // The log holds a single line after both calls.
    EXPECT_EQ(log("W_befu.log"), QByteArray("REPORT Print 2\r\n"));
}

TEST_F(Variants, ReceiptLabelPrintsTheExportedFileOncePerCopy)
{
    settings.set(QStringLiteral("REPORT_COPY"), dir.path());
    settings.set(QStringLiteral("CREXPORTFORMATTYPE"), QStringLiteral("31"));
    settings.set(QStringLiteral("CREXPORTFORMATTYPE_EXTENSION"), QStringLiteral("pdf"));
    settings.set(QStringLiteral("REPORT_LOGGING"), QStringLiteral("1"));
    struct Case {
        short desti, anzahl;
        int prints;
    };
    // Zero copies print once, three print three times, and destination 0 prints nothing but still
    // exports the file.
    for (const Case& c : {Case{1, 0, 1}, Case{1, 3, 3}, Case{0, 0, 0}}) {
        // Emptied in each round, since the number of shell calls is compared with this case alone.
        platform::clearShellCalls();
        ApplicationPtr app = std::make_shared<Application>();
        // Opened in small letters although SetUp wrote the name in capitals; on a file system that
        // tells them apart, the report is found only if the search ignores case.
        ReportPtr r = app->OpenReport(gReportPath + QStringLiteral("kno_eingang_etik.rpt"));
        QString printer = QStringLiteral("Karten");
        hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out_with_pdf(rel, QStringLiteral("KNO_EINGANG_ETIK.RPT"), c.desti, 1, printer, {}, {}, 0, c.anzahl, r, app); });
        // Workstation, report name and clock time make up the name. The clock stands still, so the
        // three rounds share one file name.
        const QString file = dir.filePath(QStringLiteral("W_KNO_EINGANG_ETIK_20200930140509.pdf"));
        EXPECT_TRUE(QFile::exists(file));
        ASSERT_EQ(platform::shellCalls().size(), c.prints);
        // Three copies are three separate lp calls with the same arguments, not one call with a
        // copy count.
        for (const platform::ShellCall& call : platform::shellCalls()) {
            EXPECT_EQ(call.target, QStringLiteral("lp"));
            EXPECT_EQ(call.arguments, (QStringList{QStringLiteral("-d"), QStringLiteral("Karten"), file}));
        }
        EXPECT_TRUE(printers->jobs().isEmpty());  // never through the engine
    }
    // One print-log line per printing output, none for the preview.
    EXPECT_EQ(QString::fromLatin1(log("PrintOutLogging20200930.txt")).count(QStringLiteral("Drucker: Karten -- Report: KNO_EINGANG_ETIK.RPT")), 2);
    // The last round had destination 0, the preview, so its window is still open here; TearDown
    // closes it.
    EXPECT_TRUE(FrmReport::instance().isVisible());
}

TEST_F(Variants, ReceiptLabelWithoutReportCopyWritesItsPrintFileInTheProgramFolder)
{
    ApplicationPtr app = std::make_shared<Application>();
    ReportPtr r = app->OpenReport(gReportPath + QStringLiteral("KNO_EINGANG_ETIK.RPT"));
    QString printer = QStringLiteral("Karten");
    hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out_with_pdf(rel, QStringLiteral("KNO_EINGANG_ETIK.RPT"), 1, 1, printer, {}, {}, 0, 0, r, app); });
    // Without REPORT_COPY and the export settings the file goes to the program folder and ends in
    // .rpt instead of .pdf.
    const QString file = platform::ProgramFile(QStringLiteral("W_KNO_EINGANG_ETIK_20200930140509.rpt"));
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(platform::shellCalls().size(), 1);
    EXPECT_EQ(platform::shellCalls()[0].arguments.last(), file);
    // The program folder is not cleared with the temporary one, so the file is removed by hand.
    QFile::remove(file);
}

}  // namespace

namespace {

TEST(SystemPrinters, AWorkstationWithoutPrintersKeepsTheJobAsPdf)
{
    // With a printer installed, the prints below would not take the way into the PDF folder and
    // could come out on paper.
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has printers";
    setPrinterSystem(nullptr);
    QTemporaryDir dir;
    test::writeFile(dir.filePath(QStringLiteral("Liste.rpt")), "<report><detail height='5'><text>Zeile eins</text></detail></report>");
    // The application is a temporary and ends with this statement; the report is used on its own
    // from here on.
    ReportPtr r = Application().OpenReport(dir.filePath(QStringLiteral("Liste.rpt")));
    clock::setForTest([] { return QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5)); });
    // Printed before there is a main window, under a printer name that is not installed: the PDF
    // must be written even with no status line to name it.
    test::withRelease([&](const Released& released) { printerSystem().print(released, *r, QStringLiteral("gibt es nicht"), 0, 1); });
    QMainWindow main;
    menus::build(main);
    // The same report in the same clock second: the second file gets the suffix _2 instead of
    // replacing the first.
    test::withRelease([&](const Released& released) { printerSystem().print(released, *r, QString(), 0, 1); });
    clock::setForTest({});
    const QString folder = platform::ProgramFile(QStringLiteral("Druckausgabe"));
    // The person at the workstation is told where the print went.
    EXPECT_EQ(menus::shown(), QStringLiteral("Kein Drucker eingerichtet: Ausdruck gespeichert als 20210102030405_Liste_2.pdf"));
    EXPECT_EQ(main.statusBar()->toolTip(), QDir::toNativeSeparators(folder));
    EXPECT_TRUE(test::pdfText(folder + QStringLiteral("/20210102030405_Liste.pdf")).contains(QStringLiteral("Zeile eins")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/20210102030405_Liste_2.pdf")));
    // After a store's line the note is appended to it, so neither hides the other.
    menus::say(QStringLiteral("Aufnahme 0001 für Patient P1 gespeichert"));
    clock::setForTest([] { return QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5)); });
    test::withRelease([&](const Released& released) { printerSystem().print(released, *r, QString(), 0, 1); });
    EXPECT_EQ(menus::shown(), QStringLiteral("Aufnahme 0001 für Patient P1 gespeichert \u2013 Kein Drucker eingerichtet: "
                                                                 "Ausdruck gespeichert als 20210102030405_Liste_3.pdf"));
    // The same action's next print names its file only; a hovered menu item leaves the line.
    test::withRelease([&](const Released& released) { printerSystem().print(released, *r, QString(), 0, 1); });
    // Hovering a menu item sends a status tip and leaving it sends an empty one, which QMainWindow
    // would normally show in, and then clear from, the status bar. The line must come through both
    // unchanged.
    QStatusTipEvent tip(QStringLiteral("Menüpunkt"));
    QCoreApplication::sendEvent(&main, &tip);
    QStatusTipEvent noTip{QString()};
    QCoreApplication::sendEvent(&main, &noTip);
    clock::setForTest({});
    EXPECT_EQ(menus::shown(), QStringLiteral("Aufnahme 0001 für Patient P1 gespeichert \u2013 Kein Drucker eingerichtet: "
                                             "Ausdruck gespeichert als 20210102030405_Liste_3.pdf, 20210102030405_Liste_4.pdf"));
    auto* line = main.statusBar()->findChild<QLabel*>(QStringLiteral("StatusLine"));
    ASSERT_NE(line, nullptr);
    // The joined note with its file names can be longer than the bar is wide, so the label wraps
    // and keeps room for at least two lines.
    EXPECT_TRUE(line->wordWrap());
    EXPECT_GE(line->minimumHeight(), 2 * line->fontMetrics().lineSpacing());
    // A later action's print starts its own line: nothing is appended behind the store before.
    QTest::keyClick(main.statusBar(), Qt::Key_F5);
    clock::setForTest([] { return QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5)); });
    test::withRelease([&](const Released& released) { printerSystem().print(released, *r, QString(), 0, 1); });
    clock::setForTest({});
    // The suffix goes on to _5 because the earlier files of that second are still in the folder.
    EXPECT_EQ(menus::shown(), QStringLiteral("Kein Drucker eingerichtet: Ausdruck gespeichert als 20210102030405_Liste_5.pdf"));
    // The folder lies in the program folder, and the clock times are fixed. Files left behind
    // would shift the suffixes the next run expects.
    QDir(folder).removeRecursively();
}

}  // namespace
