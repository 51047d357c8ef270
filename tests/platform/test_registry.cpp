// The registry stand-in over export files.
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "EnvGuard.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;
using hemora::test::EnvGuard;

namespace {

const char* const kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
const char* const kStart = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\start]\r\n";

// Writes the byte order mark FF FE and then each UTF-16 unit with its low byte first, so "Ä"
// (U+00C4) becomes C4 00.
QByteArray utf16File(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

RegValue valueOf(const QByteArray& file, const QString& name, QStringList* skipped = nullptr)
{
    // The hive is a temporary that is gone once this statement ends, while the key is used on the
    // next line. A key must therefore stay usable without the hive it was opened from.
    const auto key = RegHive::parse(file, RegRoot::LocalMachine, skipped).open("SOFTWARE\\VELDMARK\\HEMORA\\start");
    // When the key does not exist, the caller gets a default RegValue instead of a failure, so a
    // test sees the problem in its own comparison of type or text.
    return key ? key->value(name) : RegValue{};
}

}  // namespace

// Each row becomes a file of its own with a single value line, so no row can influence another.
TEST(Registry, ValueLinesOfEveryType)
{
    struct Case {
        const char* line;
        const char* name;
        RegType type;
        // Rows for numbers and raw bytes leave this empty on purpose: text() has to return an
        // empty string for types that hold no text.
        QString text;        // text() or strings().join("|")
        QByteArray data;     // raw bytes, when checked
        quint64 number = 0;  // dword()/qword()
    };
    // An unquoted @ is the key's default value with an empty name, while a quoted "@" is an
    // ordinary name. A backslash that starts no known escape stays, so "C:\Hemora\Reports\new"
    // keeps its "\n" as two characters. A dword may have fewer than eight digits: 1a is 26. Hex
    // data is little-endian, so 2a,00,00,00 is 42 and the last byte of the qword is its highest.
    // An empty string still stores its two-byte NUL.
    const Case cases[] = {
        {R"("Ext_Data"="C:\\Daten\\hemora.mdb")", "Ext_Data", RegType::Sz, "C:\\Daten\\hemora.mdb", {}},
        {R"("Connect"="ODBC;DSN=\"Blut\";")", "Connect", RegType::Sz, "ODBC;DSN=\"Blut\";", {}},
        {R"(@="Vorgabe")", "", RegType::Sz, "Vorgabe", {}},
        {R"("@"="benannt")", "@", RegType::Sz, "benannt", {}},
        {R"("Leer"="")", "Leer", RegType::Sz, "", QByteArray("\0\0", 2)},
        {R"("PWD"="abc  ")", "PWD", RegType::Sz, "abc  ", {}},
        {R"("Hand"="C:\Hemora\Reports\new")", "Hand", RegType::Sz, "C:\\Hemora\\Reports\\new", {}},
        {R"("Blanks" = "x")", "Blanks", RegType::Sz, "x", {}},
        {"\"DB_ART\"=dword:00000005", "DB_ART", RegType::Dword, {}, QByteArray("\x05\0\0\0", 4), 5},
        {"\"Max\"=dword:FFFFFFFF", "Max", RegType::Dword, {}, {}, 0xFFFFFFFFu},
        {"\"Kurz\"=dword:1a", "Kurz", RegType::Dword, {}, {}, 0x1A},
        {"\"Dw\"=hex(4):2a,00,00,00", "Dw", RegType::Dword, {}, {}, 42},
        {"\"Bin\"=hex:01,ff,0A", "Bin", RegType::Binary, {}, QByteArray("\x01\xff\x0a", 3)},
        {"\"NoBytes\"=hex:", "NoBytes", RegType::Binary, {}, QByteArray()},
        {"\"Path\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,00,00", "Path", RegType::ExpandSz, "%TEMP%\\", {}},
        {"\"Liste\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00", "Liste", RegType::MultiSz, "a|bc", {}},
        {"\"Q\"=hex(b):01,00,00,00,00,00,00,01", "Q", RegType::Qword, {}, {}, 0x0100000000000001ull},
        {"\"Nichts\"=hex(0):", "Nichts", RegType::None, {}, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QStringList skipped;
        const RegValue v = valueOf(QByteArray(kHeader) + kStart + c.line + "\r\n", QString::fromUtf8(c.name), &skipped);
        // A value could come out right while the parser still complains, so the list of skipped
        // lines has to be empty as well.
        EXPECT_TRUE(skipped.isEmpty()) << skipped.join('\n').toStdString();
        // The accessor checked below depends on the type, so a wrong type ends the test here; the
        // rows after it are then not run.
        ASSERT_EQ(v.type, c.type);
        if (v.type == RegType::MultiSz) {
            EXPECT_EQ(v.strings().join('|'), c.text);
        } else {
            EXPECT_EQ(v.text(), c.text);
        }
        // A null array means that the row does not compare raw bytes. The empty string row passes
        // two NUL bytes, which is not null, and is compared.
        if (!c.data.isNull()) {
            EXPECT_EQ(v.data, c.data);
        }
        if (v.type == RegType::Dword) {
            EXPECT_EQ(v.dword(), c.number);
        }
        if (v.type == RegType::Qword) {
            EXPECT_EQ(v.qword(), c.number);
        }
    }
}

