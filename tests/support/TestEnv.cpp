#include "support/TestEnv.h"

#include "core/ErrDesk.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace hemora::test {

namespace {
std::unique_ptr<QTemporaryDir>& home()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
}  // namespace

void installEnvironment()
{
    home() = std::make_unique<QTemporaryDir>();
    qputenv("HEMORA_HOME", QDir::toNativeSeparators(home()->path()).toLocal8Bit());
    // Link sockets per test process: tests run in parallel and serve the same partner names.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home()->path()));
    ErrDesk::instance().setTerminate([] { throw ProgramEnded{}; });
    failOnUnscriptedErrors();
}

void failOnUnscriptedErrors()
{
    // An error window the test did not script fails the test: no test passes over a hidden failure.
    ErrDesk::instance().setTestMode(true, [](const QString& protocol) {
        ADD_FAILURE() << "Error window the test did not script (ErrDesk::scriptChoices):\n" << protocol.toStdString();
    });
}

QString homeFolder() { return home() ? home()->path() : QString(); }

}  // namespace hemora::test
