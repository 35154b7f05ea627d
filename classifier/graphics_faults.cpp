// Overlay 4: fault traces from a fault-trace file, coloured by kind, with dip or slip
// symbols along them and their numbers at their starts, and the key of the six kinds.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "classifier/graphics.h"
#include "classifier/linalg.h"
#include "classifier/run_data.h"
#include "console/con.h"
#include "fortran_io/fio.h"
#include "map_tools/mt.h"
#include "projection/mp.h"

namespace vs {

namespace {

// One vertex of a trace in degrees, kept as read. The latitude is not checked until to_uvecs,
// while Block_Line passes the raw pair straight to the projection.
struct Point {
  double lon, lat;
};

// The header state in force while a file is read, and the block being collected.
struct Trace_State {
  // Once true it stays true for the rest of the file, so coordinate blocks before the first header
  // are dropped, and a later block without a header of its own takes the number, letters and dip
  // of the last one.
  bool header_read = false;
  int number = 0;
  char letter1 = ' ', letter2 = ' ';
  // Meaningful only while dip_known is true. A new header clears the flag, so a dip line counts
  // only if it comes after the header it belongs to.
  double dip = 0;
  bool dip_known = false;
};

enum class Line_Kind { header, dip, coordinate, terminator };

// Columns 2 to 5 under I4: digits, blanks (ignored) and a sign; anything else is no number.
bool header_number(std::string_view line, int& number) {
  // The caller must pass a line of at least one character, or substr would throw. A short field is
  // padded to the full width of 4 before the formatted read.
  std::string field(line.substr(1, 4));
  field.resize(4, ' ');
  static fio::Format i4;
  if (!i4.valid()) i4.parse("(I4)");
  int v = 0;
  const fio::In_Item item(v);
  if (!fio::read_record(field, i4, {&item, 1})) return false;
  number = v;
  return true;
}

// The tests run from the most special to the most general: header, dip text, two numbers, and
// whatever is left ends the block, a blank line included. The line "F0012RN" gives number 12,
// letter1 'R' and letter2 'N', while a line such as "Fault" fails the number test and falls
// through.
Line_Kind classify(std::string_view line, Trace_State& st, Point& p) {
  const std::string_view head = line.substr(0, 132);
  int number = 0;
  if (!head.empty() && (head[0] == 'F' || head[0] == 'f') && header_number(head, number)) {
    st.header_read = true;
    st.number = number;
    st.letter1 = head.size() > 5 ? head[5] : ' ';
    st.letter2 = head.size() > 6 ? head[6] : ' ';
    st.dip_known = false;
    return Line_Kind::header;
  }
  const std::size_t at = head.find("dip_degrees");
  if (at != std::string_view::npos) {
    // NaN marks a dip the line does not supply. Such a line still returns Line_Kind::dip, so it
    // does not end the block; it only leaves the dip as it was.
    double dip = std::numeric_limits<double>::quiet_NaN();
    const fio::In_Item item(dip);
    // The 11 skipped characters are the length of "dip_degrees", so the list read starts just
    // after the keyword.
    const std::string_view rest = trimmed(line.substr(at + 11));
    if (fio::list_read(rest, {&item, 1}) && std::isfinite(dip)) {
      st.dip = dip;
      st.dip_known = true;
    }
    return Line_Kind::dip;
  }
  if (read_two_numbers(line, p.lon, p.lat)) return Line_Kind::coordinate;
  return Line_Kind::terminator;
}

void open_or_stop(fio::Text_In& f) {
  const std::string& name = graphics().fault_name;
  if (name.empty() || !f.open(name)) Missing_File_Stop(name);
}

// Reads the file once, calling draw(block, state) at every terminator that ends a block of
// at least 2 points after a header. The store grows with the longest block.
template <class Draw>
void Read_Blocks(std::vector<Point>& block, Draw draw) {
  fio::Text_In f;
  open_or_stop(f);
  Trace_State st;
  block.clear();
  std::string_view line;
  Point p{};
  while (f.next(line)) {
    // Header and dip lines change only the state; the points collected so far stay in the block
    // until a terminator clears it.
    switch (classify(line, st, p)) {
      case Line_Kind::coordinate: block.push_back(p); break;
      case Line_Kind::terminator:
        if (st.header_read && block.size() >= 2) draw(block, st);
        block.clear();
        break;
      default: break;
    }
  }
  f.close();
}

struct Kind {
  const char* color;  // in colour output
  char symbol;        // ' ' for none
};

// The dip splits two families at 45 degrees, and 45 itself counts as low-angle in both. An 'N'
// with dip 30 becomes the detachment kind 'D', with dip 60 or no dip it stays 'N'; a 'T' with dip
// 60 becomes 'T', with dip 45 or no dip it becomes 'P'.
Kind kind_of(char letter, const Trace_State& st) {
  switch (letter) {
    case 'T': case 't': case 'P': case 'p': case 'S': case 's':
      if (st.dip_known && st.dip > 45) return {"mid_blue__", 'T'};
      return {"dark_blue_", 'P'};
    case 'D': case 'd': case 'N': case 'n':
      if (st.dip_known && st.dip <= 45) return {"red_______", 'D'};
      return {"bronze____", 'N'};
    case 'R': case 'r': return {"green_____", 'R'};
    case 'L': case 'l': return {"brown_____", 'L'};
    default: return {"foreground", ' '};
  }
}

const char* color_in_output(const Kind& k) { return ai::state().ai_using_color ? k.color : "foreground"; }

void to_uvecs(const std::vector<Point>& block, std::vector<mp::uvec>& u) {
  u.resize(block.size());
  for (std::size_t i = 0; i < block.size(); ++i) {
    // Written as a negated range test so that a NaN latitude is refused too.
    if (!(block[i].lat >= -90.0 && block[i].lat <= 90.0)) {
      con::write("(' ERROR: Latitude outside legal range.')");
      con::Traceback();
    }
    mp::DL7_To_L45(block[i].lon, block[i].lat, u[i]);
  }
}

// Spaces the symbols by page distance. The first pass handles letter1 and the second letter2, so a
// trace with two senses of slip carries both sets. A blank letter1 ends the work at once, whatever
// letter2 holds.
void Block_Symbols(const std::vector<mp::uvec>& u, const Trace_State& st) {
  const double c = graphics().map.dip_tick_size;
  const double R = mp::state().mp_radius_meters, n = mp::state().mp_scale_denominator;
  if (st.letter1 == ' ') return;
  for (int k = 1; k <= 2; ++k) {
    const Kind kind = kind_of(k == 1 ? st.letter1 : st.letter2, st);
    ai::DSet_Stroke_Color(color_in_output(kind));
    if (kind.symbol == ' ') continue;
    double L = 0;
    for (std::size_t i = 1; i < u.size(); ++i) {
      const mp::uvec d{u[i][0] - u[i - 1][0], u[i][1] - u[i - 1][1], u[i][2] - u[i - 1][2]};
      L += mp::DVec_Length(d);
    }
    // L is in radians on the unit sphere; R / n turns it into metres on the page, and 39.37 * 72
    // turns metres into points. With L = 0.01, R = 6371000 and n = 1000000 this gives about 180.6
    // points.
    const double P = L * R / n * 39.37 * 72;
    // A trace shorter than two tick sizes gets no symbol. The test on c also keeps the division
    // below away from zero.
    if (P < 2 * c || c <= 0) continue;
    ai::DSet_Line_Style(0.75, false);
    ai::DSet_Fill_or_Pattern(false, color_in_output(kind));
    // At most one symbol goes on each segment, so a count beyond a billion changes nothing;
    // held there, a tick size of almost nothing cannot overflow it.
    const double ticks = P < 4 * c * 1.0E9 ? P / (4 * c) : 1.0E9;
    // With P = 180.6 and c = 6 the quotient is 7.52, so count is 8. The floor of 2 gives a short
    // trace one symbol, near its middle.
    const long count = std::max(2L, std::lround(ticks));
    // The factor 1.001 puts the last threshold just beyond the end of the trace, so at most count
    // - 1 symbols are drawn and none is placed by rounding at the very end.
    const double spacing = 1.001 * L / count;
    double acc = 0, next = spacing;
    for (std::size_t i = 1; i < u.size(); ++i) {
      const mp::uvec& a = u[i - 1];
      const mp::uvec& b = u[i];
      const mp::uvec d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      acc += mp::DVec_Length(d);
      if (!(acc > next)) continue;
      // The first letter's symbol sits at the middle of the segment and the second's at 85 percent
      // of it, which keeps the two apart when both passes pick the same segment.
      const double wa = k == 1 ? 0.5 : 0.15, wb = k == 1 ? 0.5 : 0.85;
      mp::uvec m{wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2]};
      // A weighted mean of two unit vectors lies inside the sphere, so it must be brought back to
      // unit length before it can serve as a position.
      mp::DMake_Uvec(m, m);
      // Two equal points have no direction between them, so no symbol is drawn there, but the
      // threshold below still moves on. The angle is the segment's compass direction less a
      // quarter turn.
      if (a != b) mt::DDipTick_on_Sphere(m, mp::DRelative_Compass(a, b) - 1.5707963267949, kind.symbol, c, 0.8);
      next += spacing;
    }
  }
}

void Block_Line(const std::vector<Point>& block, const Trace_State& st) {
  ai::DSet_Stroke_Color(color_in_output(kind_of(st.letter1, st)));
  ai::DSet_Line_Style(2.0, false);
  mp::DNew_L67_Path(7, block[0].lon, block[0].lat);
  for (std::size_t i = 1; i < block.size(); ++i) mp::DGreat_To_L67(block[i].lon, block[i].lat);
  mp::DEnd_L67_Path(false, true, false);
}

// The number is set at the first point and turned along the line from the first point to the last:
// level for a trace running due east, a quarter turn for one running north. A trace that ends
// where it began has no such direction and gets no number.
void Block_Label(const std::vector<mp::uvec>& u, const std::vector<Point>& block, const Trace_State& st) {
  const mp::uvec& a = u.front();
  const mp::uvec& b = u.back();
  const mp::uvec d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  if (!(mp::DVec_Length(d) > 0)) return;
  const std::string text(trim_blanks(fio::format("(I10)", st.number)));
  mp::DL67_Text(7, block[0].lon, block[0].lat, 1.5707963267949 - mp::DRelative_Compass(a, b), true, 8, 0.0, 1.0,
                text);
}

struct Key_Entry {
  const char* line1;
  const char* line2;  // nullptr for a one-line entry
  const char* color;
  char symbol;
};

// Colours and symbols must agree with what kind_of returns, or the key would explain the wrong
// lines. The order matters too: Fault_Key_Right gives entries 2 and 3 extra room by their index.
constexpr Key_Entry key_entries[6] = {
    {"Low-angle", "thrust:", "dark_blue_", 'P'},  {"High-angle", "reverse:", "mid_blue__", 'T'},
    {"Dextral:", nullptr, "green_____", 'R'},     {"Sinistral:", nullptr, "brown_____", 'L'},
    {"High-angle", "normal:", "bronze____", 'N'}, {"Low-angle", "detachment:", "red_______", 'D'}};

void key_sample(const Key_Entry& e, double xa, double xb, double y, double x_tick, double size) {
  ai::DSet_Line_Style(2.0, false);
  if (ai::state().ai_using_color) {
    ai::DSet_Stroke_Color(e.color);
    ai::DSet_Fill_or_Pattern(false, e.color);
  }
  ai::DNew_L12_Path(1, xa, y);
  ai::DLine_To_L12(xb, y);
  ai::DEnd_L12_Path(false, true, false);
  ai::DSet_Line_Style(0.75, false);
  mt::DDipTick_in_Plane(1, x_tick, y, 1.570796326794895, e.symbol, size, 1.0);
  // The caller writes the next entry's label after this, so the fill must go back from the fault
  // colour to the foreground.
  ai::DSet_Fill_or_Pattern(false, "foreground");
}

}  // namespace

