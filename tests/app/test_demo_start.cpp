// The demo as a new user starts it: the demo script names a program it needs that is not built,
// and the program itself, started on the demo site with HEMORA_QUIT_AFTER_START=1 as CI starts it,
// comes up with its log-on window and ends 0, or says on standard error what box stopped it.
#include "app/DemoSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Started {
    int exitCode = -1;
    QString out, err;
};

// The program of this build, started from `folder` with the demo's environment.
Started startProgram(const QString& folder, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/hemora"), {});
    Started r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not end");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QProcessEnvironment demoEnvironment(const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HEMORA_QUIT_AFTER_START"), QStringLiteral("1"));
    env.insert(QStringLiteral("HEMORA_REGISTRY"), folder + QStringLiteral("/registry.reg"));
    env.insert(QStringLiteral("HEMORA_USER_REGISTRY"), folder + QStringLiteral("/user.reg"));
    env.insert(QStringLiteral("HEMORA_HOME"), folder + QStringLiteral("/home"));
    env.insert(QStringLiteral("ODBCINI"), folder + QStringLiteral("/odbc.ini"));
    return env;
}

TEST(DemoStart, TheProgramComesUpOnTheDemoSiteAndEndsOrNamesTheBoxThatStoppedIt)
{
    const hemora::test::demosite::FreshSite site;
    ASSERT_EQ(site.error, QString());
    const Started up = startProgram(site.folder, demoEnvironment(site.folder));
    EXPECT_EQ(up.exitCode, 0) << up.err.toStdString();

    // Without the workstation's registry file the start-up's box stops it: on standard error, 1.
    QProcessEnvironment broken = demoEnvironment(site.folder);
    broken.insert(QStringLiteral("HEMORA_REGISTRY"), site.folder + QStringLiteral("/none.reg"));
    const Started stopped = startProgram(site.folder, broken);
    EXPECT_EQ(stopped.exitCode, 1) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("none.reg"))) << stopped.err.toStdString();
}

TEST(DemoStart, TheDemoScriptNamesAMissingProgramWithItsBuildCommand)
{
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HEMORA_BUILD_DIR"), build.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(HEMORA_TEST_SOURCE_DIR "/scripts/demo-site.sh"), {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("tests/hemora-deliverygen is missing"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("scripts/build.sh hemora-deliverygen"))) << out.toStdString();
    // Nothing was made before the check.
    EXPECT_FALSE(QDir(build.filePath(QStringLiteral("demo"))).exists());
}

}  // namespace
