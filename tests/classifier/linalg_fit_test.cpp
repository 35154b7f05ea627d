// Pairing of perturbations with eigenvectors, the residual split, the amplitude fit, the
// reports and the ellipse table.
#include <cstdio>
#include <random>

#include "linalg_support.h"

namespace {

using linalg_test::find_line;
using linalg_test::has_line;
using linalg_test::Sandbox;
using linalg_test::stop_status;

const std::string dashes(79, '-');

// The perturbation table as the log reader leaves it, from raw vectors over N2 rows.
void set_perturbations(const std::vector<std::vector<double>>& vecs, const std::vector<int>& classes,
                       const std::vector<std::string>& names = {}) {
  vs::Run& r = vs::run();
  const std::size_t n2 = r.N2, p = vecs.size();
  r.n_pert = static_cast<int>(p);
  r.pert_vec.clear();
  r.pert_unit.clear();
  r.pert_norm.clear();
  for (const auto& v : vecs) {
    double sum = 0;
    for (double x : v) sum += x * x;
    const double norm = std::sqrt(sum);
    r.pert_norm.push_back(norm);
    for (std::size_t i = 0; i < n2; ++i) {
      r.pert_vec.push_back(v[i]);
      r.pert_unit.push_back(v[i] / norm);
    }
  }
  r.pert_class = classes;
  r.pert_name.assign(p, "VOLCANO        ");
  for (std::size_t j = 0; j < names.size(); ++j) r.pert_name[j] = names[j];
  r.pert_text1.assign(p, "first line");
  r.pert_text2.assign(p, "second line");
}

// `count` orthonormal vectors of `rows` components, by Gram-Schmidt from seeded normal
// deviates.
std::vector<std::vector<double>> orthonormal(int count, int rows, std::mt19937_64& gen) {
  std::normal_distribution<double> normal;
  std::vector<std::vector<double>> q;
  while (static_cast<int>(q.size()) < count) {
    std::vector<double> v(rows);
    for (double& x : v) x = normal(gen);
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& b : q) {
        double dot = 0;
        for (int i = 0; i < rows; ++i) dot += v[i] * b[i];
        for (int i = 0; i < rows; ++i) v[i] -= dot * b[i];
      }
    double norm = 0;
    for (double x : v) norm += x * x;
    for (double& x : v) x /= std::sqrt(norm);
    q.push_back(v);
  }
  return q;
}

// Two benchmarks with the covariance diag(1, 4, 9, 16): eigenvector m is the unit vector
// m, scaled by sqrt of 1, 4, 9 or 16.
void diagonal_network() {
  linalg_test::set_network(2, {1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 9, 0, 0, 0, 0, 16});
  vs::Run& r = vs::run();
  r.err_E = {-1, -3};
  r.err_N = {-2, -4};
  vs::Match_and_Eigen();
}

TEST(PairPerturbations, GreedyNearestScaledEigenvector) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> vecs;
    std::vector<int> classes, pert_eigen, eigen_group;
  } cases[] = {
      {"minus a scaled eigenvector pairs with it", {{0, -2, 0, 0}}, {1}, {2}, {3, 1, 3, 3}},
      {"the first in log order takes the eigenvector both are nearest",
       {{0, 0, 2.9, 0}, {0, 0, 3.1, 0}},
       {2, 1},
       {3, 1},
       {1, 3, 2, 3}},
      {"length counts as well as direction", {{0, 0, 0, 1.1}}, {2}, {1}, {2, 3, 3, 3}},
      {"as many perturbations as eigenvectors",
       {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 4}},
       {1, 2, 2, 1},
       {1, 2, 3, 4},
       {1, 2, 2, 1}},
  };
  for (const Case& c : cases) {
    Sandbox box;
    diagonal_network();
    set_perturbations(c.vecs, c.classes);
    ASSERT_EQ(stop_status(vs::Group_Eigenvectors), std::nullopt) << c.what;
    EXPECT_EQ(vs::run().pert_eigen, c.pert_eigen) << c.what;
    EXPECT_EQ(vs::run().eigen_group, c.eigen_group) << c.what;
  }
  // With every eigenvector claimed, class 3 is empty and classes 1 and 2 hold all of d.
  const vs::Run& r = vs::run();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(r.resid_12[i], r.d[i], 1e-14);
    EXPECT_EQ(r.resid_3[i], 0.0);
  }
}

