// The number of the error a unit of work raised, 0 when it stood: a write the guard refuses
// undoes its unit.
#pragma once
#include "core/Db.h"
#include "core/HemoraError.h"

#include <functional>

namespace hemora::test {

inline long inUnit(db::Database& on, const std::function<void()>& write)
{
    try {
        on.transaction(write);
    } catch (const HemoraError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace hemora::test
