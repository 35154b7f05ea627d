// Page set-up, the model template, page framing and the page's call order.
#include <limits>

#include "tests/ai_writer/ai_fixture.h"

namespace ai_test {
namespace {

using Page = Writer;

// A NaN passes every comparison of the set-up checks: the page itself refuses it, before
// any file is made, whichever size or margin holds it.
TEST_F(Page, NotANumberPaperOrMarginIsRefused) {
  // NaN and infinity get past the earlier calls for different reasons: NaN < 72 is false, and
  // infinity really is above the minimum of 72 points. Neither is stopped by Select_Paper or
  // DDefine_Margins, so the message expected below is the one from DBegin_Page.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double width, height, top, left, right, bottom;
  };
  // The numbers follow the argument order of the calls: width and height, then top, left, right,
  // bottom. One value per row is not finite, so a row that fails names the check that let it
  // through.
  const Case cases[] = {
      {"width", nan, 612, 14, 14, 14, 14},  {"height", 792, nan, 14, 14, 14, 14},
      {"top", 792, 612, nan, 14, 14, 14},   {"left", 792, 612, 14, nan, 14, 14},
      {"right", 792, 612, 14, 14, nan, 14}, {"bottom", 792, 612, 14, 14, 14, nan},
      {"infinite width", inf, 612, 14, 14, 14, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ai::reset();
    // The name comes from the case label, so the check that no file exists cannot be answered by a
    // file of another case.
    const std::string name = path(std::string("nan_") + c.what + ".ai");
    expect_fatal(
        [&] {
          ai::Select_Paper(c.width, c.height);
          ai::Set_Background(false);
          ai::DDefine_Margins(c.top, c.left, c.right, c.bottom);
          bool model_ok = false, new_ok = false;
          ai::DBegin_Page(default_template(), model_ok, name, new_ok, true, true, false, true);
        },
        " ERROR: The paper size and margins must be finite numbers to DBegin_Page.");
    EXPECT_FALSE(fs::exists(name));
    EXPECT_FALSE(ai::state().ai_page_open);
    // page_refusal gives the reason as text and an empty string for a page it accepts. It is asked
    // with the same titles, right and bottom flags as the DBegin_Page call above, so both must
    // agree on the same page.
    EXPECT_FALSE(ai::page_refusal(c.width, c.height, c.top, c.left, c.right, c.bottom, true, false, true).empty());
  }
}

TEST_F(Page, StateBeforeAnySetUp) {
  // The defaults must fit together, because the window centre is the middle of the page edges: (14
  // + 781) / 2 = 397.5 across and (14 + 596) / 2 = 305 up. A change to one default edge moves the
  // centre as well.
  const ai::State& st = ai::state();
  EXPECT_EQ(st.ai_paper_width, 792.0);
  EXPECT_EQ(st.ai_paper_height, 612.0);
  EXPECT_EQ(st.ai_page_left, 14.0);
  EXPECT_EQ(st.ai_page_right, 781.0);
  EXPECT_EQ(st.ai_page_bottom, 14.0);
  EXPECT_EQ(st.ai_page_top, 596.0);
  EXPECT_EQ(st.ai_window_center_x, 397.5);
  EXPECT_EQ(st.ai_window_center_y, 305.0);
  EXPECT_EQ(st.ai_template_version, 4);
  EXPECT_TRUE(st.ai_using_color);
  EXPECT_FALSE(st.ai_page_open);
  // -9999 stands for no current point; ending a path puts the same value back.
  EXPECT_EQ(st.ai_last_x, -9999.0);
}

TEST_F(Page, SetUpChecksInOrder) {
  struct Case {
    std::function<void()> calls;
    std::string message;
  };
  // Margins are given as top, left, right, bottom, and a sum equal to the paper already counts as
  // overlap: on 200 by 100 paper, top 60 + bottom 40 = 100 stops, and so does left 100 + right 100
  // = 200. The set-up order is paper, background, margins, page, and leaving out a step gives the
  // message that names it.
  const std::vector<Case> cases = {
      {[] { ai::Select_Paper(71.99, 600); }, " ERROR: Minimum paper size is 72.0 points."},
      {[] { ai::Select_Paper(600, 71.99); }, " ERROR: Minimum paper size is 72.0 points."},
      {[] { ai::Set_Background(false); }, " ERROR: must Select_Paper before Black_Background."},
      {[] { ai::DDefine_Margins(1, 1, 1, 1); }, " ERROR: must Select_Paper before DDefine_Margins."},
      {[] { ai::Select_Paper(200, 100); ai::DDefine_Margins(1, 1, 1, 1); },
       " ERROR: Must Set_Background before DDefine_Margins."},
      {[] { ai::Select_Paper(200, 100); ai::Set_Background(false); ai::DDefine_Margins(1, -0.1, 1, 1); },
       " ERROR: Negative margins not allowed."},
      {[] { ai::Select_Paper(200, 100); ai::Set_Background(false); ai::DDefine_Margins(60, 1, 1, 40); },
       " ERROR: Top and bottom margins overlap."},
      {[] { ai::Select_Paper(200, 100); ai::Set_Background(false); ai::DDefine_Margins(1, 100, 100, 1); },
       " ERROR: Left and right margins overlap."},
      // both overlap: the top/bottom message wins
      {[] { ai::Select_Paper(200, 100); ai::Set_Background(false); ai::DDefine_Margins(50, 100, 100, 50); },
       " ERROR: Top and bottom margins overlap."},
      {[] { bool a, b; ai::DBegin_Page("x", a, "y", b, true, false, false, false); },
       " ERROR: Must DDefine_Margins before DBegin_Page."},
      {[] { ai::DEnd_Page(); }, " ERROR: Cannot DEnd_Page when no page open."},
  };
  for (const Case& c : cases) {
    // The set-up state outlives a stop, so without the reset a paper chosen by one case would
    // satisfy the check that a later case expects to fail.
    ai::reset();
    expect_fatal(c.calls, c.message);
  }
  // the "page already open" case above needs an open page: made here for real
  ai::reset();
  set_up_paper();
  begin();
  // The open page has to be noticed before the template is looked for. A template that cannot be
  // found only clears its flag and returns, so with the checks the other way round there would be
  // no stop here.
  expect_fatal([] { bool a, b; ai::DBegin_Page("x", a, "y", b, true, false, false, false); },
               " ERROR: Must DEnd_Page before another DBegin_Page.");
}

TEST_F(Page, LimitsOfPaperAndMargins) {
  ai::Select_Paper(72, 72);  // the smallest paper
  ai::Set_Background(false);
  // Top and bottom add up to 35.9 + 36 = 71.9, and so do left and right, which leaves a page 0.1
  // points wide and high. The right edge is 72 - 36 = 36 and the top edge 72 - 35.9 = 36.1,
  // compared with a tolerance because 35.9 has no exact binary value.
  ai::DDefine_Margins(35.9, 35.9, 36, 36);  // sums just below the paper
  const ai::State& st = ai::state();
  EXPECT_TRUE(st.ai_margins_defined);
  EXPECT_DOUBLE_EQ(st.ai_page_left, 35.9);
  EXPECT_DOUBLE_EQ(st.ai_page_right, 36.0);
  EXPECT_DOUBLE_EQ(st.ai_page_bottom, 36.0);
  EXPECT_DOUBLE_EQ(st.ai_page_top, 36.1);
  // Now 36 + 36 = 72 is exactly the paper size, which is refused. Margins may be defined again on
  // the same paper, so no reset is needed in between.
  expect_fatal([] { ai::DDefine_Margins(36, 0, 0, 36); }, " ERROR: Top and bottom margins overlap.");
  expect_fatal([] { ai::DDefine_Margins(0, 36, 36, 0); }, " ERROR: Left and right margins overlap.");
}

TEST_F(Page, SchemeColours) {
  ai::Select_Paper(792, 612);
  // True means a black background, so the foreground turns white: no black ink (k 0) and full red,
  // green and blue (255). The CMYK and RGB values of both colours have to change together.
  ai::Set_Background(true);
  const ai::State& st = ai::state();
  EXPECT_EQ(st.ai_foreground.name, "foreground");
  EXPECT_EQ(st.ai_background.name, "background");
  EXPECT_EQ(st.ai_foreground.k, 0.0);
  EXPECT_EQ(st.ai_foreground.r, 255);
  EXPECT_EQ(st.ai_foreground.b, 255);
  EXPECT_EQ(st.ai_background.k, 1.0);
  EXPECT_EQ(st.ai_background.g, 0);
  // A second call swaps the scheme in place. The reference st sees the new values because it
  // refers to the live state and is not a copy.
  ai::Set_Background(false);
  EXPECT_EQ(st.ai_foreground.k, 1.0);
  EXPECT_EQ(st.ai_foreground.r, 0);
  EXPECT_EQ(st.ai_background.k, 0.0);
  EXPECT_EQ(st.ai_background.g, 255);
  EXPECT_EQ(st.ai_background.c + st.ai_background.m + st.ai_background.y, 0.0);
}

TEST_F(Page, WindowAndBoundingBox) {
  ai::Select_Paper(792, 612);
  ai::Set_Background(false);
  // The page is the paper less its margins: left 15, bottom 18, right 792 - 18 = 774, top 612 - 88
  // = 524.
  ai::DDefine_Margins(88, 15, 18, 18);
  begin(default_template(), "out.ai", /*titles*/ true, /*right*/ false, /*bottom*/ true);
  const ai::State& st = ai::state();
  EXPECT_EQ(st.ai_page_left, 15.0);
  EXPECT_EQ(st.ai_page_bottom, 18.0);
  EXPECT_EQ(st.ai_page_right, 774.0);
  EXPECT_EQ(st.ai_page_top, 524.0);
  // The window lies inside the page. Its sides are 11.5 points in (15 + 11.5 = 26.5 and 774 - 11.5
  // = 762.5). The bottom legend takes 50 more than that (18 + 11.5 + 50 = 79.5), and the titles
  // take 28 beyond the plain 13 at the top (524 - 13 - 28 = 483).
  EXPECT_DOUBLE_EQ(st.ai_window_left, 26.5);
  EXPECT_DOUBLE_EQ(st.ai_window_right, 762.5);
  EXPECT_DOUBLE_EQ(st.ai_window_bottom, 79.5);
  EXPECT_DOUBLE_EQ(st.ai_window_top, 483.0);
  // The centre is that of the reduced window, not of the page: (26.5 + 762.5) / 2 = 394.5 and
  // (79.5 + 483) / 2 = 281.25.
  EXPECT_DOUBLE_EQ(st.ai_window_center_x, 394.5);
  EXPECT_DOUBLE_EQ(st.ai_window_center_y, 281.25);
  EXPECT_TRUE(st.ai_toptitles_reserved);
  EXPECT_FALSE(st.ai_rightlegend_reserved);
  EXPECT_TRUE(st.ai_bottomlegend_reserved);
  EXPECT_EQ(st.ai_template_version, 7);
  auto rec = finish();
  // The bounding box holds the page edges, not the window, each number with one decimal and
  // right-aligned in seven columns.
  EXPECT_NE(std::find(rec.begin(), rec.end(), "%%BoundingBox:   15.0   18.0  774.0  524.0"), rec.end());
  // right legend alone
  ai::reset();
  ai::Select_Paper(792, 612);
  ai::Set_Background(false);
  ai::DDefine_Margins(88, 15, 18, 18);
  begin(default_template(), "out2.ai", false, true, false);
  // A right legend takes 72 points off the window's right side. Bottom and top fall back to the
  // bare insets, 18 + 11.5 = 29.5 and 524 - 13 = 511. The reference st was taken before the reset,
  // so reset must refill the same state object and not replace it.
  EXPECT_DOUBLE_EQ(st.ai_window_right, 774.0 - 11.5 - 72.0);
  EXPECT_DOUBLE_EQ(st.ai_window_bottom, 29.5);
  EXPECT_DOUBLE_EQ(st.ai_window_top, 511.0);
}

// A template that holds every comment the framing rewrites, a cut block (with a bounding
// box inside it), blank lines, trailing blanks and a trailer.
const char* full_template =
    "%!PS-Adobe-3.0\n"
    "%%Creator: Adobe Illustrator(TM) 3.2\n"
    "%%Title: (model.ai)\n"
    "%%BoundingBox: 1 2 3 4\n"
    "%%HiResBoundingBox: 1 2 3 4\n"
    "%%CMYKCustomColor: 0.5 0.5 0.5 0.5 (background)\n"
    "%%+ 0 0 0 0.3 (foreground)\n"
    "%%+ 0 0.35 0 0 (magenta___)\n"
    "%AI3_TileBox: 1 1 1 1\n"
    "%AI5_ArtSize: 792 612\n"
    "\n"
    "   \n"
    "%%PageOrigin: 5 5\n"
    "%%AI3_PaperRect: 1 1 1 1\n"
    "%%AI3_Margin: 9 9 9 9\n"
    "keep this   \n"
    "u % QVK begin cut\n"
    "dropped line\n"
    "%%BoundingBox: 9 9 9 9\n"
    "U % QVK end cut\n"
    "%%EndSetup\n"
    "%%PageTrailer\n"
    "trailer line one   \n"
    "\n"
    "%%Trailer\n"
    "%%EOF\n";

// The template is copied up to %%PageTrailer, the background rectangle and the drawing go in
// there, and the rest of the template follows when the page ends. This page has no drawing, so the
// file holds just the framing.
TEST_F(Page, HeaderRewritingCutBlocksAndTrailer) {
  write_file(path("model.ai"), full_template);
  ai::Select_Paper(792, 612);
  ai::Set_Background(false);
  ai::DDefine_Margins(88, 15, 18, 18);
  begin(path("model.ai"), "new.ai");
  EXPECT_EQ(ai::state().ai_template_version, 3);
  auto rec = finish("new.ai");
  // Blank lines, the %AI5_ArtSize line and the cut block are gone, yet the bounding box inside the
  // cut block still comes out, rewritten. Of the custom colours only background and foreground
  // take the scheme's values; magenta___ passes through as it was. The background rectangle covers
  // the whole paper, 0 to 792 by 0 to 612, and not just the page inside the margins.
  const std::vector<std::string> expected = {
      "%!PS-Adobe-3.0",
      "%%Creator: Adobe Illustrator(TM) 3.2",
      "%%Title: (" + path("new.ai") + ")",
      "%%BoundingBox:   15.0   18.0  774.0  524.0",
      "%%HiResBoundingBox:   15.0   18.0  774.0  524.0",
      "%%CMYKCustomColor: 0.00 0.00 0.00 0.00 (background)",
      "%%+ 0.00 0.00 0.00 1.00 (foreground)",
      "%%+ 0 0.35 0 0 (magenta___)",
      "%AI3_TileBox:   15.0   18.0  774.0  524.0",
      "%%PageOrigin:0 0",
      "%%AI3_PaperRect:0 612 792 0",
      "%%AI3_Margin:0 0 0 0",
      "keep this",
      "%%BoundingBox:   15.0   18.0  774.0  524.0",
      "%%EndSetup",
      "1 A",
      "0.00 0.00 0.00 0.00 (background) 0 x",
      "   0.0    0.0 m",
      " 792.0    0.0 l",
      " 792.0  612.0 l",
      "   0.0  612.0 l",
      "   0.0    0.0 l",
      "f",
      "0 A",
      "%%PageTrailer",
      "trailer line one",
      "%%Trailer",
      "%%EOF",
  };
  EXPECT_EQ(rec, expected);
  // success message, no version-4 note
  EXPECT_NE(screen.find("OPENING model .ai (input) file and new .ai (output) file,"), std::string::npos);
  EXPECT_NE(screen.find("SUCCESS! .AI graphic file completed."), std::string::npos);
  EXPECT_EQ(screen.find("Note:"), std::string::npos);
  // The foreground fill is set but not yet written.
  EXPECT_EQ(ai::state().ai_fill_name, "foreground");
  // The fill in force and the fill last written to the file are kept apart. The only fill line so
  // far is the background's, so the first path filled in the foreground colour has to write its
  // own line first.
  EXPECT_EQ(ai::state().ai_fill_written, "background");
}

TEST_F(Page, VersionFourNoteAndVersionSeven) {
  set_up_paper();
  begin(version4_template(), "v4.ai");
  EXPECT_EQ(ai::state().ai_template_version, 4);
  finish("v4.ai");
  const std::string note =
      "SUCCESS! .AI graphic file completed.\n"
      " Note: When opened in Adobe Illustrator, the file\n"
      "       will be correctly placed on the page.\n"
      "       However, if you Print/Setup in Adobe Illustrator\n"
      "       version 4 for Windows 3.1, it will jump!\n"
      "       Use the Page tool to realign before printing\n"
      "       or saving the file.\n"
      " ------------------------------------------------------";
  // the screen shows records without their carriage-control blank
  std::string shown = note;
  // One blank is dropped after each line break and the rest of the indentation stays: seven blanks
  // before "will" become six. The step ++p moves past the break just handled; without it the same
  // break would be found again until its blanks were all gone.
  for (std::size_t p = 0; (p = shown.find("\n ", p)) != std::string::npos; ++p) shown.erase(p + 1, 1);
  EXPECT_NE(screen.find(shown), std::string::npos) << screen;
  // The screen text adds up over pages, so the note of the first page would otherwise still be
  // there when the second is checked for having none.
  screen.clear();
  // No set-up is repeated here: paper, background and margins stay defined from one page to the
  // next.
  begin(default_template(), "v7.ai");
  EXPECT_EQ(ai::state().ai_template_version, 7);
  finish("v7.ai");
  EXPECT_NE(screen.find("SUCCESS!"), std::string::npos);
  EXPECT_EQ(screen.find("Note:"), std::string::npos);
}

TEST_F(Page, TemplateFailures) {
  set_up_paper();
  // Both flags start opposite to what the first call must return, so the checks show that the call
  // sets them itself.
  bool model_ok = true, new_ok = false;
  const ai::State& st = ai::state();

  // no such template: nothing tried, nothing written
  ai::DBegin_Page(path("missing.ai"), model_ok, path("a.ai"), new_ok, true, false, false, false);
  EXPECT_FALSE(model_ok);
  // new_ok stays true when the template is at fault, although no new file is made. False means
  // that the new name itself was refused.
  EXPECT_TRUE(new_ok);
  EXPECT_FALSE(st.ai_page_open);
  EXPECT_FALSE(fs::exists(path("a.ai")));

  // an empty template has no first line
  write_file(path("empty.ai"), "");
  ai::DBegin_Page(path("empty.ai"), model_ok, path("a.ai"), new_ok, true, false, false, false);
  EXPECT_FALSE(model_ok);
  EXPECT_TRUE(new_ok);
  EXPECT_FALSE(fs::exists(path("a.ai")));

  // the new file exists already: it is left alone
  write_file(path("exists.ai"), "old\n");
  ai::DBegin_Page(default_template(), model_ok, path("exists.ai"), new_ok, true, false, false, false);
  EXPECT_TRUE(model_ok);
  EXPECT_FALSE(new_ok);
  EXPECT_FALSE(st.ai_page_open);
  EXPECT_EQ(read_file(path("exists.ai")), "old\n");

  // no %%PageTrailer: model_ok false, and the half-copied file is removed (kept, it would
  // be a broken .ai file and block the name on the next try)
  write_file(path("notrailer.ai"), "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(TM) 7.0\nbody\n");
  // Without the trailer line there is no place where the drawing could go in, so the fault shows
  // up only after copying has begun.
  ai::DBegin_Page(path("notrailer.ai"), model_ok, path("b.ai"), new_ok, true, false, false, false);
  EXPECT_FALSE(model_ok);
  EXPECT_TRUE(new_ok);
  EXPECT_FALSE(st.ai_page_open);
  EXPECT_FALSE(fs::exists(path("b.ai")));
  // The stored name is cleared along with the file, so the state does not point to a file that is
  // gone.
  EXPECT_EQ(st.ai_new_file_name, "");

  // after the failures a corrected call succeeds
  begin(default_template(), "c.ai");
  EXPECT_TRUE(st.ai_page_open);
  finish("c.ai");

  // a creator line without a version number stops the run
  write_file(path("badversion.ai"), "%%Creator: Adobe Illustrator(TM) x.y\n%%PageTrailer\n");
  // An unreadable version is a stop and not a flag, unlike the template faults above. The message
  // repeats the whole creator line.
  expect_fatal([&] {
    ai::DBegin_Page(path("badversion.ai"), model_ok, path("d.ai"), new_ok, true, false, false, false);
  }, " ERROR: Cannot read the Illustrator version at the end of: %%Creator: Adobe Illustrator(TM) x.y");
}

// The version is the whole number the creator line's last word begins with, for every
// trademark sign: a template of version 10 or of an "(R)" line takes rasters. Lines of
// other creators leave the version as it was (4 on a fresh writer).
TEST_F(Page, CreatorLinesGiveTheVersionAfterTheLastBlank) {
  struct Case {
    const char* creator;
    int version;  // -1: the run stops
  } cases[] = {
      {"%%Creator: Adobe Illustrator(TM) 3.2", 3},
      {"%%Creator: Adobe Illustrator(TM) 7.0", 7},
      {"%%Creator: Adobe Illustrator(TM) 4.0   ", 4},
      {"%%Creator: Adobe Illustrator(R) 8.0", 8},
      {"%%Creator: Adobe Illustrator(R) 10.0", 10},
      {"%%Creator: Adobe Illustrator(R) 13.0", 13},
      {"%%Creator: Adobe Illustrator(R) 24.0.1", 24},
      {"%%Creator: Adobe Illustrator(TM) for Windows, version 4.0", 4},
      {"%%Creator: Adobe Illustrator(R) 100", 100},
      {"%%Creator: Someone Else 9.0", 4},
      {"%%Creator: Adobe Illustrator(TM) x.y", -1},
      {"%%Creator: Adobe Illustrator(R) CS6", -1},
  };
  const std::string model = read_file(default_template());
  // The creator line of a working template is cut out here and each case's line put in its place.
  // The second part begins at the line break, so the lines that follow stay separate.
  const std::size_t from = model.find("%%Creator:"), to = model.find('\n', from);
  ASSERT_NE(from, std::string::npos);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.creator);
    // The version outlives a page. Without the reset, the line of another creator would keep the
    // 100 of the case before it and not the fresh value 4.
    ai::reset();
    set_up_paper();
    // The counter gives each case its own names (1v, 2v and so on), since a new file is refused
    // when its name is taken.
    const std::string name = std::to_string(++n) + "v";
    write_file(path(name + "_model.ai"), model.substr(0, from) + c.creator + model.substr(to));
    if (c.version < 0) {
      bool model_ok = false, new_ok = false;
      expect_fatal([&] {
        ai::DBegin_Page(path(name + "_model.ai"), model_ok, path(name + ".ai"), new_ok, true, false, false, false);
      }, std::string(" ERROR: Cannot read the Illustrator version at the end of: ") + c.creator);
      // The stop left no page to finish, and the reset of the next round clears what remains.
      continue;
    }
    begin(path(name + "_model.ai"), name + ".ai");
    EXPECT_EQ(ai::state().ai_template_version, c.version);
    // Rasters are drawn only for versions above 4, so these cases also show that a two- or
    // three-digit version is compared as a number.
    if (c.version > 4) {
      ai::Bitmap b(2, 2);
      ai::DBitmap_on_L1(b, 100, 200, 100, 200);
    }
    finish(name + ".ai");
    expect_renders(name + ".ai");
  }
}

