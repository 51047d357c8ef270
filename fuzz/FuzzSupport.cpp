#include "FuzzTarget.h"

#include "core/ErrDesk.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace hemora::fuzz {

namespace {

struct State {
    bool ready = false;
    bool allowErrors = false;
    std::function<bool(const QString&)> expected;
    int errorsSeen = 0;
    std::function<void(const QString&)> unexpected;
    std::unique_ptr<QTemporaryDir> home;
};

State& state()
{
    static State s;
    return s;
}

void abortOnError(const QString& protocol)
{
    std::fprintf(stderr, "Error window on fuzz input:\n%s\n", qUtf8Printable(protocol));
    std::abort();
}

}  // namespace

void setUp()
{
    State& s = state();
    if (s.ready) return;
    s.ready = true;
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "hemora-fuzz";
        static char* argv[] = {name, nullptr};
        // Never destroyed: at exit the widgets' statics are already gone.
        new QApplication(argc, argv);
    }
    // The replay test brings its own workstation folder; a fuzzer gets a fresh one.
    if (qEnvironmentVariableIsEmpty("HEMORA_HOME")) {
        // In memory where the system has it: the targets' databases commit on every write, and a
        // synced disk would make the fuzzers wait rather than run.
        const QString shm = QStringLiteral("/dev/shm");
        s.home = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()
                     ? std::make_unique<QTemporaryDir>(shm + QStringLiteral("/hemora-fuzz-XXXXXX"))
                     : std::make_unique<QTemporaryDir>();
        qputenv("HEMORA_HOME", QDir::toNativeSeparators(s.home->path()).toLocal8Bit());
    }
    if (!platform::script::active()) platform::script::begin();
    if (!s.unexpected) s.unexpected = abortOnError;
    ErrDesk::instance().setTestMode(true, [](const QString& protocol) {
        State& st = state();
        ++st.errorsSeen;
        if (!st.allowErrors || (st.expected && !st.expected(protocol))) st.unexpected(protocol);
    });
}

void runOne(Body body, const std::uint8_t* data, std::size_t size)
{
    State& s = state();
    s.allowErrors = false;
    s.expected = nullptr;
    s.errorsSeen = 0;
    body(data, size);
    platform::script::clearShown();
    // The protocol file of the error windows would grow with every input.
    if (s.errorsSeen > 0) QFile::remove(platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT")));
}

void allowErrorWindows() { state().allowErrors = true; }

void allowErrorWindows(std::function<bool(const QString& protocol)> expected)
{
    state().allowErrors = true;
    state().expected = std::move(expected);
}

int errorWindowsSeen() { return state().errorsSeen; }

bool reports(const QString& protocol, const char* procedure, int step, int number)
{
    // The protocol's lines end in CR LF; the number is followed by its text.
    return protocol.contains(QStringLiteral("Prozedur:\t%1\r\n").arg(QLatin1String(procedure))) &&
           protocol.contains(QStringLiteral("Zeilen-Nr.:\t%1\r\n").arg(step)) &&
           protocol.contains(QStringLiteral("Fehler-Nr:\t%1 ").arg(number));
}

void setUnexpectedErrorHandler(std::function<void(const QString&)> handler) { state().unexpected = std::move(handler); }

QString homeFolder() { return platform::ProgramFolder(); }

QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

namespace {
std::vector<Target>& registry()
{
    static std::vector<Target> all;
    return all;
}
}  // namespace

bool registerTarget(const char* name, Body body)
{
    registry().push_back({name, body});
    return true;
}

const std::vector<Target>& targets() { return registry(); }

}  // namespace hemora::fuzz