TEST(Registry, StringsAreStoredAsTheRegistryDoes)
{
    // The file has no byte order mark, and its bytes C3 84 are read as UTF-8 for one "Ä". Three
    // characters and the NUL give 8 bytes in UTF-16 but 4 in the ANSI form.
    const RegValue v = valueOf(QByteArray(kHeader) + kStart + "\"Name\"=\"Ab\xc3\x84\"\r\n", "Name");
    ASSERT_EQ(v.type, RegType::Sz);
    EXPECT_EQ(v.text(), QString::fromUtf8("Ab\xc3\x84"));
    EXPECT_EQ(v.data, QByteArray("A\0b\0\xc4\0\0\0", 8));  // UTF-16LE with the NUL
    EXPECT_EQ(v.ansiData(), QByteArray("Ab\xc4\0", 4));      // an ANSI read reports 4 bytes
}

TEST(Registry, MalformedLinesAreSkippedAndReadingGoesOn)
{
    // Each bad line breaks one rule: nine digits for a dword, a missing closing quote, text after
    // the closing quote, an unclosed type number, a byte of three digits, no data at all. The good
    // values DSN and UID stand before and after them, which shows that the parser picks up again
    // on the next line. The last lines do the same for key lines: no closing bracket, an empty
    // name between two backslashes, an unknown root.
    const QByteArray file = QByteArray(kHeader) + kStart +
                            "\"DSN\"=\"vorher\"\r\n"
                            "\"Bad1\"=dword:123456789\r\n"
                            "\"Bad2\"=dword:xyz\r\n"
                            "\"Bad3\"=\"ohne Ende\r\n"
                            "\"Bad4\"=hex:0g,00\r\n"
                            "Bad5=ohne Anfuehrungszeichen\r\n"
                            "\"Bad6\"=\"x\" danach\r\n"
                            "\"Bad7\"=hex(2:00\r\n"
                            "\"Bad8\"\r\n"
                            "\"Bad9\"=word:1\r\n"
                            "\"Bad10\"=hex:100\r\n"
                            "\"Bad11\"=hex(ffffffff):00\r\n"
                            "\"Bad12\"=\r\n"
                            "\"UID\"=\"nachher\"\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\offen\r\n"
                            "\"Lost\"=\"x\"\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\leer]\r\n"
                            "\"Lost2\"=\"x\"\r\n"
                            "[HKEY_NOWHERE\\X]\r\n";
    QStringList skipped;
    const RegHive hive = RegHive::parse(file, RegRoot::LocalMachine, &skipped);
    const auto key = hive.open("SOFTWARE\\VELDMARK\\HEMORA\\start");
    ASSERT_TRUE(key);
    // Lost and Lost2 follow rejected key lines. They must not land in the last good key, where
    // they would pass for settings of the program.
    EXPECT_EQ(key->valueNames(), QStringList({"DSN", "UID"}));
    EXPECT_EQ(key->value("UID").text(), QStringLiteral("nachher"));
    QStringList lines;
    for (const QString& s : skipped) lines << s.section(QLatin1Char(':'), 0, 0);
    QStringList expected;
    for (int n : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22}) expected << QStringLiteral("line %1").arg(n);
    EXPECT_EQ(lines, expected);
    // A rejected key line creates nothing, not even the part of its path that could be read:
    // "offen" does not appear.
    EXPECT_EQ(hive.open("SOFTWARE").value().subkeyNames(), QStringList{"VELDMARK"});
}

