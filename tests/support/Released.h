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

}  // namespace hemora::test
