#include "core/Module10_files.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/DdeLink.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QWidget>

using hemora::HemoraError;
using hemora::Proc;
namespace db = hemora::db;

namespace Module10 {

namespace {
int& partnerWait()
{
    static int ms = 5000;
    return ms;
}

// The ordinary files matching a path with wildcards in its last part.
QStringList matches(const QString& path)
{
    const QFileInfo fi(hemora::localPath(path));
    QDir dir = fi.dir();
    const QString pattern = fi.fileName();
    if (pattern.isEmpty() || !dir.exists()) return {};
    return dir.entryList({pattern}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}
}  // namespace

bool FileExists(const QString& fname)
{
    Proc p("[Module10] Public Function FileExists(fname As String) As Boolean", {{"fname", fname}});
    bool result = false;
    p(1, [&] {
        for (const QString& name : matches(fname))
            if (!hemora::vb::trim(name).isEmpty()) {
                result = true;
                break;
            }
    });
    return result;
}

void DeleteFileIfExists(const QString& fname)
{
    if (!FileExists(fname)) return;
    QFile f(hemora::localPath(fname));
    if (!f.remove()) throw HemoraError(hemora::err::PermissionDenied, f.errorString());
}

// By definition every error is ignored here: a file that cannot be deleted stays, the rest go.
void DeleteFiles(const QString& folder, const QString& pattern)
{
    try {
        const QString dir = hemora::localPath(folder);
        for (const QString& name : matches(folder + pattern)) QFile::remove(QDir(dir).filePath(name));
    } catch (...) {
    }
}

short CreateLink(QWidget* Ctl, const QString& appname, const QString& topic, const QString& item, short linktype)
{
    Proc p("[Module10] Function CreateLink(Ctl As Control, appname As String, topic As String, item As String, "
           "linktype As Integer) As Integer",
           {{"Ctl", hemora::objParam}, {"appname", appname}, {"topic", topic}, {"item", item},
            {"linktype", static_cast<int>(linktype)}});
    short result = 0;
    p(1, [&] {
        // The control keeps its link as the original's did: mode, topic "app|topic", item.
        Ctl->setProperty("LinkMode", 0);
        Ctl->setProperty("LinkTopic", appname + QLatin1Char('|') + topic);
        Ctl->setProperty("LinkItem", item);
        if (linktype == LinkNone) return;
        if (!hemora::dde::partnerAvailable(appname)) {
            result = hemora::dde::NoPartner;
            return;
        }
        Ctl->setProperty("LinkMode", static_cast<int>(linktype));
        result = static_cast<short>(hemora::dde::poke(appname, topic, item, Ctl->property("text").toString()));
    });
    return result;
}

void setPartnerWaitForTest(int milliseconds) { partnerWait() = milliseconds; }

short PatDataLink(QWidget* Ctl)
{
    const QString app = QStringLiteral("pat_data");
    const QString topic = QStringLiteral("Frm_pat_data");
    const QString item = QStringLiteral("Text1");
    short r = CreateLink(Ctl, app, topic, item, LinkManual);
    if (r != hemora::dde::NoPartner) {
        CreateLink(Ctl, app, topic, item, LinkNone);
        return r;
    }
    if (startApp(hemora::settings::text(QStringLiteral("PAT_DATA_PROGRAM"))) == 0) return r;
    // The program just started needs a moment before it answers.
    QElapsedTimer t;
    t.start();
    while (!hemora::dde::partnerAvailable(app) && t.elapsed() < partnerWait()) QThread::msleep(50);
    r = CreateLink(Ctl, app, topic, item, LinkManual);
    if (r == hemora::dde::NoPartner) platform::MsgBox(QStringLiteral("Kann leider keine Verbindung aufbauen!"), platform::vbOKOnly);
    return r;
}

QString rfcStartEntry(const QString& appname)
{
    const QDateTime now = hemora::clock::now();
    const int windows = qobject_cast<QApplication*>(QCoreApplication::instance())
                            ? static_cast<int>(QApplication::topLevelWidgets().size())
                            : 0;
    const QString user = hemora::vb::trim(hemora::gUserCode).isEmpty() ? QStringLiteral("0") : hemora::vb::trim(hemora::gUserCode);
    return now.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("  ") + now.toString(QStringLiteral("H:mm:ss")) +
           QLatin1Char(' ') + user + QLatin1Char(' ') + QString::number(windows) + QStringLiteral("\r\n\tSTART -->   ") + appname +
           QStringLiteral("\r\n\r\n");
}

double startApp(const QString& appname)
{
    Proc p("[Module10] Public Function startApp(appname As String) As Double", {{"appname", appname}});
    double result = 0;
    p(1, [&] {
        if (hemora::settings::integer(QStringLiteral("TRACE_RFC")) != 1) return;
        try {
            hemora::appendAnsi(platform::ProgramFile(QStringLiteral("RFC.LOG")), rfcStartEntry(appname));
        } catch (...) {
            // The trace never keeps a program from starting.
        }
    });
    p(2, [&] {
        // No shell: the program path and each argument apart.
        QStringList parts = QProcess::splitCommand(appname);
        if (parts.isEmpty()) return;
        const QString program = hemora::localPath(parts.takeFirst());
        if (platform::script::active()) {
            if (platform::StartProgram(program, parts)) result = 1;
            return;
        }
        qint64 pid = 0;
        if (QProcess::startDetached(program, parts, QString(), &pid)) result = static_cast<double>(pid);
    });
    return result;
}

void read_station(QString Pnr, QString aufnahme, QString& station, db::Database& db)
{
    Proc p("[Module10] Sub read_station(ByVal Pnr As String, ByVal aufnahme As String, station As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"station", station}});
    p(1, [&] {
        platform::DoEvents();
        station.clear();
    });
    p(2, [&] {
        db::Recordset rs = db.query(QStringLiteral("select stat from pat_stat where pnr = ? and aufnahme = ? and aktiv = -1"),
                                    {Pnr, aufnahme});
        for (; !rs.isEOF(); rs.MoveNext())
            if (!rs.isNull(QStringLiteral("stat"))) station = rs.text(QStringLiteral("stat"));
    });
}

}  // namespace Module10