TEST(Registry, NamesMatchWithoutRegardToCase)
{
    // The second key line differs from the first only in case, so its values go into the same key:
    // "db" is added and "dsn" replaces the text of "DSN".
    const QByteArray file = QByteArray(kHeader) + kStart + "\"DSN\"=\"Blutbank\"\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\START]\r\n"
                            "\"db\"=\"REP\"\r\n"
                            "\"dsn\"=\"ueberschrieben\"\r\n";
    const RegHive hive = RegHive::parse(file, RegRoot::LocalMachine);
    const auto key = hive.open("software\\veldmark\\Hemora\\Start");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->name(), QStringLiteral("start"));  // spelled as first written
    EXPECT_EQ(key->value("Dsn").text(), QStringLiteral("ueberschrieben"));
    EXPECT_EQ(key->value("DB").text(), QStringLiteral("REP"));
    // The overwritten value keeps its first spelling and its place in the order; only its content
    // is new.
    EXPECT_EQ(key->valueNames(), QStringList({"DSN", "db"}));
    EXPECT_EQ(key->path(), QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\start"));
    EXPECT_FALSE(key->value("DSN2").found());
    // NotFound is a type of its own, separate from None, which a value can really have in a file,
    // as hex(0) does.
    EXPECT_EQ(key->value("DSN2").type, RegType::NotFound);
    EXPECT_TRUE(hive.open("SOFTWARE\\VELDMARK\\HEMORA\\start\\"));  // a trailing backslash is allowed
    EXPECT_FALSE(hive.open("SOFTWARE\\VELDMARK\\HEMORA\\EDI"));
}

TEST(Registry, Utf16FileWithContinuationLines)
{
    // The path passes through two levels of escaping: eight backslashes here are four in the file
    // and two in the value. The hex data of "Liste" breaks off in the middle of "Blutbank", so the
    // lines have to be joined before the bytes are split into strings. The blanks that indent a
    // continued line are not part of the data.
    const QString text = QString::fromUtf8(
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\start]\r\n"
        "\"REPORT_PATH\"=\"\\\\\\\\server\\\\Berichte Ä\"\r\n"
        "\"Liste\"=hex(7):4c,00,61,00,62,00,6f,00,72,00,00,00,42,00,6c,00,75,00,74,00,\\\r\n"
        "  62,00,61,00,6e,00,6b,00,00,00,00,00\r\n"
        "\"Bin\"=hex:01,02,\\\r\n"
        "  03\r\n"
        "\"Danach\"=dword:00000001\r\n");
    QStringList skipped;
    const auto key = RegHive::parse(utf16File(text), RegRoot::LocalMachine, &skipped)
                         .open("SOFTWARE\\VELDMARK\\HEMORA\\start");
    ASSERT_TRUE(key);
    EXPECT_TRUE(skipped.isEmpty()) << skipped.join('\n').toStdString();
    EXPECT_EQ(key->value("REPORT_PATH").text(), QString::fromUtf8("\\\\server\\Berichte Ä"));
    EXPECT_EQ(key->value("Liste").strings(), QStringList({"Labor", "Blutbank"}));
    EXPECT_EQ(key->value("Bin").data, QByteArray("\x01\x02\x03", 3));
    // A value after the continued ones shows that the joining stops at the first line without a
    // trailing backslash.
    EXPECT_EQ(key->value("Danach").dword(), 1u);
}