// Draws in three passes over the file, symbols first, then lines, then numbers, so that later
// passes lie on top of earlier ones. Returns the number of traces drawn; on 0 Fault_Layer prints a
// warning.
int Plot_Fault_Traces() {
  // Counting pass: the longest run of coordinate lines sizes the store at first.
  std::size_t longest = 0;
  {
    fio::Text_In f;
    open_or_stop(f);
    std::size_t run_length = 0;
    std::string_view line;
    double a, b;
    while (f.next(line)) {
      if (read_two_numbers(line, a, b)) {
        longest = std::max(longest, ++run_length);
      } else {
        // Header and dip lines end the run here but not a block in Read_Blocks, so a block can be
        // longer than this count. The vector then simply grows.
        run_length = 0;
      }
    }
    f.close();
  }
  std::vector<Point> block;
  block.reserve(longest);
  std::vector<mp::uvec> u;

  ai::DBegin_Group();
  Read_Blocks(block, [&](const std::vector<Point>& b, const Trace_State& st) {
    to_uvecs(b, u);
    Block_Symbols(u, st);
  });
  ai::DEnd_Group();

  int traces = 0;
  ai::DBegin_Group();
  Read_Blocks(block, [&](const std::vector<Point>& b, const Trace_State& st) {
    Block_Line(b, st);
    ++traces;
  });
  ai::DEnd_Group();

  // Block_Symbols may have left the fill in a fault colour, and the numbers are to be in the
  // foreground colour.
  ai::DSet_Fill_or_Pattern(false, "foreground");
  ai::DBegin_Group();
  Read_Blocks(block, [&](const std::vector<Point>& b, const Trace_State& st) {
    to_uvecs(b, u);
    Block_Label(u, b, st);
  });
  ai::DEnd_Group();
  return traces;
}

