// The uncertainty ellipses of classes 1 and 2, the ellipse table and the end of the
// linear-algebra section.
#include <cmath>
#include <cstddef>

#include "classifier/linalg.h"
#include "classifier/log.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"

namespace vs {

// Treats each perturbation as an independent one-sigma vector: for each benchmark and class, the
// squares and cross products of its East and North parts are summed over the perturbations. With
// (3,1) and (4,0) the sums are ee=25, en=3, nn=1, giving sigmas 5 and 1 and correlation 0.6.
void Class_Ellipses() {
  Run& r = run();
  const std::size_t nb = r.n_bench, n2 = r.N2;
  // Zeros stay wherever a class yields no ellipse, so the table prints 0.00 there.
  for (auto* v : {&r.vEsig1, &r.vNsig1, &r.corre1, &r.vEsig2, &r.vNsig2, &r.corre2}) v->assign(nb, 0.0);
  for (std::size_t i = 0; i < nb; ++i) {
    double ee[2] = {0, 0}, en[2] = {0, 0}, nn[2] = {0, 0};
    for (int j = 0; j < r.n_pert; ++j) {
      const int k = r.pert_class[j] - 1;
      if (k != 0 && k != 1) continue;
      // Taken from pert_vec, not pert_unit, because the sigmas need the full size in mm/a.
      const double e = r.pert_vec[2 * i + j * n2], n = r.pert_vec[2 * i + 1 + j * n2];
      ee[k] += e * e;
      en[k] += e * n;
      nn[k] += n * n;
    }
    double* sig_e[2] = {&r.vEsig1[i], &r.vEsig2[i]};
    double* sig_n[2] = {&r.vNsig1[i], &r.vNsig2[i]};
    double* corr[2] = {&r.corre1[i], &r.corre2[i]};
    for (int k = 0; k < 2; ++k) {
      // Reached in one component only, or not at all: no ellipse of this class.
      if (!(ee[k] > 0 && nn[k] > 0)) continue;
      *sig_e[k] = std::sqrt(ee[k]);
      *sig_n[k] = std::sqrt(nn[k]);
      *corr[k] = en[k] / (*sig_e[k] * *sig_n[k]);
    }
  }
}

// Classes 1 and 2 are computed here first; class 3 prints values already held in the run data.
void Ellipse_Table() {
  Run& r = run();
  Class_Ellipses();
  blank_line_both();
  both("('Parameters of uncertainty ellipses for internal benchmarks, by misfit class:')");
  both("('                CLASS-1:          CLASS-2:          CLASS-3:              ')");
  both("('   Elon   Nlat  vEsig vNsig corre vEsig vNsig corre vEsig vNsig corre SITE')");
  for (int i = 0; i < r.n_bench; ++i)
    both("(F8.3,F7.3,9F6.2,' ',A)", r.Elon[i], r.Nlat[i], r.vEsig1[i], r.vNsig1[i], r.corre1[i], r.vEsig2[i],
         r.vNsig2[i], r.corre2[i], r.vEsig[i], r.vNsig[i], r.corre[i], trimmed(r.SITE[i]));

  log_only("(A)", "");
  log_only("('Linear-algebra section completed.')");
  // The log's last line must precede this; a failed close stops the run before the console reports
  // completion.
  if (!close_log()) Pause_and_Stop();
  con::write("(' '/' Linear-algebra section completed.')");
  con::DPause_for_Enter();
}

}  // namespace vs
