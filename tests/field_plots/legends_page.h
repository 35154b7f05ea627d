// A page open on the project's template in a fresh folder, for the key and bitmap tests:
// the written .ai file read back as paths (with the fill and stroke in force), texts and
// rasters, rendered with Ghostscript and read back as pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/fp.h"
#include "map_tools/mt.h"
#include "projection/mp.h"
#include "tests/common/ai_page.h"
#include "tests/common/checks.h"
#include "tests/common/files.h"
#include "tests/common/render.h"
#include "tests/common/temp_dir.h"

namespace fp_test {

namespace fs = std::filesystem;

// One painted path. Its colours are those in force at the paint operator that ends it, not at the
// move that begins it.
struct Path {
  std::vector<std::array<double, 2>> points;
  std::string paint;       // S, s, F, f, B or b
  std::string fill;        // name in force: "yellowgree", "Gray5", "foreground", ...
  std::string stroke;      // name in force: "black_____", "white_____", "foreground", ...
  int group_depth = 0;
  double min_x() const { return ext(0, true); }
  double max_x() const { return ext(0, false); }
  double min_y() const { return ext(1, true); }
  double max_y() const { return ext(1, false); }
  // Smallest (lo) or largest coordinate c, 0 for x and 1 for y. A path without points throws at
  // points.at(0); parse_body stores none, since a move adds the first point.
  double ext(int c, bool lo) const {
    double v = points.at(0)[c];
    for (const auto& p : points) v = lo ? std::min(v, p[c]) : std::max(v, p[c]);
    return v;
  }
};

// An align of -1 means that no Ta record was met before TO.
struct Text {
  double x = 0, y = 0;  // anchor as written
  int align = -1;       // 0 left, 1 centre, 2 right
  std::string text;
  std::string fill;
};

struct Raster {
  int columns = 0, rows = 0;
  double pw = 0, ph = 0, x_left = 0, y_top = 0;
  std::vector<unsigned char> rgb;
  // Three bytes a pixel, row after row: with 360 columns, at(2, 1) starts at byte 1080. Only the
  // byte index is checked, so a column past the row's end reads from the next row.
  std::array<int, 3> at(int row, int column) const {  // 1-based
    std::size_t i = (static_cast<std::size_t>(row - 1) * columns + (column - 1)) * 3;
    return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
  }
};

struct Page_Body {
  std::vector<std::string> records;
  std::vector<Path> paths;
  std::vector<Text> texts;
  std::vector<Raster> rasters;
  int groups_opened = 0, groups_closed = 0;
};

using ai_read::words_of;
inline std::string paren_name(const std::string& r) { return ai_read::colour_name(r); }

// Walks the records between "0 A" and the page trailer once, carrying the current fill, stroke and
// group depth along, and copies them into what is painted. Without a "0 A" the body comes back
// empty.
inline Page_Body parse_body(const std::string& file) {
  const std::vector<std::string> recs = test_common::read_records(file);
  Page_Body b;
  std::size_t i = 0;
  while (i < recs.size() && recs[i] != "0 A") ++i;
  Path cur;
  bool open = false;
  // The "?" stays until a colour record is met, so it marks something painted before the body set
  // a colour.
  std::string fill = "?", stroke = "?";
  int depth = 0;
  for (++i; i < recs.size() && recs[i] != "%%PageTrailer"; ++i) {
    const std::string& r = recs[i];
    b.records.push_back(r);
    if (r == "u") ++b.groups_opened, ++depth;
    if (r == "U") ++b.groups_closed, --depth;
    if (r == "0 g") fill = "black_____";
    if (r == "1 g") fill = "white_____";
    if (r == "0 G") stroke = "black_____";
    if (r == "1 G") stroke = "white_____";
    // The size is tested first because size() - 4 is unsigned: for a shorter record it would wrap
    // round and substr would throw.
    if (r.size() > 4 && r.substr(r.size() - 4) == " 0 x") fill = paren_name(r);
    if (r.size() > 4 && r.substr(r.size() - 4) == " 0 X") stroke = paren_name(r);
    // A pattern fill such as "(Gray7) 0 0 1 1 0 0 0 0 0 [1 0 0 1 0 0] p" replaces the fill name
    // just as a plain colour does.
    if (r.size() > 2 && r.substr(r.size() - 2) == " p" && r[0] == '(') fill = paren_name(r);
    if (r == "0 To" && i + 6 < recs.size()) {
      Text t;
      // The record after "0 To" is the text matrix; its fifth and sixth numbers are the anchor.
      std::vector<std::string> m = words_of(recs[i + 1]);
      if (m.size() >= 6) t.x = std::stod(m[4]), t.y = std::stod(m[5]);
      for (std::size_t j = i + 2; j < recs.size() && recs[j] != "TO"; ++j) {
        const std::string& q = recs[j];
        // stoi stops at the blank, so "2 Ta" gives 2.
        if (q.size() > 3 && q.substr(q.size() - 3) == " Ta") t.align = std::stoi(q);
        // Takes off the opening bracket and the four characters ") Tx": "(50) Tx" has 7
        // characters, and 2 are kept from position 1.
        if (q.size() > 4 && q[0] == '(' && q.substr(q.size() - 4) == ") Tx")
          t.text = q.substr(1, q.size() - 5);
      }
      t.fill = fill;
      b.texts.push_back(t);
      // The index stays at "0 To", so the records inside the text still pass through the loop and
      // reach b.records.
      continue;
    }
    if (r.size() > 3 && r.substr(r.size() - 3) == " Xh") {
      Raster ra;
      std::string s = r;
      // With the brackets blanked the matrix falls into words 0 to 5, followed by the columns and
      // rows.
      for (char& c : s)
        if (c == '[' || c == ']') c = ' ';
      std::vector<std::string> w = words_of(s);
      ra.pw = std::stod(w[0]), ra.ph = std::stod(w[3]);
      ra.x_left = std::stod(w[4]), ra.y_top = std::stod(w[5]);
      ra.columns = std::stoi(w[6]), ra.rows = std::stoi(w[7]);
      std::size_t j = i + 1;
      while (j < recs.size() && recs[j] != "XI") ++j;
      // Data records are hex pairs after one leading character, which is skipped: "%FF51FF" gives
      // 255, 81, 255.
      for (++j; j < recs.size() && recs[j] != "%%EndData"; ++j)
        for (std::size_t k = 1; k + 1 < recs[j].size(); k += 2)
          ra.rgb.push_back(static_cast<unsigned char>(std::stoi(recs[j].substr(k, 2), nullptr, 16)));
      b.rasters.push_back(ra);
      continue;
    }
    std::vector<std::string> w = words_of(r);
    if (w.empty()) continue;
    const std::string& op = w.back();
    if (op == "m" && w.size() == 3) {
      // A new move drops a path that was begun but not painted.
      cur = Path{};
      cur.points.push_back({std::stod(w[0]), std::stod(w[1])});
      open = true;
    } else if (open && op == "l" && w.size() == 3) {
      cur.points.push_back({std::stod(w[0]), std::stod(w[1])});
    } else if (open && w.size() == 1 &&
               (op == "S" || op == "s" || op == "F" || op == "f" || op == "B" || op == "b")) {
      cur.paint = op;
      cur.fill = fill;
      cur.stroke = stroke;
      cur.group_depth = depth;
      b.paths.push_back(cur);
      open = false;
    }
  }
  return b;
}

// A ppm image as rendered (P6, 8 bits).
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Zero-based with x first, unlike Raster::at, which takes the row first and counts from 1.
  std::array<int, 3> at(int x, int y) const {  // pixel column x, row y from the top
    std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
  }
};

