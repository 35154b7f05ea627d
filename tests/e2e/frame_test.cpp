// The real program's start: banner, log header, parameter file and input readers, and how
// each kind of stop ends the process.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <ctime>
#include <regex>

#include "tests/common/checks.h"
#include "tests/e2e/harness.h"

namespace {

// One empty line for each of the banner's three pauses. Input appended to this is read from the
// parameter-file question onwards; with fewer newlines the run would still be inside the banner.
const std::string banner_pauses = "\n\n\n";

using test_common::in_order;

// The banner in the log, as the program's description gives it.
const char* const log_banner =
    "\r\nPROGRAM Velsift:\r\n\r\n"
    "Utility program to classify residual geodetic velocity misfits\r\n"
    "in a relatively-successful neotectonic model computed with\r\n"
    "Straven in which an augmented .GP2 matrix created by\r\n"
    "Ellipsar was used.\r\n"
    "\r\n"
    "It reloads the same .GPS and .GP2 data files used by Straven.\r\n"
    "Then, it looks at benchmarks still present in the g_{token}.svo\r\n"
    "file output from Straven, and shrinks the .GP2 matrix to\r\n"
    "eliminate any benchmarks that were left out of the solution\r\n"
    "(either because they fell outside the .FEG area, or because the\r\n"
    "user was told to remove them, using Sitepurge).\r\n"
    "\r\n"
    "Then, uses MKL to perform an eigenvector/eigenvalue analysis\r\n"
    "on this shrunken (reduced-rank) .GP2 matrix.\r\n"
    "\r\n"
    "Reads the Ellipsar_log.txt file (saved from the original\r\n"
    "run of Ellipsar that created the augmented .GP2 file),\r\n"
    "and uses this info to assign each eigenvector to one of 3 groups:\r\n"
    "(1) Reference-frame loosening (usually 3 eigenvectors);\r\n"
    "(2) Local noise sources (volcano swelling, postseismic fault afterslip,\r\n"
    "    hydrologic opening of mode-1 cracks, very slow landslides, ...);\r\n"
    "(3) Other velocity misfits that are not understood or wanted.\r\n"
    "\r\n"
    "Divides the geodetic velocity misfits reported in the g_{token}.svo\r\n"
    "file (from Straven) into 3 vector components of misfit, at\r\n"
    "each benchmark, that sum to the total velocity misfit.\r\n"
    "\r\n"
    "Finally, uses methods similar to those of Gridlume to produce\r\n"
    "a set of 3 related Adobe Illustrator (.AI) files, showing these\r\n"
    "3 components of the unfit residual geodetic velocities,\r\n"
    "relative to the relevant uncertainty ellipses.\r\n"
    "\r\n\r\n";

// The header line of the log, with its I4 and blank-padded I2 fields.
std::string header_of(const std::tm& t) {
  char s[80];
  // The %2d fields pad with a blank, not a zero: 09:07:03 on 5 March 2024 gives "2024. 3. 5 at  9:
  // 7: 3". tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  std::snprintf(s, sizeof s, "Velsift_log.txt, produced on %4d.%2d.%2d at %2d:%2d:%2d\r\n", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return s;
}

std::tm now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's own struct, so the times taken before and after a run stay
  // separate values; localtime would hand out one shared buffer.
  localtime_r(&t, &tm);
  return tm;
}

// The header must carry a time between the two instants around the run (to the second).
void expect_header(const std::string& log, const std::tm& before, const std::tm& after) {
  // A full header is 51 characters plus CR LF. ASSERT leaves this helper but not the test that
  // called it, so the caller's later checks still run.
  ASSERT_GE(log.size(), 52u) << log;
  // With no line end in the log, find returns npos and npos + 2 wraps to 1; the header is then a
  // single character, which the pattern below rejects.
  const std::string header = log.substr(0, log.find("\r\n") + 2);
  // regex_match must cover the whole line, so extra text before or after the time fails. Each
  // two-place field may have a blank or a digit in its tens place.
  EXPECT_TRUE(std::regex_match(header, std::regex("Velsift_log\\.txt, produced on \\d{4}(\\.[ \\d]\\d){2}"
                                                  " at [ \\d]\\d(:[ \\d]\\d){2}\r\n")))
      << header;
  // The time is compared as formatted text with both ends of the run, so a clock that ticks over
  // between the two readings does not fail the test.
  EXPECT_TRUE(header == header_of(before) || header == header_of(after)) << header;
}

