// The status box and the preview window of the archive findings report.
#include "support/Released.h"
#include "ArchiveFixture.h"
#include "core/ErrDesk.h"
#include "archive/exchange/Exchange.h"
#include "archive/report/BefundStatus.h"
#include "core/Globals.h"
#include "platform/PlatformPrintWait.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/FrmReport.h"
#include "reports/Printers.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace hemora::test {
namespace {

const char* kButtons[] = {"pbBearbeiten", "pbKorvadoc", "pbPatInfo", "pbCancel", "pbBefundOK"};

struct BefundWindows : ArchiveTest {
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (IsSkipped()) return;
        frmBefundVorschau::registerWithReports();
        settings::setText(QStringLiteral("WIN7APP_PATH"), QStringLiteral("C:\\hmro_ws\\"));
    }
    void TearDown() override
    {
        reports::setLindgauBefund({});
        reports::setBefundVorschau({});
        reports::setBringVidierungToFront({});
        if (frmBefInfo* box = frmBefInfo::loaded()) delete box;
        if (frmBefundVorschau* w = frmBefundVorschau::loaded()) delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ArchiveTest::TearDown();
    }
    // The archive findings report as it behaves in preview mode: writes the document, fills the
    // window's document labels and reports its progress to the preview.
    void installReport()
    {
        reports::setLindgauBefund([this](const QString& pnr, QString& aufnahme, QString& jobnr, short dup, short, short mode,
                                         short provisional, short vorschau, short vidmodul, db::Database& db1) {
            calls << QStringList{pnr, aufnahme, jobnr}.join(QLatin1Char('|')) +
                         QStringLiteral("|%1|%2|%3|%4|%5").arg(dup).arg(mode).arg(provisional).arg(vorschau).arg(vidmodul);
            modLindgau4dll::BefundHeader h;
            h.BEFUNDID = QStringLiteral("DOC1");
            h.PNR = pnr;
            h.AUFNAHME = aufnahme;
            h.SENDESTATUS = QStringLiteral("WAIT");
            QString nr;
            modLindgau4dll::InsertBefundHeader(h, nr, db1);
            h.BEFUNDID = QStringLiteral("DOC2");
            modLindgau4dll::InsertBefundHeader(h, nr, db1);
            frmBefundVorschau::instance().label("lBID")->setText(QStringLiteral("DOC1  "));
            HMLOCREP_1::ShowBefundStatus(QStringLiteral("ENDE"), vorschau);
        });
    }
    frmBefundVorschau& openBuilt()
    {
        frmBefundVorschau& w = frmBefundVorschau::open(QStringLiteral("Muster Max"), QStringLiteral("4711  "), QStringLiteral("0001 "),
                                                       QStringLiteral("KH000001    0000AB12"));
        w.timLoadBefund_Timer();
        return w;
    }
    QString sendeStatus()
    {
        QStringList out;
        db().forEachRow(QStringLiteral("SELECT BEFUNDID, SENDESTATUS FROM LINDGAUBefundHeader ORDER BY BEFUNDID"), {},
                        [&](const QVariantList& v) { out << v.at(0).toString() + QLatin1Char(':') + v.at(1).toString(); });
        return out.join(QLatin1Char(' '));
    }
    QStringList calls;
};

TEST_P(BefundWindows, StatusTextsGoToTheBoxOrThePreview)
{
    HMLOCREP_1::ShowBefundStatus(QStringLiteral("Verarbeite"), -1);
    EXPECT_EQ(frmBefInfo::loaded(), nullptr);
    EXPECT_EQ(frmBefundVorschau::instance().label("lStatus")->text(), "Verarbeite");
    HMLOCREP_1::ShowBefundStatus(QStringLiteral("ENDE"), -1);
    EXPECT_EQ(frmBefundVorschau::instance().label("lStatus")->text(), "ENDE");
    EXPECT_EQ(frmBefInfo::loaded(), nullptr);

    struct Case {
        const char* text;
        bool open;
    } cases[] = {{"Verarbeite Befunddaten - 4711", true}, {"xENDE", true}, {"ENDE ", true}, {"ende", true}, {"ENDE", false}};
    for (const Case& c : cases) {
        HMLOCREP_1::ShowBefundStatus(QString::fromLatin1(c.text), 0);
        EXPECT_EQ(frmBefInfo::loaded() != nullptr, c.open) << c.text;
        if (c.open) {
            EXPECT_EQ(frmBefInfo::loaded()->lInfo()->text(), QString::fromLatin1(c.text));
            EXPECT_EQ(frmBefInfo::loaded()->windowTitle(), "Befund-Status");
        }
    }
    EXPECT_EQ(frmBefundVorschau::instance().label("lStatus")->text(), "ENDE");
}

