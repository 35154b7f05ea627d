// Numbers that do not fit their fields in the .ai file: a clear stop, or a clamp where the
// picture stays the same, and never a field of asterisks in the file. The new file is made
// as a new file only, so a link at its name is refused like an existing file.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/ai_writer/ai_fixture.h"

namespace ai_test {
namespace {

class Fields : public Writer {
 protected:
  // A black stroked segment with the line style given.
  static void dashed_segment(double on, double off) {
    ai::DSet_Line_Style(1.0, true, on, off);
    ai::DNew_L12_Path(1, 100, 100);
    ai::DLine_To_L12(200, 100);
    ai::DEnd_L12_Path(false, true, false);
  }
  static void filled_square() {
    ai::DNew_L12_Path(1, 100, 100);
    ai::DLine_To_L12(200, 100);
    ai::DLine_To_L12(200, 200);
    ai::DEnd_L12_Path(true, false, true);
  }
  static void raster(int rows, int columns, double x_left, double y_top) {
    ai::Bitmap b(rows, columns);
    ai::DBitmap_on_L1(b, x_left, x_left + 100, y_top - 100, y_top);
  }
};

TEST_F(Fields, TooWideForItsFieldStopsOrClamps) {
  struct Case {
    const char* what;
    std::function<void()> draw;
    const char* stop;  // the stop's message, or nullptr when the page is written
    const char* line;  // a line the written page holds
  };
  const std::string raster_size = " ERROR: Raster of 100000 or more rows or columns in DBitmap_on_L1.";
  const std::string raster_place = " ERROR: Raster position or pixel size too large for format in DBitmap_on_L1.";
  const Case cases[] = {
      {"dash 99.94", [] { dashed_segment(99.94, 2); }, nullptr, "[99.9  2.0 99.9  2.0]0 d"},
      {"dash 99.95", [] { dashed_segment(99.95, 2); }, " ERROR: Dash length outside 0 to 99.9 points in DWrite_L1_Paths.", nullptr},
      {"gap 150", [] { dashed_segment(3, 150); }, " ERROR: Dash length outside 0 to 99.9 points in DWrite_L1_Paths.", nullptr},
      {"negative dash", [] { dashed_segment(-12, 3); }, " ERROR: Dash length outside 0 to 99.9 points in DWrite_L1_Paths.", nullptr},
      // a component beyond 0..1 paints as the nearest end of the range
      {"CMYK beyond 0..1",
       [] {
         ai::DSet_Fill_CMYK(12.5, -3.25, 0.5, 1.75);
         filled_square();
       },
       nullptr, "1.000000 0.000000 0.500000 1.000000 k"},
      {"CMYK K below 0",
       [] {
         ai::DSet_Fill_CMYK(0.25, 1, -20, -0.5);
         filled_square();
       },
       nullptr, "0.250000 1.000000 0.000000 0 k"},
      {"raster 100000 columns", [] { raster(1, 100000, 100, 200); }, raster_size.c_str(), nullptr},
      {"raster 100000 rows", [] { raster(100000, 1, 100, 200); }, raster_size.c_str(), nullptr},
      {"raster 99999 columns", [] { raster(1, 99999, 100, 200); }, nullptr, "%AI5_BeginRaster"},
      {"raster left at 100000", [] { raster(2, 2, 100000, 200); }, raster_place.c_str(), nullptr},
      {"raster top at -10000", [] { raster(2, 2, 100, -10000); }, raster_place.c_str(), nullptr},
      {"raster pixel of 10000 points",
       [] {
         ai::Bitmap b(1, 1);
         ai::DBitmap_on_L1(b, 0, 10000, 0, 10);
       },
       raster_place.c_str(), nullptr},
      // any other number too wide for its field stops the run as well
      {"font size 12345", [] { ai::Write_L1_Text(100, 200, 0, 12345, 0, 0, "x"); },
       " ERROR: Number too large for its field in the .ai file, format", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ai::reset();
    fs::remove(path("out.ai"));
    set_up_paper();
    begin();
    if (c.stop) {
      expect_fatal(c.draw, c.stop);
      ai::close_files();
    } else {
      c.draw();
      ai::DEnd_Page();
    }
    std::vector<std::string> records = read_records(path("out.ai"));
    for (const std::string& r : records)
      EXPECT_EQ(r.find("**"), std::string::npos) << r;
    if (c.line) {
      EXPECT_NE(std::find(records.begin(), records.end(), c.line), records.end()) << c.line;
    }
  }
}

TEST_F(Fields, NewFileIsNeverMadeThroughALink) {
  set_up_paper();
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;  // puts something at the name
  } cases[] = {
      {"dangling link", [&](const std::string& name) { fs::create_symlink(path("nowhere.ai"), name); }},
      {"link to a file", [&](const std::string& name) {
         write_file(path("kept.ai"), "kept\n");
         fs::create_symlink(path("kept.ai"), name);
       }},
      {"file", [&](const std::string& name) { write_file(name, "old\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = path("linked.ai");
    fs::remove(name);
    c.make(name);
    bool model_ok = false, new_ok = true;
    ai::DBegin_Page(default_template(), model_ok, name, new_ok, true, false, false, false);
    EXPECT_TRUE(model_ok);
    EXPECT_FALSE(new_ok);
    EXPECT_FALSE(ai::state().ai_page_open);
    EXPECT_FALSE(fs::exists(path("nowhere.ai")));
    if (fs::exists(path("kept.ai"))) {
      EXPECT_EQ(read_file(path("kept.ai")), "kept\n");
    }
  }
  // a free name still makes the page
  bool model_ok = false, new_ok = false;
  ai::DBegin_Page(default_template(), model_ok, path("free.ai"), new_ok, true, false, false, false);
  EXPECT_TRUE(model_ok && new_ok);
}

}  // namespace
}  // namespace ai_test
