// The temperature-logger export of a delivery. The logger program is a desktop program of its maker
// that is driven through its windows; it is not on this platform. This stand-in names the export
// file the program would write, starts nothing, and a file placed under that name is what saving
// a receipt stores.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora {

class TempTaleExport {
public:
    void setFilePath(const QString& folder) { folder_ = folder; }
    // The logger program, c:\WinTale\tt4cust.exe when empty.
    void setProgramPath(const QString& program);
    QString programPath() const { return program_; }
    // With TT_VERSION 7 the path stays as it is; otherwise it becomes the export file of the
    // delivery: the folder, the delivery-note number as typed, "_", date and time, the version's
    // extension. A number that would lead out of the folder gives no file name ("" and false).
    bool getAllTemperatures(QString& path, db::Database& db);

    // The file name for a delivery-note number at a moment; "" when the number holds a path part.
    static QString exportFileName(const QString& folder, const QString& deliveryNote, const QDateTime& at, int version);

private:
    QString folder_;
    QString program_ = QStringLiteral("c:\\WinTale\\tt4cust.exe");
};

// The one logger module of the program.
TempTaleExport& mTempTale();

}  // namespace hemora
