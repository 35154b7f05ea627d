#include "classifier/parallel.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace vs {

namespace {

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
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones running and the caller share the rest
    }
  }
  work();
  for (std::thread& h : helpers) h.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vs
