// A page writer under test: the console redirected, a fresh writer state, a scratch folder
// for templates and .ai files, and readers of what the writer wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "tests/common/ai_page.h"
#include "tests/common/files.h"
#include "tests/common/render.h"
#include "tests/common/temp_dir.h"

namespace ai_test {

namespace fs = std::filesystem;

using test_common::read_file;
using test_common::source_path;
using test_common::write_file;
inline std::string default_template() { return test_common::project_template(); }
inline std::string version4_template() { return source_path("data/AI4Frame.ai"); }

// The records of a CR LF file (a record without its CR LF is reported as "<no CRLF>").
inline std::vector<std::string> read_records(const std::string& path) {
  return test_common::read_records(path, true);
}


class Writer : public ::testing::Test {
 protected:
  std::string screen;
  fs::path dir;

  void SetUp() override {
    ai::reset();
    // Enough [Enter]s for every Traceback of a test.
    con::redirect(std::string(200, '\n'), &screen);
    dir = test_common::fresh_dir("ai_writer_tmp");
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
    ASSERT_TRUE(test_common::begin_page_on(model, path(name), true, titles, right, bottom));
  }

  // Ends the page and returns the file's records.
  std::vector<std::string> finish(const std::string& name = "out.ai") {
    ai::DEnd_Page();
    return read_records(path(name));
  }

  // The records of the page body: after the locked background ("0 A") up to the trailer.
  static std::vector<std::string> body(const std::vector<std::string>& records) {
    return test_common::body_records(records);
  }

  std::vector<std::string> finish_body(const std::string& name = "out.ai") {
    return body(finish(name));
  }

  // Ghostscript renders the finished page with exit 0 and nothing on standard error.
  void expect_renders(const std::string& name) {
    const test_common::Gs_Result g = test_common::ghostscript(path(name), path(name + ".ppm"));
    EXPECT_EQ(g.status, 0) << g.command;
    EXPECT_EQ(g.errors, "");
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