TEST(PairPerturbations, MorePerturbationsThanEigenvectorsStop) {
  Sandbox box("\n");
  diagonal_network();
  set_perturbations({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}}, {2, 2, 2, 2, 2});
  EXPECT_EQ(stop_status(vs::Group_Eigenvectors), 1);
  EXPECT_TRUE(has_line(box.log_lines(),
                       "ERROR: The covariance-builder log holds 5 perturbations, but internal_GP2 has only 4 eigenvectors;"))
      << box.log_text();
  EXPECT_NE(box.screen.find("Press [Enter]..."), std::string::npos);
}

TEST(FitAmplitudes, RankDeficientSystemStops) {
  Sandbox box("\n\n");
  // Two perturbations with the same direction: the second column of R is exactly 0.
  linalg_test::set_network(2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 6});
  vs::Match_and_Eigen();
  set_perturbations({{0, 0, 0, 2}, {0, 0, 0, 1}}, {2, 2});
  vs::Group_Eigenvectors();
  EXPECT_EQ(stop_status(vs::Fit_Amplitudes), 1);
  const auto log = box.log_lines();
  const long at =
      find_line(log, "ERROR: dgels of MKL could not solve overdetermined amplitudes problem by least-squares.");
  ASSERT_GE(at, 0) << box.log_text();
  EXPECT_EQ(log[at + 1], " info =            2");
  const auto screen = box.screen_lines();
  const long s = find_line(screen, "ERROR: dgels of MKL could not solve overdetermined amplitudes problem by least-squares.");
  ASSERT_GE(s, 0) << box.screen;
  EXPECT_EQ(screen[s + 1].substr(0, 19), "info =            2");
}

