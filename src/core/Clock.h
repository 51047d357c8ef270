// The workstation's date and time, the one clock of the program. Time stamps, counters, file
// names, protocols and date checks all read it, so a test that fixes it fixes all of them.
#pragma once
#include <QDateTime>
#include <functional>

namespace hemora::clock {

QDateTime now();
QDate today();
// now() as the stamp the stock, its log and the writers keep: "yyyy.MM.ddHH:mm:ss". The
// workstation's clock is turned into local time once a second (a thread's own), by Qt as now()
// does, so a change of summer time shows in the very second it happens.
QString stampText();
// True while a test holds the clock.
bool fixed();

// Tests: the clock of the whole program; an empty function gives back the workstation's clock.
void setForTest(std::function<QDateTime()> clock);

}  // namespace hemora::clock
