// The driver's page set-up (projection code 0 refused) and an unfinished page at a stop.
#include "graphics_fixture.h"

namespace graphics_test {
namespace {

using Driver = Graphics_Test;

TEST_F(Driver, ProjectionCodeZeroIsRefusedAndTheSetUpAskedAgain) {
  mt::Map_Settings s;
  s.projection_choice = 0;  // kept from a plain (x,y) map of another program
  s.plan_rightlegend = true;
  mt::write_settings("Map_Tools.ini", s);
  // First set-up: all accepted (code 0). Second: the projection refused, (lon,lat) confirmed,
  // the scale kept, code 6, radius, centre and rotation kept, then accepted.
  const Outcome o = run("\n\n\n\n\n\nn\n\n\n6\n\n\n\n\n\n", [] { vs::Set_Up_Map_Page(); });
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_NE(o.screen.find("ERROR: These maps need a map projection (codes 1 to 10), because the"), std::string::npos)
      << o.screen;
  EXPECT_NE(o.screen.find("The unfinished file map.ai was deleted."), std::string::npos) << o.screen;
  EXPECT_TRUE(ai::state().ai_page_open);
  EXPECT_TRUE(mp::state().mp_projection_set);
  EXPECT_EQ(mp::state().mp_projection_number, 6);
  EXPECT_EQ(vs::graphics().open_map, "map.ai");
  mt::Map_Settings saved;
  ASSERT_EQ(mt::read_settings("Map_Tools.ini", saved), mt::Ini_Read::ok);
  EXPECT_EQ(saved.projection_choice, 6);
  std::string screen;
  con::redirect("", &screen);
  ai::DEnd_Page();
  con::restore();
  EXPECT_TRUE(ai_read::read_page("map.ai").complete);
}

TEST_F(Driver, AStopWithAPageOpenDeletesTheUnfinishedFile) {
  open_page();
  ai::DBegin_Group();
  ai::DNew_L12_Path(1, 100, 100);
  ai::DLine_To_L12(200, 200);
  ai::DEnd_L12_Path(false, true, false);
  const Outcome o = run("", [] { vs::Abandon_Open_Page(); });
  EXPECT_FALSE(fs::exists("t.ai"));
  EXPECT_NE(o.screen.find("\nNOTE: The unfinished map file t.ai was deleted."), std::string::npos) << o.screen;
  EXPECT_EQ(vs::graphics().open_map, "");
  // Nothing open: nothing said.
  const Outcome again = run("", [] { vs::Abandon_Open_Page(); });
  EXPECT_EQ(again.screen, "");
}

}  // namespace
}  // namespace graphics_test
