// Whole runs of the example answering the map set-up dialogue as a user might: output names
// that are files of the run, cone answers and pages that no set-up could take, and
// Map_Tools.ini values no dialogue writes. Each is refused where it is given and asked
// again (or, for Map_Tools.ini, before anything is asked), and a run that exits 0 has every
// map complete and every input as it was.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/checks.h"
#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;

using Answers = std::vector<std::string>;

struct Case {
  const char* name;
  std::function<void(const fs::path&)> prepare;            // the run's folder before the run
  std::vector<std::pair<std::string, Answers>> replaced;  // answer (found by its text, or "#n") -> these
  int status;
  std::vector<std::string> screen;  // pieces of the screen, each at the start of a line, in order
};

std::size_t position(const Answers& a, const std::string& key) {
  if (key[0] == '#') return std::stoul(key.substr(1));
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] == key) return i;
  ADD_FAILURE() << "no answer " << key;
  return 0;
}

// Positions in the example's answers: map 1's page and projection summaries.
const std::string page1 = "#17", projection1 = "#18";

Answers script(const Case& c) {
  Answers a = robust::example_answers();
  std::vector<std::pair<std::size_t, const Answers*>> at;
  for (const auto& [key, typed] : c.replaced) at.emplace_back(position(a, key), &typed);
  std::sort(at.begin(), at.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  for (const auto& [i, typed] : at) {
    a.erase(a.begin() + static_cast<std::ptrdiff_t>(i));
    a.insert(a.begin() + static_cast<std::ptrdiff_t>(i), typed->begin(), typed->end());
  }
  return a;
}

// One pass of the projection questions, from "not acceptable" on: (lon,lat) data, the
// scale kept, the code, the radius kept, the centre, no rotation, then `more`.
Answers projection_pass(int code, const std::string& lon, const std::string& lat, const Answers& more) {
  Answers a = {"n", "", "", std::to_string(code), "", lon, lat, ""};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}
Answers joined(std::initializer_list<Answers> parts) {
  Answers a;
  for (const Answers& p : parts) a.insert(a.end(), p.begin(), p.end());
  return a;
}

// A line of Map_Tools.ini (1-based) replaced.
std::function<void(const fs::path&)> ini_line(int line, const std::string& text) {
  return [=](const fs::path& dir) { robust::replace_line(dir / "Map_Tools.ini", static_cast<std::size_t>(line - 1), text); };
}

const std::string kept = "ERROR: That is a file this run reads or writes; it cannot be overwritten.";
std::string exists(const std::string& name) { return "WARNING: An .ai file named: " + name + " already exists."; }
const std::string bad_ini = "ERROR: Bad data, bad format, or missing lines in Map_Tools.ini.";
const std::string no_room = "ERROR: These margins and reserved spaces leave no room for the map";
const std::string again_page = "Please change the page settings:";
const std::string another_axis = "Please choose another axis:";
const std::string another_gap = "Please choose another gap (0 makes a tangent cone):";

std::vector<Case> cases() {
  const Answers run_files = {"Velsift_log.txt", "AI7Frame.ai",      "pNZex.svi",        "NZ_example.gps",
                             "NZ_example.gp2",  "g_NZex.svo",       "Ellipsar_log.txt", "NZ_faults.dig",
                             "NZ_example.feg",  "Volcanoes.dat",    "outline_of_NZ_example.feg.dig",
                             "./Map_Tools.ini", "nosuch/../g_NZex.svo", "link_to_gps.dat", "hard_link_to_gps.dat",
                             "g_unfit_residuals-class1.ai"};
  return {
      // Every file the run reads or writes, under its own name or another (a path through a
      // missing folder, a link, a hard link), then maps 1 and 2 named as earlier files.
      {"outputs_named_as_run_files",
       [](const fs::path& d) {
         fs::create_symlink("NZ_example.gps", d / "link_to_gps.dat");
         fs::create_hard_link(d / "NZ_example.gps", d / "hard_link_to_gps.dat");
       },
       {{"g_unfit_residuals-class1.ai", {"Map_Tools.ini"}},
        {projection1, joined({{""}, run_files})},
        {"g_unfit_residuals-class2.ai", {"g_unfit_residuals-class1.ai"}},
        {"#46", {"", "NZ_coastline.dig", "outline_of_NZ_example.feg.dig", "g_unfit_residuals-class2.ai"}}},
       0,
       {exists("Map_Tools.ini"), "ERROR: That is the settings file of this dialogue; it cannot be overwritten.",
        exists("Velsift_log.txt"), kept, exists("AI7Frame.ai"),
        "ERROR: That is the model .ai (input) file; it cannot be overwritten.", exists("pNZex.svi"), kept,
        exists("NZ_example.gps"), kept, exists("NZ_example.gp2"), kept, exists("g_NZex.svo"), kept,
        exists("Ellipsar_log.txt"), kept, exists("NZ_faults.dig"), kept, exists("NZ_example.feg"), kept,
        exists("Volcanoes.dat"), kept,
        "ERROR: outline_of_NZ_example.feg.dig is the name of a file this run reads or writes;",
        "a map cannot be written under that name.", exists("./Map_Tools.ini"),
        "ERROR: That is the settings file of this dialogue; it cannot be overwritten.",
        "ERROR: nosuch/../g_NZex.svo is the name of a file this run reads or writes;", exists("link_to_gps.dat"), kept,
        exists("hard_link_to_gps.dat"), kept, "SUCCESS! .AI graphic file completed.",
        exists("g_unfit_residuals-class1.ai"), kept, exists("NZ_coastline.dig"), kept,
        exists("outline_of_NZ_example.feg.dig"), kept, "SUCCESS! .AI graphic file completed."}},
      // The first run in a folder, before Map_Tools.ini is written.
      {"output_named_as_the_settings_file_to_come", [](const fs::path& d) { fs::remove(d / "Map_Tools.ini"); },
       {{"g_unfit_residuals-class1.ai", {"Map_Tools.ini"}}, {projection1, {"", "g_unfit_residuals-class1.ai"}}},
       0,
       {"ERROR: Map_Tools.ini is the name of the settings file of this dialogue;",
        "a map cannot be written under that name.", "SUCCESS! .AI graphic file completed."}},
      // Cone answers the cone set-ups refuse, each asked again, ending on a Lambert conic.
      {"cone_answers",
       nullptr,
       {{projection1,
         joined({projection_pass(2, "175", "-40", {"", "", ""}),                       // the axis offered: south pole
                 projection_pass(2, "175", "-40", {"0", "90", "", "", "100", ""}),     // north pole; gap over 90
                 projection_pass(2, "175", "-50", {"", "", "85", ""}),                 // 42.5 + 50 >= 90
                 projection_pass(3, "175", "-60", {"", "", "62", ""}),                 // poleward parallel past 90
                 projection_pass(3, "175", "-30", {"", "", "59.5", ""}),               // the other on the equator
                 projection_pass(3, "175", "-88", {"0", "-90", "", "", ""}),           // centre within 5 of the axis
                 projection_pass(4, "175", "-40", {"175", "-40", "", ""}),             // the axis at the centre
                 projection_pass(5, "175", "-40", {"175", "45", "", ""}),              // 85 degrees away
                 projection_pass(2, "175", "-40", {"0", "-90", "30"}),
                 {""}})}},
       0,
       {"Latitude  of axis of cone (North = +):  -90.000",
        "ERROR: Distance from projection point to pole of cone exceeds 80 degrees.", another_axis,
        "ERROR: Enter a gap of 90 degrees or less.",
        "ERROR: Excessive gap between standard parallels.", another_gap,
        "ERROR: More poleward standard parallel has latitude over 90.", another_gap,
        "ERROR: Neither standard parallel may be on equator.", another_gap,
        "ERROR: Projection point within 5 degrees of pole of cone.", another_axis,
        "Longitude of axis of cone (East  = +):  175.000", "Latitude  of axis of cone (North = +):  -45.000",
        "ERROR: Cannot DMake_Uvec of (0.0D0, 0.0D0, 0.0D0).", another_axis,
        "ERROR: Distance from projection point to pole of cone exceeds 80 degrees.", another_axis,
        "Map projection for new .ai plot: Lambert Conformal Conic", "SUCCESS! .AI graphic file completed.",
        "SUCCESS! .AI graphic file completed.", "SUCCESS! .AI graphic file completed."}},
      // A Lambert conic kept in Map_Tools.ini whose axis, the north pole, is too far from the
      // example's southern centre: accepted as it stands, it is refused and the questions
      // follow, taken at their defaults (the south pole offered).
      {"cone_from_the_settings_file", ini_line(21, "           2 = projection_choice"),
       {{projection1, Answers(12, "")}},
       0,
       {"ERROR: Distance from projection point to pole of cone exceeds 80 degrees.",
        "Please change the map projection settings:", "Latitude  of axis of cone (North = +):  -90.000",
        "SUCCESS! .AI graphic file completed.", "SUCCESS! .AI graphic file completed.",
        "SUCCESS! .AI graphic file completed."}},
      // Pages without a map window, each asked again, ending on the example's page.
      {"page_answers",
       nullptr,
       {{page1,
         {"n",
          "2", "", "2", "", "", "", "", "", "", "", "", "", "", "", "",         // 2 inches high
          "2", "", "8.5", "", "5", "", "", "4", "", "", "", "", "", "", "",     // top 5, bottom 4 inches
          "3", "144", "144", "", "30", "30", "30", "30", "y", "y", "y", "", "", "", "",
          "3", "792", "612", "", "36", "18", "18", "18", "y", "y", "y", "", "", "", ""}}},
       0,
       {no_room, again_page, "ERROR: Top and bottom margins overlap.", again_page, no_room, again_page,
        "Paper height is:   612.00 points", "SUCCESS! .AI graphic file completed."}},
      // A page that leaves half a point of map window each way, every band reserved: it is a
      // page, and all three maps are drawn on it.
      {"page_with_half_a_point_of_window",
       nullptr,
       {{page1, {"n", "3", "144", "144", "", "41", "48.5", "0", "0", "y", "y", "y", "", "", "", ""}}},
       0,
       {"SUCCESS! .AI graphic file completed.", "SUCCESS! .AI graphic file completed.",
        "SUCCESS! .AI graphic file completed."}},
      // Map_Tools.ini values the dialogue never writes.
      {"ini_latitude_95", ini_line(24, "    95.00000 = lat"), {}, 1,
       {bad_ini, "Line 24 of Map_Tools.ini holds a latitude beyond -90 to +90 degrees."}},
      {"ini_cone_latitude_below_90", ini_line(27, "   -95.00000 = cone_lat"), {}, 1,
       {bad_ini, "Line 27 of Map_Tools.ini holds a latitude beyond -90 to +90 degrees."}},
      {"ini_paper_20000", ini_line(2, "20000.00000 = paper_width_points"), {}, 1,
       {bad_ini, "Line 2 of Map_Tools.ini holds a paper width outside 144 to 9999.9 points."}},
      {"ini_paper_50", ini_line(3, "    50.00000 = paper_height_points"), {}, 1,
       {bad_ini, "Line 3 of Map_Tools.ini holds a paper height outside 144 to 9999.9 points."}},
      {"ini_margin_700", ini_line(5, "   700.00000 = top_margin_points"), {}, 1,
       {bad_ini, "Line 8 of Map_Tools.ini holds a bottom margin that overlaps the top margin of line 5 on the "
                 "paper of line 3."}},
      {"ini_margin_below_0", ini_line(6, "    -1.00000 = left_margin_points"), {}, 1,
       {bad_ini, "Line 6 of Map_Tools.ini holds a negative margin."}},
      {"ini_gap_below_0", ini_line(28, "-0.100000000 = standard_parallel_gap_radians"), {}, 1,
       {bad_ini, "Line 28 of Map_Tools.ini holds a gap between the standard parallels below 0 or over 90 degrees."}},
      {"ini_gap_over_90", ini_line(28, " 1.745329252 = standard_parallel_gap_radians"), {}, 1,
       {bad_ini, "Line 28 of Map_Tools.ini holds a gap between the standard parallels below 0 or over 90 degrees."}},
  };
}

struct Run_Result {
  e2e::Result r;
  fs::path dir;
  std::map<std::string, std::string> before;
};

TEST(RobustDialogue, RefusedAnswersAreAskedAgainAndEveryMapIsComplete) {
  // One linear-algebra thread per run: the runs go side by side.
  const char* threads_before = getenv("OPENBLAS_NUM_THREADS");
  const std::string saved = threads_before ? threads_before : "";
  setenv("OPENBLAS_NUM_THREADS", "1", 1);
  const std::vector<Case> all = cases();
  std::vector<std::future<Run_Result>> runs;
  for (const Case& c : all)
    runs.push_back(std::async(std::launch::async, [&c] {
      Run_Result out;
      out.dir = robust::example_copy(std::string("dialogue_") + c.name);
      if (c.prepare) c.prepare(out.dir);
      out.before = robust::snapshot(out.dir);
      out.r = robust::run(out.dir, robust::joined(script(c)));
      return out;
    }));
  std::vector<Run_Result> results;
  for (auto& f : runs) results.push_back(f.get());
  if (threads_before) setenv("OPENBLAS_NUM_THREADS", saved.c_str(), 1);
  else unsetenv("OPENBLAS_NUM_THREADS");

  for (std::size_t i = 0; i < all.size(); ++i) {
    const Case& c = all[i];
    const Run_Result& run = results[i];
    SCOPED_TRACE(c.name);
    const std::string& screen = run.r.screen;
    const std::string tail = screen.substr(screen.size() > 4000 ? screen.size() - 4000 : 0);
    EXPECT_EQ(run.r.status, c.status) << tail;
    std::size_t at = 0;
    for (const std::string& piece : c.screen) {
      const std::size_t found = screen.find("\n" + piece, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << tail;
      if (found != std::string::npos) at = found + piece.size();
    }
    EXPECT_EQ(screen.find("Traceback"), std::string::npos) << tail;
    EXPECT_TRUE(robust::outputs_sound(run.dir));
    // Every file there before the run is as it was (Map_Tools.ini is the dialogue's to
    // rewrite, the log the run's).
    const auto after = robust::snapshot(run.dir);
    for (const auto& [name, text] : run.before) {
      if (name == "Map_Tools.ini" && c.status == 0) continue;
      const auto it = after.find(name);
      EXPECT_TRUE(it != after.end() && it->second == text) << name << " changed or removed";
    }
    for (int k = 1; k <= 3; ++k) {
      const fs::path map = run.dir / ("g_unfit_residuals-class" + std::to_string(k) + ".ai");
      EXPECT_EQ(fs::exists(map), c.status == 0) << map;
    }
    if (c.status == 0) {
      EXPECT_NE(screen.find("\nGraphics section completed.\n"), std::string::npos);
      std::string errors;
      EXPECT_EQ(e2e::render_ai(run.dir / "g_unfit_residuals-class1.ai", run.dir / "class1.png", &errors), 0)
          << errors;
      EXPECT_EQ(errors, "");
    }
  }
}

}  // namespace
