// The page set-up of whole runs when Map_Tools.ini cannot be written (read-only, or a folder
// of that name), and typed sizes too large for their unit: the dialogue's own answers
// decide what is drawn, not the older file; the screen says the file was not written; an
// answer that would overflow is asked again; and the run ends normally with three maps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <functional>

#include "tests/e2e/child_run.h"
#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;

std::string tail_of(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// A file the owner may not write stays unwritable for the program even under root: the
// program runs without the capability that lets root write anyway.
void without_override() { prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0); }

// Asked in the child that would start the program, in its place: a shell started as the
// program is, without the capability, opens the file for writing or fails.
bool writable_by_the_program(const fs::path& file) {
  child_run::Options o;
  o.in_child = [&file] {
    without_override();
    const std::string open_for_writing = "exec 2>/dev/null 3>>'" + file.string() + "'";
    execl("/bin/sh", "sh", "-c", open_for_writing.c_str(), static_cast<char*>(nullptr));
    _exit(2);
  };
  return child_run::run(file.parent_path().string(), o).status == 0;
}

// The example's Map_Tools.ini as an older run left it: (lon,lat) or (x,y) data and a
// projection code, then made read-only.
std::function<void(const fs::path&)> stale_ini(bool lonlat, int code) {
  return [=](const fs::path& dir) {
    const fs::path ini = dir / "Map_Tools.ini";
    robust::replace_line(ini, 15, std::string("           ") + (lonlat ? "T" : "F") + " = default_xy");
    robust::replace_line(ini, 20, "           " + std::to_string(code) + " = projection_choice");
    chmod(ini.c_str(), 0444);
  };
}

void ini_is_a_folder(const fs::path& dir) {
  fs::remove(dir / "Map_Tools.ini");
  fs::create_directory(dir / "Map_Tools.ini");
}

struct Case {
  const char* name;
  std::function<void(const fs::path&)> prepare;
  std::size_t answer;               // position in example_answers() ...
  std::vector<std::string> typed;   // ... answered with these instead
  std::vector<std::string> screen;  // records shown, in this order
  std::vector<std::string> never;   // texts never shown
};

const std::string read_only = "WARNING: Map_Tools.ini could not be written (Permission denied);";
const std::string carries_on = "this run carries on with the settings in memory, but they are not saved.";
const std::string refused = "ERROR: These maps need a map projection (codes 1 to 10), because the";
// The map-1 answers at the projection summary that change it.
const std::vector<std::string> to_stereographic_from_xy = {"n", "n", "", "", "6", "", "", "", "", ""};
const std::vector<std::string> to_plain_then_stereographic = {
    "n", "n", "", "", "", "", "", "", "0", "",            // (x,y) data in metres, code 0, accepted
    "",                                                   // the refusal's pause
    "", "", "n", "n", "", "", "6", "", "", "", "", ""};  // set up again: (lon,lat), code 6
constexpr std::size_t page_answer = 17, projection_answer = 18;
// The page questions answered with `typed` at one of them (0 width, 1 height, 3..6 margins),
// in the unit chosen.
std::vector<std::string> page_answers(const std::string& unit, std::size_t at, const std::vector<std::string>& typed) {
  std::vector<std::string> a = {"n", unit, "", "", "", "", "", "", "", "", "", "", "", "", ""};
  a.erase(a.begin() + 2 + static_cast<std::ptrdiff_t>(at));
  a.insert(a.begin() + 2 + static_cast<std::ptrdiff_t>(at), typed.begin(), typed.end());
  a.push_back("");  // accepted
  return a;
}

