// What a unit of work does once it has ended: a message, a log line, a print must not stand while
// its locks are held, nor come twice when the unit is rerun after a deadlock.
#pragma once
#include <functional>

namespace hemora::db {

// Runs `action` once the thread's outermost unit of work has ended, committed or undone (after
// its rollback, before its error goes on), in the order given; a rerun of the unit drops what its
// undone try queued. Outside every unit it runs at once.
void afterUnit(std::function<void()> action);
// As afterUnit, but only when the unit is committed.
void afterCommit(std::function<void()> action);

}  // namespace hemora::db
