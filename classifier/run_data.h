// The data of one run of the analysis, shared by the readers, the linear-algebra
// section and the graphics section. Vectors are 0-based; the stored benchmark numbers
// (gps_index, bench_index, pert_eigen) are 1-based, 0 meaning "none". Matrices are
// column-major in one vector each, as LAPACK takes them: element (i, j), both 0-based,
// of an n-row matrix is at [i + j * n].
#pragma once

#include <string>
#include <vector>

#include "classifier/parallel.h"

namespace vs {

struct Run {
  // Parameter file.
  std::string param_file;
  std::string token_line;    // first word of line 1
  std::string token;         // token_line without a leading underscore
  std::string gps_file;      // first word of line 16
  std::string gp2_file;      // first word of line 17
  std::string fault_file;    // first word of line 13: first default fault-trace file
  std::string feg_file;      // first word of line 20: first default grid file
  std::string svo_file;      // "g" + token_line + ".svo"

  // Benchmark file and covariance.
  int N_gps = 0;
  std::vector<double> gps_Elon, gps_Nlat;
  std::vector<std::string> gps_SITE;
  Large_Vector full_GP2;  // 2 N_gps square

  // Misfit file.
  int n_bench = 0;
  std::vector<double> Elon, Nlat, vEsig, vNsig, corre, err_E, err_N;
  std::vector<std::string> SITE;

  // Matching, shrinking, eigen-analysis. full_GP2 is released once internal_GP2 is
  // built: nothing after the shrinking reads it.
  std::vector<int> gps_index;    // per misfit benchmark
  std::vector<int> bench_index;  // per .GPS benchmark
  int N2 = 0;                    // 2 n_bench: row 2i East, 2i+1 North of misfit benchmark i
  Large_Vector internal_GP2, EV, EV_scaled;  // N2 square; EV and EV_scaled by columns
  std::vector<double> eigval, d, d_on_EV;          // N2; eigval ascending

  // Perturbation table of the covariance-builder log (after null ones are condensed out).
  std::string ellipsar_log;
  int n_pert = 0;
  std::vector<std::string> pert_name, pert_text1, pert_text2;  // 15 characters; as read
  std::vector<int> pert_class;                                 // 1 reference frame, 2 local
  std::vector<double> pert_vec, pert_unit;  // N2 x n_pert
  std::vector<double> pert_norm;
  bool has_class1 = false, has_class2 = false;  // from the headers, before condensing

  // Grouping, splitting, fit.
  std::vector<bool> eigen_taken;                  // N2
  std::vector<int> pert_eigen, eigen_group;       // n_pert (1-based eigenvector), N2 (1, 2 or 3)
  std::vector<double> resid_12, resid_3, amplitude, fit_class1, fit_class2;  // N2, amplitude n_pert
  std::vector<double> vEsig1, vNsig1, corre1, vEsig2, vNsig2, corre2;        // n_bench
};

Run& run();

}  // namespace vs