TEST_F(Page, SecondPageReusesTemplateAndRewritesBackground) {
  set_up_paper();
  begin(default_template(), "p1.ai");
  // The page has already written the background fill for its rectangle, so choosing it again adds
  // no line, and the body expected below starts straight with the path.
  ai::DSet_Fill_or_Pattern(false, "background");
  ai::DNew_L12_Path(1, 10, 10);
  ai::DLine_To_L12(20, 20);
  ai::DEnd_L12_Path(false, false, true);
  auto first = finish("p1.ai");
  // The first page ended with the background as the fill last written. That memory must be cleared
  // for the new file; if it were kept, the fill line after "1 A" would be missing and the
  // rectangle would take whatever fill the file starts with.
  begin(default_template(), "p2.ai");
  ai::DSet_Fill_or_Pattern(false, "background");
  ai::DNew_L12_Path(1, 10, 10);
  ai::DLine_To_L12(20, 20);
  ai::DEnd_L12_Path(false, false, true);
  auto second = finish("p2.ai");
  // identical but for the title; the background fill line heads each page body
  ASSERT_EQ(first.size(), second.size());
  // The title holds the file's own name and is the one line allowed to differ. rfind with position
  // 0 looks only at the start of the line.
  for (std::size_t i = 0; i < first.size(); ++i)
    if (first[i].rfind("%%Title:", 0) != 0) {
      EXPECT_EQ(first[i], second[i]) << i;
    }
  auto b = body(second);
  EXPECT_EQ(b, (std::vector<std::string>{"  10.0   10.0 m", "  20.0   20.0 l", "F"}));
  auto at = std::find(second.begin(), second.end(), "1 A");
  ASSERT_NE(at, second.end());
  EXPECT_EQ(*(at + 1), "0.00 0.00 0.00 0.00 (background) 0 x");
  // the body lies between the setup and the template's trailer, which ends the file
  EXPECT_EQ(second.back(), "%%EOF");
}

