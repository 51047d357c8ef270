// Tests: a clock that moves on, some days or months off the workstation's (a later day's numbers),
// so nothing that waits for the next second takes it for a held one (`clock::fixed()` stays false).
#pragma once
#include <QDateTime>
#include <functional>

namespace hemora::clock {

void setMovingForTest(std::function<QDateTime()> clock);

}  // namespace hemora::clock
