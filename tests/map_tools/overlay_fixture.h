// A page open on the project's template in a fresh folder, for the map furniture and
// symbol tests: the written .ai file read back as paths, texts and group marks, and
// rendered with Ghostscript.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "map_tools/mt.h"
#include "projection/mp.h"

namespace mt_test {

namespace fs = std::filesystem;

// One path as written: start point, then each segment's end (a curve's controls apart).
struct Path {
  std::vector<std::array<double, 2>> points;
  std::string kinds;  // 'l' or 'c' per segment
  std::string paint;  // S, s, F, f, B or b
};

// One point-text object.
struct Text {
  double a = 0, b = 0, c = 0, d = 0, x = 0, y = 0;  // matrix and anchor
  int align = -1;
  int size = 0;
  std::string text;  // as written, escapes included
};

struct Page_Body {
  std::vector<std::string> records;  // the body, between "0 A" and "%%PageTrailer"
  std::vector<Path> paths;
  std::vector<Text> texts;
  int groups_opened = 0, groups_closed = 0;
};

inline std::vector<std::string> split_words(const std::string& r) {
  std::istringstream is(r);
  std::vector<std::string> w;
  for (std::string t; is >> t;) w.push_back(t);
  return w;
}

inline Page_Body parse_body(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string all = ss.str();
  std::vector<std::string> recs;
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t e = all.find("\r\n", pos);
    if (e == std::string::npos) e = all.size();
    recs.push_back(all.substr(pos, e - pos));
    pos = e + 2;
  }
  Page_Body b;
  std::size_t i = 0;
  while (i < recs.size() && recs[i] != "0 A") ++i;
  Path cur;
  bool open = false;
  for (++i; i < recs.size() && recs[i] != "%%PageTrailer"; ++i) {
    const std::string& r = recs[i];
    b.records.push_back(r);
    if (r == "u") ++b.groups_opened;
    if (r == "U") ++b.groups_closed;
    if (r == "0 To" && i + 6 < recs.size()) {
      Text t;
      std::vector<std::string> m = split_words(recs[i + 1]);
      if (m.size() >= 6) {
        t.a = std::stod(m[0]), t.b = std::stod(m[1]), t.c = std::stod(m[2]);
        t.d = std::stod(m[3]), t.x = std::stod(m[4]), t.y = std::stod(m[5]);
      }
      for (std::size_t j = i + 2; j < recs.size() && recs[j] != "TO"; ++j) {
        const std::string& q = recs[j];
        if (q.size() > 3 && q.substr(q.size() - 3) == " Ta") t.align = std::stoi(q);
        if (q.rfind("/_Helvetica", 0) == 0) t.size = std::stoi(q.substr(11));
        if (q.size() > 4 && q[0] == '(' && q.substr(q.size() - 4) == ") Tx")
          t.text = q.substr(1, q.size() - 5);
      }
      b.texts.push_back(t);
      continue;
    }
    std::vector<std::string> w = split_words(r);
    if (w.empty()) continue;
    const std::string& op = w.back();
    if (op == "m" && w.size() == 3) {
      cur = Path{};
      cur.points.push_back({std::stod(w[0]), std::stod(w[1])});
      open = true;
    } else if (open && op == "l" && w.size() == 3) {
      cur.points.push_back({std::stod(w[0]), std::stod(w[1])});
      cur.kinds += 'l';
    } else if (open && op == "c" && w.size() == 7) {
      cur.points.push_back({std::stod(w[4]), std::stod(w[5])});
      cur.kinds += 'c';
    } else if (open && w.size() == 1 &&
               (op == "S" || op == "s" || op == "F" || op == "f" || op == "B" || op == "b")) {
      cur.paint = op;
      b.paths.push_back(cur);
      open = false;
    }
  }
  return b;
}

// Page layout of the default settings: paper 792 x 612, margins 88, 15, 18, 18, so the
// page box is (15, 18) to (774, 524).
struct Layout {
  bool titles = true, right = false, bottom = true, color = true;
};

class Overlay_Test : public ::testing::Test {
 protected:
  std::string screen;
  fs::path dir;
  fs::path start_dir;

  void SetUp() override {
    ai::reset();
    mp::reset();
    mt::reset();
    con::redirect(std::string(50, '\n'), &screen);
    start_dir = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "mt_overlay_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    fs::current_path(dir);
  }
  void TearDown() override {
    ai::reset();
    mp::reset();
    mt::reset();
    con::restore();
    fs::current_path(start_dir);
    // MT_KEEP_PAGES=1 keeps the folders for a look at the pages.
    if (!::testing::Test::HasFailure() && !std::getenv("MT_KEEP_PAGES")) fs::remove_all(dir);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  std::string page_name = "out.ai";

  void open_page(Layout l = {}, const std::string& name = "out.ai") {
    page_name = name;
    ai::Select_Paper(792, 612);
    ai::Set_Background(false);
    ai::DDefine_Margins(88, 15, 18, 18);
    bool model_ok = false, new_ok = false;
    ai::DBegin_Page(std::string(VELSIFT_SOURCE_DIR) + "/data/AI7Frame.ai", model_ok,
                    path(page_name), new_ok, l.color, l.titles, l.right, l.bottom);
    ASSERT_TRUE(model_ok);
    ASSERT_TRUE(new_ok);
  }

  Page_Body finish() {
    ai::DEnd_Page();
    return parse_body(path(page_name));
  }

  // Ghostscript must render the finished page with exit 0 and nothing on stderr.
  void expect_renders() {
    const std::string err = path("gs_err.txt");
    const std::string cmd =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r36 -dDEVICEWIDTHPOINTS=792 "
        "-dDEVICEHEIGHTPOINTS=612 -dFIXEDMEDIA -sOutputFile=" +
        path("out.ppm") + " " + path(page_name) + " 2>" + err + " >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(err);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "");
    EXPECT_GT(fs::file_size(path("out.ppm")), 1000u);
  }

  // f must stop the run with `message` on the screen.
  void expect_fatal(const std::function<void()>& f, std::string message) {
    screen.clear();
    bool stopped = false;
    try {
      f();
    } catch (const con::Stop&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped) << "no stop for: " << message;
    if (!message.empty() && message[0] == ' ') message.erase(0, 1);
    EXPECT_NE(screen.find(message), std::string::npos)
        << "expected: " << message << "\nscreen:\n" << screen;
  }
};

inline double dist(const std::array<double, 2>& p, double x, double y) {
  return std::hypot(p[0] - x, p[1] - y);
}

}  // namespace mt_test
