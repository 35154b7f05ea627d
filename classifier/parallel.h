// The few loops of the analysis that run on all cores: the covariance read, its mirror
// and its shrinking. Everything else runs on the main thread.
#pragma once

#include <functional>

namespace vs {

// Threads to spread such a loop over: the hardware's count, at least 1 and at most 64.
int Core_Count();

// Runs task(0) .. task(count - 1), each once, in any order, on up to min(count,
// Core_Count()) threads, the caller's among them, and returns when all are done. Every
// thread works in the caller's floating-point environment (the traps and the flushing of
// denormals), so a value behaves the same whichever thread meets it. The first exception
// a task throws is thrown again here, after all threads are done.
void Run_Tasks(int count, const std::function<void(int)>& task);

}  // namespace vs
