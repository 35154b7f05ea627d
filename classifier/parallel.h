// The few loops of the analysis that run on all cores (the covariance read, its mirror
// and its shrinking, and the faulting-in of the large matrices' memory), and the reuse of
// that memory. Everything else runs on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <utility>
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
// times in a row. This makes the pages of a large block resident on all cores first, so that
// the fill or copy after it runs at the speed of memory.
void Prefault(void* p, std::size_t bytes);

// Storage of the large matrices: growing it leaves the new values unset, where a plain
// vector would first write zeros over hundreds of MB on one thread. Everything that sizes
// one of these writes every value before reading it.
template <class T>
struct Unset_Allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Unset_Allocator<U>;
  };
  Unset_Allocator() = default;
  template <class U>
  Unset_Allocator(const Unset_Allocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using Large_Vector = std::vector<double, Unset_Allocator<double>>;

// For large vectors, on all cores: v = n copies of value, v = from, and v of n values left
// unset for the caller to write. Each uses v's own memory or that of a block given up
// before when either is large enough (what is left over of it goes back to the system),
// else fresh memory made resident first.
void Assign_Large(Large_Vector& v, std::size_t n, double value);
void Copy_Large(Large_Vector& v, const Large_Vector& from);
void Resize_Large(Large_Vector& v, std::size_t n);
// Empties v; its memory, when large, is kept for the next of the three above.
void Give_Up_Large(Large_Vector& v);

// Blocks of columns of an n-row matrix for Run_Tasks: about 8 MB each, at least one column.
std::size_t Columns_Per_Task(std::size_t rows);

}  // namespace vs