TEST(RobustSettings, UnwritableSettingsAndOverflowingSizes) {
  const std::string too_large = "ERROR: That number is too large for its unit; try again:";
  const Case cases[] = {
      // A stale plain (x,y) setting used to refuse every projection the user chose.
      {"stale_plain_map_chosen_stereographic", stale_ini(false, 0), projection_answer, to_stereographic_from_xy,
       {read_only, carries_on, "Map projection for new .ai plot: Stereographic", read_only, read_only},
       {refused}},
      // A stale projection used to let a plain map through to the velocity layer, which stopped.
      {"stale_projection_then_plain_map_chosen", stale_ini(true, 6), projection_answer, to_plain_then_stereographic,
       {read_only, refused, "The unfinished file g_unfit_residuals-class1.ai was deleted.", read_only},
       {"is not supported"}},
      // No file to read or write: the answers of map 1 are the defaults of maps 2 and 3.
      {"settings_file_is_a_folder", ini_is_a_folder, projection_answer, {"n", "", "2e6", "6", "", "176.3", "-39.5", "", ""},
       {"Map scale for new .ai plot (at center) is 1: 2.000D+06",
        "WARNING: Map_Tools.ini could not be written (Is a directory);", carries_on,
        "Map scale for new .ai plot (at center) is 1: 2.000D+06", "Map scale for new .ai plot (at center) is 1: 2.000D+06"},
       {}},
      // Sizes whose unit carried them beyond the largest number used to trap.
      {"paper_height_in_inches_overflows", nullptr, page_answer, page_answers("", 1, {"1e307", ""}),
       {too_large, "Paper height is:     8.50 inches"}, {"Floating-point fault"}},
      {"margin_in_millimeters_overflows", nullptr, page_answer, page_answers("1", 3, {"1e308", ""}),
       {too_large, "Page-definition entries are in units of: millimeters"}, {"Floating-point fault"}},
      {"benchmark_size_overflows", nullptr, robust::benchmark_size_answer, {"1e308", "5000", ""},
       {"ERROR: Benchmark symbols must be at most 1000 points in size; try again:",
        "ERROR: Benchmark symbols must be at most 1000 points in size; try again:",
        "Class 1 of unfit GPS velocity residuals have been plotted."},
       {"Floating-point fault"}},
      {"dip_tick_size_overflows", nullptr, robust::dip_tick_answer, {"1e308", ""},
       {"ERROR: Dip ticks must be at most 1000 points in size; try again:"},
       {"Floating-point fault"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = robust::example_copy(std::string("settings_") + c.name);
    if (c.prepare) c.prepare(dir);
    const bool read_only_case = fs::is_regular_file(dir / "Map_Tools.ini") &&
                                (fs::status(dir / "Map_Tools.ini").permissions() & fs::perms::owner_write) == fs::perms::none;
    if (read_only_case && writable_by_the_program(dir / "Map_Tools.ini")) {
      ADD_FAILURE() << "a read-only Map_Tools.ini cannot be made here";
      continue;
    }
    const std::string ini_before = read_only_case ? e2e::read_file(dir / "Map_Tools.ini") : "";
    auto answers = robust::example_answers();
    answers.erase(answers.begin() + static_cast<std::ptrdiff_t>(c.answer));
    answers.insert(answers.begin() + static_cast<std::ptrdiff_t>(c.answer), c.typed.begin(), c.typed.end());
    child_run::Options o;
    o.input = robust::joined(answers);
    o.in_child = without_override;
    const child_run::Result r = child_run::run(dir, o);
    EXPECT_EQ(r.status, 0) << tail_of(r.screen);
    std::size_t at = 0;
    for (const auto& line : c.screen) {
      const std::size_t found = r.screen.find("\n" + line, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << tail_of(r.screen);
      if (found != std::string::npos) at = found + line.size();
    }
    for (const auto& text : c.never) EXPECT_EQ(r.screen.find(text), std::string::npos) << text;
    EXPECT_NE(r.screen.find("\nGraphics section completed.\n"), std::string::npos);
    for (int k = 1; k <= 3; ++k)
      EXPECT_TRUE(fs::exists(dir / ("g_unfit_residuals-class" + std::to_string(k) + ".ai"))) << k;
    EXPECT_TRUE(robust::outputs_sound(dir));
    if (read_only_case) {
      EXPECT_EQ(e2e::read_file(dir / "Map_Tools.ini"), ini_before);
    }
  }
}

}  // namespace
