#include "core/Clock.h"

namespace hemora::clock {

namespace {
std::function<QDateTime()>& slot()
{
    static std::function<QDateTime()> c;
    return c;
}
}  // namespace

QDateTime now() { return slot() ? slot()() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
bool fixed() { return static_cast<bool>(slot()); }
void setForTest(std::function<QDateTime()> clock) { slot() = std::move(clock); }

}  // namespace hemora::clock