TEST(Registry, AnsiFilesAndTheOlderFormat)
{
    // Windows-1252 text, REGEDIT4 header: hex(2)/hex(7) data there is ANSI, not UTF-16.
    const QByteArray file = "REGEDIT4\r\n\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\start]\r\n"
                            "\"Name\"=\"Blutdepot \xc4rzte\"\r\n"
                            "\"Pfad\"=hex(2):25,54,4d,50,25,00\r\n"
                            "\"Liste\"=hex(7):61,00,62,00,00\r\n";
    const auto key = RegHive::parse(file, RegRoot::LocalMachine).open("SOFTWARE\\VELDMARK\\HEMORA\\start");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value("Name").text(), QString::fromUtf8("Blutdepot Ärzte"));
    // The header decides the width of a character in hex data. The six bytes are "%TMP%" and its
    // NUL; under the 5.00 header the same text would take twelve.
    EXPECT_EQ(key->value("Pfad").text(), QStringLiteral("%TMP%"));
    // One NUL ends each string and a further one ends the list: "a" NUL "b" NUL NUL.
    EXPECT_EQ(key->value("Liste").strings(), QStringList({"a", "b"}));
}

TEST(Registry, FileWithoutHeaderReadsAsEmpty)
{
    QStringList skipped;
    const RegHive hive = RegHive::parse(QByteArray(kStart) + "\"DSN\"=\"x\"\r\n", RegRoot::LocalMachine, &skipped);
    EXPECT_FALSE(hive.open("SOFTWARE\\VELDMARK\\HEMORA\\start"));
    // The file is refused as a whole with one report, not with one for each of its lines.
    EXPECT_EQ(skipped.size(), 1);
    // Even a hive read from nothing has its root, which the empty path opens. Callers can list its
    // subkeys without a special case.
    EXPECT_TRUE(RegHive::parse(QByteArray(), RegRoot::LocalMachine).open("").has_value());  // only the root
}

TEST(Registry, DeletionsOfKeysAndValues)
{
    // Deleting ALT takes the key "alt" with everything below it, again without regard to case.
    // Deleting a value or key that does not exist is no error and is not reported.
    const QByteArray file = QByteArray(kHeader) +
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\alt\\unten]\r\n"
                            "\"A\"=\"1\"\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\EDI]\r\n"
                            "\"SEND_PATH\"=\"x\"\r\n"
                            "\"EDI_TRX400\"=\"y\"\r\n"
                            "\"send_path\"=-\r\n"
                            "\"Fehlt\"=-\r\n"
                            "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\ALT]\r\n"
                            "\"Ignoriert\"=\"z\"\r\n"
                            "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\gibtsnicht]\r\n"
                            "[-HKEY_LOCAL_MACHINE]\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\neu]\r\n";
    QStringList skipped;
    const RegHive hive = RegHive::parse(file, RegRoot::LocalMachine, &skipped);
    const auto hemora = hive.open("SOFTWARE\\VELDMARK\\HEMORA");
    ASSERT_TRUE(hemora);
    EXPECT_EQ(hemora->subkeyNames(), QStringList({"EDI", "neu"}));
    EXPECT_FALSE(hive.open("SOFTWARE\\VELDMARK\\HEMORA\\alt\\unten"));
    EXPECT_EQ(hemora->subkey("edi")->valueNames(), QStringList{"EDI_TRX400"});
    // After a deletion line no key is open, so "Ignoriert" has nowhere to go and is reported.
    // Deleting the root is refused; otherwise the EDI key read before it would be lost.
    EXPECT_EQ(skipped.size(), 2);  // the value after a deleted key, the root deletion
}

