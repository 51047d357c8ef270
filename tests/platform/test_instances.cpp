// Counting the program's copies in this desktop session, with copies of this test program.
#include "platform/Instances.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "EnvGuard.h"

using namespace platform;
using hemora::test::EnvGuard;

namespace {

constexpr const char* kChildVariable = "HEMORA_TEST_INSTANCE_CHILD";

// Started as a copy, this program only waits until its standard input closes, before any test runs.
const bool kIsCopy = [] {
    if (!std::getenv(kChildVariable)) return false;
    char buf[256];
    while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
    }
    std::_Exit(0);
}();

// Starts this test program as a copy that waits until its standard input closes.
std::unique_ptr<QProcess> startCopy(const QByteArray& display)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    p->setProcessEnvironment(env);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    p->start(QCoreApplication::applicationFilePath(), {});
    return p->waitForStarted(10000) ? std::move(p) : nullptr;
}

void stop(QProcess& p)
{
    p.closeWriteChannel();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

int countSettlingAt(int expected)
{
    QDeadlineTimer deadline(10000);
    int n = CountProgramInstances();
    while (n != expected && !deadline.hasExpired()) {
        QThread::msleep(20);
        n = CountProgramInstances();
    }
    return n;
}

}  // namespace

TEST(CountProgramInstances, CountsCopiesOfTheSameProgramInTheSameSession)
{
    ASSERT_FALSE(kIsCopy);
    EnvGuard display("DISPLAY", ":42");
    ASSERT_EQ(CountProgramInstances(), 1);

    auto same = startCopy(":42.0");  // the same display, with its screen number
    ASSERT_TRUE(same);
    EXPECT_EQ(countSettlingAt(2), 2);

    auto other = startCopy(":43");
    ASSERT_TRUE(other);
    QThread::msleep(200);
    EXPECT_EQ(CountProgramInstances(), 2);  // another display is another desktop
    EXPECT_EQ(CountProgramInstances(QCoreApplication::applicationFilePath()), 2);

    stop(*same);
    EXPECT_EQ(countSettlingAt(1), 1);
    stop(*other);
    EXPECT_EQ(CountProgramInstances(QStringLiteral("/nonexistent/hemora")), 0);
}
