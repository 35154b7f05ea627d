// A page open on the project's template for the contouring tests: the written paths read
// back with the fill or stroke colour each one was painted in, their areas, a Ghostscript
// render, and the check of a fatal stop.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/fp.h"
#include "field_plots/fp_contour.h"
#include "projection/mp.h"

namespace fp_contour_test {

namespace fs = std::filesystem;

// One path as written (page points): its start and every segment's end, the controls of
// curves, 'l' or 'c' per segment, the paint operator and the colour it was painted in.
struct Written_Path {
  std::vector<std::array<double, 2>> points;
  std::vector<std::array<double, 4>> controls;
  std::string kinds;
  std::string paint;
  std::string fill, stroke;
  bool filled() const { return paint == "f" || paint == "F" || paint == "b" || paint == "B"; }
  bool stroked() const { return paint == "S" || paint == "s" || paint == "b" || paint == "B"; }
  // Signed area of the outline with each curve replaced by 16 chords.
  double area() const {
    std::vector<std::array<double, 2>> p{points[0]};
    std::size_t c = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const auto& a = points[k];
      const auto& b = points[k + 1];
      if (kinds[k] == 'c') {
        const auto& q = controls[c++];
        for (int i = 1; i <= 16; ++i) {
          double t = i / 16.0, u = 1 - t;
          p.push_back({u * u * u * a[0] + 3 * u * u * t * q[0] + 3 * u * t * t * q[2] + t * t * t * b[0],
                       u * u * u * a[1] + 3 * u * u * t * q[1] + 3 * u * t * t * q[3] + t * t * t * b[1]});
        }
      } else {
        p.push_back(b);
      }
    }
    double s = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) s += p[i][0] * p[i + 1][1] - p[i + 1][0] * p[i][1];
    s += p.back()[0] * p[0][1] - p[0][0] * p.back()[1];
    return 0.5 * s;
  }
};

inline std::vector<std::string> read_records(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t e = text.find("\r\n", pos);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(pos, e - pos));
    pos = e + 2;
  }
  return out;
}

inline std::string in_parentheses(const std::string& r) {
  auto a = r.find('('), b = r.find(')');
  return a == std::string::npos || b == std::string::npos ? std::string() : r.substr(a + 1, b - a - 1);
}

