// The workstation's date and time, the one clock of the program. Time stamps, counters, file
// names, protocols and date checks all read it, so a test that fixes it fixes all of them.
#pragma once
#include <QDateTime>
#include <functional>

namespace hemora::clock {

QDateTime now();
QDate today();
// True while a test holds the clock.
bool fixed();

// Tests: the clock of the whole program; an empty function gives back the workstation's clock.
void setForTest(std::function<QDateTime()> clock);

}  // namespace hemora::clock