// right_used is the height already taken in the right legend on entry, and the new total on
// return, so that the next overlay's key goes below this one. With 0 on entry and a size of 6, the
// entries take 196.8 points and the result is 211.3.
void Fault_Key_Right(double& right_used, double size) {
  const ai::State& page = ai::state();
  if (!page.ai_rightlegend_reserved) {
    con::write("(' Error: Fault_Key_Right requires ai_rightlegend_reserved = T')");
    con::Traceback();
  }
  double x1, x2, y1, y2;
  mt::DRightLegend_Frame(x1, x2, y1, y2);
  const double xc = (x1 + x2) / 2, xL = 0.8 * x1 + 0.2 * x2, xR = 0.2 * x1 + 0.8 * x2, f = 12;
  double y = y2 - 14 - right_used;
  ai::DSet_Stroke_Color("foreground");
  ai::DSet_Fill_or_Pattern(false, "foreground");
  for (int i = 0; i < 6; ++i) {
    const Key_Entry& e = key_entries[i];
    if (e.line2) {
      y -= i == 0 ? 0.4 * f : f;
      ai::DL12_Text(1, xc, y, 0, 12, 0.5, 0.4, e.line1);
      y -= f;
      ai::DL12_Text(1, xc, y, 0, 12, 0.5, 0.4, e.line2);
    } else {
      y -= f;
      ai::DL12_Text(1, xc, y, 0, 12, 0.5, 0.4, e.line1);
    }
    // The sample line drops by at least one text line below its label, and by more once the tick
    // is higher than 7.2 points, so that the symbol does not run into the words.
    y -= std::max(f, 0.4 * f + size);
    key_sample(e, xL, xR, y, xc, size);
    if (i == 2 || i == 3) y -= size;
  }
  right_used = y2 - y + 0.5;
}