TEST(Registry, AFileOnlySuppliesItsOwnRoot)
{
    // One file holds keys for two roots. The parser takes those of the root it is asked for and
    // drops the rest; HKLM counts as the short form of HKEY_LOCAL_MACHINE.
    const QByteArray file = QByteArray(kHeader) +
                            "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Hemora\\Start]\r\n"
                            "\"DSN\"=\"user\"\r\n"
                            "[HKLM\\SOFTWARE\\VELDMARK\\HEMORA\\start]\r\n"
                            "\"DSN\"=\"machine\"\r\n";
    QStringList skipped;
    const RegHive machine = RegHive::parse(file, RegRoot::LocalMachine, &skipped);
    EXPECT_EQ(machine.open("SOFTWARE\\VELDMARK\\HEMORA\\start")->value("DSN").text(), QStringLiteral("machine"));
    EXPECT_EQ(machine.open("").value().subkeyNames(), QStringList{"SOFTWARE"});
    // The foreign key line and the value below it are both reported.
    EXPECT_EQ(skipped.size(), 2);
    // The same bytes read for the other root give the other half, so the choice lies in the
    // argument and not in the file.
    const RegHive user = RegHive::parse(file, RegRoot::CurrentUser);
    EXPECT_EQ(user.open("Software\\VB and VBA Program Settings\\Hemora\\Start")->value("DSN").text(),
              QStringLiteral("user"));
    EXPECT_FALSE(user.open("SOFTWARE\\VELDMARK"));
}

TEST(Registry, PredefinedRoots)
{
    // The handles run from 0x80000000 to 0x80000006. The test takes both ends and the neighbour
    // just outside each, where no root may come back.
    EXPECT_EQ(PredefinedRoot(0x80000000u), RegRoot::ClassesRoot);
    EXPECT_EQ(PredefinedRoot(0x80000002u), RegRoot::LocalMachine);
    EXPECT_EQ(PredefinedRoot(0x80000006u), RegRoot::DynData);
    EXPECT_FALSE(PredefinedRoot(0x80000007u));
    EXPECT_FALSE(PredefinedRoot(0x7FFFFFFFu));
    EXPECT_FALSE(PredefinedRoot(0));
}

// The registry functions share one cached state for the whole process. The fixture points the two
// environment variables at files in a fresh folder and drops that state around each test, so tests
// do not see each other's values.
class ProcessRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        machine_.set(QFile::encodeName(dir_.filePath("registry.reg")));
        user_.set(QFile::encodeName(dir_.filePath("user.reg")));
        // Reloading only drops what was read; the files are read at the next access. That is why
        // tests can write their files after SetUp and still find them. The variables have to be
        // set before that access.
        ReloadRegistry();
    }
    void TearDown() override { ReloadRegistry(); }
    void write(const QString& name, const QByteArray& bytes)
    {
        // Opening with WriteOnly empties an existing file, so a second call replaces its content.
        // The file is closed when the function returns, which puts all bytes on disk before the
        // test reads them.
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir_;
    EnvGuard machine_{"HEMORA_REGISTRY"};
    EnvGuard user_{"HEMORA_USER_REGISTRY"};
};

TEST_F(ProcessRegistry, ReadsTheTwoFilesOnceUntilReloaded)
{
    write("registry.reg", QByteArray(kHeader) + kStart + "\"DSN\"=\"Blutbank\"\r\n\"Kaputt\"=dword:\r\n");
    write("user.reg", QByteArray(kHeader) +
                          "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Hemora\\Start]\r\n"
                          "\"EXT_REP_LOGON\"=\"DSN=Blut;\"\r\n"
                          "\"Zahl\"=dword:00000007\r\n");
    EXPECT_EQ(MachineRegistryFile(), dir_.filePath("registry.reg"));
    EXPECT_EQ(ReadRegistryValue(RegRoot::LocalMachine, "SOFTWARE\\VELDMARK\\HEMORA\\START", "dsn").text(),
              QStringLiteral("Blutbank"));
    // GetSetting looks in the user's root below "Software\VB and VBA Program Settings", with the
    // program and section as the next two levels. It ignores case like the other lookups.
    EXPECT_EQ(GetSetting("Hemora", "start", "ext_rep_logon", "-"), QStringLiteral("DSN=Blut;"));
    EXPECT_EQ(GetSetting("Hemora", "Start", "Fehlt", "Vorgabe"), QStringLiteral("Vorgabe"));
    EXPECT_EQ(GetSetting("Hemora", "Start", "Zahl", "Vorgabe"), QStringLiteral("Vorgabe"));  // not a string
    // The default comes back unchanged, even a single blank.
    EXPECT_EQ(GetSetting("Hemora", "EDI", "SEND_PATH", " "), QStringLiteral(" "));
    // The one problem is "Kaputt", a dword without digits.
    EXPECT_EQ(RegistryProblems().size(), 1);
    // Other roots are empty.
    EXPECT_FALSE(OpenRegistryKey(RegRoot::Users, ""));
    EXPECT_FALSE(ReadRegistryValue(RegRoot::ClassesRoot, "x", "y").found());

    // The file changes on disk, but the old value must still come back until ReloadRegistry() is
    // called.
    write("registry.reg", QByteArray(kHeader) + kStart + "\"DSN\"=\"neu\"\r\n");
    EXPECT_EQ(ReadRegistryValue(RegRoot::LocalMachine, "SOFTWARE\\VELDMARK\\HEMORA\\start", "DSN").text(),
              QStringLiteral("Blutbank"));
    ReloadRegistry();
    EXPECT_EQ(ReadRegistryValue(RegRoot::LocalMachine, "SOFTWARE\\VELDMARK\\HEMORA\\start", "DSN").text(),
              QStringLiteral("neu"));
}

