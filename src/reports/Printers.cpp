/*
 * Sends finished reports to a printer through one exchangeable PrinterSystem object. Callers fetch
 * it with printerSystem(); setPrinterSystem swaps it for another, such as RecordingPrinters, which
 * notes each job instead of printing it. Both implementations call require() on the Released
 * argument before they produce output, and pass the same argument on when they export a PDF.
 */
#include "reports/Printers.h"

#include "core/Clock.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/MainMenu.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace hemora::reports {

namespace {

class SystemPrinters : public PrinterSystem {
public:
    QList<InstalledPrinter> printers() override
    {
        QList<InstalledPrinter> out;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
            out.append({info.printerName(), info.makeAndModel(), info.printerName()});
        return out;
    }

    void print(const Released& r, Report& report, const QString& name, int paperSource, int copies) override
    {
        r.require();
        // An unknown name yields a null info, not an error. The choice then falls to the default
        // printer, next to the first installed one, and last to the PDF file.
        QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull()) info = QPrinterInfo::defaultPrinter();
        if (info.isNull() && !QPrinterInfo::availablePrinters().isEmpty()) info = QPrinterInfo::availablePrinters().first();
        if (info.isNull()) {
            // A workstation without any printer keeps the job as a PDF in its folder
            // "Druckausgabe", so nothing printed is lost.
            const QString folder = platform::ProgramFile(QStringLiteral("Druckausgabe"));
            // mkpath also succeeds when the folder already exists, so the exception means that it
            // could not be created.
            if (!QDir().mkpath(folder)) throw HemoraError(err::PrinterError, QStringLiteral("Druckerfehler: kein Drucker installiert"));
            const QString base = QDir(folder).filePath(clock::now().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('_') +
                                                       QFileInfo(report.design().path).completeBaseName());
            QString file = base + QStringLiteral(".pdf");
            // The time stamp counts whole seconds, so two prints of one report within a second
            // share a base name. The second file gets _2, the third _3, and no earlier print is
            // overwritten.
            for (int n = 2; QFile::exists(file); ++n) file = base + QStringLiteral("_%1.pdf").arg(n);
            report.Export(r, FormatPdf, file);
            // Nothing came out of a printer: the status line says where the print went.
            // The file's name on the line, its folder in the tooltip: the line stays short enough to read.
            menus::sayPrinted(QFileInfo(file).fileName(), QDir::toNativeSeparators(folder));
            return;
        }
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setDocName(QFileInfo(report.design().path).fileName());
        // A count of 0 or less still prints one copy.
        printer.setCopyCount(std::max(1, copies));
        // A paperSource of 0 or less leaves the printer's own setting in place.
        if (paperSource > 0) printer.setPaperSource(static_cast<QPrinter::PaperSource>(paperSource));
        const QSizeF s = report.design().pageSize;
        const bool landscape = s.width() > s.height();
        // QPageLayout wants the upright size plus an orientation and turns the page itself. A
        // design of 297 x 210 mm is therefore passed as 210 x 297 with Landscape; passing it
        // unturned would end up upright again.
        printer.setPageLayout(QPageLayout(QPageSize(landscape ? s.transposed() : s, QPageSize::Millimeter),
                                          landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        // Puts the origin at the corner of the paper rather than of the printable area, so
        // positions in the design count from the sheet's edge.
        printer.setFullPage(true);
        report.paint(printer, printer.resolution());
    }
};

// Created on first use and returned by reference, so that setPrinterSystem can replace the shared
// pointer itself.
std::shared_ptr<PrinterSystem>& current()
{
    static std::shared_ptr<PrinterSystem> system = std::make_shared<SystemPrinters>();
    return system;
}

}  // namespace

// The reference holds until the next setPrinterSystem, which may destroy the object; fetch it anew
// for each use.
PrinterSystem& printerSystem() { return *current(); }

void setPrinterSystem(std::shared_ptr<PrinterSystem> system)
{
    // A null pointer brings back the real printers, so current() is never empty.
    current() = system ? std::move(system) : std::make_shared<SystemPrinters>();
}

RecordingPrinters::RecordingPrinters(QList<InstalledPrinter> installed, QString folder)
    : installed_(std::move(installed)), folder_(std::move(folder))
{
}

void RecordingPrinters::print(const Released& released, Report& report, const QString& printer, int paperSource, int copies)
{
    released.require();
    PrintJob job;
    // An unknown printer name prints on the default printer, as the spooler would.
    bool known = false;
    for (const InstalledPrinter& p : installed_)
        if (p.deviceName == printer) known = true;
    // An empty printer name in the job stands for the default printer.
    job.printer = known ? printer : QString();
    job.paperSource = paperSource;
    job.copies = copies;
    job.document = QFileInfo(report.design().path).fileName();
    const Rendered& r = report.render();
    job.pages = static_cast<int>(r.pages.size());
    // Text and fonts are added together, so entry i of both lists belongs to page i.
    for (int i = 0; i < job.pages; ++i) {
        job.text << r.pageText(i);
        job.fonts << r.pageFonts(i);
    }
    if (!folder_.isEmpty()) {
        QString safe = job.printer.isEmpty() ? QStringLiteral("default") : job.printer;
        // Characters that could break a file name become underscores: "Labor/EG 1" turns into
        // "Labor_EG_1".
        safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
        // The number is taken before the append, so the first job is 1 and the file order follows
        // the job order.
        job.file = QDir(folder_).filePath(QStringLiteral("%1_%2.pdf").arg(jobs_.size() + 1).arg(safe));
        report.Export(released, FormatPdf, job.file);
    }
    // Appended last, when the file name is set; if the export throws, the job is not listed.
    jobs_.append(job);
}

}  // namespace hemora::reports
