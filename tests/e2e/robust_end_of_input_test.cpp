// End of standard input at every wait of a whole run, from the banner to the last map:
// each gives the console's message and exit 2, keeps the log whole and leaves no
// unfinished map behind.
#include <gtest/gtest.h>

#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;

TEST(RobustEndOfInput, AtEveryWaitOfAWholeRun) {
  const auto& all = robust::example_answers();
  for (std::size_t n = 0; n < all.size(); ++n) {
    SCOPED_TRACE("answers given: " + std::to_string(n));
    const fs::path dir = robust::example_copy("eof");
    const e2e::Result r = robust::run(dir, robust::joined({all.begin(), all.begin() + n}));
    EXPECT_EQ(r.status, 2) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
    EXPECT_NE(r.screen.find("\nERROR: End of input while waiting for an answer; the program stops.\n"),
              std::string::npos);
    EXPECT_TRUE(robust::outputs_sound(dir));
    // Every map before the one being drawn is complete; that one is gone.
    const std::string drawn = "\nSUCCESS! .AI graphic file completed.";
    std::size_t completed = 0;
    for (std::size_t at = r.screen.find(drawn); at != std::string::npos; at = r.screen.find(drawn, at + 1))
      ++completed;
    for (std::size_t k = 1; k <= 3; ++k)
      EXPECT_EQ(fs::exists(dir / ("g_unfit_residuals-class" + std::to_string(k) + ".ai")), k <= completed) << k;
  }
}

}  // namespace
