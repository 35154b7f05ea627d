// Least-squares amplitudes of the perturbations and the amplitude reports.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "classifier/lapack.h"
#include "classifier/linalg.h"
#include "classifier/log.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"

namespace vs {

namespace {

const std::string dash_rule(79, '-');

void measure_line(const Measures& m) {
  both("('m1 = ',F7.3,' mm/a, m2 = ',F7.3,' mm/a, m3 = ',F7.3,' mm/a')", m.m1, m.m2, m.m3);
  both("(A)", dash_rule);
}

void block(std::string_view title, const std::vector<double>& v) {
  both("(A)", title);
  measure_line(Amplitude_Measures(v.data(), run().n_bench));
}

void legend() {
  both("('    m1 = mean velocity magnitude across benchmarks, mm/a')");
  both("('    m2 = RMS  velocity magnitude across benchmarks, mm/a')");
  both("('    m3 = peak velocity magnitude across benchmarks, mm/a')");
}

// The first table's log rule keeps a leading blank; the second's does not.
void table_heading(bool first) {
  blank_line_both();
  both("('Amplitude measures of various classes of')");
  both("('actual post-Straven unfit-velocity residuals:')");
  legend();
  if (first) {
    con::write("(A)", " " + dash_rule);
    log_only("(A)", " " + dash_rule);
  } else {
    both("(A)", dash_rule);
  }
}

void perturbation_report() {
  Run& r = run();
  const std::size_t n = r.N2;
  blank_line_both();
  both("('Amplitude measures of each perturbation added by Ellipsar')");
  both("('in actual post-Straven unfit-velocity residuals:')");
  legend();
  both("(A)", dash_rule);
  std::vector<double> w(n);
  for (int j = 0; j < r.n_pert; ++j) {
    const std::string& name = r.pert_name[j];
    both("(A)", name);
    both("(A)", trimmed(name.compare(0, 5, "EXTRA") == 0 ? r.pert_text1[j] : r.pert_text2[j]));
    const double a = r.amplitude[j];
    const double* unit = r.pert_unit.data() + j * n;
    for (std::size_t i = 0; i < n; ++i) w[i] = a * unit[i];
    const Measures m = Amplitude_Measures(w.data(), r.n_bench);
    both("('m1 = ',F7.3,' mm/a, m2 = ',F7.3,' mm/a, m3 = ',F7.3,' mm/a')", m.m1, m.m2, m.m3);
    both("('Amplitude of this perturbation = ',F7.3,' mm/a')", a);
    both("('Amplitude in units of sigma (dimensionless) = ',F7.3)", a / r.pert_norm[j]);
    both("(A)", dash_rule);
  }
  con::DPause_for_Enter();
}

// The description line of a perturbation, as its report shows it.
std::string_view description(int j) {
  const Run& r = run();
  return trimmed(r.pert_name[j].compare(0, 5, "EXTRA") == 0 ? r.pert_text1[j] : r.pert_text2[j]);
}

// With R the triangle of the QR factors that dgels leaves (m rows, n columns, m >= n),
// column j lies in the span of the columns before it when |R(j,j)| is no larger than
// this: the rounding level of a factorisation of that size, against the largest |R(k,k)|.
double negligible_diagonal(int m, int n, const double* qr) {
  double largest = 0;
  for (int j = 0; j < n; ++j) largest = std::max(largest, std::fabs(qr[j + j * static_cast<std::size_t>(m)]));
  return std::max(m, n) * std::numeric_limits<double>::epsilon() * largest;
}

// The first such column, 1-based as the info of dgels counts; 0 when there is none.
int first_dependent_column(int m, int n, const double* qr) {
  const double negligible = negligible_diagonal(m, n, qr);
  for (int j = 0; j < n; ++j)
    if (!(std::fabs(qr[j + j * static_cast<std::size_t>(m)]) > negligible)) return j + 1;
  return 0;
}

// After a rank-deficient fit: which perturbations the fit cannot tell apart. A dependent
// column's coefficients over the independent columns before it follow from R alone.
void name_dependent_perturbations(int m, int n, const double* qr) {
  const auto R = [&](int i, int j) { return qr[i + j * static_cast<std::size_t>(m)]; };
  const double tolerance = negligible_diagonal(m, n, qr);
  const auto numbers = [](const std::vector<int>& list) {
    std::string s;
    for (int i : list) {
      s += s.empty() ? "#" : ", #";
      s += std::to_string(i + 1);
    }
    return s;
  };
  // Dependent columns with the same independent ones behind them share a line.
  struct Relation {
    std::vector<int> of, dependent;
  };
  std::vector<Relation> relations;
  std::vector<int> independent;
  std::vector<bool> named(n, false);
  std::vector<double> c(n);
  for (int l = 0; l < n; ++l) {
    if (std::fabs(R(l, l)) > tolerance) {
      independent.push_back(l);
      continue;
    }
    // Back substitution over the independent columns before l.
    double biggest = 0;
    for (std::size_t t = independent.size(); t-- > 0;) {
      const int i = independent[t];
      double sum = R(i, l);
      for (std::size_t u = t + 1; u < independent.size(); ++u) sum -= R(i, independent[u]) * c[independent[u]];
      c[i] = sum / R(i, i);
      biggest = std::max(biggest, std::fabs(c[i]));
    }
    std::vector<int> of;
    for (int i : independent)
      if (std::fabs(c[i]) > 1.0E-6 * biggest) of.push_back(i);
    auto same = std::find_if(relations.begin(), relations.end(), [&](const Relation& x) { return x.of == of; });
    if (same == relations.end())
      relations.push_back({of, {l}});
    else
      same->dependent.push_back(l);
    for (int i : of) named[i] = true;
    named[l] = true;
  }
  both("('Over the benchmarks kept, these perturbations cannot be told apart',/,"
       "'(numbered in the order of the log, null perturbations left out):')");
  for (const Relation& x : relations) {
    const bool one = x.dependent.size() == 1;
    const char* verb = x.of.empty()       ? (one ? " is null" : " are null")
                       : x.of.size() == 1 ? (one ? " has the direction of " : " have the direction of ")
                                          : (one ? " is a combination of " : " are combinations of ");
    both("('   ',A,A,A)", numbers(x.dependent), verb, numbers(x.of));
  }
  for (int j = 0; j < n; ++j)
    if (named[j]) both("('   #',I0,': ',A,' ',A)", j + 1, run().pert_name[j], description(j));
}

}  // namespace

Measures Amplitude_Measures(const double* v, int n_bench) {
  Measures m;
  double sum = 0, sum_squares = 0;
  for (int i = 0; i < n_bench; ++i) {
    const double e = v[2 * i], n = v[2 * i + 1];
    const double speed = std::sqrt(e * e + n * n);
    sum += speed;
    sum_squares += speed * speed;
    if (speed > m.m3) m.m3 = speed;
  }
  if (n_bench > 0) {
    m.m1 = sum / n_bench;
    m.m2 = std::sqrt(sum_squares / n_bench);
  }
  return m;
}

void Solve_Amplitudes() {
  Run& r = run();
  const int p = r.n_pert, n2 = r.N2;
  std::vector<double> a = r.pert_unit;
  std::vector<double> b = r.resid_12;
  int info = Call_dgels(n2, p, a.data(), b.data());
  // dgels stops only at an exact zero on the diagonal of R; one at the rounding level of
  // the other columns is as singular, and would give amplitudes of 1E15 or an overflow.
  // The first column found so is reported as dgels reports an exact zero.
  if (info >= 0) {
    const int dependent = first_dependent_column(n2, p, a.data());
    if (dependent > 0) info = dependent;
  }
  if (info != 0) {
    con::write(
        "(' ERROR: dgels of MKL could not solve overdetermined amplitudes problem by least-squares.',/,' info = ',I12)",
        info);
    log_only(
        "('ERROR: dgels of MKL could not solve overdetermined amplitudes problem by least-squares.',/,' info = ',I12)",
        info);
    if (info > 0) name_dependent_perturbations(n2, p, a.data());
    Pause_and_Stop();
  }
  r.amplitude.assign(b.begin(), b.begin() + p);
}

void Build_Class_Fits() {
  Run& r = run();
  const std::size_t n = r.N2;
  r.fit_class1.assign(n, 0.0);
  r.fit_class2.assign(n, 0.0);
  for (int j = 0; j < r.n_pert; ++j) {
    double* target = r.pert_class[j] == 1 ? r.fit_class1.data() : r.pert_class[j] == 2 ? r.fit_class2.data() : nullptr;
    if (!target) continue;
    const double a = r.amplitude[j];
    const double* unit = r.pert_unit.data() + j * n;
    for (std::size_t i = 0; i < n; ++i) target[i] += a * unit[i];
  }
}

void Fit_Amplitudes() {
  Run& r = run();
  table_heading(true);
  block("Classes 1 & 2 = Frame-loosening residuals & local noise residuals:", r.resid_12);
  block("Class 3 = Residuals controlled by original .GPS uncertainties:", r.resid_3);
  block("Total unfit velocity residuals (Classes 1, 2, & 3):", r.d);
  con::DPause_for_Enter();

  blank_line_both();
  both("('Attempting to solve over-determined linear system for amplitudes of ',I4,' perturbations.')", r.n_pert);
  Solve_Amplitudes();
  perturbation_report();

  Build_Class_Fits();
  table_heading(false);
  block("Class 1 = Unfit velocity residuals attributed to reference frame error:", r.fit_class1);
  block("Class 2 = Unfit velocity residuals attributed to local noise sources:", r.fit_class2);
  block("Class 3 = Residuals controlled by original .GPS uncertainties:", r.resid_3);
  block("Total unfit GPS velocity residuals (Classes 1, 2, & 3):", r.d);
  con::DPause_for_Enter();
}

}  // namespace vs
