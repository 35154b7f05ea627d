/*
 * Holds the one State that the writer's functions share, the colour table, and the ways to end a
 * run. close_files finishes the open files, reset does the same and then restores the starting
 * values, and fatal reports an error through the console.
 */
#include "ai_writer/ai.h"

#include "console/con.h"

namespace ai {

namespace {
// The table's fractions are single-precision values, as the colour scales expect them.
constexpr double f(float v) { return static_cast<double>(v); }
}  // namespace

// Each row gives a name, four CMYK fractions and an RGB triple. Names are matched exactly,
// underscores included. table_color in style.cpp searches only rows 0 to 13, so black and white
// must stay last.
const std::array<color_record, 16> ai_color_table = {{
    {"off_white_", f(0.0f), f(0.0f), f(0.0f), f(0.1f), 230, 230, 230},
    {"magenta___", f(0.0f), f(0.35f), f(0.0f), f(0.0f), 249, 167, 210},
    {"red_______", f(0.0f), f(1.0f), f(0.6f), f(0.0f), 249, 2, 51},
    {"brick_____", f(0.2f), f(1.0f), f(0.6f), f(0.05f), 190, 1, 48},
    {"brown_____", f(0.2f), f(0.55f), f(0.6f), f(0.0f), 202, 106, 75},
    {"bronze____", f(0.1f), f(0.25f), f(0.8f), f(0.0f), 229, 183, 47},
    {"yellow____", f(0.0f), f(0.0f), f(1.0f), f(0.0f), 255, 255, 0},
    {"yellowgree", f(0.5f), f(0.0f), f(0.9f), f(0.0f), 128, 196, 48},
    {"green_____", f(1.0f), f(0.1f), f(1.0f), f(0.0f), 0, 122, 50},
    {"blue_green", f(0.8f), f(0.0f), f(0.3f), f(0.0f), 52, 173, 160},
    {"sky_blue__", f(0.4f), f(0.0f), f(0.0f), f(0.0f), 154, 217, 232},
    {"mid_blue__", f(0.85f), f(0.0f), f(0.0f), f(0.0f), 40, 174, 206},
    {"dark_blue_", f(1.0f), f(0.0f), f(0.0f), f(0.25f), 1, 120, 148},
    {"gray______", f(0.0f), f(0.0f), f(0.0f), f(0.5f), 128, 128, 128},
    {"black_____", f(0.0f), f(0.0f), f(0.0f), f(1.0f), 0, 0, 0},
    {"white_____", f(0.0f), f(0.0f), f(0.0f), f(0.0f), 255, 255, 255},
}};

State& state() {
  static State s;
  return s;
}

void close_files() {
  State& st = state();
  if (st.ai_file.out) {
    // The latest record is still held back in memory and would be missing from the file without
    // this.
    if (st.ai_file.holding) st.ai_file.out->record(st.ai_file.held);
    st.ai_file.out->close();
    st.ai_file.out.reset();
  }
  st.ai_file.holding = false;
  st.ai_file.held.clear();
  st.ai_template.close();
}

void reset() {
  // Must come first, since replacing the State would lose the held line.
  close_files();
  state() = State{};
}

void fatal(std::string_view message) {
  // The message is printed as plain text, so callers must fill in numbers beforehand.
  con::write("(A)", message);
  con::Traceback();
}

}  // namespace ai
