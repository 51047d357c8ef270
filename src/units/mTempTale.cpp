#include "units/mTempTale.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "data/IGoodsInScreen.h"

namespace hemora {

void TempTaleExport::setProgramPath(const QString& program)
{
    program_ = program.trimmed().isEmpty() ? QStringLiteral("c:\\WinTale\\tt4cust.exe") : program;
}

QString TempTaleExport::exportFileName(const QString& folder, const QString& deliveryNote, const QDateTime& at, int version)
{
    // The number is typed by the user: a separator, a drive colon or ".." would lead elsewhere.
    if (deliveryNote.contains(QLatin1Char('\\')) || deliveryNote.contains(QLatin1Char('/')) ||
        deliveryNote.contains(QLatin1Char(':')) || deliveryNote.contains(QLatin1String("..")))
        return QString();
    const QString ext = version == 3 || version == 0 ? QStringLiteral(".TTD")
                        : version == 4               ? QStringLiteral(".TT4")
                                                     : QStringLiteral(".TTX");
    return localPath(folder + deliveryNote + QLatin1Char('_') + at.toString(QStringLiteral("yyyyMMdd")) +
                     at.toString(QStringLiteral("hhmmss")) + ext);
}

bool TempTaleExport::getAllTemperatures(QString& path, db::Database& db)
{
    Q_UNUSED(db);
    Proc p("[mTempTale] Function GetAllTemperatures(sFilePath As String, db As Database) As Boolean",
           {{"sFilePath", path}, {"db", objParam}});
    const int version = settings::integer(QStringLiteral("TT_VERSION"));
    if (version == 7) return true;
    bool ok = false;
    p(1, [&] {
        const IGoodsInScreen* screen = IGoodsInScreen::current();
        const QString name = exportFileName(folder_, screen ? screen->deliveryNoteNumber() : QString(), clock::now(), version);
        path = name;
        ok = !name.isEmpty();
    });
    return ok;
}

TempTaleExport& mTempTale()
{
    static TempTaleExport module;
    return module;
}

}  // namespace hemora
