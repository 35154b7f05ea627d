// A page writer under test: the console redirected, a fresh writer state, a scratch folder
// for templates and .ai files, and readers of what the writer wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"

namespace ai_test {

namespace fs = std::filesystem;

inline std::string source_path(const std::string& rel) {
  return std::string(VELSIFT_SOURCE_DIR) + "/" + rel;
}
inline std::string default_template() { return source_path("data/AI7Frame.ai"); }
inline std::string version4_template() { return source_path("data/AI4Frame.ai"); }

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The records of a CR LF file (a record without its CR LF is reported as "<no CRLF>").
inline std::vector<std::string> read_records(const std::string& path) {
  std::string text = read_file(path);
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t e = text.find("\r\n", pos);
    if (e == std::string::npos) {
      out.push_back("<no CRLF>" + text.substr(pos));
      break;
    }
    out.push_back(text.substr(pos, e - pos));
    pos = e + 2;
  }
  return out;
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class Writer : public ::testing::Test {
 protected:
  std::string screen;
  fs::path dir;

  void SetUp() override {
    ai::reset();
    // Enough [Enter]s for every Traceback of a test.
    con::redirect(std::string(200, '\n'), &screen);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';
    dir = fs::path(VELSIFT_TEST_BIN_DIR) / "ai_writer_tmp" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    ai::reset();
    con::restore();
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // Paper, white background and margins of 14 points.
  static void set_up_paper(double width = 792, double height = 612, bool black = false) {
    ai::Select_Paper(width, height);
    ai::Set_Background(black);
    ai::DDefine_Margins(14, 14, 14, 14);
  }

  // Begins a page on the template (default: the project's own), as out.ai unless named.
  void begin(const std::string& model = default_template(), const std::string& name = "out.ai",
             bool titles = false, bool right = false, bool bottom = false) {
    bool model_ok = false, new_ok = false;
    ai::DBegin_Page(model, model_ok, path(name), new_ok, true, titles, right, bottom);
    ASSERT_TRUE(model_ok);
    ASSERT_TRUE(new_ok);
  }

  // Ends the page and returns the file's records.
  std::vector<std::string> finish(const std::string& name = "out.ai") {
    ai::DEnd_Page();
    return read_records(path(name));
  }

  // The records of the page body: after the locked background ("0 A") up to the trailer.
  static std::vector<std::string> body(const std::vector<std::string>& records) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < records.size() && records[i] != "0 A") ++i;
    for (++i; i < records.size() && records[i] != "%%PageTrailer"; ++i) out.push_back(records[i]);
    return out;
  }

  std::vector<std::string> finish_body(const std::string& name = "out.ai") {
    return body(finish(name));
  }

  // f must write `message` and stop the run through the Traceback notice.
  void expect_fatal(const std::function<void()>& f, const std::string& message) {
    screen.clear();
    bool stopped = false;
    try {
      f();
    } catch (const con::Stop& s) {
      stopped = true;
      EXPECT_NE(s.status, 0);
    }
    EXPECT_TRUE(stopped) << "no stop for: " << message;
    // The screen consumes the leading blank of the record as carriage control.
    std::string shown = message.substr(message[0] == ' ' ? 1 : 0);
    std::size_t at = screen.find(shown);
    EXPECT_NE(at, std::string::npos) << "expected: " << shown << "\nscreen:\n" << screen;
    if (at != std::string::npos) {
      EXPECT_NE(screen.find("Traceback was called to execute an intentional error:", at),
                std::string::npos);
    }
  }
};

}  // namespace ai_test
