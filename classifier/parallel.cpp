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

#include "classifier/state.h"

namespace vs {

namespace {

// Blocks from this size on (bytes) are made resident on all cores and kept for reuse;
// smaller ones fault in quickly enough on their own.
constexpr std::size_t large_block = std::size_t{16} << 20;
// The loops over large blocks give each task about this many bytes: pages taken from or
// given back to the system, values filled or copied, columns summed.
constexpr std::size_t task_bytes = std::size_t{8} << 20;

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

namespace {

// The whole pages within [from, to) are given this advice, in pieces over the cores.
void advise_whole_pages(const void* from, const void* to, int advice) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) / page * page;
  if (end <= begin) return;
  const int pieces = static_cast<int>((end - begin + task_bytes - 1) / task_bytes);
  Run_Tasks(pieces, [&](int k) {
    const std::uintptr_t at = begin + static_cast<std::uintptr_t>(k) * task_bytes;
    ::madvise(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(task_bytes, end - at), advice);
  });
}

// The large block that one step gave up: its pages are resident already, while fresh ones
// would cost a fault a page and giving these back costs as much again.
Large_Vector& spare() { return state().spare; }

// The pages of a vector's capacity beyond its size go back to the system, in pieces over
// the cores: handing back hundreds of MB costs about as much as taking them.
void release_tail(Large_Vector& v) { advise_whole_pages(v.data() + v.size(), v.data() + v.capacity(), MADV_DONTNEED); }

// v sized n, its values unset, in memory that is resident: its own, the spare block's, or
// a fresh block. The values a vector holds are resident; only what lies beyond them (fresh
// memory, or a tail given back before) is made so here.
void make_room(Large_Vector& v, std::size_t n) {
  if (v.capacity() < n) {
    Large_Vector().swap(v);
    if (spare().capacity() >= n)
      v.swap(spare());
    else
      v.reserve(n);
  }
  const std::size_t resident = v.size();
  v.resize(n);
  if (n > resident) Prefault(v.data() + resident, (n - resident) * sizeof(double));
}

// task(begin, end) over pieces of [0, n) of about 8 MB, on all cores.
template <class F>
void over_pieces(std::size_t n, F&& task) {
  constexpr std::size_t piece = task_bytes / sizeof(double);
  Run_Tasks(static_cast<int>((n + piece - 1) / piece), [&](int k) {
    const std::size_t begin = static_cast<std::size_t>(k) * piece;
    task(begin, std::min(n, begin + piece));
  });
}

}  // namespace

void Prefault(void* p, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Where the system cannot do it (an older kernel), the pages come in as they are written.
  if (bytes >= large_block) advise_whole_pages(p, static_cast<char*>(p) + bytes, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

void Assign_Large(Large_Vector& v, std::size_t n, double value) {
  if (n * sizeof(double) < large_block) {
    v.assign(n, value);
    return;
  }
  make_room(v, n);
  double* out = v.data();
  over_pieces(n, [&](std::size_t begin, std::size_t end) { std::fill(out + begin, out + end, value); });
  release_tail(v);
}

void Copy_Large(Large_Vector& v, const Large_Vector& from) {
  const std::size_t n = from.size();
  if (n * sizeof(double) < large_block) {
    v.assign(from.begin(), from.end());
    return;
  }
  make_room(v, n);
  double* out = v.data();
  const double* in = from.data();
  over_pieces(n, [&](std::size_t begin, std::size_t end) { std::copy(in + begin, in + end, out + begin); });
  release_tail(v);
}

void Resize_Large(Large_Vector& v, std::size_t n) {
  if (n * sizeof(double) < large_block) {
    v.resize(n);
    return;
  }
  make_room(v, n);
  release_tail(v);
}

void Give_Up_Large(Large_Vector& v) {
  if (v.capacity() * sizeof(double) >= large_block && v.capacity() > spare().capacity()) spare().swap(v);
  Large_Vector().swap(v);
}

std::size_t Columns_Per_Task(std::size_t rows) {
  constexpr std::size_t piece = task_bytes / sizeof(double);
  return rows >= piece ? 1 : piece / std::max<std::size_t>(rows, 1);
}

}  // namespace vs
