// Typed answers that are not numbers, not finite or absurdly large, at the real questions
// of a map: each is refused and asked again, or drawn without harm; the run then ends
// normally with its three maps complete.
#include <gtest/gtest.h>

#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  int answer;                       // position in example_answers()
  std::vector<std::string> typed;   // what is typed there instead
  std::vector<std::string> screen;  // records shown, in order
};

TEST(RobustAnswers, BadNumbersAtTheMapQuestions) {
  auto refused = [](const std::string& typed) {
    return std::vector<std::string>{"ERROR: Your response (" + typed + ") was not recognized.",
                                    "       Enter an real number using 11 characters (or less).",
                                    "       Please try again:"};
  };
  using robust::benchmark_size_answer;
  using robust::dip_tick_answer;
  using robust::span_answer;
  using robust::volcano_size_answer;
  const Case cases[] = {
      {"span_nan", span_answer, {"NaN", ""}, refused("NaN")},
      {"span_infinite", span_answer, {"-Inf", ""}, refused("-Inf")},
      {"span_overflowing", span_answer, {"1e400", ""}, refused("1e400")},
      {"span_negative", span_answer, {"-5", ""}, {"ERROR: The span must be more than 0 Ma; try again:"}},
      // The arrows' time scale in seconds used to overflow.
      {"span_huge", span_answer, {"1e300", ""}, {"ERROR: The span must be at most 1000000 Ma; try again:"}},
      // Ellipses too small to see used to stop the run inside the small-circle routine.
      {"span_of_almost_nothing", span_answer, {"1e-300"}, {"Working on benchmark velocity vectors....DONE."}},
      {"benchmark_size_nan", benchmark_size_answer, {"nan", ""}, refused("nan")},
      // The number of dip ticks used to overflow.
      {"dip_ticks_of_almost_nothing", dip_tick_answer, {"1e-300"}, {"Working on fault traces....DONE."}},
      {"dip_ticks_infinite", dip_tick_answer, {"Inf", ""}, refused("Inf")},
      {"volcano_size_word", volcano_size_answer, {"seven", ""}, refused("seven")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answers = robust::example_answers();
    answers.erase(answers.begin() + c.answer);
    answers.insert(answers.begin() + c.answer, c.typed.begin(), c.typed.end());
    const fs::path dir = robust::example_copy(std::string("answers_") + c.name);
    const e2e::Result r = robust::run(dir, robust::joined(answers));
    EXPECT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 3000 ? r.screen.size() - 3000 : 0);
    std::size_t at = 0;
    for (const auto& line : c.screen) {
      const std::size_t found = r.screen.find(line, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line;
      if (found != std::string::npos) at = found + line.size();
    }
    EXPECT_NE(r.screen.find("\nGraphics section completed.\n"), std::string::npos);
    for (int k = 1; k <= 3; ++k)
      EXPECT_TRUE(fs::exists(dir / ("g_unfit_residuals-class" + std::to_string(k) + ".ai"))) << k;
    EXPECT_TRUE(robust::outputs_sound(dir));
  }
}

}  // namespace
