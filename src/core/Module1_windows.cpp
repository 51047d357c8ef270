#include "core/Module1_windows.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "platform/IniFile.h"
#include "platform/Instances.h"

namespace Module1 {

void CountAppInstances()
{
    // Here a copy is a process of this program in this desktop session, not a window class.
    hemora::gAppWindowCount = static_cast<short>(hemora::gAppWindowCount + platform::CountProgramInstances());
}

long EnumAppWindowsProc(const AppWindow& hwnd, long)
{
    if (hwnd.className.left(260) == QLatin1String("ThunderRT5Main") && hwnd.title.left(260) == QLatin1String("Hemora"))
        ++hemora::gAppWindowCount;
    return 1;
}

void ReadIniSection(const QString& file, const QString& section, QStringList& lines)
{
    const QStringList entries = platform::IniReadSection(hemora::localPath(file), section, 32767);
    if (entries.isEmpty()) return;
    lines = entries;
    lines << QString();
}

}  // namespace Module1
