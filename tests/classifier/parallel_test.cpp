// The loops that run on all cores give what one core gives, bit for bit, and the large
// blocks they fill hold the right values whichever memory they reuse.
#include "classifier/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "classifier/linalg.h"
#include "classifier/run_data.h"

namespace {

bool same_bits(const double* a, const double* b, std::size_t n) { return std::memcmp(a, b, n * sizeof(double)) == 0; }

TEST(RunTasks, EachTaskOnceAndTheFirstFailureAfterAllAreDone) {
  for (int count : {0, 1, 7, 1000}) {
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
    vs::Run_Tasks(count, [&](int k) { runs[static_cast<std::size_t>(k)].fetch_add(1); });
    for (int k = 0; k < count; ++k) EXPECT_EQ(runs[static_cast<std::size_t>(k)].load(), 1) << count << " " << k;
  }
  std::atomic<int> done{0};
  EXPECT_THROW(vs::Run_Tasks(200,
                             [&](int k) {
                               done.fetch_add(1);
                               if (k == 50) throw std::runtime_error("task 50");
                             }),
               std::runtime_error);
  EXPECT_EQ(done.load(), 200);
}

// A block given up is taken by the next large vector that fits in it; each step must leave
// exactly the values asked for, over reused memory, a shorter or longer size and a fresh block.
TEST(LargeVectors, ValuesAreRightOverReusedAndFreshMemory) {
  constexpr std::size_t large = std::size_t{3} << 20;  // 24 MB of doubles
  vs::Large_Vector a, b, c, source;
  source.resize(large - 12345);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<double>(i) * 0.5 - 7.0;

  vs::Assign_Large(a, large, 2.5);
  ASSERT_EQ(a.size(), large);
  EXPECT_EQ(std::count(a.begin(), a.end(), 2.5), static_cast<long>(large));
  const double* block = a.data();
  vs::Give_Up_Large(a);
  EXPECT_TRUE(a.empty());

  vs::Copy_Large(b, source);  // fits in the block given up
  EXPECT_EQ(b.data(), block);
  ASSERT_EQ(b.size(), source.size());
  EXPECT_TRUE(same_bits(b.data(), source.data(), source.size()));

  vs::Assign_Large(b, large, -1.0);  // longer again, within the block: the tail given back returns
  EXPECT_EQ(b.data(), block);
  EXPECT_EQ(std::count(b.begin(), b.end(), -1.0), static_cast<long>(large));

  vs::Give_Up_Large(b);
  vs::Resize_Large(c, 2 * large);  // too large for the block: fresh memory
  ASSERT_EQ(c.size(), 2 * large);
  vs::Assign_Large(c, 2 * large, 0.0);
  EXPECT_EQ(std::count(c.begin(), c.end(), 0.0), static_cast<long>(2 * large));

  vs::Large_Vector small;  // below the large size the plain vector operations serve
  vs::Assign_Large(small, 10, 4.0);
  vs::Copy_Large(a, small);
  EXPECT_EQ(std::vector<double>(a.begin(), a.end()), std::vector<double>(10, 4.0));
  vs::Give_Up_Large(c);
}

// d_on_EV, EV_scaled and the split of the misfit, on a run large enough to be shared out
// over many tasks, against the same sums taken in order on one core.
TEST(LargeVectors, ProjectionAndSplitEqualTheSerialSumsBitForBit) {
  for (std::size_t n2 : {std::size_t{1502}, std::size_t{2050}}) {
    vs::Run& r = vs::run();
    r = vs::Run{};
    const std::size_t nb = n2 / 2;
    r.n_bench = static_cast<int>(nb);
    r.N2 = static_cast<int>(n2);
    std::mt19937_64 random(n2);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    r.err_E.resize(nb);
    r.err_N.resize(nb);
    for (std::size_t i = 0; i < nb; ++i) {
      r.err_E[i] = 10 * value(random);
      r.err_N[i] = 10 * value(random);
    }
    r.EV.resize(n2 * n2);
    for (double& e : r.EV) e = value(random);
    r.eigval.resize(n2);
    for (double& l : r.eigval) l = 1e-3 + std::abs(value(random)) * 50;
    r.eigen_group.resize(n2);
    for (int& g : r.eigen_group) g = 1 + static_cast<int>(random() % 3);

    vs::Project_Misfit();
    vs::Split_Residual();

    std::vector<double> d(n2), on_ev(n2), scaled(n2 * n2), r12(n2, 0.0), r3(n2, 0.0);
    for (std::size_t i = 0; i < nb; ++i) {
      d[2 * i] = 0.0 - r.err_E[i];
      d[2 * i + 1] = 0.0 - r.err_N[i];
    }
    for (std::size_t j = 0; j < n2; ++j) {
      const double* e = r.EV.data() + j * n2;
      double s = 0;
      for (std::size_t i = 0; i < n2; ++i) s += e[i] * d[i];
      on_ev[j] = s;
      const double f = std::sqrt(r.eigval[j]);
      for (std::size_t i = 0; i < n2; ++i) scaled[j * n2 + i] = e[i] * f;
      std::vector<double>& target = r.eigen_group[j] == 3 ? r3 : r12;
      for (std::size_t i = 0; i < n2; ++i) target[i] += s * e[i];
    }
    EXPECT_TRUE(same_bits(r.d_on_EV.data(), on_ev.data(), n2)) << n2;
    ASSERT_EQ(r.EV_scaled.size(), n2 * n2);
    EXPECT_TRUE(same_bits(r.EV_scaled.data(), scaled.data(), n2 * n2)) << n2;
    EXPECT_TRUE(same_bits(r.resid_12.data(), r12.data(), n2)) << n2;
    EXPECT_TRUE(same_bits(r.resid_3.data(), r3.data(), n2)) << n2;
    r = vs::Run{};
  }
}

}  // namespace
