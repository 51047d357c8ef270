// A test's output act runs as the release step of a procedure of its own, as a caller's would.
#pragma once
#include "core/Proc.h"

#include <functional>

namespace hemora::test {

inline void released(const std::function<void(const Released&)>& body)
{
    Proc p("[test] Sub released()");
    p.release(1, body);
}

// As released, but what the body raises reaches the test, as it reaches the caller's step.
inline void withRelease(const std::function<void(const Released&)>& body) { releasedHere("[test] Sub released()", body); }

}  // namespace hemora::test
