// The LAPACK and BLAS routines of the linear-algebra section (Fortran symbols, 32-bit
// integers), and thin calls that mask the floating-point traps around them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

extern "C" {
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
             double* work, const int* lwork, int* iwork, const int* liwork, int* info, std::size_t jobz_len,
             std::size_t uplo_len);
void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
            const int* ldb, double* work, const int* lwork, int* info, std::size_t trans_len);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, std::size_t transa_len, std::size_t transb_len);
// Ours, in place of the library's: an illegal argument comes back as a negative INFO
// instead of ending the process.
void xerbla_(const char* srname, const int* info, std::size_t srname_len);
}

namespace vs {

// The last illegal argument reported by LAPACK (routine name, argument number), for tests.
struct Lapack_Argument_Error {
  std::string routine;
  int argument = 0;
};
const Lapack_Argument_Error& last_lapack_argument_error();

// dsyevd with JOBZ "V", UPLO "U" and LDA = n on the n x n matrix a, overwritten by the
// eigenvectors; w gets the n eigenvalues, ascending. The work arrays are the documented
// minima for JOBZ "V" and are released on return. Returns INFO.
int Call_dsyevd(int n, double* a, double* w);
// The largest order whose dsyevd work size fits in a 32-bit integer.
constexpr int dsyevd_max_order = 32766;

// dgels with TRANS "N" and one right-hand side: min ||A x - b|| for the m x n matrix a
// (LDA = m) and b of m rows (LDB = m); x comes back in b(0..n-1). Returns INFO.
int Call_dgels(int m, int n, double* a, double* b);

// c (m x n) = transpose(a) * b, with a k x m (LDA = k) and b k x n (LDB = k).
void Product_AtB(int m, int n, int k, const double* a, const double* b, double* c);

}  // namespace vs
