// Helpers shared by the output procedures (not for callers of the report output).
#pragma once
#include "core/VbStrings.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/ReportEngine.h"

#include <QString>
#include <functional>

// The parameters the output procedures share, for their protocol registration.
#define HEMORA_REPORT_OUT_PARAMS                                                                                       \
    {"Form", Form}, {"desti", static_cast<int>(desti)}, {"Acti", static_cast<int>(Acti)},                          \
        {"Printer_Name", Printer_Name}, {"Printer_Port", Printer_Port}, {"Printer_Driver", Printer_Driver},        \
        {"Other_ConnectString", static_cast<int>(Other_ConnectString)}, {"Anzahl", static_cast<int>(Anzahl)},     \
        {"Report1", objParam}, {"crxApplication", objParam}

namespace hemora::reports::out {

bool traceOn();
using vb::rtrim;
int toWhole(const QString& text);
using reports::fileNamePart;
// Folder + "\" + name with the local separators; an empty folder is the program's folder.
QString joinPath(const QString& folder, const QString& name);
void selectByName(Report& report, const QString& printerName, bool trimmed, bool traceEach, const std::function<void()>& onMatch);
void logOnReport(Report& report, short otherConnectString);
void preview(const ReportPtr& report);
void printReport(const Released& r, Report& report, int copies);
QString stamp();
QString copyName(const QString& form);
void exportPdfWithRetry(const Released& r, Report& report, const QString& fileName);
void appendLine(const QString& file, const QString& line);

// Steps the output procedures share.
// The printer assigned to the report for this workstation replaces the caller's, if any (91 without
// a report); the assigned tray comes back with it from the same read.
HMLOCREP_1::PrinterAssignment takeAssignedPrinter(const ReportPtr& report, QString& printerName);
// The trace line before (true) or after the output.
void traceOutput(bool before);
bool demoSite();
// A copy of each output is wanted (REPORT_COPY names a folder).
bool copyWanted();
// Selects the printer by its trimmed name and puts the assigned paper tray in.
void selectWithOption(Report& report, const QString& printerName, const QString& option);
// Printing by count as the card and finding outputs do: -1 prints nothing, each print is logged
// to the workstation's log file. False when the output is not a print (the caller shows it).
bool printCounted(const Released& r, Report& report, short desti, short count, const QString& logFile);
// Lets go of the report and its application.
void release(ReportPtr& report, ApplicationPtr& application);

}  // namespace hemora::reports::out
