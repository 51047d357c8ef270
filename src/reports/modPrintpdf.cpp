/*
 * Sends a finished print file to the system's lp command and raises the window of one particular
 * application title. install() ties both to the report output as callbacks, so it has to run
 * before a report relies on them. The print path checks the file first and then turns a failed lp
 * call into a HemoraError. The two halves share no state.
 */
#include "reports/modPrintpdf.h"

#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "platform/ProgramRun.h"
#include "reports/HMLOCREP_1_output.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

namespace modPrintpdf {

using namespace hemora;
using vb::rtrim;

void PrintPDF2(const QString& sPathAndFileName, const QString& sPrinter)
{
    Proc p("[modPrintpdf] Sub PrintPDF2(sPathAndFileName As String, sPrinter As String)",
           {{"sPrinter", sPrinter}, {"sPathAndFileName", sPathAndFileName}});
    const QString file = rtrim(sPathAndFileName);
    const QString printer = rtrim(sPrinter);
    p(1, [&] {
        if (!QFileInfo(file).isFile())
            throw HemoraError(err::FileNotFound, QStringLiteral("Die Druckdatei ") + file + QStringLiteral(" fehlt."));
    });
    p(2, [&] {
        QStringList args;
        // With printer "P1 " the arguments become -d, P1, file; a blank printer leaves out -d, so
        // lp picks its default.
        if (!printer.isEmpty()) args << QStringLiteral("-d") << printer;
        args << file;
        const platform::ProgramRun run = platform::RunProgram(QStringLiteral("lp"), args);
        // A command that did not run has no usable exit code, so this test comes before the one on
        // exitCode.
        if (!run.ran)
            throw HemoraError(err::PrinterError, QStringLiteral("Der Druckbefehl lp konnte nicht ausgeführt werden: ") + run.message);
        if (run.exitCode != 0)
            throw HemoraError(err::PrinterError, QStringLiteral("Der Druckauftrag wurde abgelehnt (lp, Ergebnis %1): ")
                                                     .arg(run.exitCode) + run.message);
    });
}

void CloseAdobeReader()
{
    Proc p("[modPrintpdf] Sub CloseAdobeReader()");
    p(1, [] {});
}

void install()
{
    hemora::reports::setPrintFile([](const QString& file, const QString& printer) {
        PrintPDF2(file, printer);
        CloseAdobeReader();
    });
    hemora::reports::setBringVidierungToFront(&mod_Window_Functions::BringVidierungToFront);
}

}  // namespace modPrintpdf

namespace mod_Window_Functions {

void BringVidierungToFront()
{
    const QString title = platform::ApplicationTitle();
    // The upper-casing serves this test only; the windows below are compared with the title
    // exactly as set.
    if (title.toUpper() != QLatin1String("HEMORA-VIDIERUNG")) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() != title) continue;
        w->raise();
        w->activateWindow();
        w->showMaximized();
        return;
    }
}

}  // namespace mod_Window_Functions