// Two benchmarks, covariance I + p1 p1' + p2 p2' with p1 = (3, 4, 0, 0) (reference frame)
// and p2 = (0, 0, 0, 2) (an EXTRA term); misfit d = 2 p1 - p2 + n with n = (0.8, -0.6,
// 0.5, 0) orthogonal to both. Every figure below is worked out by hand.
TEST(FitAmplitudes, ReportsAndEllipseTable) {
  Sandbox box("\n\n\n\n");
  std::vector<double> cov(16, 0.0);
  const double p1[4] = {3, 4, 0, 0}, p2[4] = {0, 0, 0, 2};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) cov[i + 4 * j] = (i == j) + p1[i] * p1[j] + p2[i] * p2[j];
  linalg_test::set_network(2, cov);
  vs::Run& r = vs::run();
  r.err_E = {-6.8, -0.5};
  r.err_N = {-7.4, 2.0};
  vs::Match_and_Eigen();
  set_perturbations({{3, 4, 0, 0}, {0, 0, 0, 2}}, {1, 2}, {"REFERENCE-FRAME", "EXTRA term     "});
  r.pert_text1 = {"frame one", "extra one   "};
  r.pert_text2 = {"frame two  ", "extra two"};
  vs::Group_Eigenvectors();
  ASSERT_EQ(stop_status(vs::Fit_Amplitudes), std::nullopt) << box.screen;
  ASSERT_EQ(stop_status(vs::Ellipse_Table), std::nullopt) << box.screen;
  EXPECT_FALSE(vs::log().is_open());

  const std::string legend[] = {"    m1 = mean velocity magnitude across benchmarks, mm/a",
                                "    m2 = RMS  velocity magnitude across benchmarks, mm/a",
                                "    m3 = peak velocity magnitude across benchmarks, mm/a"};
  const std::vector<std::string> expected = {
      "",
      "Amplitude measures of various classes of",
      "actual post-Straven unfit-velocity residuals:",
      legend[0], legend[1], legend[2],
      " " + dashes,
      "Classes 1 & 2 = Frame-loosening residuals & local noise residuals:",
      "m1 =   6.000 mm/a, m2 =   7.211 mm/a, m3 =  10.000 mm/a",
      dashes,
      "Class 3 = Residuals controlled by original .GPS uncertainties:",
      "m1 =   0.750 mm/a, m2 =   0.791 mm/a, m3 =   1.000 mm/a",
      dashes,
      "Total unfit velocity residuals (Classes 1, 2, & 3):",
      "m1 =   6.056 mm/a, m2 =   7.254 mm/a, m3 =  10.050 mm/a",
      dashes,
      "",
      "Attempting to solve over-determined linear system for amplitudes of    2 perturbations.",
      "",
      "Amplitude measures of each perturbation added by Ellipsar",
      "in actual post-Straven unfit-velocity residuals:",
      legend[0], legend[1], legend[2],
      dashes,
      "REFERENCE-FRAME",
      "frame two",
      "m1 =   5.000 mm/a, m2 =   7.071 mm/a, m3 =  10.000 mm/a",
      "Amplitude of this perturbation =  10.000 mm/a",
      "Amplitude in units of sigma (dimensionless) =   2.000",
      dashes,
      "EXTRA term     ",
      "extra one",
      "m1 =   1.000 mm/a, m2 =   1.414 mm/a, m3 =   2.000 mm/a",
      "Amplitude of this perturbation =  -2.000 mm/a",
      "Amplitude in units of sigma (dimensionless) =  -1.000",
      dashes,
      "",
      "Amplitude measures of various classes of",
      "actual post-Straven unfit-velocity residuals:",
      legend[0], legend[1], legend[2],
      dashes,
      "Class 1 = Unfit velocity residuals attributed to reference frame error:",
      "m1 =   5.000 mm/a, m2 =   7.071 mm/a, m3 =  10.000 mm/a",
      dashes,
      "Class 2 = Unfit velocity residuals attributed to local noise sources:",
      "m1 =   1.000 mm/a, m2 =   1.414 mm/a, m3 =   2.000 mm/a",
      dashes,
      "Class 3 = Residuals controlled by original .GPS uncertainties:",
      "m1 =   0.750 mm/a, m2 =   0.791 mm/a, m3 =   1.000 mm/a",
      dashes,
      "Total unfit GPS velocity residuals (Classes 1, 2, & 3):",
      "m1 =   6.056 mm/a, m2 =   7.254 mm/a, m3 =  10.050 mm/a",
      dashes,
      "",
      "Parameters of uncertainty ellipses for internal benchmarks, by misfit class:",
      "                CLASS-1:          CLASS-2:          CLASS-3:              ",
      "   Elon   Nlat  vEsig vNsig corre vEsig vNsig corre vEsig vNsig corre SITE",
      // Class 2 reaches benchmark 2 in its North component only: no ellipse.
      " 170.000-40.000  3.00  4.00  1.00  0.00  0.00  0.00  1.00  1.00  0.00 M1",
      " 171.000-40.000  0.00  0.00  0.00  0.00  0.00  0.00  1.00  1.00  0.00 M2",
      "",
      "Linear-algebra section completed.",
  };
  const auto log = box.log_lines();
  const long at = find_line(log, "Amplitude measures of various classes of");
  ASSERT_GE(at, 1) << box.log_text();
  ASSERT_EQ(log.size() - (at - 1), expected.size()) << box.log_text();
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(log[at - 1 + k], expected[k]) << "log line " << k;

  // The screen shows the same lines, with the pauses between; only the first table's
  // rule loses its blank to the carriage control. (Empty lines are left out of this
  // comparison: where they fall around a pause is the console's affair.)
  std::vector<std::string> screen, want;
  for (const auto& line : box.screen_lines())
    if (!line.empty() && line.rfind("Press [Enter]...", 0) != 0) screen.push_back(line);
  for (std::size_t k = 0; k < expected.size(); ++k)
    if (!expected[k].empty()) want.push_back(k == 6 ? dashes : expected[k]);
  const long s = find_line(screen, "Amplitude measures of various classes of");
  ASSERT_GE(s, 0) << box.screen;
  ASSERT_EQ(screen.size() - s, want.size()) << box.screen;
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(screen[s + k], want[k]) << "screen line " << k;
  std::size_t pauses = 0;
  for (std::size_t at2 = box.screen.find("Press [Enter]..."); at2 != std::string::npos;
       at2 = box.screen.find("Press [Enter]...", at2 + 1))
    ++pauses;
  EXPECT_EQ(pauses, 4u);
}

