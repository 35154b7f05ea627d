// Title options, the title step and the choice of legend side.
#include "graphics_fixture.h"

namespace graphics_test {
namespace {

using Titles = Graphics_Test;

// Only the first title_count entries of title_options are live; later slots may still hold text
// from an earlier list, so the copy stops at the count.
std::vector<std::string> options() {
  const vs::Graphics_State& g = vs::graphics();
  return {g.title_options.begin(), g.title_options.begin() + g.map.title_count};
}

TEST_F(Titles, OptionsAreTrimmedKeptOnceAndTheTwentiethIsReplaced) {
  vs::Add_Title_Option("   ");
  vs::Add_Title_Option("Fault Traces  ");
  vs::Add_Title_Option("   Fault Traces");
  vs::Add_Title_Option("Volcanoes");
  EXPECT_EQ(options(), (std::vector<std::string>{"Fault Traces", "Volcanoes"}));
  // A run of 200 characters is cut to 132, and the shortened text becomes the third option.
  vs::Add_Title_Option(std::string(200, 'x'));
  EXPECT_EQ(options().back(), std::string(132, 'x'));
  // With three options in place, "option 4" to "option 20" fill slots 4 to 20. "option 21" and
  // "option 22" then each overwrite the twentieth, so index 18 keeps "option 19" and index 19 ends
  // as "option 22".
  for (int i = 4; i <= 22; ++i) vs::Add_Title_Option("option " + std::to_string(i));
  const auto o = options();
  ASSERT_EQ(o.size(), 20u);
  EXPECT_EQ(o[18], "option 19");
  EXPECT_EQ(o[19], "option 22");
}

TEST_F(Titles, LegendSideGoesWhereMoreRoomIsLeftTiesToTheRight) {
  open_page();
  double x1, x2, y1, y2;
  mt::DBottomLegend_Frame(x1, x2, y1, y2);
  const double bottom_width = x2 - x1;
  mt::DRightLegend_Frame(x1, x2, y1, y2);
  const double right_height = y2 - y1;
  ASSERT_GT(bottom_width, right_height);  // landscape letter
  vs::Map_Record& m = vs::graphics().map;
  struct Case {
    double bottom_used, right_used;
    bool bottom, right;
  } cases[] = {{0, 0, true, false},
               {bottom_width - right_height, 0, false, true},  // equal room: right
               {bottom_width - right_height - 1, 0, true, false},
               {bottom_width, right_height - 1, false, true}};
  // The room on a side is its frame length less what is used. In the third case the bottom has
  // right_height + 1 points left against right_height, so it wins by one point; in the fourth it
  // has 0 against 1 and loses.
  for (const Case& c : cases) {
    m.bottom_used = c.bottom_used;
    m.right_used = c.right_used;
    bool b, r;
    vs::Choose_Legend_Side(b, r);
    EXPECT_EQ(b, c.bottom) << c.bottom_used;
    EXPECT_EQ(r, c.right) << c.bottom_used;
  }
  // The landscape page has to be finished and the writer reset before a page with another set of
  // margins can be opened.
  finish();
  ai::reset();
  Page_Setup only_bottom;
  only_bottom.right = false;
  open_page(only_bottom);
  m.bottom_used = 1e6;  // no room left: still the only side reserved
  bool b, r;
  vs::Choose_Legend_Side(b, r);
  EXPECT_TRUE(b);
  EXPECT_FALSE(r);
}

TEST_F(Titles, AnInvalidLowerLineAsksBothLinesAgainAndTypedTitlesAreKept) {
  open_page();
  vs::Graphics_State& g = vs::graphics();
  g.user_title_1 = "Old title";
  vs::Add_Title_Option("Volcanoes");
  // Upper 1 (Volcanoes), lower 9 (refused), then upper 0 typed, lower 2 (Old title).
  const Outcome o = run("1\n9\n0\nNew top\n2\n", [] { vs::Title_Step(); });
  EXPECT_FALSE(o.stopped) << o.screen;
  EXPECT_NE(o.screen.find("\nERROR: Please choose a number from the list."), std::string::npos) << o.screen;
  // The previous upper title joins the list after the options already there, which is why "Old
  // title" can be picked as number 2 without being added by the test.
  EXPECT_NE(o.screen.find("\n   1 :: Volcanoes\n   2 :: Old title\n"), std::string::npos) << o.screen;
  EXPECT_EQ(g.user_title_1, "New top");
  const ai_read::Page page = finish();
  // Two texts mean that the first round left nothing on the page: its upper choice, Volcanoes, was
  // dropped together with the refused lower line.
  ASSERT_EQ(page.texts.size(), 2u);
  EXPECT_EQ(page.texts[0].text, "New top");
  EXPECT_EQ(page.texts[1].text, "Old title");
  EXPECT_EQ(page.texts[0].font, 14);
}

TEST_F(Titles, ABlankTypedTitleIsLeftOutAndAddsNoOptionNextTime) {
  open_page();
  vs::Graphics_State& g = vs::graphics();
  g.user_title_1 = "Old title";
  // Each 0 announces a typed title and the next line is its text: a single space for the upper
  // title, "Sub" for the lower.
  const Outcome o = run("0\n \n0\nSub\n", [] { vs::Title_Step(); });
  EXPECT_FALSE(o.stopped) << o.screen;
  EXPECT_EQ(g.user_title_1, "");
  EXPECT_EQ(g.user_title_2, "Sub");
  const ai_read::Page page = finish();
  ASSERT_EQ(page.texts.size(), 1u);
  EXPECT_EQ(page.texts[0].text, "Sub");
  // The next map offers only the sub-title.
  g.map.title_count = 0;
  // Setting the count to 0 empties the list. Both remembered titles are then offered again, and
  // the blank upper one is skipped just as "   " is in the first test.
  vs::Add_Title_Option(g.user_title_1);
  vs::Add_Title_Option(g.user_title_2);
  EXPECT_EQ(options(), std::vector<std::string>{"Sub"});
}

}  // namespace
}  // namespace graphics_test
