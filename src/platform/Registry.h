// Read-only stand-in for the registry. Each root that the program reads is one file in the
// registry editor's export format: HKEY_LOCAL_MACHINE from HEMORA_REGISTRY (else
// /etc/hemora/registry.reg), HKEY_CURRENT_USER from HEMORA_USER_REGISTRY (else
// ~/.config/hemora/user.reg). A file only supplies keys of its own root, so a user's file can never
// change the machine's configuration. Files are read once per process; a missing file reads as an
// empty registry, a malformed line is skipped. Key and value names ignore case, as the registry's do.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

// The predefined roots, with the handle values the original code passed around.
enum class RegRoot : quint32 {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
    PerformanceData = 0x80000004u,
    CurrentConfig = 0x80000005u,
    DynData = 0x80000006u,
};
// The root for a handle value, or nothing when the handle is not one of the seven predefined roots.
std::optional<RegRoot> PredefinedRoot(quint32 handle);

// Value types with the registry's numbers; NotFound when the key or the value does not exist.
enum class RegType : int {
    NotFound = -1,
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    DwordBigEndian = 5,
    Link = 6,
    MultiSz = 7,
    ResourceList = 8,
    FullResourceDescriptor = 9,
    ResourceRequirementsList = 10,
    Qword = 11,
};

// One value as the registry holds it: the type and the raw bytes (string types in UTF-16LE, normally
// with their terminating NUL, exactly as the wide registry functions return them).
struct RegValue {
    RegType type = RegType::NotFound;
    QByteArray data;

    bool found() const { return type != RegType::NotFound; }
    bool isString() const { return type == RegType::Sz || type == RegType::ExpandSz; }
    // Sz / ExpandSz / Link: the text up to its first NUL (an ExpandSz is not expanded). Else "".
    QString text() const;
    // The first 4 (8) bytes as a little-endian number; shorter data is padded with zeros.
    quint32 dword() const;
    quint64 qword() const;
    // MultiSz: the strings up to the first empty one.
    QStringList strings() const;
    // The bytes as the ANSI registry functions return them: string types converted to Windows-1252
    // (one byte per character, NULs kept, so the size is what such a read reports), others unchanged.
    QByteArray ansiData() const;
};

namespace detail {
struct RegNode;
struct RegTree;
}  // namespace detail

// An open key. Cheap to copy; it keeps the data it was opened on even when the registry is reloaded.
class RegKey {
public:
    // Full path with its root name, as spelled in the file ("HKEY_LOCAL_MACHINE\SOFTWARE\...").
    QString path() const;
    QString name() const;
    // The value of that name ("" is the default value, "@" in the file); NotFound when missing.
    RegValue value(const QString& name) const;
    // Value names in file order ("" for the default value) and subkey names, as spelled.
    QStringList valueNames() const;
    QStringList subkeyNames() const;
    // A key below this one (backslash-separated path), nothing when missing.
    std::optional<RegKey> subkey(const QString& relativePath) const;

private:
    friend class RegHive;
    RegKey(std::shared_ptr<const detail::RegTree> tree, const detail::RegNode* node);
    std::shared_ptr<const detail::RegTree> tree_;
    const detail::RegNode* node_ = nullptr;
};

// How reading an export file went.
enum class RegFileState { Read, Missing, Unreadable, Empty, NotExport };

// The keys of one root, read from one export file.
class RegHive {
public:
    explicit RegHive(RegRoot root);
    // Parses an export file's bytes (UTF-16LE with BOM, UTF-8 or Windows-1252). Sections of other
    // roots and malformed lines are skipped; each skipped line is described in *skipped ("line N: ...").
    static RegHive parse(const QByteArray& bytes, RegRoot root, QStringList* skipped = nullptr);
    // Reads the file; a missing file gives an empty hive (an unreadable one too, noted in *skipped).
    // *state says whether the file was read, and if not, why.
    static RegHive load(const QString& fileName, RegRoot root, QStringList* skipped = nullptr,
                        RegFileState* state = nullptr);

    RegRoot root() const;
    // Opens a key by its path below the root ("SOFTWARE\VELDMARK\HEMORA\start"; "" is the root).
    std::optional<RegKey> open(const QString& path) const;

private:
    std::shared_ptr<const detail::RegTree> tree_;
};

// --- The process's registry --------------------------------------------------------------------

// The files the roots are read from.
QString MachineRegistryFile();
QString UserRegistryFile();

// Opens a key for reading. Only LocalMachine and CurrentUser have content; other roots are empty.
std::optional<RegKey> OpenRegistryKey(RegRoot root, const QString& path);
// Reads one value; NotFound when the key or the value is missing.
RegValue ReadRegistryValue(RegRoot root, const QString& path, const QString& valueName);

// The current user's program settings as VB's GetSetting reads them: the value `key` of
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<appName>\<section>. A missing value, or a
// value that is not a string, gives the default.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());

// Lines the last read of the registry files skipped, for the start-up's log.
QStringList RegistryProblems();
// Why the machine's file could not be read, in German for the user: the file, the reason (missing,
// unreadable, empty, not a registry export) and that HEMORA_REGISTRY names it. "" when it was read.
QString MachineRegistryFault();
// Drops what was read, so the next access reads the files again (tests change the files).
void ReloadRegistry();

}  // namespace platform