TEST_P(BefundWindows, WithoutTheArchiveNoPreview)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
    installReport();
    frmBefundVorschau& w = frmBefundVorschau::open(QStringLiteral("Muster Max"), QStringLiteral("4711"), QStringLiteral("0001"), QString());
    EXPECT_TRUE(w.timLoadBefund()->isActive());
    EXPECT_EQ(w.timLoadBefund()->interval(), 500);
    for (const char* b : kButtons) EXPECT_FALSE(w.button(b)->isEnabled()) << b;
    w.timLoadBefund_Timer();
    EXPECT_FALSE(w.timLoadBefund()->isActive());
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Keine Befundvorschau möglich !!"});
    EXPECT_TRUE(calls.isEmpty());
    for (const char* b : kButtons) EXPECT_FALSE(w.button(b)->isEnabled()) << b;
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("pbBefunderneuern"))->isVisibleTo(&w));
}

TEST_P(BefundWindows, BuildThenAcceptCancelOrClose)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    installReport();
    struct Case {
        const char* how;
        const char* expected;
    } cases[] = {{"ok", "DOC1:VORSCHAU DOC2:WAIT"}, {"cancel", "DOC1:VORSCHAUCANCEL DOC2:WAIT"}, {"close", "DOC1:VORSCHAUCANCEL DOC2:WAIT"}};
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundHeader"));
        frmBefundVorschau& w = openBuilt();
        EXPECT_EQ(w.label("lStatus")->text(), "Befundvorschau erstellt");
        for (const char* b : kButtons) EXPECT_TRUE(w.button(b)->isEnabled()) << b;
        const QString how = QString::fromLatin1(c.how);
        if (how == QLatin1String("ok")) w.button("pbBefundOK")->click();
        else if (how == QLatin1String("cancel")) w.button("pbCancel")->click();
        else w.close();
        EXPECT_EQ(sendeStatus(), QString::fromLatin1(c.expected)) << c.how;
        EXPECT_EQ(frmBefundVorschau::loaded(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(calls.first(), "4711|0001|12345|0|3|0|-1|-1");
}

TEST_P(BefundWindows, ClosedBeforeTheBuildRecordsNothing)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    row("LINDGAUBefundHeader", {"BEFUNDID", "LFDNR", "SENDESTATUS"}, {"47110001", 1, "WAIT"});
    frmBefundVorschau& w = frmBefundVorschau::open(QStringLiteral("P"), QStringLiteral("4711"), QStringLiteral("0001"), QString());
    w.close();
    EXPECT_EQ(sendeStatus(), "47110001:WAIT");
    EXPECT_EQ(frmBefundVorschau::loaded(), nullptr);
}

// The start always installs the findings report: without it the build is an error of the program.
TEST_P(BefundWindows, WithoutTheFindingsReportTheButtonsStayDisabled)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    frmBefundVorschau& w = openBuilt();
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("LINDGAU_bgrbef_dru ist nicht verfügbar")));
    for (const char* b : kButtons) EXPECT_FALSE(w.button(b)->isEnabled()) << b;
}

