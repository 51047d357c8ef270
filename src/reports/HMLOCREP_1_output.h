// The report output of the report module: report_out and its variants, the printer assignment per
// report and workstation, and the print trace. Every printed document ends here.
//
// Callers pass a copy of their printer role (printerSet(n)); an output may replace Printer_Name
// with the printer assigned to the report, but the role itself keeps its printer, so the next
// report of that role is not sent to another report's printer.
//
// No printer dialog is shown: the printer, paper source and copies are applied directly.
#pragma once
#include "core/Proc.h"
#include "reports/ReportEngine.h"

#include <QString>
#include <functional>

namespace hemora::reports {

// A printer role (set 1 to 6) as the running settings hold it: PRINTER_NAME_n, _PORT_n, _DRIVER_n.
struct PrinterSet {
    QString name, port, driver;
};
PrinterSet printerSet(int n);

// The findings preview of the archive findings report (its window lives in a higher folder and
// registers here); without one, the preview goes to FrmReport.
using BefundVorschau = std::function<void(const QString& fileName, const ReportPtr& report)>;
void setBefundVorschau(BefundVorschau show);
void setBringVidierungToFront(std::function<void()> bring);

// Prints an exported file on a printer (modPrintpdf.PrintPDF2): by default the system's print
// command is started without a shell, the printer and the file as arguments of their own.
using PrintFile = std::function<void(const QString& file, const QString& printer)>;
void setPrintFile(PrintFile print);

// The base64 tool of the HL7 findings: how long the output waits for it (tests shorten it).
void setBase64ToolTimeoutForTest(int milliseconds);

}  // namespace hemora::reports

namespace HMLOCREP_1 {

using hemora::reports::ApplicationPtr;
using hemora::reports::ReportPtr;

// Every output takes the release of the step it runs in and asks it before each act (paper, a
// preview one prints from, a PDF, the MPA copy, the HL7 finding): a failed step of the releasing
// procedure or of anything it called stops the output.

void report_out(const hemora::Released& r, const QString& Form, short desti, short Acti, QString& Printer_Name, const QString& Printer_Port,
                const QString& Printer_Driver, short Other_ConnectString, short Anzahl, ReportPtr& Report1,
                ApplicationPtr& crxApplication);

// The blood-group card: the print plus a PDF file of the given name (when REPORT_COPY is set).
void report_out_BGRAUSWEIS(const hemora::Released& r, const QString& Form, short desti, short Acti, QString& Printer_Name,
                           const QString& Printer_Port, const QString& Printer_Driver, short Other_ConnectString,
                           short Anzahl, ReportPtr& Report1, ApplicationPtr& crxApplication, const QString& fileName);

// The archive findings documents; with bBefundVorschau the report is shown in the findings preview
// instead of printed (desti becomes 0 and Anzahl 1 in the caller's variables).
void report_out_Lindgau(const hemora::Released& r, const QString& Form, short& desti, short Acti, QString& Printer_Name,
                        const QString& Printer_Port, const QString& Printer_Driver, short Other_ConnectString,
                        short& Anzahl, ReportPtr& Report1, ApplicationPtr& crxApplication, const QString& sFileName,
                        bool bBefundVorschau);

// The HL7 findings files (findings message with the PDF, blood-group message).
void report_outHL7Befund(const hemora::Released& r, const QString& Form, short desti, short Acti, QString& Printer_Name,
                         const QString& Printer_Port, const QString& Printer_Driver, short Other_ConnectString,
                         short Anzahl, ReportPtr& Report1, ApplicationPtr& crxApplication, const QString& sPNR,
                         const QString& sAufnahme);

// Prints through an exported file instead of the engine.
void report_out_with_pdf(const hemora::Released& r, const QString& Form, short desti, short Acti, QString& Printer_Name,
                         const QString& Printer_Port, const QString& Printer_Driver, short Other_ConnectString,
                         short Anzahl, ReportPtr& Report1, ApplicationPtr& crxApplication);

// Printer and paper source assigned to the opened report on this workstation, or "-".
struct PrinterAssignment {
    QString printer = QStringLiteral("-"), option = QStringLiteral("-");
};
// Both from one read of the assignments.
PrinterAssignment GetZuweisung4Report(const ReportPtr& Report1);
QString GetDrucker4Report(const ReportPtr& Report1);
QString GetDruckOption4Report(const ReportPtr& Report1);
// Alternative template and printer of a logical report name on a workstation, or "NO" each.
void GetDruckAlternativReport(const QString& reportname, const QString& workstation, QString& reportvorlage,
                              QString& drucker);

// Appends an entry (date, time, user; the text) to the workstation's trace file.
void trace_print(const QString& tracetext);

}  // namespace HMLOCREP_1