TEST(FrameE2E, BannerAndLogHeader) {
  auto dir = e2e::fresh_dir("frame_banner");
  e2e::copy_fixture("tests/data/runs/small", dir);
  std::tm before = now();
  e2e::Result r = e2e::run(dir, banner_pauses);
  std::tm after = now();
  EXPECT_NE(r.status, 0);  // the input ends at the first question
  const std::string screen_banner =
      "\nPROGRAM Velsift:\n\n"
      "Utility program to classify residual geodetic velocity misfits\n";
  // The banner may start at position 0 or 1. A missing banner fails here too, because npos is far
  // larger than 1.
  EXPECT_LE(r.screen.find(screen_banner), 1u) << r.screen;
  // Three pages, each ended by a pause; an empty line before and after each pause.
  EXPECT_TRUE(in_order(r.screen, {"using Sitepurge).\n\nPress [Enter]...\n", "\n\nThen, uses MKL",
                                  "total velocity misfit.\n\nPress [Enter]...\n", "\n\nFinally, uses",
                                  "uncertainty ellipses.\n\n\nPress [Enter]...\n",
                                  "\nEnter the name of a parameter file"}));
  EXPECT_NE(r.screen.find("\n    hydrologic opening of mode-1 cracks"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("Which parameter file was used? []\n?: "), std::string::npos) << r.screen;

  const std::string log = e2e::read_file(dir / "Velsift_log.txt");
  // This also guards the next check, which cuts the log after its first line end and compares all
  // the rest, so a single extra character after the banner would fail.
  expect_header(log, before, after);
  // The log holds the banner once, without pauses, and nothing of the question yet.
  EXPECT_EQ(log.substr(log.find("\r\n") + 2), log_banner) << log;
}

TEST(FrameE2E, EndOfInputAtAPauseStopsWithTheHeaderOnly) {
  // With n newlines the input runs out at pause n + 1, so 0, 1 and 2 reach each of the three
  // pauses in turn. Even with two pages answered the log is expected to hold its header alone: the
  // banner may reach it only once the last pause is passed.
  for (int pauses = 0; pauses < 3; ++pauses) {
    SCOPED_TRACE(pauses);
    auto dir = e2e::fresh_dir("frame_eof_pause");
    e2e::copy_fixture("tests/data/runs/small", dir);
    e2e::Result r = e2e::run(dir, std::string(pauses, '\n'));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.screen.find("PROGRAM Velsift:"), std::string::npos);
    EXPECT_TRUE(r.screen.ends_with("Press [Enter]...\nERROR: End of input while waiting for an answer; the program stops.\n"))
        << r.screen;
    const std::string log = e2e::read_file(dir / "Velsift_log.txt");
    EXPECT_TRUE(log.starts_with("Velsift_log.txt, produced on ")) << log;
    // The first line end is also the last two characters, so nothing can follow the header.
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;  // one line
  }
}