// A run with known injected amplitudes: isotropic sigmas of 1 mm/a, perturbations
// orthogonal over the benchmarks, noise orthogonal to them. The fit must give back the
// amplitudes in units of each perturbation's sigma.
TEST(FitAmplitudes, InjectedAmplitudesComeBack) {
  Sandbox box("\n\n\n\n\n\n");
  const int nb = 30, n2 = 2 * nb, p = 5;
  std::mt19937_64 gen(12345);
  // Orthonormal directions, given lengths of 4 to 8 mm/a below.
  const std::vector<std::vector<double>> q = orthonormal(p + 1, n2, gen);
  const double amplitude[p] = {1.25, -0.5, 2.0, 0.75, -1.5};  // in sigmas
  const int classes[p] = {1, 1, 2, 2, 2};
  std::vector<std::vector<double>> pv(p, std::vector<double>(n2));
  std::vector<double> d(n2, 0.0), noise(n2), fit1(n2, 0.0), fit2(n2, 0.0);
  for (int l = 0; l < p; ++l)
    for (int i = 0; i < n2; ++i) pv[l][i] = (4.0 + l) * q[l][i];
  for (int i = 0; i < n2; ++i) noise[i] = 2.0 * q[p][i];  // the sixth vector: orthogonal noise
  for (int i = 0; i < n2; ++i) {
    d[i] = noise[i];
    for (int l = 0; l < p; ++l) {
      d[i] += amplitude[l] * pv[l][i];
      (classes[l] == 1 ? fit1 : fit2)[i] += amplitude[l] * pv[l][i];
    }
  }
  std::vector<double> cov(n2 * n2, 0.0);
  for (int i = 0; i < n2; ++i)
    for (int j = 0; j < n2; ++j) {
      double c = i == j ? 1.0 : 0.0;
      for (int l = 0; l < p; ++l) c += pv[l][i] * pv[l][j];
      cov[i + j * n2] = c;
    }
  linalg_test::set_network(nb, cov);
  vs::Run& r = vs::run();
  for (int k = 0; k < nb; ++k) {
    r.err_E[k] = -d[2 * k];
    r.err_N[k] = -d[2 * k + 1];
  }
  // The covariance builder's log with the vectors at the benchmarks' positions.
  std::string text = "header 1\r\nheader 2\r\nheader 3\r\n=====\r\n";
  const char* headers[p] = {"REFERENCE-FRAME 1", "REFERENCE-FRAME 2", "VOLCANO", "POST-SEISMIC", "OPENING CRACK"};
  char line[200];
  for (int l = 0; l < p; ++l) {
    text += std::string(headers[l]) + "\r\nt1\r\nt2\r\ncolumns\r\n";
    for (int k = 0; k < nb; ++k) {
      std::snprintf(line, sizeof line, "%.4f %.4f %.17g %.17g\r\n", r.Elon[k], r.Nlat[k], pv[l][2 * k],
                    pv[l][2 * k + 1]);
      text += line;
    }
    text += "-----\r\n";
  }
  text += "=====\r\n";
  box.write("Ellipsar_log.txt", text);

  ASSERT_EQ(stop_status(vs::Match_and_Eigen), std::nullopt) << box.screen;
  ASSERT_EQ(stop_status(vs::Read_Ellipsar_Log), std::nullopt) << box.screen;
  ASSERT_EQ(r.n_pert, p);
  ASSERT_EQ(stop_status(vs::Group_Eigenvectors), std::nullopt) << box.screen;
  ASSERT_EQ(stop_status(vs::Fit_Amplitudes), std::nullopt) << box.screen;
  ASSERT_EQ(stop_status(vs::Ellipse_Table), std::nullopt) << box.screen;

  for (int l = 0; l < p; ++l) {
    EXPECT_NEAR(r.amplitude[l] / r.pert_norm[l], amplitude[l], 1e-9) << l;
    // Each perturbation is paired with the eigenvector along it.
    const double* e = r.EV.data() + (r.pert_eigen[l] - 1) * n2;
    double dot = 0;
    for (int i = 0; i < n2; ++i) dot += e[i] * q[l][i];
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << l;
  }
  for (int i = 0; i < n2; ++i) {
    EXPECT_NEAR(r.resid_12[i], d[i] - noise[i], 1e-9);
    EXPECT_NEAR(r.resid_3[i], noise[i], 1e-9);
    EXPECT_NEAR(r.fit_class1[i], fit1[i], 1e-9);
    EXPECT_NEAR(r.fit_class2[i], fit2[i], 1e-9);
  }
  // Class ellipses from the raw perturbations.
  for (int k = 0; k < nb; ++k) {
    double ee = 0, en = 0, nn = 0;
    for (int l = 0; l < 2; ++l) {
      ee += pv[l][2 * k] * pv[l][2 * k];
      en += pv[l][2 * k] * pv[l][2 * k + 1];
      nn += pv[l][2 * k + 1] * pv[l][2 * k + 1];
    }
    EXPECT_NEAR(r.vEsig1[k], std::sqrt(ee), 1e-12);
    EXPECT_NEAR(r.vNsig1[k], std::sqrt(nn), 1e-12);
    EXPECT_NEAR(r.corre1[k], en / std::sqrt(ee * nn), 1e-12);
  }

  // The report shows the amplitudes in sigmas, and the first table's m2 values obey
  // m2(d)^2 = m2(classes 1 and 2)^2 + m2(class 3)^2, since the two parts are orthogonal.
  const auto log = box.log_lines();
  std::vector<double> sigmas, m2;
  for (const auto& l : log) {
    const std::string key = "Amplitude in units of sigma (dimensionless) = ";
    if (l.rfind(key, 0) == 0) sigmas.push_back(std::stod(l.substr(key.size())));
    if (l.rfind("m1 = ", 0) == 0) m2.push_back(std::stod(l.substr(l.find("m2 = ") + 5)));
  }
  ASSERT_EQ(sigmas.size(), static_cast<std::size_t>(p));
  for (int l = 0; l < p; ++l) EXPECT_EQ(sigmas[l], amplitude[l]);
  ASSERT_GE(m2.size(), 3u);
  EXPECT_NEAR(m2[2] * m2[2], m2[0] * m2[0] + m2[1] * m2[1], 0.001 * (m2[0] + m2[1] + m2[2]));
  double dd = 0;
  for (double x : d) dd += x * x;
  EXPECT_NEAR(m2[2], std::sqrt(dd / nb), 0.0005);
}

}  // namespace

