#include "classifier/parallel.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace vs {

namespace {

// Blocks from this size on (bytes) are made resident on all cores and kept for reuse;
// smaller ones fault in quickly enough on their own.
constexpr std::size_t large_block = std::size_t{16} << 20;

// The floating-point state of a thread: the environment (exception masks, rounding) and,
// where the environment leaves it out, the control register with the denormal flushing.
struct Fp_State {
  std::fenv_t env;
#if defined(__x86_64__) || defined(__i386__)
  unsigned csr = 0;
#endif
  void save() {
    std::fegetenv(&env);
#if defined(__x86_64__) || defined(__i386__)
    csr = _mm_getcsr();
#endif
  }
  void apply() const {
    std::fesetenv(&env);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(csr);
#endif
  }
};

}  // namespace

int Core_Count() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n > 64 ? 64 : static_cast<int>(n);
}

void Run_Tasks(int count, const std::function<void(int)>& task) {
  if (count <= 0) return;
  std::atomic<int> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto work = [&] {
    for (int k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      try {
        task(k);
      } catch (...) {
        std::lock_guard<std::mutex> hold(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  Fp_State fp;
  fp.save();
  const int threads = std::min(count, Core_Count());
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back([&] {
        fp.apply();
        work();
      });
    } catch (...) {
      break;  // no more threads to be had: the ones running and the caller share the rest
    }
  }
  work();
  for (std::thread& h : helpers) h.join();
  if (failure) std::rethrow_exception(failure);
}

void Prefault(void* p, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (bytes < large_block) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) / page * page;
  constexpr std::uintptr_t piece = std::uintptr_t{8} << 20;
  const int pieces = static_cast<int>((end - begin + piece - 1) / piece);
  // Where the system cannot do it (an older kernel), the pages come in as they are written.
  Run_Tasks(pieces, [&](int k) {
    const std::uintptr_t at = begin + static_cast<std::uintptr_t>(k) * piece;
    ::madvise(reinterpret_cast<void*>(at), std::min(piece, end - at), MADV_POPULATE_WRITE);
  });
#else
  (void)p;
  (void)bytes;
#endif
}

namespace {

// A large block that one step gave up, kept for the next large vector: its pages are
// resident already, while fresh ones would cost a fault a page and giving these back
// costs as much again.
std::vector<double>& spare() {
  static std::vector<double> block;
  return block;
}

// The pages of a vector's capacity beyond its size go back to the system.
void release_tail(std::vector<double>& v) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(v.data() + v.size()) + page - 1) / page * page;
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(v.data() + v.capacity()) / page * page;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

// Room for n values in v: its own, the spare block's, or a fresh block made resident.
void make_room(std::vector<double>& v, std::size_t n) {
  if (v.capacity() >= n) return;
  std::vector<double>().swap(v);
  if (spare().capacity() >= n) {
    v.swap(spare());
    return;
  }
  v.reserve(n);
  Prefault(v.data(), n * sizeof(double));
}

}  // namespace

void Assign_Large(std::vector<double>& v, std::size_t n, double value) {
  make_room(v, n);
  v.assign(n, value);
  release_tail(v);
}

void Copy_Large(std::vector<double>& v, const std::vector<double>& from) {
  make_room(v, from.size());
  v.assign(from.begin(), from.end());
  release_tail(v);
}

void Give_Up_Large(std::vector<double>& v) {
  if (v.capacity() * sizeof(double) >= large_block && v.capacity() > spare().capacity()) spare().swap(v);
  std::vector<double>().swap(v);
}

}  // namespace vs
