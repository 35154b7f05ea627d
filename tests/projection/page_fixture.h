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
    return read_records(path("out.ai"));
  }
  std::vector<Written_Path> finish() { return paths_of(finish_records()); }

  // Renders the page with Ghostscript; returns its exit status (stderr kept in *err).
  int render(const std::string& png, std::string* err = nullptr) {
    std::string e = path("gs_err.txt");
    std::string cmd = "gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=png16m -r36 -dDEVICEWIDTHPOINTS=792 "
                      "-dDEVICEHEIGHTPOINTS=612 -dFIXEDMEDIA -sOutputFile=" + png + " " + path("out.ai") +
                      " 2>" + e + " >/dev/null";
    int rc = std::system(cmd.c_str());
    if (err) {
      std::ifstream in(e);
      std::stringstream ss;
      ss << in.rdbuf();
      *err = ss.str();
    }
    return rc;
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
