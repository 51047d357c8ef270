// Exported findings printed through the system's print command, and the validation program's window.
#include "support/Released.h"
#include "ReportTestSupport.h"

#include "core/ErrDesk.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/modPrintpdf.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// A stand-in `lp` first on PATH: it records its arguments (one a line, "--" after each job) and
// refuses the job while the refusal file exists.
struct PrintCommand : testing::Test {
    void SetUp() override
    {
        ErrDesk::instance().resetForTest();
        path = qgetenv("PATH");
        record = bin.filePath(QStringLiteral("jobs.txt"));
        refusal = bin.filePath(QStringLiteral("refuse"));
        const QString script = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '") + record +
                               QStringLiteral("'; done\nprintf -- '--\\n' >> '") + record +
                               QStringLiteral("'\nif [ -e '") + refusal +
                               QStringLiteral("' ]; then echo 'lp: Drucker oder Klasse existiert nicht' >&2; exit 1; fi\nexit 0\n");
        test::writeFile(bin.filePath(QStringLiteral("lp")), script.toUtf8());
        QFile::setPermissions(bin.filePath(QStringLiteral("lp")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
        platform::setStartProgramsForTest(true);
        platform::clearShellCalls();
        file = docs.filePath(QStringLiteral("Befund Kopie 1.pdf"));
        test::writeFile(file, "%PDF-1.4\n");
    }
    void TearDown() override
    {
        platform::setStartProgramsForTest(false);
        qputenv("PATH", path);
        reports::setPrintFile({});
        reports::setBringVidierungToFront({});
    }
    QStringList jobs() { return QString::fromUtf8(test::readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    platform::ScriptedDialogs dialogs;
    QTemporaryDir bin, docs;
    QByteArray path;
    QString record, refusal, file;
};

TEST_F(PrintCommand, FileAndPrinterReachTheCommandAsOneArgumentEach)
{
    modPrintpdf::PrintPDF2(file + QStringLiteral("  "), QStringLiteral("Befund Drucker 2  "));
    modPrintpdf::PrintPDF2(file, QStringLiteral("   "));  // no printer: the default one
    EXPECT_EQ(jobs(), (QStringList{QStringLiteral("-d"), QStringLiteral("Befund Drucker 2"), file, QStringLiteral("--"), file,
                                   QStringLiteral("--")}));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    // Registered with both values, printer first.
    const QStringList stack = ErrDesk::instance().callStackLines();
    const QString joined = stack.join(QLatin1Char('\n'));
    EXPECT_TRUE(joined.contains(QStringLiteral("[modPrintpdf] Sub PrintPDF2(sPathAndFileName As String, sPrinter As String)")));
    EXPECT_LT(joined.lastIndexOf(QStringLiteral("sPrinter")), joined.lastIndexOf(QStringLiteral("sPathAndFileName")));
}

// A copy that does not reach the printer is never reported as printed.
TEST_F(PrintCommand, ARefusedOrImpossiblePrintGoesToTheErrorWindow)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"refused", [&] { test::writeFile(refusal, ""); }, "lp: Drucker oder Klasse existiert nicht"},
        {"no command", [&] { qputenv("PATH", docs.path().toLocal8Bit()); }, "Der Druckbefehl lp konnte nicht ausgeführt werden"},
        {"no file", [&] { QFile::remove(file); }, "fehlt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrDesk::instance().resetForTest();
        QFile::remove(refusal);
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
        test::writeFile(file, "%PDF-1.4\n");
        c.arrange();
        ErrDesk::instance().scriptChoices({2});
        modPrintpdf::PrintPDF2(file, QStringLiteral("Befund"));
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
        const QString protocol = ErrDesk::instance().protocolText();
        EXPECT_TRUE(protocol.contains(QStringLiteral("modPrintpdf"))) << protocol.toStdString();
        EXPECT_TRUE(protocol.contains(QStringLiteral("PrintPDF2")));
        EXPECT_TRUE(protocol.contains(QString::fromUtf8(c.message))) << protocol.toStdString();
    }
}

TEST_F(PrintCommand, EachCopyOfAnExportedReportIsOneJob)
{
    QTemporaryDir templates;
    test::ScopedSettings settings;
    settings.set(QStringLiteral("REPORT_COPY"), docs.path());
    settings.set(QStringLiteral("CREXPORTFORMATTYPE"), QStringLiteral("31"));
    settings.set(QStringLiteral("CREXPORTFORMATTYPE_EXTENSION"), QStringLiteral("pdf"));
    gWorkstation = QStringLiteral("W");
    gReportPath = templates.path() + QLatin1Char('/');
    test::writeFile(templates.filePath(QStringLiteral("KNO_EINGANG_ETIK.RPT")),
                    R"(<report><page width="85" height="54"/><detail height="20"><text w="70">Etikett</text></detail></report>)");
    modPrintpdf::install();
    reports::ApplicationPtr app = std::make_shared<reports::Application>();
    reports::ReportPtr r = app->OpenReport(gReportPath + QStringLiteral("KNO_EINGANG_ETIK.RPT"));
    QString printer = QStringLiteral("Etiketten");
    hemora::test::released([&](const hemora::Released& rel) { HMLOCREP_1::report_out_with_pdf(rel, QStringLiteral("KNO_EINGANG_ETIK.RPT"), 1, 1, printer, {}, {}, 0, 3, r, app); });
    const QStringList lines = jobs();
    EXPECT_EQ(lines.count(QStringLiteral("--")), 3);
    EXPECT_EQ(lines.count(QStringLiteral("Etiketten")), 3);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    // Each job ran to its end through the waiting run, never detached.
    for (const platform::ShellCall& call : platform::shellCalls()) EXPECT_EQ(call.kind, QStringLiteral("RunProgram"));
    gWorkstation.clear();
}

TEST(ValidationWindow, ComesToTheFrontOnlyUnderTheValidationTitle)
{
    const QString own = QCoreApplication::applicationName();
    for (const char* title : {"HEMORA-VIDIERUNG", "Hemora-Vidierung", "Hemora"}) {
        SCOPED_TRACE(title);
        QCoreApplication::setApplicationName(QString::fromLatin1(title));
        QMainWindow main;
        main.setWindowTitle(QString::fromLatin1(title));
        main.resize(400, 300);
        main.showNormal();
        mod_Window_Functions::BringVidierungToFront();
        const bool validation = QByteArray(title).toUpper() == "HEMORA-VIDIERUNG";
        EXPECT_EQ(main.isMaximized(), validation);
        if (validation) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&main, 2000));
        }
    }
    QCoreApplication::setApplicationName(own);
}

}  // namespace