// Empty when the file is not a P6 picture.
inline Image read_ppm(const std::string& file) {
  test_common::Image ppm;
  Image im;
  if (!test_common::read_ppm(file, ppm)) return im;
  im.width = ppm.width;
  im.height = ppm.height;
  im.rgb = std::move(ppm.rgb);
  return im;
}

// By default paper 792 x 612 points with margins 88, 15, 18, 18: the page box is (15, 18)
// to (774, 524), and with all three bands reserved the map window is (26.5, 79.5) to
// (690.5, 483).
struct Layout {
  bool titles = true, right = true, bottom = true, color = true, black = false;
  double width = 792, height = 612;
  double top = 88, left = 15, right_margin = 18, bottom_margin = 18;
};

// Fixture for one page at a time: open_page, then the drawing calls, then finish, which closes the
// file and reads it back.
class Page_Test : public ::testing::Test {
 protected:
  std::string screen;
  fs::path dir;
  std::optional<test_common::Current_Dir> in_dir;
  std::string page_name = "out.ai";
  double paper_width = 792, paper_height = 612;

  void SetUp() override {
    // The libraries keep global state, so it is cleared before and after a test; otherwise one
    // test's page or flags would reach the next.
    ai::reset();
    mp::reset();
    mt::reset();
    fp::reset();
    con::prompt_state() = con::Prompt_State{};
    // Fifty empty lines wait as answers to prompts, and the output collects in screen, where
    // expect_fatal looks for its message.
    con::redirect(std::string(50, '\n'), &screen);
    dir = test_common::unique_temp_dir("fp_page_");
    ASSERT_FALSE(dir.empty());
    in_dir.emplace(dir);
  }
  void TearDown() override {
    ai::reset();
    mp::reset();
    mt::reset();
    fp::reset();
    con::restore();
    con::prompt_state() = con::Prompt_State{};
    // Released before the folder is removed. A failed test keeps its folder, so the written page
    // can be looked at.
    in_dir.reset();
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // Answers for the questions that follow (one line each).
  void answers(const std::string& lines) {
    con::restore();
    con::redirect(lines + std::string(20, '\n'), &screen);
  }

  void open_page(Layout l = {}) {
    // Kept for render, which needs the paper size after the layout is gone.
    paper_width = l.width, paper_height = l.height;
    ai::Select_Paper(l.width, l.height);
    ai::Set_Background(l.black);
    ai::DDefine_Margins(l.top, l.left, l.right_margin, l.bottom_margin);
    ASSERT_TRUE(test_common::begin_page_on(test_common::project_template(), path(page_name), l.color, l.titles,
                                           l.right, l.bottom));
  }

  Page_Body finish() {
    ai::DEnd_Page();
    return parse_body(path(page_name));
  }

  // Ghostscript renders the finished page at `dpi` with exit 0 and nothing on stderr.
  Image render(int dpi) {
    test_common::Gs_Options o;
    o.dpi = dpi;
    o.width = int(paper_width);
    o.height = int(paper_height);
    o.more = "-dUseFastColor";
    const test_common::Gs_Result gs = test_common::ghostscript(path(page_name), path("out.ppm"), o);
    EXPECT_EQ(gs.status, 0) << gs.command;
    EXPECT_EQ(gs.errors, "");
    return read_ppm(path("out.ppm"));
  }

  // f must stop the run with `message` on the screen.
  void expect_fatal(const std::function<void()>& f, const std::string& message) {
    test_common::expect_fatal(screen, f, message);
  }
};

// Matches the whole string, so "4000" does not find "4000 m". The pointers refer into b.texts and
// hold only while b lives unchanged.
inline std::vector<const Text*> texts_with(const Page_Body& b, const std::string& s) {
  std::vector<const Text*> out;
  for (const Text& t : b.texts)
    if (t.text == s) out.push_back(&t);
  return out;
}

}  // namespace fp_test
