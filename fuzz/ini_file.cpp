// The workstation's INI files: every section and key the parse kept, read as the program reads
// them (whole sections with and without the old buffer limit, single values with defaults).
#include "FuzzTarget.h"

#include "platform/IniFile.h"

HEMORA_FUZZ_TARGET(ini_file)
{
    const platform::IniFile ini = platform::IniFile::parse(hemora::fuzz::bytes(data, size));
    // Each lookup is a linear search, as the program's single reads are: the walk stays within the
    // first sections so a large input is no hang of the walk itself.
    const QStringList names = ini.sectionNames().mid(0, 200);
    for (const QString& section : names) {
        (void)ini.section(section, 16);
        (void)ini.section(section, 1);
        for (const QString& entry : ini.section(section).mid(0, 200)) {
            const QString key = entry.section(QLatin1Char('='), 0, 0);
            (void)ini.value(section, key, QStringLiteral("x"));
            (void)ini.value(section, key, QString(), 8);
            (void)ini.value(section, key, QStringLiteral("dflt"), 1);
            (void)ini.value(section, key, QString(), 0);
        }
    }
    (void)ini.value(QStringLiteral("Hemora"), QStringLiteral("DBNAME"));
}
