// The program's clock held at one moment for the life of this object.
#pragma once
#include "core/Clock.h"

namespace hemora::test {

struct FixedClock {
    explicit FixedClock(const QDateTime& t) { clock::setForTest([t] { return t; }); }
    ~FixedClock() { clock::setForTest({}); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

}  // namespace hemora::test