// The input ends at each later wait of the start: the question, the two announcements'
// pauses, the pause after an error. Each ends the run with the message and a failure.
TEST(FrameE2E, EndOfInputAtEachLaterWait) {
  // Each input stops one answer short of what the run needs next. The last two rows share the same
  // input: with the .GPS file present it runs out at the second announcement, and with the file
  // removed it runs out at the error's own pause.
  const struct {
    const char* what;
    std::string input;
    bool remove_gps;
    std::string last_text;  // what the screen shows just before the end-of-input message
  } cases[] = {
      {"question", banner_pauses, false, "?: "},
      {"first announcement", banner_pauses + "p_small.svi\n", false,
       "(If they are not in the current folder, please move them in now.)\nPress [Enter]..."},
      {"second announcement", banner_pauses + "p_small.svi\n\n", false,
       "(If it is not in the current folder, please move it in now.)\nPress [Enter]..."},
      {"pause after an error", banner_pauses + "p_small.svi\n\n", true,
       "ERROR: This .GPS file was not found (in current folder).\nPress [Enter]..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder name is the same for all cases, so each pass relies on fresh_dir emptying it and
    // on the fixture being copied again; otherwise the file removed by one case would be missing
    // in the next.
    auto dir = e2e::fresh_dir("frame_eof_later");
    e2e::copy_fixture("tests/data/runs/small", dir);
    if (c.remove_gps) std::filesystem::remove(dir / "small.gps");
    e2e::Result r = e2e::run(dir, c.input);
    EXPECT_NE(r.status, 0);
    // The exact ending also rules out a hung run, whose status of -1 would pass the check above
    // but whose screen ends in "<killed>".
    EXPECT_TRUE(r.screen.ends_with(c.last_text + "\nERROR: End of input while waiting for an answer; the program stops.\n"))
        << r.screen;
  }
}

TEST(FrameE2E, SecondRunReplacesTheLog) {
  auto dir = e2e::fresh_dir("frame_second_run");
  e2e::copy_fixture("tests/data/runs/small", dir);
  std::string old;
  // 2000 lines of 45 characters make 90 000, so a program that wrote over the old log without
  // truncating it would leave OBSOLETE lines behind its own text.
  for (int k = 0; k < 2000; ++k) old += "OBSOLETE LOG LINE of an earlier, longer run\r\n";
  e2e::write_file(dir / "Velsift_log.txt", old);
  e2e::Result first = e2e::run(dir, banner_pauses + "p_small.svi\n\n\n");
  EXPECT_NE(first.status, 0);
  std::string log = e2e::read_file(dir / "Velsift_log.txt");
  EXPECT_EQ(log.find("OBSOLETE"), std::string::npos);
  // Shows that the first run got past the file readers. The second run stops at the question and
  // so writes a shorter log, which makes leftovers from the first visible.
  EXPECT_NE(log.find("\r\n     3 benchmarks found in file g_small.svo\r\n"), std::string::npos) << log;

  std::tm before = now();
  e2e::Result second = e2e::run(dir, banner_pauses);
  std::tm after = now();
  EXPECT_NE(second.status, 0);
  log = e2e::read_file(dir / "Velsift_log.txt");
  expect_header(log, before, after);
  EXPECT_EQ(log.substr(log.find("\r\n") + 2), log_banner) << log;
}

TEST(FrameE2E, MissingGPSFile) {
  auto dir = e2e::fresh_dir("frame_missing_gps");
  e2e::copy_fixture("tests/data/runs/small", dir);
  std::filesystem::remove(dir / "small.gps");
  // The three newlines after the banner's end the file name, answer the first announcement and
  // answer the pause after the error. No wait runs out of input, so the status 1 comes from the
  // error itself.
  e2e::Result r = e2e::run(dir, banner_pauses + "p_small.svi\n\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.screen.ends_with("\nERROR: This .GPS file was not found (in current folder).\nPress [Enter]...\n"))
      << r.screen;
  const std::string log = e2e::read_file(dir / "Velsift_log.txt");
  // The pause prompt appears on the screen but not in the log, so the log ends at the error
  // message.
  EXPECT_TRUE(log.ends_with("\r\n(If they are not in the current folder, please move them in now.)\r\n"
                            "ERROR: This .GPS file was not found (in current folder).\r\n"))
      << log;
}

TEST(FrameE2E, ParameterFileAndReadersIntoTheLog) {
  auto dir = e2e::fresh_dir("frame_readers");
  e2e::copy_fixture("tests/data/runs/small", dir);
  // The input ends after the readers; what follows them stops the run without an answer.
  e2e::Result r = e2e::run(dir, banner_pauses + "p_small.svi\n\n\n");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find("\nName-token for this Straven run was: small\n"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("\n     3 benchmarks found in file g_small.svo"), std::string::npos) << r.screen;
  const std::string log = e2e::read_file(dir / "Velsift_log.txt");
  // Starting with the whole banner proves that nothing comes between it and the question. The
  // typed file name is expected in the log, the "?: " prompt is not.
  const std::string expected = std::string(log_banner) +
                               "\r\nEnter the name of a parameter file (p*.svi) used in the Straven run:\r\n"
                               "p_small.svi\r\n"
                               "\r\nNOTE that the following two files, used by Straven, need to be available:\r\n"
                               "    small.gps\r\n    small.gp2\r\n"
                               "(If they are not in the current folder, please move them in now.)\r\n"
                               "       3 GPS sites were read from small.gps\r\n"
                               ".GP2 file small.gp2 has also been read.\r\n"
                               "\r\nNOTE that the following output file, created by Straven, must be available:\r\n"
                               "    g_small.svo\r\n"
                               "(If it is not in the current folder, please move it in now.)\r\n"
                               "     3 benchmarks found in file g_small.svo\r\n";
  // Cut to the expected length, because the log may go on with whatever the run reports before it
  // stops.
  EXPECT_EQ(log.substr(log.find("\r\n") + 2, expected.size()), expected) << log;
}

TEST(FrameE2E, NoneCovarianceIsRefused) {
  auto dir = e2e::fresh_dir("frame_none");
  e2e::copy_fixture("tests/data/runs/small", dir);
  std::string svi = e2e::read_file(dir / "p_small.svi");
  // 31 is the length of the text searched for. Should the fixture change and the text be gone,
  // replace throws on npos, so the test fails instead of running with an unedited file.
  svi.replace(svi.find("small.gp2, augmented covariance"), 31, "None        no covariance");
  e2e::write_file(dir / "p_small.svi", svi);
  // One newline after the name is enough: the refusal comes before the first announcement, so the
  // only pause left is the error's.
  e2e::Result r = e2e::run(dir, banner_pauses + "p_small.svi\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.screen.ends_with("\nERROR: It is not appropriate to use Velsift to analyze this Straven model,\n"
                                 "       because no velocity covariance (.GP2) file was used in its creation.\n"
                                 "Press [Enter]...\n"))
      << r.screen;
  const std::string log = e2e::read_file(dir / "Velsift_log.txt");
  EXPECT_TRUE(log.ends_with("p_small.svi\r\n"
                            "ERROR: It is not appropriate to use Velsift to analyze this Straven model,\r\n"
                            "       because no velocity covariance (.GP2) file was used in its creation.\r\n"))
      << log;
}

// Runs velsift as e2e::run does, with its address space limited to `bytes`.
e2e::Result run_limited(const std::filesystem::path& dir, const std::string& input, rlim_t bytes) {
  // The limit must be set in the child, before velsift starts: it then binds that program and not
  // the test process. Environment and resource limits both carry over to the program started.
  return e2e::run(dir, input, [bytes] {
    // Each extra OpenBLAS thread takes address space for its stack and buffers, which would count
    // against the limit and make the outcome depend on the number of cores.
    setenv("OPENBLAS_NUM_THREADS", "1", 1);
    const rlimit limit{bytes, bytes};
    // RLIMIT_AS counts reserved addresses, not touched pages, so an oversized request fails at
    // once instead of succeeding and running out later.
    setrlimit(RLIMIT_AS, &limit);
  });
}

// A network too large for the memory at hand: a message, the log kept, status 1.
TEST(FrameE2E, OutOfMemoryIsAClearStop) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space limit does not combine with the sanitizer's shadow memory";
#endif
  auto dir = e2e::fresh_dir("frame_out_of_memory");
  e2e::copy_fixture("tests/data/runs/small", dir);
  // 20 000 benchmarks: a covariance of 40 000 x 40 000 doubles, 12.8 GB.
  std::string gps = "big network\n(2F10.4,5F8.2,1X,A8,1X,A12)\nheader\n";
  // Each line fills the columns of the format above: two fields of 10, five of 8, then the two
  // names. The sites differ in name only, S0 to S19999.
  for (int k = 0; k < 20000; ++k)
    gps += " -117.0931   34.1167    1.50   -2.25    0.80    0.90    0.12 JPL_1990 S" + std::to_string(k) + "\n";
  e2e::write_file(dir / "small.gps", gps);
  // 4 << 30 is about 4.3 GB, well below the 12.8 GB matrix. The cast comes first because the shift
  // would overflow an int.
  e2e::Result r = run_limited(dir, banner_pauses + "p_small.svi\n\n\n", rlim_t(4) << 30);
  // A crash or a kill by signal gives -1, so 1 means the program ended by itself.
  EXPECT_EQ(r.status, 1) << r.screen;
  EXPECT_NE(r.screen.find("\n   20000 GPS sites were read from small.gps\n"
                          "ERROR: Not enough memory for the arrays of this run; Velsift will stop.\n"
                          "Press [Enter]..."),
            std::string::npos)
      << r.screen;
  const std::string log = e2e::read_file(dir / "Velsift_log.txt");
  // The log must stop right after the site count, with no line saying that the .GP2 file was read:
  // the arrays are refused before that point.
  EXPECT_TRUE(log.ends_with("   20000 GPS sites were read from small.gps\r\n"
                            "ERROR: Not enough memory for the arrays of this run; Velsift will stop.\r\n"))
      << log;
}

}  // namespace
