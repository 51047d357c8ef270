// The temperature-logger module: makes sure the logger maker's desktop program runs and replays
// the site's script of table temptale against it (window look-ups, waits, key strokes), so that
// the program exports the recording of the current delivery into a file whose path goes back to
// the goods-in screen. The module does not read the export. One state for the program.
#pragma once
#include "core/Db.h"
#include "platform/WindowAutomation.h"

#include <QDateTime>
#include <QString>

namespace hemora::schema {
struct Table;
}

namespace mTempTale {

using platform::windows::Handle;

void SetFilePath(const QString& sFile);
void SetTempTalePath(const QString& sFile);
// The export path (a folder before a run, the last export file after one) and the program path.
QString FilePath();
QString TempTalePath();
// Fills empty paths with their defaults and starts the logger program when its window is missing.
void TemperatureInit();
// The whole import; on a completed run TT_Filepath is the export file's full path, with
// TT_VERSION 7 or after leaving on an error it keeps the caller's value. Always false.
bool GetAllTemperatures(QString& TT_Filepath, hemora::db::Database& db1);
// The enumeration callbacks: both keep the observed title and answer 1.
long EnumChildProc(Handle hwnd, long lParam);
long EnumTopWindowProc(Handle hwnd, long lParam);
// True while a run is under way (a second one is refused).
bool Running();

// The export file of a delivery-note number at a moment under a TT_VERSION: the folder, the number
// as typed, "_", date, time and the version's extension; for a version other than 0, 3, 4, 5 the
// folder itself. "" when the number holds a path separator, ":" or "..".
QString TempTaleExportFile(const QString& folder, const QString& deliveryNote, const QDateTime& at, int version);

// The script table: lfdnr, kommando, Inhalt.
hemora::schema::Table temptaleTable();

// Tests: the length of the short pause between two passes of a wait.
inline constexpr int PassPauseMs = 100;

}  // namespace mTempTale