TEST_F(ProcessRegistry, MissingFilesReadAsAnEmptyRegistry)
{
    EXPECT_FALSE(OpenRegistryKey(RegRoot::LocalMachine, "SOFTWARE\\VELDMARK\\HEMORA\\start"));
    EXPECT_FALSE(ReadRegistryValue(RegRoot::LocalMachine, "SOFTWARE\\VELDMARK\\HEMORA\\start", "DSN").found());
    EXPECT_EQ(GetSetting("Hemora", "Start", "DSN", " "), QStringLiteral(" "));
    // A missing file is not listed among the problems, and lookups simply find nothing.
    // MachineRegistryFault() is the function that tells an absent machine file from an empty
    // registry.
    EXPECT_TRUE(RegistryProblems().isEmpty());
    ASSERT_TRUE(OpenRegistryKey(RegRoot::LocalMachine, ""));
    EXPECT_TRUE(OpenRegistryKey(RegRoot::LocalMachine, "")->subkeyNames().isEmpty());
}

TEST_F(ProcessRegistry, DefaultFileLocations)
{
    // With the variables unset, only the paths are compared, so the test needs no files at these
    // places.
    machine_.unset();
    user_.unset();
    EXPECT_EQ(MachineRegistryFile(), QStringLiteral("/etc/hemora/registry.reg"));
    EXPECT_EQ(UserRegistryFile(), QDir::homePath() + QStringLiteral("/.config/hemora/user.reg"));
}

TEST_F(ProcessRegistry, MachineFileFaultNamesTheFileAndWhy)
{
    const QString file = dir_.filePath("registry.reg");
    // Every message ends the same way: a full stop, a line break and the hint on which variable
    // names the file.
    const QString tail = QStringLiteral(".\r\nDie Umgebungsvariable HEMORA_REGISTRY nennt diese Datei; ist sie nicht gesetzt, "
                                        "gilt /etc/hemora/registry.reg.");
    // Nothing has been written yet, so the first fault is that of a missing file.
    EXPECT_EQ(MachineRegistryFault(),
              QStringLiteral("Die Registrierungsdatei dieses Arbeitsplatzes \"") + file + QStringLiteral("\" ist nicht vorhanden") + tail);

    // A file with only blanks and line breaks counts as empty, while one with only the header is
    // valid although it holds no keys. Both headers are accepted, and the 5.00 header in UTF-16
    // too.
    const struct {
        QByteArray bytes;
        const char* why;  // "" when the file is read
    } cases[] = {
        {QByteArray(), "ist leer"},
        {" \r\n\r\n", "ist leer"},
        {QByteArray(kStart) + "\"DSN\"=\"x\"\r\n", "ist keine Exportdatei des Registrierungs-Editors (erste Zeile \"Windows Registry Editor Version 5.00\")"},
        {"\x89PNG\r\n\x1a\n\0\0", "ist keine Exportdatei des Registrierungs-Editors (erste Zeile \"Windows Registry Editor Version 5.00\")"},
        {QByteArray(kHeader), ""},
        {"REGEDIT4\r\n", ""},
        {utf16File(QStringLiteral("Windows Registry Editor Version 5.00\r\n")), ""},
    };
    for (const auto& c : cases) {
        write("registry.reg", c.bytes);
        ReloadRegistry();
        // An empty reason stands for a readable file, for which the function must return an empty
        // text, not a message with a gap.
        const QString expected = *c.why ? QStringLiteral("Die Registrierungsdatei dieses Arbeitsplatzes \"") + file + QStringLiteral("\" ")
                                              + QString::fromUtf8(c.why) + tail
                                        : QString();
        EXPECT_EQ(MachineRegistryFault(), expected) << c.bytes.toStdString();
    }

    // A folder where the file should be cannot be read.
    QFile::remove(file);
    // The file of the last round has to be removed first, because mkdir fails where an entry of
    // that name exists.
    ASSERT_TRUE(QDir().mkdir(file));
    ReloadRegistry();
    EXPECT_TRUE(MachineRegistryFault().contains(QStringLiteral("\" kann nicht gelesen werden.\r\n"))) << MachineRegistryFault().toStdString();
}

