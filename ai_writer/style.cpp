/*
 * Turns the chosen style and the finished level 1 paths into records of the output file. The DSet_
 * functions only store a choice in State; the writing functions compare it with the matching
 * _written fields, put out a record where they differ and then update those fields. A path
 * therefore gets the style in force when it is written, not when it was begun. DWrite_L1_Paths
 * drives this, path by path, until level 1 is empty.
 */
#include <algorithm>
#include <cmath>

#include "ai_writer/ai.h"

namespace ai {

namespace {

// Names are compared whole, padding included, so a shortened name is not found. The pointer refers
// to the table itself, and nullptr means no such colour.
const color_record* table_color(std::string_view name) {
  for (int i = 0; i <= 13; ++i)
    if (ai_color_table[i].name == name) return &ai_color_table[i];
  return nullptr;
}

// The record of a named colour (black, white, the foreground or background, or one of the
// table's), as the stroke colour (G, X) or as the fill colour (g, x); nothing for another name.
void write_named_color(const std::string& n, bool fill) {
  const State& st = state();
  const std::string_view custom_record = fill ? "(F4.2,3(1X,F4.2),' (',A,') 0 x')" : "(F4.2,3(1X,F4.2),' (',A,') 0 X')";
  if (n == "black_____") {
    write_record(fill ? "0 g" : "0 G");
  } else if (n == "white_____") {
    write_record(fill ? "1 g" : "1 G");
  } else if (n == "foreground" || n == "background") {
    const color_record& c = n == "foreground" ? st.ai_foreground : st.ai_background;
    write(custom_record, c.c, c.m, c.y, c.k, n);
  } else if (const color_record* c = table_color(n)) {
    write(custom_record, c->c, c->m, c->y, c->k, c->name);
  }
}

std::string_view trim_right(std::string_view s) {
  std::size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : s.substr(0, n + 1);
}

// Cuts or pads to the ten characters that colour and pattern names have: "Gray3" gains five
// blanks.
std::string pad10(std::string_view s) {
  std::string out(s.substr(0, 10));
  out.resize(10, ' ');
  return out;
}

// A page coordinate in F6.1; one that does not fit stops the run.
std::string coordinate(double v) {
  // F6.1 holds -999.9 to 9999.9; beyond that the field fills with asterisks, which the test below
  // looks for.
  std::string f = fio::format("(F6.1)", v);
  if (!std::isfinite(v) || f.find('*') != std::string::npos)
    fatal(" ERROR: x or y too large for format in DWrite_L1_Paths.");
  return f;
}

void write_stroke_style(State& st) {
  if (st.ai_line_width != st.ai_width_written) {
    // Two decimals fit F4.2 only below 10, so wider lines go to F4.1: 0.75 is written as 0.75 and
    // 12.5 as 12.5. DSet_Line_Style caps the width at 99.9, the most F4.1 can hold.
    if (st.ai_line_width >= static_cast<double>(9.9f))
      write("(F4.1,' w')", st.ai_line_width);
    else
      write("(F4.2,' w')", st.ai_line_width);
    st.ai_width_written = st.ai_line_width;
  }
  // A dash and gap that both round to 0.0 in the F4.1 fields would make an array of zeros,
  // which PostScript refuses: such a dash is a solid line, written and recorded as one.
  const bool dashed = st.ai_dashed && !(st.ai_dash_on >= 0.0 && st.ai_dash_on < 0.05 &&
                                        st.ai_dash_off >= 0.0 && st.ai_dash_off < 0.05);
  bool lengths_differ =
      st.ai_dash_on != st.ai_dash_on_written || st.ai_dash_off != st.ai_dash_off_written;
  // Changed lengths matter only while dashing. They are recorded only when written, so a solid
  // line in between does not disturb them.
  if (dashed != st.ai_dashed_written || (dashed && lengths_differ)) {
    // The F4.1 fields hold lengths up to 99.9; a longer dash or gap cannot be written, and
    // one below 0 is no dash at all.
    for (double v : {st.ai_dash_on, st.ai_dash_off})
      if (dashed && (!(v >= 0.0) || fio::format("(F4.1)", v).find('*') != std::string::npos))
        fatal(" ERROR: Dash length outside 0 to 99.9 points in DWrite_L1_Paths.");
    // The dash and gap go out twice, which repeats the same pattern: 4 and 2 give 4.0 2.0 4.0 2.0.
    if (dashed)
      write("('[',F4.1,3(1X,F4.1),']0 d')", st.ai_dash_on, st.ai_dash_off, st.ai_dash_on,
            st.ai_dash_off);
    else
      write_record("[]0 d");
    st.ai_dashed_written = dashed;
    if (dashed) {
      st.ai_dash_on_written = st.ai_dash_on;
      st.ai_dash_off_written = st.ai_dash_off;
    }
  }
  if (st.ai_stroke_name != st.ai_stroke_written) {
    const std::string& n = st.ai_stroke_name;
    write_named_color(n, false);
    st.ai_stroke_written = n;
  }
}

}  // namespace

bool DColor_Name_Valid(std::string_view color_name) {
  return color_name == "black_____" || color_name == "white_____" ||
         color_name == "foreground" || color_name == "background" ||
         table_color(color_name) != nullptr;
}

// Stores the fill for later paths; no record is written here. Without use_pattern the name must be
// a valid colour and the pattern argument is ignored. With it, the pattern names either a solid
// colour or a band Gray0 to Gray13, and the two end bands become solid colours as well.
void DSet_Fill_or_Pattern(bool use_pattern, std::optional<std::string_view> color_name,
                          std::optional<std::string_view> pattern) {
  State& st = state();
  if (!use_pattern) {
    if (!color_name) fatal(" ERROR: Missing color_name argument to DSet_Fill_or_Pattern.");
    if (!DColor_Name_Valid(*color_name))
      fatal(fio::format("(' ERROR: Invalid 10-byte color name: ',A)", *color_name));
    st.ai_fill_name = std::string(*color_name);
    st.ai_fill_is_pattern = false;
    return;
  }
  if (!pattern) fatal(" ERROR: Missing pattern argument to DSet_Fill_or_Pattern.");
  std::string_view name = trim_right(*pattern);
  for (std::string_view solid :
       {"off_white_", "gray______", "black_____", "white_____", "foreground", "background"}) {
    if (name == solid) {
      st.ai_fill_name = std::string(solid);
      st.ai_fill_is_pattern = false;
      return;
    }
  }
  // Starting at -1 means that a read which leaves n untouched is refused by the range test below.
  int n = -1;
  // The band number sits in the six characters after "Gray"; a name of four characters or fewer
  // yields an empty text and is refused.
  std::string_view digits = pattern->size() > 4 ? pattern->substr(4, 6) : std::string_view();
  fio::In_Item item(n);
  if (!fio::list_read(digits, std::span<const fio::In_Item>(&item, 1)) ||
      trim_right(digits).empty())
    fatal(fio::format("(' ERROR: Cannot read the band number of pattern name: ',A)", *pattern));
  if (n < 0 || n > 13 || pattern->substr(0, 4) != "Gray")
    fatal(fio::format("(' ERROR: Invalid 10-byte pattern name: ',A)", *pattern));
  if (n == 0) {
    st.ai_fill_name = "off_white_";
    st.ai_fill_is_pattern = false;
  } else if (n == 13) {
    st.ai_fill_name = "gray______";
    st.ai_fill_is_pattern = false;
  } else {
    // The template defines the bands as Gray1..Gray12: name the band that way whatever
    // spacing or leading zeros the caller's name had.
    std::string band = fio::format("(I2)", n);
    // For example, "Gray 03" reads as 3, is formatted as " 3" and becomes "Gray3" padded to ten.
    st.ai_fill_name = pad10("Gray" + band.substr(band.find_first_not_of(' ')));
    st.ai_fill_is_pattern = true;
  }
}

void DSet_Stroke_Color(std::string_view color_name) {
  if (!DColor_Name_Valid(color_name))
    fatal(fio::format("(' ERROR: Invalid 10-byte color name: ',A)", color_name));
  state().ai_stroke_name = std::string(color_name);
}

void DSet_Line_Style(double width, bool dashed, std::optional<double> dash_on,
                     std::optional<double> dash_off) {
  State& st = state();
  st.ai_dashed = dashed;
  // The dash lengths below are left alone for a solid line, so both must be given again whenever
  // dashing is asked for.
  st.ai_line_width = std::min(width, 99.9);
  if (dashed) {
    if (!dash_on || !dash_off) fatal(" ERROR: CALL DSet_Line_Style w/ dashed = T but no spec.s.");
    st.ai_dash_on = *dash_on;
    st.ai_dash_off = *dash_off;
  }
}

void DSet_Fill_CMYK(double c, double m, double y, double k) {
  State& st = state();
  // This name is a marker that DWrite_Fill_Color looks for; the colour itself is in
  // ai_custom_cmyk.
  st.ai_fill_name = "customCMYK";
  st.ai_fill_is_pattern = false;
  st.ai_custom_cmyk = {c, m, y, k};
}

void DWrite_Fill_Color() {
  State& st = state();
  const std::string& n = st.ai_fill_name;
  // Two custom colours share one name, so equal names do not prove equal colours; a custom fill is
  // therefore written every time.
  bool custom = n == "customCMYK" || st.ai_fill_written == "customCMYK";
  if (n == st.ai_fill_written && !custom && st.ai_fill_is_pattern == st.ai_fill_written_is_pattern)
    return;
  if (st.ai_fill_is_pattern) {
    write("('(',A,') 0 0 1 1 0 0 0 0 0 [1 0 0 1 0 0] p')", trim_right(n));
  } else if (n == "customCMYK") {
    // A component beyond 0..1 paints as the nearest end of that range, and only that end
    // fits the F8.6 and F9.6 fields.
    std::array<double, 4> k = st.ai_custom_cmyk;
    for (double& v : k) {
      if (std::isnan(v)) fatal(" ERROR: Custom CMYK colour component is not a number in DWrite_Fill_Color.");
      v = std::clamp(v, 0.0, 1.0);
    }
    // A zero black component is written as a bare 0: 0.25, 0.5, 0, 0 ends in "0.000000 0 k".
    if (k[3] != 0)
      write("(F8.6,3F9.6,' k')", k[0], k[1], k[2], k[3]);
    else
      write("(F8.6,2F9.6,' 0 k')", k[0], k[1], k[2]);
  } else {
    write_named_color(n, true);
  }
  st.ai_fill_written = n;
  st.ai_fill_written_is_pattern = st.ai_fill_is_pattern;
}

// True when every point of the path, control points included, prints as the same text as its
// start. Lines from (100.01, 50) to (100.04, 50) qualify, since both x values print as 100.0. A
// path without segments qualifies too.
bool DPrints_As_Point(int slot) {
  const State& st = state();
  const auto& data = st.ai_path_data[slot];
  const auto& curved = st.ai_segment_curved[slot];
  std::string cx = coordinate(data[0][0]), cy = coordinate(data[0][1]);
  for (int k = 1; k <= st.ai_path_length[slot]; ++k)
    for (int i = 0; i < (curved[k] ? 6 : 2); i += 2)
      if (coordinate(data[k][i]) != cx || coordinate(data[k][i + 1]) != cy) return false;
  return true;
}

void DWrite_L1_Paths() {
  State& st = state();
  std::string line;
  // free_slot at the end of each pass lowers this count, which is what ends the loop; lower slots
  // are written first.
  while (st.ai_level_count[1] > 0) {
    int slot = DFind_Path_at_Level(1);
    bool closed = st.ai_path_closed[slot], stroked = st.ai_path_stroked[slot],
         filled = st.ai_path_filled[slot];
    if (stroked) write_stroke_style(st);
    if (filled) DWrite_Fill_Color();

    const auto& data = st.ai_path_data[slot];
    const auto& curved = st.ai_segment_curved[slot];
    std::string cx = coordinate(data[0][0]), cy = coordinate(data[0][1]);
    write_record(cx + " " + cy + " m");
    int n = st.ai_path_length[slot];
    for (int k = 1; k <= n; ++k) {
      const segment_record& r = data[k];
      if (curved[k]) {
        std::array<std::string, 6> f;
        for (int i = 0; i < 6; ++i) f[i] = coordinate(r[i]);
        // A curve is dropped only if its control points also print as the current point; a loop
        // that returns to its start is kept.
        if (f[0] == cx && f[2] == cx && f[4] == cx && f[1] == cy && f[3] == cy && f[5] == cy)
          continue;
        line = f[0];
        for (int i = 1; i < 6; ++i) line += " " + f[i];
        line += " c";
        write_record(line);
        cx = f[4];
        cy = f[5];
      } else {
        std::string x = coordinate(r[0]), y = coordinate(r[1]);
        if (x == cx && y == cy) continue;
        write_record(x + " " + y + " l");
        // cx and cy hold the last point written, not the last one stored, so tiny steps add up:
        // from 100.00, a step to 100.04 is skipped, but the next to 100.08 prints as 100.1 and is
        // written.
        cx = std::move(x);
        cy = std::move(y);
      }
    }
    // Lower case closes the path and upper case leaves it open. The last choice means fill alone,
    // since DEnd_L12_Path refuses a path with neither stroke nor fill.
    const char* paint = closed ? (stroked && filled ? "b" : stroked ? "s" : "f")
                               : (stroked && filled ? "B" : stroked ? "S" : "F");
    write_record(paint);
    free_slot(slot);
  }
}

}  // namespace ai
