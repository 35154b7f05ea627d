// A page open on the project's own template, with the projection module reset, and the
// paths of the written .ai file read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "projection/mp.h"
#include "test_support.h"

namespace mp_test {

namespace fs = std::filesystem;

// One path as written: its points (start, then every segment's end; a curve's controls in
// `controls`), its segment kinds ('l' or 'c') and its paint operator.
struct Written_Path {
  std::vector<std::array<double, 2>> points;
  std::vector<std::array<double, 4>> controls;
  std::string kinds;
  std::string paint;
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

inline std::vector<Written_Path> paths_of(const std::vector<std::string>& records) {
  std::vector<Written_Path> out;
  std::size_t i = 0;
  while (i < records.size() && records[i] != "0 A") ++i;
  Written_Path cur;
  bool open = false;
  for (++i; i < records.size() && records[i] != "%%PageTrailer"; ++i) {
    const std::string& r = records[i];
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
    } else if (open && w.size() == 1 &&
               (op == "S" || op == "s" || op == "F" || op == "f" || op == "B" || op == "b")) {
      cur.paint = op;
      out.push_back(cur);
      open = false;
    }
  }
  return out;
}

class Page : public ::testing::Test {
 protected:
  std::string screen;
  fs::path dir;
  std::string page_file = "out.ai";  // the .ai file of the page open now

  void SetUp() override {
    ai::reset();
    mp::reset();
    con::redirect(std::string(200, '\n'), &screen);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';
    dir = fs::path(VELSIFT_TEST_BIN_DIR) / "projection_tmp" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    ai::Select_Paper(792, 612);
    ai::Set_Background(false);
    ai::DDefine_Margins(14, 14, 14, 14);
    bool model_ok = false, new_ok = false;
    ai::DBegin_Page(std::string(VELSIFT_SOURCE_DIR) + "/data/AI7Frame.ai", model_ok, path("out.ai"),
                    new_ok, true, false, false, false);
    ASSERT_TRUE(model_ok);
    ASSERT_TRUE(new_ok);
  }
  void TearDown() override {
    ai::reset();
    mp::reset();
    con::restore();
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  std::vector<std::string> finish_records() {
    ai::DEnd_Page();
    return read_records(path(page_file));
  }
  std::vector<Written_Path> finish() { return paths_of(finish_records()); }

  // The page rendered by Ghostscript at 72 dpi: one pixel per point, row 0 at the top.
  struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(double x, double y) const {  // page point
      int col = static_cast<int>(x), row = height - 1 - static_cast<int>(y);
      if (col < 0 || row < 0 || col >= width || row >= height) return nullptr;
      return &rgb[(static_cast<std::size_t>(row) * width + col) * 3];
    }
    bool white(double x, double y) const {
      const unsigned char* p = at(x, y);
      return p && p[0] > 240 && p[1] > 240 && p[2] > 240;
    }
    bool red(double x, double y) const {  // the test fill red_______
      const unsigned char* p = at(x, y);
      return p && p[0] > 200 && p[1] < 90;
    }
  };
  // Begins another page after the last one ended, on a file of its own.
  void next_page() {
    static int count = 0;
    page_file = "out_" + std::to_string(++count) + ".ai";
    ai::Select_Paper(792, 612);
    ai::Set_Background(false);
    ai::DDefine_Margins(14, 14, 14, 14);
    bool model_ok = false, new_ok = false;
    ai::DBegin_Page(std::string(VELSIFT_SOURCE_DIR) + "/data/AI7Frame.ai", model_ok, path(page_file), new_ok,
                    true, false, false, false);
    ASSERT_TRUE(model_ok && new_ok) << screen;
  }

  // Ends the page and renders it; exit status and stderr of Ghostscript checked.
  Image finish_and_render() {
    ai::DEnd_Page();
    std::string ppm = path("page.ppm"), e = path("gs_err.txt");
    std::string cmd = "gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=ppmraw -r72 -dDEVICEWIDTHPOINTS=792 "
                      "-dDEVICEHEIGHTPOINTS=612 -dFIXEDMEDIA -sOutputFile=" + ppm + " " + path(page_file) +
                      " 2>" + e + " >/dev/null";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << cmd;
    std::ifstream err(e);
    std::stringstream es;
    es << err.rdbuf();
    EXPECT_EQ(es.str(), "");
    Image img;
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
    token();  // maxval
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
    EXPECT_TRUE(shows(screen, message)) << "expected: " << message << "\nscreen:\n" << screen;
  }
};

}  // namespace mp_test
