// Our xerbla_, and the calls of dsyevd, dgels and dgemm with the traps masked.
#include "classifier/lapack.h"

#include <memory>

#include "classifier/parallel.h"
#include "classifier/state.h"
#include "console/con.h"

extern "C" void xerbla_(const char* srname, const int* info, std::size_t srname_len) {
  std::string name(srname, srname_len);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  vs::state().lapack_error.routine = name;
  vs::state().lapack_error.argument = *info;
}

namespace vs {

const Lapack_Argument_Error& last_lapack_argument_error() { return state().lapack_error; }

int Call_dsyevd(int n, double* a, double* w) {
  if (n > dsyevd_max_order) return -3;  // the work size would not fit LWORK
  const int lda = n;
  const int lwork = 1 + 6 * n + 2 * n * n;
  const int liwork = 3 + 5 * n;
  // Unset: dsyevd writes its workspace before reading it. Its pages are made resident
  // first, on all cores: otherwise the library's first, single-threaded writes to its 2 n^2
  // doubles stop for every fresh page. Afterwards the block is kept for the next large
  // matrix rather than handed back to the system and asked for again.
  Large_Vector work;
  Resize_Large(work, static_cast<std::size_t>(lwork));
  auto iwork = std::make_unique_for_overwrite<int[]>(static_cast<std::size_t>(liwork));
  int info = 0;
  {
    con::Fp_Traps_Off quiet;
    dsyevd_("V", "U", &n, a, &lda, w, work.data(), &lwork, iwork.get(), &liwork, &info, 1, 1);
  }
  Give_Up_Large(work);
  return info;
}

int Call_dgels(int m, int n, double* a, double* b) {
  const int nrhs = 1;
  const int lda = m, ldb = m;
  const int small = m < n ? m : n;
  int large = m > n ? m : n;
  if (large < 1) large = 1;
  const int lwork = small + large;
  std::vector<double> work(static_cast<std::size_t>(lwork), 0.0);
  int info = 0;
  {
    con::Fp_Traps_Off quiet;
    dgels_("N", &m, &n, &nrhs, a, &lda, b, &ldb, work.data(), &lwork, &info, 1);
  }
  return info;
}

void Product_AtB(int m, int n, int k, const double* a, const double* b, double* c) {
  if (m <= 0 || n <= 0) return;
  const double one = 1.0, zero = 0.0;
  const int lda = k > 1 ? k : 1;
  const int ldc = m;
  con::Fp_Traps_Off quiet;
  dgemm_("T", "N", &m, &n, &k, &one, a, &lda, b, &lda, &zero, c, &ldc, 1, 1);
}

}  // namespace vs
