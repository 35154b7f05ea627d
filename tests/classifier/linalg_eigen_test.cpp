// Benchmark matching, covariance shrinking, the eigen-analysis and its checks, and the
// LAPACK calls beneath them.
#include <regex>

#include "classifier/lapack.h"
#include "linalg_support.h"

namespace {

using linalg_test::Point;
using linalg_test::Sandbox;
using linalg_test::stop_status;

// Both index vectors count from 1. gps_index gives the .GPS benchmark for each misfit benchmark,
// and bench_index is its inverse, with 0 for a .GPS benchmark nobody took. In the first case the
// misfit point at 3.1 takes .GPS benchmark 4, so gps_index starts with 4 and the fourth entry of
// bench_index is 1.
TEST(MatchBenchmarks, NearestFreeGpsBenchmark) {
  struct Case {
    const char* what;
    std::vector<Point> gps, misfit;
    std::vector<int> gps_index, bench_index;
  } cases[] = {
      {"5 .GPS benchmarks and 4 misfit benchmarks: one .GPS benchmark left over",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
       {{3.1, 0}, {0.2, 0}, {4.4, 0}, {1.0, 0.1}},
       {4, 1, 5, 2},
       {2, 4, 0, 1, 3}},
      {"179.9 and -179.9 are 0.2 degrees apart",
       {{179.0, 10}, {-179.9, 10}, {0, 0}},
       {{179.9, 10}, {170.0, 10}},
       {2, 1},
       {2, 1, 0}},
      {"-179.9 and 179.9 the other way round",
       {{-179.0, 10}, {179.9, 10}, {0, 0}},
       {{-179.9, 10}},
       {2},
       {0, 1, 0}},
      {"equal distances: the first listed wins, the other stays free",
       {{1, 0}, {-1, 0}, {0, 5}},
       {{0, 0}, {0, 0.1}},
       {1, 2},
       {1, 2, 0}},
      {"a candidate beaten by a closer one stays free for later benchmarks",
       {{5, 0}, {1, 0}, {9, 9}},
       {{0, 0}, {4, 0}},
       {2, 1},
       {2, 1, 0}},
      {"no distance limit: a far benchmark takes the nearest remaining one",
       {{0, 0}, {100, 50}, {-100, -60}},
       {{0, 0}, {0, 0}},
       {1, 2},
       {1, 2, 0}},
      {"equal counts are paired by order, positions not compared",
       {{0, 0}, {10, 10}},
       {{10, 10}, {0, 0}},
       {1, 2},
       {1, 2}},
  };
  // Misfit benchmarks choose in file order, and a .GPS benchmark once taken is no longer offered.
  // That is why the second misfit point at (0, 0.1) gets the second of two equally distant
  // candidates.
  for (const Case& c : cases) {
    Sandbox box;
    linalg_test::set_gps(c.gps);
    linalg_test::set_misfit(c.misfit);
    ASSERT_EQ(stop_status(vs::Match_Benchmarks), std::nullopt) << c.what << "\n" << box.screen;
    EXPECT_EQ(vs::run().gps_index, c.gps_index) << c.what;
    EXPECT_EQ(vs::run().bench_index, c.bench_index) << c.what;
  }
}

TEST(ShrinkCovariance, RowsFollowTheMisfitFile) {
  Sandbox box;
  // gps_index = (3, 1): row 1 of internal_GP2 is row 5 of full_GP2.
  linalg_test::set_gps({{0, 0}, {1, 0}, {2, 0}});
  linalg_test::set_misfit({{2, 0}, {0, 0}});
  vs::Run& r = vs::run();
  // Two rows per benchmark, East and North, for three .GPS benchmarks. The off-diagonal fill 10 *
  // min + max is symmetric and differs for each pair of rows, for example 45 for rows 4 and 5, so
  // an element fetched from the wrong place shows up.
  const int g2 = 6;
  for (int i = 0; i < g2; ++i)
    for (int j = 0; j < g2; ++j) r.full_GP2[i + j * g2] = (i == j) ? 100.0 + i : 10.0 * std::min(i, j) + std::max(i, j);
  // A copy is needed because Shrink_Covariance empties full_GP2.
  const std::vector<double> full(r.full_GP2.begin(), r.full_GP2.end());
  // Matching has to come first: the shrinking picks its rows and columns through gps_index.
  vs::Match_Benchmarks();
  vs::Shrink_Covariance();
  ASSERT_EQ(r.N2, 4);
  // .GPS benchmark k owns the 0-based rows 2k - 2 and 2k - 1. Benchmark 3 comes first in the
  // misfit file and gives rows 4 and 5; benchmark 1 follows with rows 0 and 1.
  const int source[] = {4, 5, 0, 1};  // 0-based rows of full_GP2
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(r.internal_GP2[i + j * 4], full[source[i] + source[j] * g2]) << i << "," << j;
  EXPECT_TRUE(r.full_GP2.empty());
}

// The far position needs unequal counts, here one against two, because equal counts are paired by
// order without measuring distances. Its longitude needs 13 characters with four decimals, so the
// 12-wide field prints asterisks.
TEST(MatchBenchmarks, ImpossiblePairingsStopWithAMessage) {
  struct Case {
    const char* what;
    std::vector<Point> gps, misfit;
    const char* message;
  } cases[] = {
      {"more misfit benchmarks than .GPS benchmarks",
       {{0, 0}, {1, 0}},
       {{0, 0}, {1, 0}, {2, 0}},
       "ERROR: The misfit file g_test.svo lists 3 benchmarks, but the .GPS file test.gps only 2,"},
      {"no misfit benchmark at all", {{0, 0}, {1, 0}}, {},
       "ERROR: The misfit file g_test.svo holds no benchmark data lines; there is nothing to classify."},
      {"a position beyond any distance", {{0, 0}, {1, 0}}, {{1.0e7, 0}},
       "ERROR: Misfit benchmark #     1 (M1) at (************,      0.0000)"},
  };
  for (const Case& c : cases) {
    // The single line break answers the pause that precedes the stop.
    Sandbox box("\n");
    linalg_test::set_gps(c.gps);
    linalg_test::set_misfit(c.misfit);
    EXPECT_EQ(stop_status(vs::Match_and_Eigen), 1) << c.what;
    EXPECT_TRUE(linalg_test::has_line(box.log_lines(), c.message)) << c.what << "\n" << box.log_text();
    // The leading line break checks that the message starts a screen line of its own.
    EXPECT_NE(box.screen.find(std::string("\n") + c.message), std::string::npos) << c.what << "\n" << box.screen;
    EXPECT_NE(box.screen.find("Press [Enter]..."), std::string::npos) << c.what;
  }
}

TEST(EigenAnalysis, EigenpairsMisfitCoefficientsAndScaledVectors) {
  Sandbox box;
  // Blocks [[2,1],[1,2]] and [[4,0],[0,5]]: eigenvalues 1, 3, 4, 5 with the eigenvectors
  // (1,-1,0,0)/sqrt2, (1,1,0,0)/sqrt2, (0,0,1,0), (0,0,0,1).
  const std::vector<double> cov = {2, 1, 0, 0, 1, 2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5};
  linalg_test::set_network(2, cov);
  vs::Run& r = vs::run();
  // The vector d takes the errors with their sign reversed, East and North alternating: E (-1, -3)
  // and N (-2, -4) become (1, 2, 3, 4).
  r.err_E = {-1, -3};
  r.err_N = {-2, -4};
  ASSERT_EQ(stop_status(vs::Match_and_Eigen), std::nullopt) << box.screen;
  ASSERT_EQ(r.N2, 4);
  EXPECT_EQ(std::vector<double>(r.internal_GP2.begin(), r.internal_GP2.end()), cov);  // left unchanged by the eigen-analysis
  const double lambda[] = {1, 3, 4, 5};
  const double s = std::sqrt(0.5);
  const double vectors[4][4] = {{s, -s, 0, 0}, {s, s, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // d = (1, 2, 3, 4); its projections on the four eigenvectors (sign-free checks).
  const double projection[4][4] = {{-0.5, 0.5, 0, 0}, {1.5, 1.5, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 4}};
  EXPECT_EQ(r.d, (std::vector<double>{1, 2, 3, 4}));
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(r.eigval[j], lambda[j], 1e-12);
    // EV is stored by columns, so eigenvector j occupies the four values from j * 4, in the same
    // ascending order as the eigenvalues.
    const double* e = &r.EV[j * 4];
    // An eigenvector is determined only up to its sign, so the test asks for a dot product of +1
    // or -1 with the expected unit vector.
    const double dot = e[0] * vectors[j][0] + e[1] * vectors[j][1] + e[2] * vectors[j][2] + e[3] * vectors[j][3];
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-12) << "eigenvector " << j;
    for (int i = 0; i < 4; ++i) {
      // Multiplying the coefficient by its vector cancels the arbitrary sign. For j = 0 the
      // coefficient is (1 - 2) / sqrt 2 in size and the product is (-0.5, 0.5, 0, 0) whichever
      // sign was returned.
      EXPECT_NEAR(r.d_on_EV[j] * e[i], projection[j][i], 1e-12) << j << "," << i;
      // Each column is stretched by the square root of its eigenvalue; the third one, with
      // eigenvalue 4, doubles in length.
      EXPECT_NEAR(r.EV_scaled[i + j * 4], e[i] * std::sqrt(lambda[j]), 1e-12);
    }
  }
  const auto log = box.log_lines();
  const long at = linalg_test::find_line(log, "Attempting eigenvector/eigenvalue analysis of the covariance matrix.");
  // The heading must be found, and not on the first line, because the line before it is read next.
  ASSERT_GE(at, 1);
  EXPECT_EQ(log[at - 1], "");
  EXPECT_EQ(log[at + 1], "");
  EXPECT_EQ(log[at + 2], "Eigenanalysis finished and succeeded.");
  EXPECT_NE(box.screen.find("\nAttempting eigenvector/eigenvalue analysis of the covariance matrix.\n\n\n"
                            "Eigenanalysis finished and succeeded."),
            std::string::npos)
      << box.screen;
}

TEST(EigenAnalysis, IndefiniteCovarianceStopsWithCountsAndLists) {
  Sandbox box("\n");
  // [[1,2],[2,1]] has the eigenvalues -1 and 3; with the block diag(3, 4): -1, 3, 3, 4.
  linalg_test::set_network(2, {1, 2, 0, 0, 2, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4});
  EXPECT_EQ(stop_status(vs::Match_and_Eigen), 1);
  const auto log = box.log_lines();
  const long at = linalg_test::find_line(log, "ERROR: Eigenanalysis of internal_GP2 returned non-positive eigenvalue(s):");
  ASSERT_GE(at, 1) << box.log_text();
  EXPECT_EQ(log[at - 1], "");
  // The repeated eigenvalue 3 counts twice here and is listed twice below, so the list has one row
  // for each of the four dimensions.
  EXPECT_EQ(log[at + 1], "negative:      1, zero:      0, positive:      3");
  EXPECT_EQ(log[at + 2], "         1  -1.000000E+00");
  EXPECT_EQ(log[at + 3], "         2   3.000000E+00");
  EXPECT_EQ(log[at + 4], "         3   3.000000E+00");
  EXPECT_EQ(log[at + 5], "         4   4.000000E+00");
  EXPECT_EQ(log[at + 6], "First (most-negative) eigenvalue has this eigenvector:");
  // The eigenvector of -1 is (1, -1, 0, 0) / sqrt 2, of either sign.
  const std::regex first(R"(         1 +-?7\.071068E-01)"), second(R"(         2 +-?7\.071068E-01)");
  // A row is a 10-wide index followed by a 15-wide number, 25 characters in all. The sign
  // therefore sits at 0-based column 12, which the comparison of the two rows below relies on.
  for (int k = 7; k <= 10; ++k) EXPECT_EQ(log[at + k].size(), 25u) << log[at + k];
  EXPECT_TRUE(std::regex_match(log[at + 7], first)) << log[at + 7];
  EXPECT_TRUE(std::regex_match(log[at + 8], second)) << log[at + 8];
  EXPECT_NE(log[at + 7][12], log[at + 8][12]);  // opposite signs
  // Dropping the index column leaves the number. These components are zero in theory, but rounding
  // may leave a tiny remainder of either sign, so the text itself is not compared.
  EXPECT_LT(std::fabs(std::stod(log[at + 9].substr(10))), 1e-12);
  EXPECT_LT(std::fabs(std::stod(log[at + 10].substr(10))), 1e-12);
  // The last component of the eigenvector is also the last line of the log: nothing more is
  // written before the stop.
  EXPECT_EQ(log.size(), static_cast<std::size_t>(at + 11));
  // The pause comes before the lists; the screen shows what the log shows.
  const std::size_t pause = box.screen.find("Press [Enter]...");
  const std::size_t list = box.screen.find("         1  -1.000000E+00");
  ASSERT_NE(pause, std::string::npos);
  ASSERT_NE(list, std::string::npos);
  EXPECT_LT(pause, list);
  EXPECT_NE(box.screen.find("\nnegative:      1, zero:      0, positive:      3"), std::string::npos) << box.screen;
  EXPECT_NE(box.screen.find("\nFirst (most-negative) eigenvalue has this eigenvector:"), std::string::npos);
}

TEST(Lapack, IllegalArgumentsComeBackAsInfo) {
  // Our xerbla_ replaces the library's, which would end the process.
  int n = 2, lda = 1, lwork = 100, liwork = 100, info = 0, iwork[100];
  double a[4] = {1, 0, 0, 1}, w[2], work[100];
  // LDA is the fifth argument and must be at least n, so 1 for a 2 by 2 matrix comes back as -5.
  // The two trailing ones are the hidden lengths of the character arguments.
  dsyevd_("V", "U", &n, a, &lda, w, work, &lwork, iwork, &liwork, &info, 1, 1);
  EXPECT_EQ(info, -5);
  EXPECT_EQ(vs::last_lapack_argument_error().routine, "DSYEVD");
  EXPECT_EQ(vs::last_lapack_argument_error().argument, 5);

  // More unknowns than rows: LDB = M is too small.
  double m[6] = {1, 0, 0, 1, 1, 1}, b[3] = {1, 2, 0};
  // The solution has three entries, so LDB, the eighth argument of DGELS, would have to be at
  // least max(2, 3) = 3.
  EXPECT_EQ(vs::Call_dgels(2, 3, m, b), -8);
  EXPECT_EQ(vs::last_lapack_argument_error().routine, "DGELS");

  // An order-0 problem has a leading dimension of 0.
  EXPECT_EQ(vs::Call_dsyevd(0, a, w), -5);
}

TEST(Lapack, LeastSquaresAndProduct) {
  // min |A x - b| for A = [[1,0],[0,1],[1,1]], b = (1, 2, 4): x = (4/3, 7/3).
  double a[6] = {1, 0, 1, 0, 1, 1}, b[3] = {1, 2, 4};
  // Matrices are passed by columns, and b is overwritten: its first two entries return the
  // solution. The normal equations [[2,1],[1,2]] x = (5, 6) confirm the expected values.
  ASSERT_EQ(vs::Call_dgels(3, 2, a, b), 0);
  EXPECT_NEAR(b[0], 4.0 / 3.0, 1e-14);
  EXPECT_NEAR(b[1], 7.0 / 3.0, 1e-14);
  // transpose([[1,2],[3,4],[5,6]]) * [[1],[1],[1]] = (9, 12).
  const double m[6] = {1, 3, 5, 2, 4, 6}, v[3] = {1, 1, 1};
  double c[2];
  // The sizes are the rows and columns of the result, then the length summed over: 1 + 3 + 5 = 9
  // and 2 + 4 + 6 = 12. Such small integers are exact in double, so plain equality is used.
  vs::Product_AtB(2, 1, 3, m, v, c);
  EXPECT_EQ(c[0], 9.0);
  EXPECT_EQ(c[1], 12.0);
}

}  // namespace
