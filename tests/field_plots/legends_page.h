// A page open on the project's template in a fresh folder, for the key and bitmap tests:
// the written .ai file read back as paths (with the fill and stroke in force), texts and
// rasters, rendered with Ghostscript and read back as pixels.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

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
#include "field_plots/fp.h"
#include "map_tools/mt.h"
#include "projection/mp.h"

namespace fp_test {

namespace fs = std::filesystem;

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
  double ext(int c, bool lo) const {
    double v = points.at(0)[c];
    for (const auto& p : points) v = lo ? std::min(v, p[c]) : std::max(v, p[c]);
    return v;
  }
};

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

inline std::vector<std::string> words(const std::string& r) {
  std::istringstream is(r);
  std::vector<std::string> w;
  for (std::string t; is >> t;) w.push_back(t);
  return w;
}

inline std::string paren_name(const std::string& r) {
  std::size_t a = r.find('('), b = r.find(')');
  return a == std::string::npos || b == std::string::npos ? "" : r.substr(a + 1, b - a - 1);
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
    if (r.size() > 4 && r.substr(r.size() - 4) == " 0 x") fill = paren_name(r);
    if (r.size() > 4 && r.substr(r.size() - 4) == " 0 X") stroke = paren_name(r);
    if (r.size() > 2 && r.substr(r.size() - 2) == " p" && r[0] == '(') fill = paren_name(r);
    if (r == "0 To" && i + 6 < recs.size()) {
      Text t;
      std::vector<std::string> m = words(recs[i + 1]);
      if (m.size() >= 6) t.x = std::stod(m[4]), t.y = std::stod(m[5]);
      for (std::size_t j = i + 2; j < recs.size() && recs[j] != "TO"; ++j) {
        const std::string& q = recs[j];
        if (q.size() > 3 && q.substr(q.size() - 3) == " Ta") t.align = std::stoi(q);
        if (q.size() > 4 && q[0] == '(' && q.substr(q.size() - 4) == ") Tx")
          t.text = q.substr(1, q.size() - 5);
      }
      t.fill = fill;
      b.texts.push_back(t);
      continue;
    }
    if (r.size() > 3 && r.substr(r.size() - 3) == " Xh") {
      Raster ra;
      std::string s = r;
      for (char& c : s)
        if (c == '[' || c == ']') c = ' ';
      std::vector<std::string> w = words(s);
      ra.pw = std::stod(w[0]), ra.ph = std::stod(w[3]);
      ra.x_left = std::stod(w[4]), ra.y_top = std::stod(w[5]);
      ra.columns = std::stoi(w[6]), ra.rows = std::stoi(w[7]);
      std::size_t j = i + 1;
      while (j < recs.size() && recs[j] != "XI") ++j;
      for (++j; j < recs.size() && recs[j] != "%%EndData"; ++j)
        for (std::size_t k = 1; k + 1 < recs[j].size(); k += 2)
          ra.rgb.push_back(static_cast<unsigned char>(std::stoi(recs[j].substr(k, 2), nullptr, 16)));
      b.rasters.push_back(ra);
      continue;
    }
    std::vector<std::string> w = words(r);
    if (w.empty()) continue;
    const std::string& op = w.back();
    if (op == "m" && w.size() == 3) {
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
  std::array<int, 3> at(int x, int y) const {  // pixel column x, row y from the top
    std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
  }
};

inline Image read_ppm(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // Header fields, any of them preceded by "#" comment lines.
  auto field = [&in]() {
    std::string w;
    while (in >> w && w[0] == '#') std::getline(in, w);
    return w;
  };
  Image im;
  const std::string magic = field();
  if (magic != "P6") return im;
  im.width = std::stoi(field());
  im.height = std::stoi(field());
  field();  // maxval
  in.get();
  im.rgb.resize(static_cast<std::size_t>(im.width) * im.height * 3);
  in.read(reinterpret_cast<char*>(im.rgb.data()), static_cast<std::streamsize>(im.rgb.size()));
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

class Page_Test : public ::testing::Test {
 protected:
  std::string screen;
  fs::path dir, start_dir;
  std::string page_name = "out.ai";
  double paper_width = 792, paper_height = 612;

  void SetUp() override {
    ai::reset();
    mp::reset();
    mt::reset();
    fp::reset();
    con::prompt_state() = con::Prompt_State{};
    con::redirect(std::string(50, '\n'), &screen);
    start_dir = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "fp_page_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    fs::current_path(dir);
  }
  void TearDown() override {
    ai::reset();
    mp::reset();
    mt::reset();
    fp::reset();
    con::restore();
    con::prompt_state() = con::Prompt_State{};
    fs::current_path(start_dir);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // Answers for the questions that follow (one line each).
  void answers(const std::string& lines) {
    con::restore();
    con::redirect(lines + std::string(20, '\n'), &screen);
  }

  void open_page(Layout l = {}) {
    paper_width = l.width, paper_height = l.height;
    ai::Select_Paper(l.width, l.height);
    ai::Set_Background(l.black);
    ai::DDefine_Margins(l.top, l.left, l.right_margin, l.bottom_margin);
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

  // Ghostscript renders the finished page at `dpi` with exit 0 and nothing on stderr.
  Image render(int dpi) {
    const std::string err = path("gs_err.txt"), out = path("out.ppm");
    const std::string cmd =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -dUseFastColor -r" + std::to_string(dpi) +
        " -dDEVICEWIDTHPOINTS=" + std::to_string(int(paper_width)) +
        " -dDEVICEHEIGHTPOINTS=" + std::to_string(int(paper_height)) +
        " -dFIXEDMEDIA -sOutputFile=" + out +
        " " + path(page_name) + " 2>" + err + " >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(err);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "");
    return read_ppm(out);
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

inline std::vector<const Text*> texts_with(const Page_Body& b, const std::string& s) {
  std::vector<const Text*> out;
  for (const Text& t : b.texts)
    if (t.text == s) out.push_back(&t);
  return out;
}

}  // namespace fp_test
