// The workstation's registry configuration: three sources in order, value types, fall-backs.
#include "core/Globals.h"
#include "core/Module3.h"
#include "platform/EnvGuard.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hemora;
using hemora::test::EnvGuard;

namespace {

const char* const kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// Points the machine and the user part of the registry at two files in a temporary directory, so
// that a test decides what each source contains.
class RegistryConfig : public testing::Test {
protected:
    void SetUp() override
    {
        // The variables have to be set before the first write, because write reloads the registry
        // at once. Both files start with the header alone, so a test that fills one source finds
        // the other empty.
        machine_.set(dir_.filePath("machine.reg").toLocal8Bit());
        user_.set(dir_.filePath("user.reg").toLocal8Bit());
        write("machine.reg", "");
        write("user.reg", "");
        gWorkstation = QStringLiteral("PC01");
    }
    void TearDown() override { platform::ReloadRegistry(); }

    // Replaces the file's whole content. The file is closed before the reload, otherwise buffered
    // text might be missing from what is read.
    void write(const char* file, const QByteArray& body)
    {
        QFile f(dir_.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(kHeader) + body);
        f.close();
        platform::ReloadRegistry();
    }
    static QByteArray section(const char* base, const char* name, const QByteArray& values)
    {
        return QByteArray("[HKEY_LOCAL_MACHINE\\") + base + "\\" + name + "]\r\n" + values + "\r\n";
    }
    static QByteArray userSection(const char* name, const QByteArray& values)
    {
        return QByteArray("[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Hemora\\") + name + "]\r\n" + values + "\r\n";
    }

    // Members are destroyed in reverse order, so both guards go before the directory their values
    // point into is deleted.
    QTemporaryDir dir_;
    EnvGuard machine_{"HEMORA_REGISTRY"};
    EnvGuard user_{"HEMORA_USER_REGISTRY"};
};

const char* const kMain = "SOFTWARE\\VELDMARK\\HEMORA";
// Wow6432Node is the branch 64-bit Windows gives to 32-bit programs; here it is the second source,
// used when the first has no DSN.
const char* const kWow = "SOFTWARE\\Wow6432Node\\VELDMARK\\HEMORA";

}  // namespace

TEST_F(RegistryConfig, MachineSourceWithDsnIsTheOnlyOneRead)
{
    const QString reports = dir_.path() + QStringLiteral("/reports/");
    QDir().mkpath(reports);
    QByteArray reportValue = reports.toUtf8();
    // Ext_Data differs in the three sources, so gDbName shows which one was read. Registry keys
    // ignore case: start and START are one key, and DB must join the values given earlier instead
    // of replacing them.
    write("machine.reg",
          section(kMain, "start",
                  "\"Ext_Data\"=\"site.db\"\r\n\"Connect\"=\"ODBC;\"\r\n\"REPORT_PATH\"=\"" + reportValue
                      + "\"\r\n\"DB_ART\"=dword:00000005\r\n\"DSN\"=\"HEMO  \"\r\n\"UID\"=\"hm\"\r\n\"PWD\"=\"geheim \"\r\n")
              + section(kMain, "LOGDATEIEN", "\"KONSERVEN\"=\"\\\\KONS.LOG\"\r\n\"ERROR\"=\"ERROR.LOG\"\r\n")
              + section(kMain, "EDI", "\"EDI_TRX400\"=\"x\"\r\n")
              + section(kMain, "START", "\"DB\"=\"qual\"\r\n")
              + section(kMain, "DIAMED", "\"ARBPLDR\"=\"D:\\\\DiaMed\\\\Arbeitsliste\"\r\n")
              + section(kWow, "start", "\"Ext_Data\"=\"other.db\"\r\n"));
    write("user.reg", userSection("Start", "\"Ext_Data\"=\"user.db\"\r\n"));

    QString first;
    Module3::ReadStartupSettings(first);
    EXPECT_EQ(first, QStringLiteral("."));
    EXPECT_EQ(gDbName, QStringLiteral("site.db"));
    EXPECT_EQ(gDbArt, QStringLiteral("5"));             // a number reads as its decimal text
    EXPECT_EQ(gDsn, QStringLiteral("HEMO  "));          // trailing blanks of a text are kept
    // The logon text is built from trimmed values, while gDsn itself keeps its two trailing
    // blanks.
    EXPECT_EQ(gReportLogon, QStringLiteral("DSN=HEMO;UID=hm;PWD=geheim;"));
    // A log name is a backslash, the workstation, an underscore and the configured text less its
    // first character: \KONS.LOG gives \PC01_KONS.LOG. With nothing configured the prefix alone
    // remains, as for gLogPatstamm.
    EXPECT_EQ(gLogKonserven, QStringLiteral("\\PC01_KONS.LOG"));
    EXPECT_EQ(gLogError, QStringLiteral("\\PC01_RROR.LOG"));  // the first character is always dropped
    EXPECT_EQ(gLogPatstamm, QStringLiteral("\\PC01_"));
    EXPECT_EQ(gEdiTrx400, QStringLiteral("x"));
    EXPECT_EQ(gStartDb, QStringLiteral("qual"));
    EXPECT_EQ(gArbplDr, QStringLiteral("D:\\DiaMed\\Arbeitsliste"));
    EXPECT_EQ(gDaylyPath, QString());                  // missing in source 1: "" without the default
}

