// The workstation's registry configuration: read once at start-up from three sources in order
// (the machine key, its 32-bit twin, the current user's program settings) into the shared values
// of Globals.h. The program never writes the registry.
#pragma once
#include <QString>
#include <QVariant>

namespace Module3 {

// Reads every configuration value, builds the report log-on and the per-workstation log names,
// and returns in firstEntry the first name a directory listing of gReportPath yields ("" when
// nothing matches): "." for an existing folder given with its closing separator.
void ReadStartupSettings(QString& firstEntry);

// One value of the machine-wide sources. value holds the default on entry; a missing key or value
// gives "" (the default is not used), a value of another type than text or number the default.
QString RegReadValue(quint32 root, const QString& keyPath, const QString& valueName, QVariant& value);

// One value as text: a 32-bit number in decimal with at least three digits, a text without its
// terminating NUL; "" for a root that is not predefined, a missing value or one of 255 bytes or more.
QString RegGetString(quint32 root, const QString& keyPath, const QString& valueName);

// The registry root handles.
inline constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;
inline constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;

// What a directory listing of the path yields first (see ReadStartupSettings).
QString FirstListing(const QString& path);

}  // namespace Module3