void Fault_Key_Bottom() {
  Graphics_State& g = graphics();
  ai::DBegin_Group();
  if (!ai::state().ai_bottomlegend_reserved) {
    con::write("(' Error: Fault_Key_Bottom requires ai_bottomlegend_reserved = T')");
    con::Traceback();
  }
  double x1, x2, y1, y2;
  mt::DBottomLegend_Frame(x1, x2, y1, y2);
  const double f = 12, s = g.map.dip_tick_size;
  double x = x1 + g.map.bottom_used + 14 + 31;
  // Heights are built upwards from the sample line. With s = 6 the line lies at y1 + 6, the lower
  // label at y1 + 18 and the upper at y1 + 30; one-line labels use the lower place.
  const double yA = y1 + std::max(2.0, s), yB = yA + std::max(f, 0.4 * f + s), yC = yB + f;
  ai::DSet_Stroke_Color("foreground");
  ai::DSet_Fill_or_Pattern(false, "foreground");
  for (const Key_Entry& e : key_entries) {
    if (e.line2) {
      ai::DL12_Text(1, x, yC, 0, 12, 0.5, 0.0, e.line1);
      ai::DL12_Text(1, x, yB, 0, 12, 0.5, 0.0, e.line2);
    } else {
      ai::DL12_Text(1, x, yB, 0, 12, 0.5, 0.0, e.line1);
    }
    key_sample(e, x - 22, x + 22, yA, x, s);
    x += 62;
  }
  g.map.bottom_used += 365;
  ai::DEnd_Group();
}

void Fault_Layer() {
  Graphics_State& g = graphics();
  Add_Title_Option("Fault Traces");
  for (;;) {
    // The run's own fault file is tried first, without a question. The flag is shared with
    // Grid_Outline_Layer, so a failure here makes that layer ask for its name as well, until
    // Draw_Map sets the flag again for the next map.
    if (g.use_run_names)
      g.fault_name = std::string(trimmed(run().fault_file));
    else
      g.fault_name = con::DPrompt_String("Which file should be plotted?", g.fault_name);
    fio::Text_In f;
    if (!g.fault_name.empty() && f.open(g.fault_name)) break;
    con::write("(' ERROR: File not found.')");
    con::write("(' Press any key to continue...',$)");
    con::read_line();
    g.use_run_names = false;
    // The next name is typed: a default that does not open would be taken again and again.
    con::prompt_state().mt_flashby = false;
  }
  g.map.dip_tick_size =
      Ask_Symbol_Points("How large are the dip ticks (in points)?", g.map.dip_tick_size, 6.0, "Dip ticks");
  con::write("(/,' Working on fault traces....')");
  const int traces = Plot_Fault_Traces();
  con::write("('+Working on fault traces....DONE.')");
  if (traces == 0)
    nothing_drawn(g.fault_name, "it holds no fault trace of 2 or more points after a header line.");
  Add_Title_Option(g.fault_name);
  layer_beep();
  bool use_bottom, use_right;
  Choose_Legend_Side(use_bottom, use_right);
  if (use_right) {
    // The group is opened here because Fault_Key_Right does not open one, while Fault_Key_Bottom
    // does.
    ai::DBegin_Group();
    Fault_Key_Right(g.map.right_used, g.map.dip_tick_size);
    ai::DEnd_Group();
  } else if (use_bottom) {
    Fault_Key_Bottom();
  }
}

}  // namespace vs
