// The printers of the workstation as the report output sees them: the list of installed printers
// (device, driver, port) and the spooler that takes a rendered report. The program uses the
// system's printers through Qt; tests and machines without printers install a recording stand-in
// that writes each job as a PDF file and keeps a list of what was printed.
#pragma once
#include "reports/ReportEngine.h"

#include <QList>
#include <QString>
#include <memory>

namespace hemora::reports {

struct InstalledPrinter {
    QString deviceName;
    QString driverName;
    QString port;
};

// One print job as it went to the spooler.
struct PrintJob {
    QString printer;        // device name ("" = the system's default printer)
    int paperSource = 0;
    int copies = 1;
    QString document;       // the template's file name
    int pages = 0;
    QStringList text;       // the text of every page, in order
    QList<QFont> fonts;     // the font of each line of `text`, in the same order
    QString file;           // the PDF the recording stand-in wrote ("" otherwise)
};

class PrinterSystem {
public:
    virtual ~PrinterSystem() = default;
    virtual QList<InstalledPrinter> printers() = 0;
    // Prints `copies` copies of the report on the named printer (the default printer when the name
    // is empty or not installed). The system's printers: on a workstation without any printer the
    // job is kept as a PDF file in the folder "Druckausgabe" of the workstation folder.
    // A print is an output: it takes the release of the procedure that read what the report shows.
    virtual void print(const Released& r, Report& report, const QString& printer, int paperSource, int copies) = 0;
};

// The printer system in use (the system's printers unless a stand-in was installed).
PrinterSystem& printerSystem();
// Installs a stand-in; nullptr restores the system's printers.
void setPrinterSystem(std::shared_ptr<PrinterSystem> system);

// A stand-in with named printers that records every job; with a folder set, each job is also
// written there as a PDF file named "<n>_<printer>.pdf".
class RecordingPrinters : public PrinterSystem {
public:
    explicit RecordingPrinters(QList<InstalledPrinter> installed = {}, QString folder = {});
    QList<InstalledPrinter> printers() override { return installed_; }
    void print(const Released& r, Report& report, const QString& printer, int paperSource, int copies) override;
    const QList<PrintJob>& jobs() const { return jobs_; }
    void clear() { jobs_.clear(); }

private:
    QList<InstalledPrinter> installed_;
    QString folder_;
    QList<PrintJob> jobs_;
};

}  // namespace hemora::reports