TEST_F(Page, GroupsOpenAtEndOfPage) {
  set_up_paper();
  begin();
  ai::DBegin_Group();
  ai::Set_Join_to_Round();
  // The count in the message is two columns wide, hence the two blanks before the 1.
  expect_fatal([] { ai::DEnd_Page(); }, " ERROR: Cannot DEnd_Page with  1 groups still open.");
  ai::reset();
  set_up_paper();
  begin(default_template(), "compound.ai");
  ai::DBegin_Compound_Path();
  ai::DCircle_on_L12(1, 100, 100, 10, false, true);
  // The page ends without a stop and adds no closing mark, so the circle's "f" stays the last line
  // of the body.
  auto b = finish_body("compound.ai");  // an open compound path is the caller's affair
  EXPECT_EQ(b.front(), "*u");
  EXPECT_EQ(b.back(), "f");
}

// The prefixes are comments, as in the header, so that the pages still render.
TEST_F(Page, PackedHeaderLines) {
  set_up_paper();
  begin();
  // The second argument is the number of prefix characters to use, here all 16. The numbers are
  // rounded to whole ones and joined by single blanks.
  ai::DAI_Pack_Ints_Left("%%AI3_PaperRect:", 16, 0, 612.0, 792.0, 0);
  ai::DAI_Pack_Ints_Left("%bc", 2, 2.5, -2.5, 0.49);  // halves away from zero; length cuts
  ai::DAI_Pack_Ints_Left("xyz", 0, -7.6);
  ai::DAI_Pack_Ints_Left("%b", 4, 1);  // a short prefix is blank-padded
  EXPECT_EQ(finish_body(), (std::vector<std::string>{"%%AI3_PaperRect:0 612 792 0", "%b3 -3 0",
                                                     "-8", "%b  1"}));
  expect_renders("out.ai");
  // One percent sign and 196 letters make 197 characters, which leaves room for three more in a
  // line of 200.
  std::string p197 = "%" + std::string(196, 'p');
  ai::reset();
  set_up_paper();
  begin(default_template(), "long.ai");
  // The length asked for is what counts, not the text: a prefix of one letter is refused, because
  // 200 columns would leave no room for a number.
  expect_fatal([] { ai::DAI_Pack_Ints_Left("x", 200, 1); },
               " ERROR: Prefix length  200 is too large compared to max_line of  200");
  // The two messages tell which number did not fit. Here the first one fails: 199 + 2 digits =
  // 201.
  expect_fatal([&] { ai::DAI_Pack_Ints_Left(p197 + "pp", 199, 12); },
               " ERROR: Increase max_line in AI_Pack_Ints_Left");
  // Here 1 and 5 still fit, 197 + 1 + 2 = 200, and the third number with its blank would make 202.
  expect_fatal([&] { ai::DAI_Pack_Ints_Left(p197, 197, 1, 5, 7); },
               " ERROR: Increase max_line in DAI_Pack_Ints_Left");
  ai::DAI_Pack_Ints_Left(p197, 197, 1, 5);  // exactly 200 characters
  auto b = finish_body("long.ai");
  EXPECT_EQ(b.back(), p197 + "1 5");
  expect_renders("long.ai");
}

}  // namespace
}  // namespace ai_test