// The paths of the page body (after the template's "0 A" line) with their colours.
inline std::vector<Written_Path> paths_of(const std::vector<std::string>& records) {
  std::vector<Written_Path> out;
  std::size_t i = 0;
  while (i < records.size() && records[i] != "0 A") ++i;
  Written_Path cur;
  std::string fill = "undefined_", stroke = "undefined_";
  bool open = false;
  auto ends = [](const std::string& r, const std::string& tail) {
    return r.size() >= tail.size() && r.compare(r.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (++i; i < records.size() && records[i] != "%%PageTrailer"; ++i) {
    const std::string& r = records[i];
    if (ends(r, " 0 x")) fill = in_parentheses(r);
    else if (ends(r, " p")) fill = in_parentheses(r);
    else if (r == "0 g") fill = "black_____";
    else if (r == "1 g") fill = "white_____";
    else if (ends(r, " 0 X")) stroke = in_parentheses(r);
    else if (r == "0 G") stroke = "black_____";
    else if (r == "1 G") stroke = "white_____";
    std::istringstream is(r);
    std::vector<std::string> w;
    for (std::string t; is >> t;) w.push_back(t);
    if (w.empty()) continue;
    const std::string& op = w.back();
    if (op == "m" && w.size() == 3) {
      cur = Written_Path{};
      cur.points.push_back({std::stod(w[0]), std::stod(w[1])});
      open = true;
    } else if (open && op == "l" && w.size() == 3) {
      cur.points.push_back({std::stod(w[0]), std::stod(w[1])});
      cur.kinds += 'l';
    } else if (open && op == "c" && w.size() == 7) {
      cur.controls.push_back({std::stod(w[0]), std::stod(w[1]), std::stod(w[2]), std::stod(w[3])});
      cur.points.push_back({std::stod(w[4]), std::stod(w[5])});
      cur.kinds += 'c';
    } else if (open && w.size() == 1 && (op == "S" || op == "s" || op == "F" || op == "f" || op == "B" || op == "b")) {
      cur.paint = op;
      if (cur.filled()) cur.fill = fill;
      if (cur.stroked()) cur.stroke = stroke;
      out.push_back(cur);
      open = false;
    }
  }
  return out;
}

inline bool shows(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// The page rendered by Ghostscript at `dpi` (one pixel per point at 72), row 0 at the top.
struct Image {
  int width = 0, height = 0;
  double scale = 1;  // pixels per point
  std::vector<unsigned char> rgb;
  std::array<int, 3> at(double x, double y) const {  // page point
    int col = static_cast<int>(std::floor(x * scale)), row = height - 1 - static_cast<int>(std::floor(y * scale));
    if (col < 0 || row < 0 || col >= width || row >= height) return {-1, -1, -1};
    const unsigned char* p = &rgb[(static_cast<std::size_t>(row) * width + col) * 3];
    return {p[0], p[1], p[2]};
  }
};

// Plain conversion of a process colour, as Ghostscript's -dUseFastColor does it.
inline std::array<int, 3> rgb_of(const ai::color_record& c) {
  auto ch = [&](double v) { return static_cast<int>(std::lround(255 * (1 - std::min(1.0, v + c.k)))); };
  return {ch(c.c), ch(c.m), ch(c.y)};
}

inline const ai::color_record* table_color(const std::string& name) {
  for (const auto& c : ai::ai_color_table)
    if (c.name == name) return &c;
  return nullptr;
}

// The band colour of a value (12-colour scale, mid level 0, high values at the blue end).
inline std::string band_name(double value, double interval) {
  int k = static_cast<int>(std::floor(value / interval));
  int index = std::clamp(k + 7, 0, 13);
  return ai::ai_color_table[index].name;
}

class Contour_Page : public ::testing::Test {
 protected:
  std::string screen;
  fs::path dir;

  void SetUp() override {
    ai::reset();
    mp::reset();
    fp::reset();
    fp::reset_contour_state();
    con::prompt_state() = con::Prompt_State{};
    con::redirect(std::string(200, '\n'), &screen);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';
    dir = fs::path(VELSIFT_TEST_BIN_DIR) / "field_plots_contour_tmp" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    ai::Select_Paper(792, 612);
    ai::Set_Background(false);
    ai::DDefine_Margins(14, 14, 14, 14);
    bool model_ok = false, new_ok = false;
    ai::DBegin_Page(std::string(VELSIFT_SOURCE_DIR) + "/data/AI7Frame.ai", model_ok, path("out.ai"), new_ok,
                    true, false, false, false);
    ASSERT_TRUE(model_ok);
    ASSERT_TRUE(new_ok);
  }
  void TearDown() override {
    ai::reset();
    mp::reset();
    fp::reset();
    fp::reset_contour_state();
    con::restore();
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // One map-plane metre per page point, map point (0, 0) at the window centre.
  void plane_zoom() { mp::DSet_Zoom(2834.645688); }
  std::array<double, 2> page_of(double x, double y) const {
    return {ai::state().ai_window_center_x + x, ai::state().ai_window_center_y + y};
  }

  std::vector<Written_Path> finish() {
    ai::DEnd_Page();
    return paths_of(read_records(path("out.ai")));
  }

  // Ends the page and renders it at `dpi`; Ghostscript must exit 0 with nothing on stderr.
  Image finish_and_render(int dpi = 72) {
    ai::DEnd_Page();
    std::string ppm = path("page.ppm"), e = path("gs_err.txt");
    std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dUseFastColor -sDEVICE=ppmraw -r" + std::to_string(dpi) +
                      " -dDEVICEWIDTHPOINTS=792 -dDEVICEHEIGHTPOINTS=612 -dFIXEDMEDIA -sOutputFile=" + ppm + " " +
                      path("out.ai") + " 2>" + e + " >/dev/null";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << cmd;
    std::ifstream err(e);
    std::stringstream es;
    es << err.rdbuf();
    EXPECT_EQ(es.str(), "");
    Image img;
    img.scale = dpi / 72.0;
    std::ifstream in(ppm, std::ios::binary);
    auto token = [&in] {
      std::string t;
      for (;;) {
        in >> std::ws;
        if (in.peek() == '#') {
          std::string comment;
          std::getline(in, comment);
          continue;
        }
        in >> t;
        return t;
      }
    };
    std::string magic = token();
    img.width = std::stoi(token());
    img.height = std::stoi(token());
    token();
    in.get();
    img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
    in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    EXPECT_EQ(magic, "P6");
    return img;
  }

  // f must stop the run with `message` on the screen.
  void expect_fatal(const std::function<void()>& f, const std::string& message) {
    screen.clear();
    bool stopped = false;
    try {
      f();
    } catch (const con::Stop&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped) << "no stop for: " << message;
    // The screen shows a record's leading blank as the start of a new line.
    std::string shown = message[0] == ' ' ? message.substr(1) : message;
    EXPECT_TRUE(shows(screen, shown)) << "expected: " << message << "\nscreen:\n" << screen;
    ai::state().ai_path_open = false;
  }
};

// Sums of filled areas by fill colour.
inline std::map<std::string, double> areas_by_fill(const std::vector<Written_Path>& paths) {
  std::map<std::string, double> a;
  for (const auto& p : paths)
    if (p.filled()) a[p.fill] += std::fabs(p.area());
  return a;
}

}  // namespace fp_contour_test