TEST_P(BefundWindows, DisplayRequestFromThePreview)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    installReport();
    struct Case {
        const char* az;
        QStringList arguments;
    } cases[] = {
        {"KH000001    0000AB12  ", {"KH0000010000AB12", "SH20260331101500", "S", "J"}},
        {"KH0000010000AB12", {"KH0000010000AB12", "SH20260331101500", "S", "J"}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        platform::clearShellCalls();
        platform::script::clearShown();
        frmBefundVorschau& w = openBuilt();
        w.label("lAZ")->setText(QString::fromLatin1(c.az));
        if (c.arguments.isEmpty()) platform::script::answer(platform::vbIgnore);
        w.button("pbKorvadoc")->click();
        if (c.arguments.isEmpty()) {
            EXPECT_TRUE(platform::shellCalls().isEmpty());
            ASSERT_EQ(platform::script::shown().size(), 1);
            EXPECT_EQ(platform::script::shown().first().prompt, "AZ  fehlt, keine Anzeige der Korvadoc-Daten möglich");
            EXPECT_EQ(platform::script::shown().first().buttons, platform::vbAbortRetryIgnore);
        } else {
            ASSERT_EQ(platform::shellCalls().size(), 1);
            EXPECT_EQ(platform::shellCalls().first().target, "C:/hmro_ws/LDGAReadBef.exe");
            EXPECT_EQ(platform::shellCalls().first().arguments, c.arguments);
        }
        EXPECT_TRUE(frmBefundVorschau::loaded());  // the display leaves the preview open
        w.button("pbCancel")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(BefundWindows, TheViewerFollowsTheWindowAndShowsTheReport)
{
    frmBefundVorschau& w = frmBefundVorschau::open(QStringLiteral("P"), QStringLiteral("4711"), QStringLiteral("0001"), QString());
    EXPECT_EQ(w.windowTitle(), "Befundvorschau");
    EXPECT_EQ(w.label("lAUFNAHME")->pos(), QPoint(68, 28));
    w.resize(900, 600);
    EXPECT_EQ(w.CRVW1()->geometry(), QRect(8, 100, 880, 487));
    w.timLoadBefund()->stop();
}

TEST_P(BefundWindows, TheReportOutputShowsThePreviewHereNotInTheReportWindow)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("BGRBEF.RPT")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<report><page width="210" height="297" left="10" top="10" right="10" bottom="10"/>
<detail height="20"><text w="150">Blutgruppenbefund</text></detail></report>)");
    }
    auto printers = std::make_shared<reports::RecordingPrinters>(
        QList<reports::InstalledPrinter>{{QStringLiteral("Befunde"), QStringLiteral("drv"), QStringLiteral("USB1")}});
    reports::setPrinterSystem(printers);
    if (reports::FrmReport::exists()) reports::FrmReport::instance().close();
    frmBefundVorschau& w = frmBefundVorschau::open(QStringLiteral("P"), QStringLiteral("4711"), QStringLiteral("0001"), QString());
    w.timLoadBefund()->stop();
    auto app = std::make_shared<reports::Application>();
    reports::ReportPtr r = app->OpenReport(dir.filePath(QStringLiteral("BGRBEF.RPT")));
    reports::ApplicationPtr a = app;
    short desti = 1, anzahl = 0;
    QString printer = QStringLiteral("Befunde");
    const QString file = QStringLiteral("C:\\befunde\\BGRBEFDOC1.pdf");
    hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out_Lindgau(rel, QStringLiteral("BGRBEF.RPT"), desti, 1, printer, {}, {}, 1, anzahl, r, a, file, true); });
    EXPECT_EQ(w.label("lBefundDateiName")->text(), file);
    ASSERT_NE(w.CRBefvorschauReport(), nullptr);
    EXPECT_EQ(w.CRVW1()->reportSource(), w.CRBefvorschauReport());
    EXPECT_GT(w.CRVW1()->pagesShown(), 0);
    EXPECT_TRUE(printers->jobs().isEmpty());
    EXPECT_FALSE(reports::FrmReport::exists());
    reports::setPrinterSystem(nullptr);
}

HEMORA_DB_TEST_SUITE(BefundWindows);

}  // namespace
}  // namespace hemora::test
