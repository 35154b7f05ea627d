// The steps of the linear-algebra section, callable one by one (the tests and the
// benchmarks drive them separately; the sections of sections.h run them in order).
#pragma once

#include <string>
#include <string_view>

namespace vs {

// ---- Match_and_Eigen ----------------------------------------------------------------
void Match_Benchmarks();        // gps_index and bench_index (stops when a benchmark finds no partner)
void Shrink_Covariance();       // internal_GP2; full_GP2 is released, nothing later reads it
void Eigen_Analysis();          // eigval and EV, with the checks and their reports
void Project_Misfit();          // d, d_on_EV and EV_scaled

// ---- Group_Eigenvectors -------------------------------------------------------------
void Pair_Perturbations();      // eigen_taken, pert_eigen, eigen_group
void Split_Residual();          // resid_12 and resid_3

// ---- Fit_Amplitudes -----------------------------------------------------------------
struct Measures {
  double m1 = 0, m2 = 0, m3 = 0;  // mean, RMS and peak speed over the benchmarks, mm/a
};
Measures Amplitude_Measures(const double* v, int n_bench);
void Solve_Amplitudes();        // amplitude (stops on a dgels failure or a rank-deficient system)
void Build_Class_Fits();        // fit_class1 and fit_class2

// ---- Ellipse_Table ------------------------------------------------------------------
void Class_Ellipses();          // vEsig1 .. corre2

// ---- shared by the steps --------------------------------------------------------------
std::string_view trimmed(std::string_view s);  // trailing blanks cut
void blank_line_both();         // an empty line on the screen and in the log
[[noreturn]] void Pause_and_Stop();  // after an error message: the pause, then the end of the run

// Squared distance in degrees from (lon1, lat1) to (lon2, lat2), the longitude difference
// brought within +-180: how benchmarks are paired by position.
inline double squared_degree_distance(double lon1, double lat1, double lon2, double lat2) {
  double dlon = lon1 - lon2;
  if (dlon > 180.0) {
    dlon -= 360.0;
    if (dlon > 180.0) dlon -= 360.0;
  }
  if (dlon < -180.0) {
    dlon += 360.0;
    if (dlon < -180.0) dlon += 360.0;
  }
  const double dlat = lat1 - lat2;
  return dlon * dlon + dlat * dlat;
}

}  // namespace vs
