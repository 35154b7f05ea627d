// The few loops of the analysis that run on all cores (the covariance read, its mirror
// and its shrinking, and the faulting-in of the large matrices' memory), and the reuse of
// that memory. Everything else runs on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace vs {

// Threads to spread such a loop over: the hardware's count, at least 1 and at most 64.
int Core_Count();

// Runs task(0) .. task(count - 1), each once, in any order, on up to min(count,
// Core_Count()) threads, the caller's among them, and returns when all are done. Every
// thread works in the caller's floating-point environment (the traps and the flushing of
// denormals), so a value behaves the same whichever thread meets it. The first exception
// a task throws is thrown again here, after all threads are done.
void Run_Tasks(int count, const std::function<void(int)>& task);

// The first write to a fresh page of memory stops the writer while the system supplies the
// page; over the hundreds of MB of the analysis's matrices one thread pays this thousands of
// times in a row. These make the pages of a large block resident on all cores first, so that
// the fill or copy after it runs at the speed of memory.
void Prefault(void* p, std::size_t bytes);
// v = n copies of value, and v = from, for large vectors: in v's own memory or that of a
// block given up before when either is large enough (what is left over of it goes back to
// the system), else in fresh memory made resident first.
void Assign_Large(std::vector<double>& v, std::size_t n, double value);
void Copy_Large(std::vector<double>& v, const std::vector<double>& from);
// Empties v; its memory, when large, is kept for the next of the two above.
void Give_Up_Large(std::vector<double>& v);

}  // namespace vs