namespace collinear {

constexpr int nb = 30, n2 = 2 * nb;

std::vector<double> mix(std::initializer_list<std::pair<double, const std::vector<double>*>> terms) {
  std::vector<double> v(terms.begin()->second->size(), 0.0);
  for (const auto& [a, u] : terms)
    for (std::size_t i = 0; i < v.size(); ++i) v[i] += a * (*u)[i];
  return v;
}

// A run record holding only what the fit reads: the perturbations (named P1, P2, ...) and
// resid_12 = the sum of amplitude(j) times unit vector j.
void set_fit(int rows, const std::vector<std::vector<double>>& vecs, const std::vector<double>& amplitudes) {
  vs::Run& r = vs::run();
  r.n_bench = rows / 2;
  r.N2 = rows;
  std::vector<std::string> names;
  for (std::size_t j = 0; j < vecs.size(); ++j) {
    std::string name = fio::format("('P',I0)", j + 1);
    name.resize(15, ' ');
    names.push_back(name);
  }
  set_perturbations(vecs, std::vector<int>(vecs.size(), 2), names);
  r.resid_12.assign(rows, 0.0);
  for (std::size_t j = 0; j < amplitudes.size(); ++j)
    for (int i = 0; i < rows; ++i) r.resid_12[i] += amplitudes[j] * r.pert_unit[j * rows + i];
}

}  // namespace collinear

