// Output that cannot be written: a log that cannot be created, and writes that fail as on a
// full disk (a file-size limit). The run says so and exits non-zero instead of reporting
// success over a truncated log or map.
#include <gtest/gtest.h>

#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  bool log_is_a_folder;
  long file_size;                   // limit per file, bytes (0: none)
  std::vector<std::string> screen;  // records shown, in order
  bool log_complete;                // the log holds the whole analysis
};

TEST(RobustOutput, FailedWritesStopTheRun) {
  const Case cases[] = {
      {"log_is_a_folder", true, 0,
       {"ERROR: The log file Velsift_log.txt could not be created in the current folder."}, false},
      // The log (18 kB) does not fit: it is found out when the analysis closes it.
      {"log_does_not_fit", false, 5000,
       {"ERROR: Writing the log file Velsift_log.txt failed (is the disk full?); what it holds is incomplete.",
        "Press [Enter]..."},
       false},
      // The log fits, the first map (120 kB) does not: it is found out when the page ends.
      {"map_does_not_fit", false, 60000,
       {"ERROR: The new .ai file g_unfit_residuals-class1.ai could not be written completely",
        "(is the disk full?); the incomplete file was deleted.",
        "Traceback was called to execute an intentional error:"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = robust::example_copy(std::string("output_") + c.name);
    if (c.log_is_a_folder) fs::create_directory(dir / "Velsift_log.txt");
    robust::Limits limits;
    limits.file_size = c.file_size;
    const e2e::Result r = robust::run(dir, robust::joined(robust::example_answers()), limits);
    EXPECT_EQ(r.status, 1) << r.screen.substr(r.screen.size() > 3000 ? r.screen.size() - 3000 : 0);
    std::size_t at = 0;
    for (const auto& line : c.screen) {
      const std::size_t found = r.screen.find("\n" + line, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << r.screen;
      if (found != std::string::npos) at = found + line.size();
    }
    EXPECT_EQ(r.screen.find("Graphics section completed."), std::string::npos);
    if (!c.log_complete) {
      EXPECT_EQ(r.screen.find("\nLinear-algebra section completed."), std::string::npos);
    }
    if (c.log_complete) {
      const auto log = robust::lines_in(dir / "Velsift_log.txt");
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), "Linear-algebra section completed.");
      EXPECT_TRUE(robust::outputs_sound(dir));
    }
    for (int k = 1; k <= 3; ++k)
      EXPECT_FALSE(fs::exists(dir / ("g_unfit_residuals-class" + std::to_string(k) + ".ai"))) << k;
  }
}

}  // namespace