TEST_F(ProcessRegistry, ShortDateFormatFromTheUsersFile)
{
    EXPECT_EQ(ShortDateFormat(), QStringLiteral("dd.MM.yyyy"));  // no user file
    // The value is given as it stands in the file, quotes included, so that a caller can also pass
    // a dword. Each call replaces the whole file and reloads, as the format would otherwise come
    // from the cached state.
    const auto international = [&](const QByteArray& value) {
        write("user.reg", QByteArray(kHeader) + "[HKEY_CURRENT_USER\\Control Panel\\International]\r\n\"sShortDate\"=" + value + "\r\n");
        ReloadRegistry();
        return ShortDateFormat();
    };
    EXPECT_EQ(international("\"dd.MM.yy\""), QStringLiteral("dd.MM.yy"));
    // An empty format falls back like a missing one, since it would turn every date into an empty
    // text.
    EXPECT_EQ(international("\"\""), QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(international("dword:00000001"), QStringLiteral("dd.MM.yyyy"));  // not a text
    // The machine's file cannot set the user's format.
    write("user.reg", QByteArray(kHeader));
    // This key belongs to the user's root, which the machine file does not supply, so "d/M/yy" is
    // dropped and the fallback applies.
    write("registry.reg", QByteArray(kHeader) + "[HKEY_CURRENT_USER\\Control Panel\\International]\r\n\"sShortDate\"=\"d/M/yy\"\r\n");
    ReloadRegistry();
    EXPECT_EQ(ShortDateFormat(), QStringLiteral("dd.MM.yyyy"));
}

TEST(DateFormat, WindowsDatePictures)
{
    const QDate d(2026, 3, 7);  // a Saturday
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"dd.MM.yyyy", "07.03.2026"}, {"d.M.yyyy", "7.3.2026"}, {"dd.MM.yy", "07.03.26"}, {"d.M.y", "7.3.26"},
        {"yyyy-MM-dd", "2026-03-07"}, {"yyyyy", "2026"}, {"dddd, d. MMMM yyyy", "Samstag, 7. März 2026"},
        {"ddd dd. MMM", "Sa. 07. März"}, {"'Tag' d", "Tag 7"}, {"dd'.'MM''yy", "07.0326"}, {"'it''s' d", "it's 7"},
        {"dd/MM/yyyy gg", "07/03/2026 n. Chr."}, {"", ""}, {"'offen", "offen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDate(d, QString::fromUtf8(c.format)), QString::fromUtf8(c.text)) << c.format;
    // A year below ten keeps its leading zero with yy: 2005 becomes "05".
    EXPECT_EQ(FormatDate(QDate(2005, 12, 31), QStringLiteral("d.M.yy")), QStringLiteral("31.12.05"));
}