// Perturbations whose directions are the same, or a combination of others, over the
// benchmarks kept: the rank deficiency is numerical (dgels need not find an exact zero),
// yet the fit stops and names them. Directions that are merely close still fit, and give
// back the amplitudes put in.
TEST(FitAmplitudes, DirectionsThatCannotBeToldApart) {
  using namespace collinear;
  std::mt19937_64 gen(20261226);
  const auto q = orthonormal(4, n2, gen);
  const std::vector<double> v1 = mix({{3.0, &q[0]}, {1.0, &q[1]}}), v2 = mix({{-2.0, &q[1]}, {0.5, &q[2]}});
  std::vector<std::vector<double>> copies;
  for (int k = 0; k < 21; ++k) copies.push_back(mix({{1.0 + k / 7.0, &v1}}));
  std::string copies_line = "   #2";
  for (int k = 3; k <= 21; ++k) copies_line += fio::format("(', #',I0)", k);
  copies_line += " have the direction of #1";
  struct Case {
    const char* what;
    std::vector<std::vector<double>> vecs;
    int info;
    std::vector<std::string> lines;  // in the log, in this order
    std::vector<int> named;          // the perturbations listed below them (empty: all)
  } cases[] = {
      {"a bit-identical copy", {v1, v1}, 2, {"   #2 has the direction of #1"}, {}},
      {"a copy three times as long", {v1, mix({{3.0, &v1}})}, 2, {"   #2 has the direction of #1"}, {}},
      {"21 copies of one", copies, 2, {copies_line}, {}},
      {"a copy after another perturbation", {v1, v2, mix({{-0.7, &v1}})}, 3, {"   #3 has the direction of #1"}, {1, 3}},
      {"a combination of two", {v1, v2, mix({{0.6, &v1}, {-0.8, &v2}})}, 3, {"   #3 is a combination of #1, #2"}, {}},
      {"two relations", {v1, v2, mix({{2.0, &v2}}), mix({{1.0, &v1}, {1.0, &v2}}), mix({{-1.0, &v2}})}, 3,
       {"   #3, #5 have the direction of #2", "   #4 is a combination of #1, #2"}, {}},
  };
  const auto listing = [](int j) {
    std::string name = fio::format("('P',I0)", j);
    name.resize(15, ' ');
    return fio::format("('   #',I0,': ',A,' second line')", j, name);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box("\n");
    set_fit(n2, c.vecs, {});
    EXPECT_EQ(stop_status(vs::Solve_Amplitudes), 1) << box.screen;
    const auto log = box.log_lines();
    long at = find_line(log, "ERROR: dgels of MKL could not solve overdetermined amplitudes problem by least-squares.");
    EXPECT_GE(at, 0) << box.log_text();
    if (at < 0) continue;
    EXPECT_EQ(log[at + 1], fio::format("(' info = ',I12)", c.info));
    for (const auto& line : c.lines) {
      const long found = find_line(log, line, at);
      EXPECT_GT(found, at) << line << "\n" << box.log_text();
      at = std::max(at, found);
    }
    for (int j = 1; j <= static_cast<int>(c.vecs.size()); ++j) {
      const bool named = c.named.empty() || std::find(c.named.begin(), c.named.end(), j) != c.named.end();
      EXPECT_EQ(has_line(log, listing(j)), named) << listing(j) << "\n" << box.log_text();
    }
    EXPECT_TRUE(has_line(box.screen_lines(), c.lines.front())) << box.screen;
  }

  // Close but distinguishable: the second direction leans off the first by 1E-6 or 1E-10
  // radians; the fit gives back the amplitudes 2 and -3, with an error that grows as the
  // angle shrinks (the rounding of the residual over the angle).
  for (const double lean : {1.0E-6, 1.0E-10}) {
    SCOPED_TRACE(lean);
    Sandbox box;
    const std::vector<double> near = mix({{1.0, &q[0]}, {lean, &q[1]}});
    set_fit(n2, {q[0], near}, {2.0, -3.0});
    ASSERT_EQ(stop_status(vs::Solve_Amplitudes), std::nullopt) << box.screen;
    const double allowed = 1.0E-13 / lean;
    EXPECT_NEAR(vs::run().amplitude[0], 2.0, allowed);
    EXPECT_NEAR(vs::run().amplitude[1], -3.0, allowed);
  }
}

