// The registry stand-in's export files (machine and user roots): every key and value that the
// parse kept is walked and read in each form the program asks for.
#include "FuzzTarget.h"

#include "platform/Registry.h"

namespace {

void walk(const platform::RegKey& key, int depth)
{
    (void)key.path();
    (void)key.name();
    // Lookups by name are linear, as the program's single reads are: the walk reads the first values.
    for (const QString& name : key.valueNames().mid(0, 200)) {
        const platform::RegValue v = key.value(name);
        (void)v.text();
        (void)v.dword();
        (void)v.qword();
        (void)v.strings();
        (void)v.ansiData();
    }
    if (depth > 64) return;
    for (const QString& name : key.subkeyNames().mid(0, 200))
        if (const auto sub = key.subkey(name)) walk(*sub, depth + 1);
}

}  // namespace

HEMORA_FUZZ_TARGET(registry_export)
{
    const QByteArray bytes = hemora::fuzz::bytes(data, size);
    for (const platform::RegRoot root : {platform::RegRoot::LocalMachine, platform::RegRoot::CurrentUser}) {
        QStringList skipped;
        const platform::RegHive hive = platform::RegHive::parse(bytes, root, &skipped);
        if (const auto top = hive.open(QString())) walk(*top, 0);
        (void)hive.open(QStringLiteral("SOFTWARE\\VELDMARK\\HEMORA\\start"));
    }
}
