// A stop signal that lands while the log is being written: the log's last line is the
// whole stop record on a line of its own, and every line before it is a whole record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "classifier/log.h"
#include "console/con.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace {

const std::string first_half(3000, 'a');
const std::string second_half = std::string(2000, 'b') + " with some text";
const char* const hangup = "ERROR: The terminal was closed (SIGHUP); the program stops.";

// In a child: the log written without pause, one record in two pieces (the first without
// line advance) and one whole, until the signal ends it.
[[noreturn]] void write_log_for_ever(const std::string& path, int ready_fd) {
  con::catch_stop_signals();
  con::on_fatal_signal([](const char* line) { vs::log_last_record(line); });
  if (!vs::log().open(path)) _exit(90);
  if (::write(ready_fd, "r", 1) != 1) _exit(91);
  for (;;) {
    vs::log_only("(A,$)", first_half);
    vs::log_only("(A)", second_half);
    vs::log_only("(A)", first_half);
  }
}

TEST(LogAndStopSignals, TheStopRecordIsALineOfItsOwn) {
  const auto dir = test_common::unique_temp_dir("log_signal");
  std::mt19937 random(20270104);
  std::uniform_int_distribution<int> delay_us(0, 4000);
  for (int attempt = 0; attempt < 25; ++attempt) {
    SCOPED_TRACE(attempt);
    const std::string path = (dir / ("log" + std::to_string(attempt) + ".txt")).string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      write_log_for_ever(path, ready[1]);
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGHUP);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
    const auto lines = test_common::read_records(path, true);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), hangup);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      // The record begun without line advance may be the last before the stop, ended there.
      const bool whole = lines[i] == first_half + second_half || lines[i] == first_half ||
                         (i + 2 == lines.size() && lines[i] == first_half);
      if (!whole) {
        ADD_FAILURE() << "line " << i + 1 << " of " << lines.size() << " is cut: ..."
                      << lines[i].substr(lines[i].size() > 80 ? lines[i].size() - 80 : 0);
        break;
      }
    }
    std::filesystem::remove(path);
  }
}

}  // namespace