// Seeded sweep: random perturbation sets over small networks in which some perturbations
// are, by construction, combinations of earlier ones. The fit must stop exactly when one
// is, name the first as info, and list exactly the perturbations involved; otherwise it
// must give back the amplitudes put in.
TEST(FitAmplitudes, SeededSweepOfDependentDirections) {
  using namespace collinear;
  std::mt19937_64 gen(1706);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const int rows = 2 * (2 + static_cast<int>(gen() % 24));
    const int p = 1 + static_cast<int>(gen() % std::min(8, rows));
    std::vector<std::vector<double>> vecs;
    std::vector<std::vector<double>> over;  // each vector's coefficients over the independent ones
    std::vector<int> dependent;
    for (int j = 0; j < p; ++j) {
      std::vector<double> v(rows, 0.0), c(p, 0.0);
      if (j > 0 && unit(gen) < 0.3) {
        const int terms = 1 + static_cast<int>(gen() % std::min(3, j));
        for (int t = 0; t < terms; ++t) {
          const int from = static_cast<int>(gen() % j);
          const double a = (gen() % 2 ? 1 : -1) * (0.5 + 1.5 * unit(gen));
          for (int i = 0; i < rows; ++i) v[i] += a * vecs[from][i];
          for (int k = 0; k < p; ++k) c[k] += a * over[from][k];
        }
        dependent.push_back(j);
      } else {
        const double scale = 0.1 + 9.9 * unit(gen);
        for (double& x : v) x = scale * normal(gen);
        c[j] = 1.0;
      }
      vecs.push_back(v);
      over.push_back(c);
    }
    std::vector<double> amplitudes(p);
    for (double& a : amplitudes) a = 5 * normal(gen);
    Sandbox box("\n");
    set_fit(rows, vecs, dependent.empty() ? amplitudes : std::vector<double>{});
    const auto status = stop_status(vs::Solve_Amplitudes);
    if (dependent.empty()) {
      ASSERT_EQ(status, std::nullopt) << box.screen;
      for (int j = 0; j < p; ++j) EXPECT_NEAR(vs::run().amplitude[j], amplitudes[j], 1e-8 * (1 + std::fabs(amplitudes[j])));
      continue;
    }
    ASSERT_EQ(status, 1) << box.screen;
    const auto log = box.log_lines();
    EXPECT_TRUE(has_line(log, fio::format("(' info = ',I12)", dependent.front() + 1))) << box.log_text();
    std::vector<bool> involved(p, false);
    for (int j : dependent) {
      involved[j] = true;
      for (int k = 0; k < p; ++k)
        if (over[j][k] != 0) involved[k] = true;
    }
    for (int j = 0; j < p; ++j) {
      const std::string listed = fio::format("('   #',I0,': P',I0,' ')", j + 1, j + 1);
      bool found = false;
      for (const auto& line : log) found |= line.rfind(listed, 0) == 0;
      EXPECT_EQ(found, involved[j]) << listed << "\n" << box.log_text();
    }
  }
}
