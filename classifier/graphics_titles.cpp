// Title options gathered while a map is drawn, the title step that offers them, and the
// choice of legend side for each key.
#include <algorithm>
#include <string>

#include "ai_writer/ai.h"
#include "classifier/graphics.h"
#include "console/con.h"
#include "map_tools/mt.h"

namespace vs {

void Add_Title_Option(std::string_view text) {
  Graphics_State& g = graphics();
  std::string work(trim_blanks(text).substr(0, 132));
  if (work.empty()) return;
  for (int i = 0; i < g.map.title_count; ++i)
    if (g.title_options[i] == work) return;
  g.map.title_count = std::min(g.map.title_count + 1, 20);
  g.title_options[g.map.title_count - 1] = work;
}

void Choose_Legend_Side(bool& use_bottom, bool& use_right) {
  const ai::State& page = ai::state();
  const Map_Record& m = graphics().map;
  use_bottom = page.ai_bottomlegend_reserved;
  use_right = page.ai_rightlegend_reserved;
  if (use_bottom && use_right) {
    double x1, x2, y1, y2;
    mt::DBottomLegend_Frame(x1, x2, y1, y2);
    const double bottom_room = (x2 - x1) - m.bottom_used;
    mt::DRightLegend_Frame(x1, x2, y1, y2);
    const double right_room = (y2 - y1) - m.right_used;
    if (right_room >= bottom_room)
      use_bottom = false;
    else
      use_right = false;
  }
}

namespace {

// One title line: an option from the list, or (0) a typed line kept for the next map.
// Returns false when the number is not on the list.
bool choose_line(const char* which_question, const char* typed_question, std::string& user_title,
                 std::string& line) {
  Graphics_State& g = graphics();
  const int choice = con::DPrompt_Integer(which_question, 0);
  if (choice < 0 || choice > g.map.title_count) {
    con::write("(' ERROR: Please choose a number from the list.')");
    con::prompt_state().mt_flashby = false;
    return false;
  }
  if (choice == 0) {
    line = con::DPrompt_String(typed_question, " ");
    user_title = line;
  } else {
    line = g.title_options[choice - 1];
  }
  return true;
}

}  // namespace

void Title_Step() {
  Graphics_State& g = graphics();
  Add_Title_Option(g.user_title_1);
  Add_Title_Option(g.user_title_2);
  std::string upper, lower;
  for (;;) {
    con::write("(/,' ',70('-'))");
    con::write("('                       SOME SUGGESTED TITLE OPTIONS')");
    con::write("('                  (culled from files opened for this map)')");
    con::write("(/,'    0 :: ANYTHING YOU CHOOSE TO TYPE!')");
    for (int i = 0; i < g.map.title_count; ++i)
      con::write("('   ',I2,' :: ',A)", i + 1, g.title_options[i]);
    con::write("(' ',70('-'))");
    if (!choose_line("Which option do you want for the upper line?", "Enter top title (or one space for none)",
                     g.user_title_1, upper))
      continue;
    if (!choose_line("Which option do you want for the lower line?", "Enter sub-title (or one space for none)",
                     g.user_title_2, lower))
      continue;
    break;
  }
  mt::DTop_Titles(upper, lower);
}

}  // namespace vs
