// Helpers shared by the output procedures (not for callers of the report output).
#pragma once
#include "reports/ReportEngine.h"

#include <QString>
#include <functional>

namespace hemora::reports::out {

int setInt(const char* key, int builtIn);
QString setText(const char* key, const QString& builtIn);
bool traceOn();
QString rtrim(const QString& s);
int toWhole(const QString& text);
QString fileNamePart(const QString& part);
// Folder + "\" + name with the local separators; an empty folder is the program's folder.
QString joinPath(const QString& folder, const QString& name);
void selectByName(Report& report, const QString& printerName, bool trimmed, bool traceEach, const std::function<void()>& onMatch);
void logOnReport(Report& report, short otherConnectString);
void preview(const ReportPtr& report);
void printReport(Report& report, int copies);
QString stamp();
QString copyName(const QString& form);
void exportPdfWithRetry(Report& report, const QString& fileName);
void appendLine(const QString& file, const QString& line);

}  // namespace hemora::reports::out
