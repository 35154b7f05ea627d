// Pairing of the perturbations with eigenvectors, the three eigenvector groups and the
// split of the misfit vector into its class-1-and-2 and class-3 parts.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "classifier/lapack.h"
#include "classifier/linalg.h"
#include "classifier/log.h"
#include "classifier/parallel.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"

namespace vs {

void Pair_Perturbations() {
  Run& r = run();
  const int p = r.n_pert, n2 = r.N2;
  const std::size_t n = n2;
  if (p > n2) {
    both("('ERROR: The covariance-builder log holds ',I0,' perturbations, but internal_GP2 has only ',I0,' eigenvectors;')",
         p, n2);
    both("('       every perturbation needs an eigenvector of its own, so they cannot be paired.')");
    Pause_and_Stop();
  }
  // Squared distances between each perturbation and each scaled eigenvector, both signs:
  // |p -+ s|^2 = |p|^2 + |s|^2 -+ 2 p.s, with all the dot products in one matrix product.
  std::vector<double> dots(n * p);
  Product_AtB(n2, p, n2, r.EV_scaled.data(), r.pert_vec.data(), dots.data());
  std::vector<double> s_squared(n, 0.0);
  const std::size_t columns = Columns_Per_Task(n);
  Run_Tasks(static_cast<int>((n + columns - 1) / columns), [&](int k) {
    const std::size_t m1 = std::min(n, (static_cast<std::size_t>(k) + 1) * columns);
    for (std::size_t m = static_cast<std::size_t>(k) * columns; m < m1; ++m) {
      const double* s = r.EV_scaled.data() + m * n;
      double sum = 0;
      for (std::size_t i = 0; i < n; ++i) sum += s[i] * s[i];
      s_squared[m] = sum;
    }
  });

  r.eigen_taken.assign(n, false);
  r.pert_eigen.assign(p, 0);
  for (int l = 0; l < p; ++l) {
    const double* v = r.pert_vec.data() + l * n;
    double p_squared = 0;
    for (std::size_t i = 0; i < n; ++i) p_squared += v[i] * v[i];
    double best = 9.999E101;
    int choice = 0;
    for (std::size_t m = 0; m < n; ++m) {
      if (r.eigen_taken[m]) continue;
      const double base = p_squared + s_squared[m];
      const double twice_dot = 2.0 * dots[m + l * n];
      const double d_minus = base - twice_dot;
      const double d_plus = base + twice_dot;
      if (d_minus < best) {
        best = d_minus;
        choice = static_cast<int>(m) + 1;
      }
      if (d_plus < best) {
        best = d_plus;
        choice = static_cast<int>(m) + 1;
      }
    }
    if (choice == 0) {
      both("('ERROR: Perturbation #',I0,' (',A,') found no free eigenvector to pair with.')", l + 1,
           trimmed(r.pert_name[l]));
      Pause_and_Stop();
    }
    r.pert_eigen[l] = choice;
    r.eigen_taken[choice - 1] = true;
  }

  r.eigen_group.assign(n, 3);
  for (int l = 0; l < p; ++l) r.eigen_group[r.pert_eigen[l] - 1] = r.pert_class[l];
}

void Split_Residual() {
  Run& r = run();
  const std::size_t n = r.N2;
  r.resid_12.assign(n, 0.0);
  r.resid_3.assign(n, 0.0);
  // Rows in blocks over the cores; within a row the terms are added in eigenvector order,
  // whichever core does it.
  const std::size_t rows = std::max<std::size_t>(64, (n / (4 * static_cast<std::size_t>(Core_Count())) + 7) / 8 * 8);
  double* out_12 = r.resid_12.data();
  double* out_3 = r.resid_3.data();
  Run_Tasks(static_cast<int>((n + rows - 1) / rows), [&](int k) {
    const std::size_t i0 = static_cast<std::size_t>(k) * rows, i1 = std::min(n, i0 + rows);
    for (std::size_t m = 0; m < n; ++m) {
      const double c = r.d_on_EV[m];
      const double* e = r.EV.data() + m * n;
      double* target = r.eigen_group[m] == 3 ? out_3 : out_12;
      for (std::size_t i = i0; i < i1; ++i) target[i] += c * e[i];
    }
  });
}

void Group_Eigenvectors() {
  Pair_Perturbations();
  Split_Residual();
}

}  // namespace vs
