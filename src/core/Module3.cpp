/*
 * Fills the shared settings from the registry or the user's program settings, one whole pass per
 * source. ReadStartupSettings starts a pass with readAll, which walks the tables below and stores
 * each value through its target pointer. A later pass overwrites every target, so the values left
 * at the end come from one source and are never mixed. gWorkstation must be set beforehand, as the
 * log names are built from it.
 */
#include "core/Module3.h"

#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>

using namespace hemora;

namespace Module3 {

QString RegReadValue(quint32 root, const QString& keyPath, const QString& valueName, QVariant& value)
{
    const auto predefined = platform::PredefinedRoot(root);
    if (!predefined) return QString();
    const platform::RegValue v = platform::ReadRegistryValue(*predefined, keyPath, valueName);
    if (!v.found()) return QString();
    // The text is read with its terminating NUL, so the blank trim below leaves its own blanks.
    if (v.type == platform::RegType::Sz) value = v.text() + QChar(0);
    else if (v.type == platform::RegType::Dword) value = static_cast<qint32>(v.dword());
    // A value of another type leaves the caller's default in place, and it is trimmed here too: "
    // " comes back as "", "ODBC;" unchanged. For a text only the returned copy loses the NUL;
    // value keeps it.
    QString result = hemora::vb::rtrim(value.toString());
    if (result.endsWith(QChar(0))) result.chop(1);
    return result;
}

QString RegGetString(quint32 root, const QString& keyPath, const QString& valueName)
{
    const auto predefined = platform::PredefinedRoot(root);
    if (!predefined) return QString();
    const platform::RegValue v = platform::ReadRegistryValue(*predefined, keyPath, valueName);
    if (!v.found()) return QString();
    const QByteArray data = v.ansiData();
    // The size counts the terminating NUL, so 253 characters still pass and 254 give "".
    if (data.size() >= 255) return QString();
    // Padded with zeros to three digits: 7 gives "007", 1234 stays "1234".
    if (v.type == platform::RegType::Dword) return QStringLiteral("%1").arg(v.dword(), 3, 10, QLatin1Char('0'));
    if (data.isEmpty()) return QString();
    return QString::fromLatin1(data.left(data.size() - 1));
}

QString FirstListing(const QString& path)
{
    if (path.isEmpty()) return QString();
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The closing separator decides the answer for an existing folder: "C:\Reports\" gives ".",
    // while "C:\Reports" gives its own name, "Reports".
    if (local.endsWith(QLatin1Char('/'))) {
        const QDir dir(local);
        // A drive's root lists no "." entry.
        if (!dir.exists() || dir.isRoot()) return QString();
        return QStringLiteral(".");
    }
    const QFileInfo info(local);
    return info.exists() ? info.fileName() : QString();
}

namespace {

// One setting and the shared value it fills. For the two machine sources the fallback is only the
// entry value of RegReadValue, so a missing value there ends as "" and not as the fallback.
struct Item {
    const char* section;
    const char* name;
    const char* fallback;  // default of the user settings
    QString* target;
};

// The values in the order they are read; the report log-on follows the start section, the log
// names follow LOGDATEIEN and the listing follows TEMPTALE.
const Item kStart[] = {
    {"start", "Ext_Data", "", &gDbName},   {"start", "Connect", "ODBC;", &gDbConnect},
    {"start", "REPORT_PATH", " ", &gReportPath}, {"start", "DB_ART", " ", &gDbArt},
    {"start", "DSN", " ", &gDsn},          {"start", "UID", " ", &gUid},
    {"start", "PWD", " ", &gPwd},          {"start", "DATABASE", " ", &gDatabase},
};
// These pass through logName before they are stored, unlike the other tables.
const Item kLogs[] = {
    {"LOGDATEIEN", "KONSERVEN", " ", &gLogKonserven}, {"LOGDATEIEN", "PATSTAMM", " ", &gLogPatstamm},
    {"LOGDATEIEN", "DIAMED", " ", &gLogDiamed},       {"LOGDATEIEN", "ERROR", " ", &gLogError},
    {"LOGDATEIEN", "PATDAT", " ", &gLogPatdat},
};
const Item kMiddle[] = {
    {"DAYLY", "PFAD_DAYLY", " ", &gDaylyPath},
    {"EDI", "SEND_PATH", " ", &gEdiSendPath}, {"EDI", "EDI_TRX400", " ", &gEdiTrx400},
    {"TEMPTALE", "SETFILEPATH", " ", &gTempTaleFilePath}, {"TEMPTALE", "SETTEMPTALEPATH", " ", &gTempTaleProgramPath},
    {"TEMPTALE", "TEMPTALERECHNER", " ", &gTempTaleRechner},
};
// "START" differs from "start" only in case, so the user settings look for DB in the same "Start"
// section as the first table.
const Item kEnd[] = {
    {"DIAMED", "DIA_DATA", " ", &gDiaData},
    {"DIAMED", "ARBPLDR", " ", &gArbplDr},
    {"START", "DB", " ", &gStartDb},
};

enum class Source { Machine, Wow6432, User };

QString read(Source source, const Item& item)
{
    const QString section = QString::fromLatin1(item.section);
    const QString name = QString::fromLatin1(item.name);
    if (source == Source::User) {
        // The user settings spell the start section "Start".
        const QString userSection = section.compare(QLatin1String("start"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Start") : section;
        return platform::GetSetting(QStringLiteral("Hemora"), userSection, name, QString::fromLatin1(item.fallback));
    }
    const QString base = source == Source::Machine ? QStringLiteral("SOFTWARE\\VELDMARK\\HEMORA\\")
                                                   : QStringLiteral("SOFTWARE\\Wow6432Node\\VELDMARK\\HEMORA\\");
    QVariant value = QString::fromLatin1(item.fallback);
    return RegReadValue(HKEY_LOCAL_MACHINE, base + section, name, value);
}

// Puts the workstation in front of the file name: "\kons.log" on WS1 becomes "\WS1_kons.log". The
// first character is dropped unseen, so the configured name has to begin with its separator. An
// empty or one-blank name still gives "\WS1_", so the result is never empty.
QString logName(const QString& configured)
{
    return QStringLiteral("\\") + gWorkstation + QLatin1Char('_') + configured.mid(1);
}

QString readAll(Source source)
{
    for (const Item& item : kStart) *item.target = read(source, item);
    // Needs gDsn, gUid and gPwd of this same pass, so it stays after the start table.
    gReportLogon = QStringLiteral("DSN=") + hemora::vb::rtrim(gDsn) + QStringLiteral(";UID=") + hemora::vb::rtrim(gUid)
                   + QStringLiteral(";PWD=") + hemora::vb::rtrim(gPwd) + QLatin1Char(';');
    for (const Item& item : kLogs) *item.target = logName(read(source, item));
    for (const Item& item : kMiddle) *item.target = read(source, item);
    // The user settings default to a single blank; cleared here, an unset path is truly empty
    // before it is listed.
    if (source == Source::User && hemora::vb::rtrim(gReportPath).isEmpty()) gReportPath.clear();
    const QString listing = FirstListing(gReportPath);
    for (const Item& item : kEnd) *item.target = read(source, item);
    return listing;
}

}  // namespace

void ReadStartupSettings(QString& firstEntry)
{
    firstEntry = readAll(Source::Machine);
    // The DSN alone decides whether a source counts. If it is blank, the other values just read
    // are discarded by the next pass; if all three lack it, the user's values stay.
    if (hemora::vb::rtrim(gDsn).isEmpty()) firstEntry = readAll(Source::Wow6432);
    if (hemora::vb::rtrim(gDsn).isEmpty()) firstEntry = readAll(Source::User);
}

}  // namespace Module3
