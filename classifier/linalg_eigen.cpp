// Benchmark matching, covariance shrinking and the eigen-analysis of the shrunken covariance.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "classifier/lapack.h"
#include "classifier/linalg.h"
#include "classifier/log.h"
#include "classifier/parallel.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"

namespace vs {

void Match_Benchmarks() {
  Run& r = run();
  const int nb = r.n_bench, ng = r.N_gps;
  if (nb <= 0) {
    both("('ERROR: The misfit file ',A,' holds no benchmark data lines; there is nothing to classify.')",
         r.svo_file);
    Pause_and_Stop();
  }
  if (nb > ng) {
    both("('ERROR: The misfit file ',A,' lists ',I0,' benchmarks, but the .GPS file ',A,' only ',I0,',')",
         r.svo_file, nb, r.gps_file, ng);
    both("('       so some misfit benchmarks cannot be paired with a .GPS benchmark.')");
    Pause_and_Stop();
  }
  r.gps_index.assign(nb, 0);
  r.bench_index.assign(ng, 0);
  if (nb == ng) {
    // Same benchmarks in the same order: no positions are compared.
    for (int i = 0; i < nb; ++i) r.gps_index[i] = r.bench_index[i] = i + 1;
    return;
  }
  std::vector<char> available(ng, 1);
  const double* glon = r.gps_Elon.data();
  const double* glat = r.gps_Nlat.data();
  for (int j = 0; j < nb; ++j) {
    const double lon = r.Elon[j], lat = r.Nlat[j];
    double best = 9.999E11;
    int m = 0;
    for (int k = 0; k < ng; ++k) {
      if (!available[k]) continue;
      const double dist = squared_degree_distance(glon[k], glat[k], lon, lat);
      if (dist < best) {
        best = dist;
        m = k + 1;
      }
    }
    if (m == 0) {
      // Only positions far outside the globe's range get here.
      both("('ERROR: Misfit benchmark #',I6,' (',A,') at (',F12.4,',',F12.4,')')", j + 1, trimmed(r.SITE[j]), lon,
           lat);
      both("('       lies too far from every unpaired .GPS benchmark to be paired with one.')");
      Pause_and_Stop();
    }
    r.gps_index[j] = m;
    r.bench_index[m - 1] = j + 1;
    available[m - 1] = 0;
  }
}

void Shrink_Covariance() {
  Run& r = run();
  const std::size_t nb = r.n_bench, ng = r.N_gps;
  const std::size_t n2 = 2 * nb, g2 = 2 * ng;
  r.N2 = static_cast<int>(n2);
  if (nb == ng) {
    r.internal_GP2 = std::move(r.full_GP2);
  } else {
    // Rows of the kept benchmarks in misfit-file order; full_GP2 is symmetric, so one
    // gather per column gives the same matrix as writing each pair twice.
    std::vector<std::size_t> source(n2);
    for (std::size_t i = 0; i < nb; ++i) {
      const std::size_t k = static_cast<std::size_t>(r.gps_index[i] - 1);
      source[2 * i] = 2 * k;
      source[2 * i + 1] = 2 * k + 1;
    }
    Resize_Large(r.internal_GP2, n2 * n2);  // every value is written below
    const double* full = r.full_GP2.data();
    double* out = r.internal_GP2.data();
    // Blocks of columns over the cores; each column is gathered from one column of
    // full_GP2, which stays in cache while it is read.
    constexpr std::size_t block = 32;
    Run_Tasks(static_cast<int>((n2 + block - 1) / block), [&](int b) {
      const std::size_t c1 = std::min(n2, (static_cast<std::size_t>(b) + 1) * block);
      for (std::size_t c = static_cast<std::size_t>(b) * block; c < c1; ++c) {
        const double* column = full + source[c] * g2;
        double* target = out + c * n2;
        for (std::size_t row = 0; row < n2; ++row) target[row] = column[source[row]];
      }
    });
  }
  // Nothing after the shrinking reads the full matrix; its memory is kept for the
  // eigenvectors, which the eigen-analysis copies in next.
  Give_Up_Large(r.full_GP2);
}

void Eigen_Analysis() {
  Run& r = run();
  const int n2 = r.N2;
  blank_line_both();
  both("('Attempting eigenvector/eigenvalue analysis of the covariance matrix.')");
  con::write("(' ')");
  if (n2 > dsyevd_max_order) {
    both("('ERROR: ',I0,' velocity components are more than the eigen-analysis can take (',I0,').')", n2,
         dsyevd_max_order);
    Pause_and_Stop();
  }
  Copy_Large(r.EV, r.internal_GP2);
  r.eigval.assign(n2, 0.0);
  const int info = Call_dsyevd(n2, r.EV.data(), r.eigval.data());
  if (info != 0) {
    con::write("(' ERROR: dsyevd of MKL could not solve eigenvalues/vectors of internal_GP2',/,' info = ',I12)", info);
    log_only("('ERROR: dsyevd of MKL could not solve eigenvalues/vectors of internal_GP2',/,' info = ',I12)", info);
    Pause_and_Stop();
  }
  // Quiet comparisons: a value that is not a number counts as zero, without a trap.
  int positive = 0, negative = 0, zero = 0;
  for (double v : r.eigval) {
    if (std::isgreater(v, 0.0))
      ++positive;
    else if (std::isless(v, 0.0))
      ++negative;
    else
      ++zero;
  }
  if (positive != n2) {
    blank_line_both();
    both("('ERROR: Eigenanalysis of internal_GP2 returned non-positive eigenvalue(s):')");
    both("('negative: ',I6,', zero: ',I6,', positive: ',I6)", negative, zero, positive);
    con::DPause_for_Enter();
    for (int i = 0; i < n2; ++i) both("(I10,ES15.6)", i + 1, r.eigval[i]);
    both("('First (most-negative) eigenvalue has this eigenvector:')");
    for (int i = 0; i < n2; ++i) both("(I10,ES15.6)", i + 1, r.EV[i]);
    throw con::Stop{1};
  }
  blank_line_both();
  both("('Eigenanalysis finished and succeeded.')");
}

void Project_Misfit() {
  Run& r = run();
  const std::size_t nb = r.n_bench, n2 = r.N2;
  r.d.assign(n2, 0.0);
  for (std::size_t i = 0; i < nb; ++i) {
    r.d[2 * i] = 0.0 - r.err_E[i];
    r.d[2 * i + 1] = 0.0 - r.err_N[i];
  }
  // Each coefficient is summed in increasing row order, whichever core does it; four
  // columns at a time keep four independent sums in flight.
  r.d_on_EV.assign(n2, 0.0);
  const double* ev = r.EV.data();
  const double* d = r.d.data();
  double* on_ev = r.d_on_EV.data();
  const std::size_t per_task = (Columns_Per_Task(n2) + 3) / 4 * 4;
  Run_Tasks(static_cast<int>((n2 + per_task - 1) / per_task), [&](int k) {
    const std::size_t j1 = std::min(n2, (static_cast<std::size_t>(k) + 1) * per_task);
    std::size_t j = static_cast<std::size_t>(k) * per_task;
    for (; j + 4 <= j1; j += 4) {
      const double* c0 = ev + j * n2;
      const double* c1 = c0 + n2;
      const double* c2 = c1 + n2;
      const double* c3 = c2 + n2;
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (std::size_t i = 0; i < n2; ++i) {
        s0 += c0[i] * d[i];
        s1 += c1[i] * d[i];
        s2 += c2[i] * d[i];
        s3 += c3[i] * d[i];
      }
      on_ev[j] = s0;
      on_ev[j + 1] = s1;
      on_ev[j + 2] = s2;
      on_ev[j + 3] = s3;
    }
    for (; j < j1; ++j) {
      const double* c = ev + j * n2;
      double s = 0;
      for (std::size_t i = 0; i < n2; ++i) s += c[i] * d[i];
      on_ev[j] = s;
    }
  });
  // EV_scaled takes the memory of the eigen-solver's workspace, resident already.
  Resize_Large(r.EV_scaled, n2 * n2);
  double* scaled = r.EV_scaled.data();
  const double* lambda = r.eigval.data();
  const std::size_t columns = Columns_Per_Task(n2);
  Run_Tasks(static_cast<int>((n2 + columns - 1) / columns), [&](int k) {
    const std::size_t c1 = std::min(n2, (static_cast<std::size_t>(k) + 1) * columns);
    for (std::size_t c = static_cast<std::size_t>(k) * columns; c < c1; ++c) {
      const double f = std::sqrt(lambda[c]);
      const double* in = ev + c * n2;
      double* out = scaled + c * n2;
      for (std::size_t i = 0; i < n2; ++i) out[i] = in[i] * f;
    }
  });
}

void Match_and_Eigen() {
  Match_Benchmarks();
  Shrink_Covariance();
  Eigen_Analysis();
  Project_Misfit();
}

}  // namespace vs
