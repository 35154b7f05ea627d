// Point text and RGB rasters. Expected number fields are gfortran's output of the same
// formats for the hand-computed values.
#include <cfenv>
#include <cmath>

#include "tests/ai_writer/ai_fixture.h"

namespace ai_test {
namespace {

// The black fill chosen here reaches the file only with the first text written, so bodies in these
// tests start with one "0 g" record ahead of the first "0 To".
class Text : public Writer {
 protected:
  void SetUp() override {
    Writer::SetUp();
    set_up_paper();
    begin();
    ai::DSet_Fill_or_Pattern(false, "black_____");
  }
  // Builds the ten records expected for one text object. The text must be passed as it appears in
  // the file, already escaped and without trailing blanks; code is 0 for left, 1 for centred and 2
  // for right alignment.
  static std::vector<std::string> object(const std::string& matrix_line, int code, int size,
                                         const std::string& text) {
    return {"0 To", matrix_line, "TP", std::to_string(code) + " Ta", "0 Tr", "0 O",
            fio::format("('/_Helvetica ',I4,' Tf')", size), "(" + text + ") Tx", "(\\r) TX", "TO"};
  }
  // Matrix of unrotated text: cos, sin, -sin, cos, so the third number prints as -0.000. x and y
  // are ready-made eight-character fields, and their leading blanks count in the comparison.
  static std::string matrix0(const std::string& x, const std::string& y) {
    return "  1.000  0.000 -0.000  1.000" + x + y + " 0 Tp";
  }
};

TEST_F(Text, ObjectLinesAlignmentAndShift) {
  struct Case {
    double x_justify, y_shift;
    int code;
    const char* x;  // F8.1 of the anchor written
    const char* y;
  };
  // "abcde" at 10 points: estimated width W = 0.6 x 5 x 10 = 30
  const std::vector<Case> cases = {
      {0, 0, 0, "   100.0", "   200.0"},     {0.5, 0, 1, "   100.0", "   200.0"},
      {1, 0, 2, "   100.0", "   200.0"},     {0.25, 0, 2, "   122.5", "   200.0"},
      {0.75, 0, 2, "   107.5", "   200.0"},  {-0.3, 0, 0, "   109.0", "   200.0"},
      {0.505, 0, 1, "   100.0", "   200.0"}, {0.52, 0, 1, "    99.4", "   200.0"},
      {0, 0.5, 0, "   100.0", "   195.0"},   {0, 0.005, 0, "   100.0", "   200.0"},
  };
  std::vector<std::string> expected = {"0 g"};
  for (const Case& c : cases) {
    // The trailing blanks must affect neither the estimated width nor the text written; counting
    // them would make W 48 instead of 30.
    ai::Write_L1_Text(100, 200, 0, 10, c.x_justify, c.y_shift, "abcde   ");
    auto o = object(matrix0(c.x, c.y), c.code, 10, "abcde");
    expected.insert(expected.end(), o.begin(), o.end());
  }
  // a quarter turn, the baseline moved down (to +x) by one font size
  ai::Write_L1_Text(100, 200, 1.5707963267948966, 10, 0, 1, "up");
  auto o = object("  0.000  1.000 -1.000  0.000   110.0   200.0 0 Tp", 0, 10, "up");
  expected.insert(expected.end(), o.begin(), o.end());
  EXPECT_EQ(finish_body(), expected);
}

TEST_F(Text, EscapesAndLimits) {
  ai::Write_L1_Text(100, 200, 0, 10, 0.25, 0, "a(b)");  // six characters after escaping
  // A backslash with three octal digits is a character code and passes through unchanged. The lone
  // backslash and the two-digit "\26" below are not, so their backslash is doubled.
  ai::Write_L1_Text(100, 200, 0, 10, 0, 0, "45\\260");
  ai::Write_L1_Text(100, 200, 0, 10, 0, 0, "\\");
  ai::Write_L1_Text(100, 200, 0, 10, 0, 0, "a\\26");
  ai::Write_L1_Text(100, 200, 0, 10, 0, 0, "   ");  // blank: nothing
  std::string full(200, 'x');
  ai::Write_L1_Text(100, 200, 0, 10, 0, 0, full + "    ");  // trailing blanks do not count
  auto b = finish_body();
  std::vector<std::string> texts;
  for (const auto& r : b)
    if (r.size() > 3 && r.compare(r.size() - 3, 3, " Tx") == 0) texts.push_back(r);
  EXPECT_EQ(texts, (std::vector<std::string>{"(a\\(b\\)) Tx", "(45\\260) Tx", "(\\\\) Tx",
                                             "(a\\\\26) Tx", "(" + full + ") Tx"}));
  // Records 0 and 1 are "0 g" and "0 To", which makes record 2 the matrix of the first text.
  EXPECT_EQ(b[2], matrix0("   127.0", "   200.0"));  // anchor moved by 0.75 x 36

  // finish_body() has ended the page, so the refusals need a fresh state, paper set-up and page,
  // in that order.
  ai::reset();
  set_up_paper();
  begin(default_template(), "limits.ai");
  // 200 characters as given but 201 once the parenthesis is escaped: the limit of 200 applies to
  // the escaped text.
  std::string with_paren = std::string(199, 'x') + "(";
  expect_fatal([&] { ai::Write_L1_Text(1, 1, 0, 10, 0, 0, with_paren); },
               " ERROR: Increase limit in Write_L1_Text.");
  expect_fatal([&] { ai::Write_L1_Text(1, 1, 0, 10, 0, 0, full + "y"); },
               " ERROR: Increase limit in Write_L1_Text.");
  // 2000000.0 takes nine characters and the F8.1 field holds eight.
  expect_fatal([] { ai::Write_L1_Text(2e6, 1, 0, 10, 0, 0, "far"); },
               " ERROR: x or y too large for format in Write_L1_Text.");
  expect_fatal([] { ai::DL12_Text(3, 100, 100, 0, 10, 0, 0, "x"); },
               " ERROR: DL12_Text cannot handle level  3");
}

// A font size of 0 leaves a reader nothing to scale by (Ghostscript stops the page with
// /undefinedresult) and a negative one mirrors the text: both are refused; the pages of
// the sizes written render.
TEST_F(Text, FontSizesBelowOnePointAreRefused) {
  struct Case {
    int size;
    const char* message;  // "" written
  } cases[] = {
      {0, " ERROR: Font size 0 points in Write_L1_Text: it must be at least 1."},
      {-12, " ERROR: Font size -12 points in Write_L1_Text: it must be at least 1."},
      {1, ""},
      {72, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Start again for each size, because a refused size leaves its page unfinished.
    ai::reset();
    set_up_paper();
    const std::string name = "size" + std::to_string(++n) + ".ai";
    begin(default_template(), name);
    if (*c.message) {
      expect_fatal([&] { ai::Write_L1_Text(100, 100, 0, c.size, 0, 0, "label"); }, c.message);
      // The level-2 call must fail with the same message, which names Write_L1_Text.
      expect_fatal([&] { ai::DL12_Text(2, 100, 100, 0, c.size, 0, 0, "label"); }, c.message);
      continue;
    }
    ai::DL12_Text(2, 100, 100, 0, c.size, 0, 0, "label");
    const std::vector<std::string> b = finish_body(name);
    EXPECT_NE(std::find(b.begin(), b.end(), fio::format("('/_Helvetica ',I4,' Tf')", c.size)), b.end());
    expect_renders(name);
  }
}

TEST_F(Text, LevelTwoTextOutsideTheWindowIsDropped) {
  const ai::State& st = ai::state();
  // The positions below are built around this edge, so stop here if the paper set-up gives another
  // one.
  ASSERT_EQ(st.ai_window_right, 766.5);
  // The window includes its edge: an anchor exactly on it is kept, and one 0.001 points further
  // out is dropped.
  ai::DL12_Text(2, 766.5, 300, 0, 8, 0, 0, "edge");
  ai::DL12_Text(2, 766.501, 300, 0, 8, 0, 0, "beyond");
  ai::DL12_Text(2, 400, st.ai_window_top + 0.001, 0, 8, 0, 0, "above");
  // Level-1 text is not tested against the window, so the same position is written here.
  ai::DL12_Text(1, 766.501, 300, 0, 8, 0, 0, "level1");
  ai::DL12_Text(3, 400, 300, 0, 8, 0, 0, "  ");  // a blank text is dropped before the level test
  auto b = finish_body();
  std::vector<std::string> texts;
  for (const auto& r : b)
    if (r.size() > 3 && r.compare(r.size() - 3, 3, " Tx") == 0) texts.push_back(r);
  EXPECT_EQ(texts, (std::vector<std::string>{"(edge) Tx", "(level1) Tx"}));
}

// No fill is set here, unlike in the text fixture, so a body starts directly with the raster's own
// records.
class Raster : public Writer {
 protected:
  void SetUp() override {
    Writer::SetUp();
    set_up_paper();
    begin();
  }
};

TEST_F(Raster, LinesOfSmallBitmaps) {
  ai::Bitmap b(2, 3);
  int v = 0;
  // Red runs 5, 3, 6, 9, 12, 15, which checks the leading zero of one-digit hex values. Blue, 16 r
  // + c, reads in hex as row and column, so 21 is row 2, column 1 and a wrong pixel order shows at
  // once.
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c, v += 3) b.set(r, c, v == 0 ? 5 : v, 255, 16 * r + c);
  ai::DBitmap_on_L1(b, 100, 130, 290, 300);
  auto lines = finish_body();
  const std::vector<std::string> expected = {
      "%AI5_File:",
      "%AI5_BeginRaster",
      "(RGB_bitmap.tif) 0 XG",
      "[   10.000 0 0    5.000   100.0   300.0 ]     3     2 0 Xh",
      "[   10.000 0 0    5.000   100.0   300.0 ] 0 0     3     2     3     2 8 3 0 0 0 0",
      "%%BeginData:           43",
      "XI",
      "%05FF1103FF1206FF1309FF210CFF220FFF23",
      "%%EndData",
      "XH",
      "%AI5_EndRaster",
      "N",
      "LB",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(Raster, ByteCountsAndLineBreaks) {
  struct Case {
    int rows, columns;
    long bytes;
    std::size_t data_lines;
  };
  // A data line holds at most ten pixels. Ten give 4 + (1 + 60 + 2) = 67 bytes; the eleventh needs
  // a second line of 1 + 6 + 2 = 9 more, 76 in all. Without pixels only the 4 bytes of "XI"
  // remain.
  const std::vector<Case> cases = {{1, 10, 67, 1}, {1, 11, 76, 2}, {0, 0, 4, 0}, {4, 0, 4, 0}};
  // with the run's floating-point traps on: an empty extent must not divide by zero
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  for (const Case& c : cases) {
    ai::Bitmap b(c.rows, c.columns);
    ai::DBitmap_on_L1(b, 100, 130, 290, 300);
  }
  fedisableexcept(FE_ALL_EXCEPT);
  auto lines = finish_body();
  // Carried from one case to the next, so the rasters are matched in the order they were placed.
  std::size_t at = 0;
  for (const Case& c : cases) {
    while (at < lines.size() && lines[at].rfind("%%BeginData:", 0) != 0) ++at;
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at], fio::format("('%%BeginData: ',I12)", c.bytes));
    std::size_t n = 0;
    // Data starts two records after %%BeginData, past "XI"; for an empty bitmap %%EndData already
    // stands there and the loop does not run.
    while (lines[at + 2 + n] != "%%EndData") {
      EXPECT_EQ(lines[at + 2 + n].size(), n + 1 < c.data_lines ? 61u
                                                              : 1u + 6u * (c.rows * c.columns - 10 * n));
      ++n;
    }
    EXPECT_EQ(n, c.data_lines);
    // Step off this raster's end record before searching for the next header.
    ++at;
  }
  // an empty extent gives the whole rectangle as its pixel size
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[   30.000 0 0   10.000   100.0   300.0 ]     0     0 0 Xh"),
            lines.end());
}

TEST_F(Raster, Refusals) {
  ai::Bitmap b(1, 1);
  // The page is marked closed and the version is 4 at once: the version message must win, which
  // fixes the order of the two checks. With version 7 restored below, the closed page is reported.
  ai::state().ai_page_open = false;
  ai::state().ai_template_version = 4;
  expect_fatal([&] { ai::DBitmap_on_L1(b, 0, 1, 0, 1); },
               " ERROR: Cannot place DBitmap_on_L1 with Adobe Illustrator 4;\n"
               "restart with a model .ai file from Adobe Illustrator 7.");
  ai::state().ai_template_version = 7;
  expect_fatal([&] { ai::DBitmap_on_L1(b, 0, 1, 0, 1); },
               " ERROR: Cannot DBitmap_on_L1 before DBegin_Page.");
  ai::reset();
  set_up_paper();
  begin(default_template(), "open.ai");
  ai::DNew_L12_Path(1, 5, 5);
  expect_fatal([&] { ai::DBitmap_on_L1(b, 0, 1, 0, 1); },
               " ERROR: Cannot DBitmap_on_L1 with a path open.");
  ai::reset();
  set_up_paper();
  begin(default_template(), "short.ai");
  ai::Bitmap short_one(2, 2);
  // Four pixels of three channels need 12 values; 9 cover only three pixels.
  short_one.rgb.resize(9);
  expect_fatal([&] { ai::DBitmap_on_L1(short_one, 0, 1, 0, 1); },
               " ERROR: Bitmap holds fewer pixels than its rows x columns in DBitmap_on_L1.");
  // a version-4 template refuses rasters on its pages
  ai::reset();
  set_up_paper();
  begin(version4_template(), "v4.ai");
  expect_fatal([&] { ai::DBitmap_on_L1(b, 0, 1, 0, 1); },
               " ERROR: Cannot place DBitmap_on_L1 with Adobe Illustrator 4;");
}

}  // namespace
}  // namespace ai_test