TEST_F(RegistryConfig, DsnOnlyInTwinReplacesEveryValue)
{
    write("machine.reg", section(kMain, "start", "\"Ext_Data\"=\"main.db\"\r\n\"UID\"=\"u1\"\r\n")
                             + section(kWow, "start", "\"Ext_Data\"=\"wow.db\"\r\n\"DSN\"=\"W\"\r\n"));
    QString first;
    Module3::ReadStartupSettings(first);
    EXPECT_EQ(gDbName, QStringLiteral("wow.db"));
    EXPECT_EQ(gUid, QString());  // what only source 1 held is lost
    EXPECT_EQ(gDsn, QStringLiteral("W"));
}

TEST_F(RegistryConfig, NoDsnAnywhereGivesTheUserSettingsWithDefaults)
{
    write("machine.reg", section(kMain, "start", "\"Ext_Data\"=\"main.db\"\r\n\"Connect\"=hex(2):41,00,00,00\r\n"));
    QString first = QStringLiteral("x");
    Module3::ReadStartupSettings(first);
    EXPECT_EQ(gDbName, QString());
    EXPECT_EQ(gDbConnect, QStringLiteral("ODBC;"));
    EXPECT_EQ(gReportPath, QString());
    EXPECT_EQ(first, QString());
    // The default here is one blank, not an empty text; trimming turns it into the empty DSN part
    // of gReportLogon.
    EXPECT_EQ(gDsn, QStringLiteral(" "));
    EXPECT_EQ(gPwd, QStringLiteral(" "));
    EXPECT_EQ(gReportLogon, QStringLiteral("DSN=;UID=;PWD=;"));
    EXPECT_EQ(gLogError, QStringLiteral("\\PC01_"));
    EXPECT_EQ(gDiaData, QStringLiteral(" "));
    EXPECT_EQ(gArbplDr, QStringLiteral(" "));
}

TEST_F(RegistryConfig, ExpandableConnectReadsAsItsDefault)
{
    // The DSN makes this source the one used, so the default must come from the value's type:
    // hex(2) marks an expandable string, which is not taken as text.
    write("machine.reg", section(kMain, "start", "\"Connect\"=hex(2):41,00,42,00,00,00\r\n\"DSN\"=\"D\"\r\n"));
    QString first;
    Module3::ReadStartupSettings(first);
    EXPECT_EQ(gDbConnect, QStringLiteral("ODBC;"));
}

TEST_F(RegistryConfig, ReportFolderListing)
{
    const QString folder = dir_.path() + QStringLiteral("/rep");
    QDir().mkpath(folder);
    // An existing folder is listed by its own entry, the dot, even when it holds nothing.
    EXPECT_EQ(Module3::FirstListing(folder + QLatin1Char('/')), QStringLiteral("."));
    EXPECT_EQ(Module3::FirstListing(QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\')) + QLatin1Char('\\')), QStringLiteral("."));
    EXPECT_NE(Module3::FirstListing(folder), QStringLiteral("."));  // without the closing separator
    EXPECT_EQ(Module3::FirstListing(folder + QStringLiteral("/missing/")), QString());
    EXPECT_EQ(Module3::FirstListing(QStringLiteral("/")), QString());
    EXPECT_EQ(Module3::FirstListing(QString()), QString());
}

TEST_F(RegistryConfig, RegGetString)
{
    write("machine.reg",
          section("SYSTEM\\CurrentControlSet\\Control\\ComputerName", "ActiveComputerName",
                  "\"ComputerName\"=\"WS07\"\r\n\"Num\"=dword:00000007\r\n\"Long\"=\"" + QByteArray(300, 'x') + "\"\r\n"));
    const QString key = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName");
    EXPECT_EQ(Module3::RegGetString(Module3::HKEY_LOCAL_MACHINE, key, QStringLiteral("ComputerName")), QStringLiteral("WS07"));
    // A dword of 7 comes back as 007 here, unlike the plain decimal text that ReadStartupSettings
    // gives.
    EXPECT_EQ(Module3::RegGetString(Module3::HKEY_LOCAL_MACHINE, key, QStringLiteral("Num")), QStringLiteral("007"));
    // A text of 300 characters is not cut short but gives an empty result, the same as a missing
    // value or an unknown root, so the caller cannot tell these apart.
    EXPECT_EQ(Module3::RegGetString(Module3::HKEY_LOCAL_MACHINE, key, QStringLiteral("Long")), QString());
    EXPECT_EQ(Module3::RegGetString(Module3::HKEY_LOCAL_MACHINE, key, QStringLiteral("Missing")), QString());
    EXPECT_EQ(Module3::RegGetString(0x12345678u, key, QStringLiteral("ComputerName")), QString());
}
