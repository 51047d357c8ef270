// The temperature-logger program's simulator on the program's own desktop, with pauses that are
// recorded instead of slept, for the suites that press "TempTale starten".
#pragma once
#include "platform/TempTaleSimulator.h"
#include "platform/WindowAutomation.h"

#include <QList>
#include <functional>
#include <stdexcept>
#include <gtest/gtest.h>

namespace hemora::test {

class RecordedPauses : public platform::windows::QtDesktop {
public:
    QList<int> pauses;
    std::function<void(int)> onPause;
    void pause(int milliseconds) override
    {
        pauses << milliseconds;
        if (onPause) onPause(milliseconds);
        // A wait that never ends is a fault of the case: stop it through the error handler.
        if (pauses.size() > 5000) {
            ADD_FAILURE() << "endless wait";
            throw std::runtime_error("endless wait");
        }
    }
};

// While it lives: the simulator answers the logger program's command line, pauses are recorded.
struct LoggerSimulation {
    RecordedPauses desktop;
    LoggerSimulation()
    {
        platform::windows::setDesktop(&desktop);
        platform::TempTaleSimulator::instance().reset();
        platform::TempTaleSimulator::install();
    }
    ~LoggerSimulation()
    {
        platform::TempTaleSimulator::uninstall();
        platform::windows::setDesktop(nullptr);
    }
    platform::TempTaleSimulator& sim() { return platform::TempTaleSimulator::instance(); }
};

}  // namespace hemora::test
