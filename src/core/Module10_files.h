// File helpers, the DDE client link, program start and the ward of an admission, shared by many
// screens.
#pragma once
#include <QString>

class QWidget;

namespace hemora::db {
class Database;
}

namespace Module10 {

// True when an ordinary file (not hidden, not a folder) matches; wildcards allowed.
bool FileExists(const QString& fname);
// Deletes the file when it exists; a failed deletion reaches the caller.
void DeleteFileIfExists(const QString& fname);
// Deletes every ordinary file of folder matching pattern ("*.pdf"); failures are passed over.
void DeleteFiles(const QString& folder, const QString& pattern);

// Link modes of CreateLink.
enum : short { LinkNone = 0, LinkAutomatic = 1, LinkManual = 2, LinkNotify = 3 };
// Sets up the client link of a control (its "text" is handed over) and pokes when linktype is not
// 0. 0 when done, else the error number (282: the other program is not running).
short CreateLink(QWidget* Ctl, const QString& appname, const QString& topic, const QString& item, short linktype);
// The conversation with the patient-data program: hands the control's text over, starting the
// program (setting PAT_DATA_PROGRAM) once when it is not running. The last CreateLink result.
short PatDataLink(QWidget* Ctl);
// How long the second attempt waits for a program just started (tests shorten it).
void setPartnerWaitForTest(int milliseconds);

// Starts the command line without a shell and without waiting; the process id, 0 on failure.
double startApp(const QString& appname);
// The start entry of RFC.LOG (with TRACE_RFC 1) for a program started now.
QString rfcStartEntry(const QString& appname);

// The current ward of an admission ("" when none).
void read_station(QString Pnr, QString aufnahme, QString& station, hemora::db::Database& db);

}  // namespace Module10
