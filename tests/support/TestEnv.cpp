#include "support/TestEnv.h"

#include "core/ErrDesk.h"

#include <QDir>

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
    ErrDesk::instance().setTerminate([] { throw ProgramEnded{}; });
    ErrDesk::instance().setTestMode(true);
}

QString homeFolder() { return home() ? home()->path() : QString(); }

}  // namespace hemora::test
