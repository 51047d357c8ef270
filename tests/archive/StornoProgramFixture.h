// The archive's cancel program as a separate program: the stand-in installed as LDGAStornobef.exe
// in the test's WIN7APP_PATH, its script and what it recorded.
#pragma once
#include "platform/Platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

namespace hemora::test {

class StornoProgram {
public:
    // Installs the stand-in; its result files go to `filesFolder`.
    bool install(const QString& driver, const QString& database, const QString& filesFolder)
    {
        driver_ = driver;
        database_ = database;
        files_ = filesFolder;
        platform::setStartProgramsForTest(true);
        return QFile::copy(QString::fromUtf8(HEMORA_LDGA_STORNO_SIM), folder.filePath(QStringLiteral("LDGAStornobef.exe")));
    }
    ~StornoProgram() { platform::setStartProgramsForTest(false); }

    // The next start's answer ("" none) and remark, the lines of its list file; it answers once
    // go() is called.
    void script(const QString& bgrok, const QString& remark = QString(), const QStringList& lines = {})
    {
        for (const char* f : {"go", "done", "calls.txt"}) QFile::remove(folder.filePath(QString::fromLatin1(f)));
        QSettings s(folder.filePath(QStringLiteral("script.ini")), QSettings::IniFormat);
        s.clear();
        s.setValue(QStringLiteral("db/driver"), driver_);
        s.setValue(QStringLiteral("db/name"), database_);
        s.setValue(QStringLiteral("answer/bgrok"), bgrok);
        s.setValue(QStringLiteral("answer/remark"), remark);
        s.setValue(QStringLiteral("answer/waitfor"), QStringLiteral("go"));
        s.setValue(QStringLiteral("files/folder"), files_);
        s.setValue(QStringLiteral("files/lines"), lines.size());
        for (int i = 0; i < lines.size(); ++i) s.setValue(QStringLiteral("files/line_%1").arg(i + 1), lines.at(i));
        s.sync();
    }
    void go()
    {
        QFile f(folder.filePath(QStringLiteral("go")));
        f.open(QIODevice::WriteOnly);
    }
    // Lets a started program answer and waits until it has.
    bool answer()
    {
        go();
        return waitDone();
    }
    bool waitDone()
    {
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(folder.filePath(QStringLiteral("done")))) {
            if (t.elapsed() > 20000) return false;
            QThread::msleep(5);
        }
        return true;
    }
    // Each start: its argument count and arguments, tab-separated.
    QStringList starts() const
    {
        QFile f(folder.filePath(QStringLiteral("calls.txt")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir folder;

private:
    QString driver_, database_, files_;
};

}  // namespace hemora::test
