/*
 * Frames one output page: DBegin_Page copies a template line by line into a new file, swapping
 * header lines for ones that carry the current paper, margins and colours, and DEnd_Page copies
 * the rest and closes the file. The two meet at the template's read position, which stays on the
 * %%PageTrailer line while the page body is drawn. DBegin_Page needs the margins defined; it
 * paints the background and sets the map window in the shared State. An unusable template or
 * output name comes back through two flags, while a wrong call order goes to fatal.
 */
#include <cmath>
#include <string>

#include "ai_writer/ai.h"
#include "ai_writer/ai_file.h"
#include "console/con.h"

namespace ai {

namespace {

std::string_view trim_right(std::string_view s) {
  std::size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : s.substr(0, n + 1);
}

// A line shorter than the literal is compared at its own length and so does not match; no separate
// length test is needed.
bool begins(std::string_view line, std::string_view literal) {
  return line.substr(0, literal.size()) == literal;
}

// A template line as the writer sees it: at most ai_max_line characters, trailing blanks
// dropped (shorter lines count as blank-padded, which compares the same).
std::string_view template_line(std::string_view raw) {
  return trim_right(raw.substr(0, ai_max_line));
}

std::string integer_text(double v) {
  double r = std::round(v);  // halves away from zero
  // The negated test also catches NaN, which becomes 9.2e18. The limit stays under the largest
  // long long, so the cast below is defined, and -9.2e18 with its sign still fills just the 20
  // columns of I20.
  if (!(std::fabs(r) < 9.2e18)) r = r < 0 ? -9.2e18 : 9.2e18;
  std::string s = fio::format("(I20)", static_cast<long long>(r));
  return s.substr(s.find_first_not_of(' '));
}

// The new file holds part of a template that cannot frame a page: it is removed, so that
// no half-copied file is left behind (nor blocks the same name on the next try).
void fail_page(State& st) {
  discard_new_file();
  st.ai_template.close();
  st.ai_template_name.clear();
  st.ai_page_open = false;
}

}  // namespace

// Writes the prefix, cut or blank-padded to exactly prefix_length columns, and then the rounded
// numbers. The first number follows the prefix with no blank between; the later ones get one blank
// each, and an absent one is skipped.
void DAI_Pack_Ints_Left(std::string_view prefix, int prefix_length, double a,
                        std::optional<double> b, std::optional<double> c,
                        std::optional<double> d) {
  // Equality is refused too, since a prefix of ai_max_line columns would leave no column for the
  // first number.
  if (prefix_length >= ai_max_line)
    fatal(fio::format("(' ERROR: Prefix length ',I4,' is too large compared to max_line of ',I4)",
                      prefix_length, ai_max_line));
  std::string line;
  if (prefix_length >= 1) {
    line.assign(prefix.substr(0, prefix_length));
    line.resize(prefix_length, ' ');
  }
  std::string first = integer_text(a);
  if (line.size() + first.size() > static_cast<std::size_t>(ai_max_line))
    fatal(" ERROR: Increase max_line in AI_Pack_Ints_Left");
  line += first;
  for (const std::optional<double>& v : {b, c, d}) {
    if (!v) continue;
    std::string t = integer_text(*v);
    // The 1 counts the separating blank, so the line is measured before it grows and never passes
    // ai_max_line.
    if (line.size() + 1 + t.size() > static_cast<std::size_t>(ai_max_line))
      fatal(" ERROR: Increase max_line in DAI_Pack_Ints_Left");
    line += ' ';
    line += t;
  }
  write_record(line);
}

// Insets the page box to the area left for the map and takes the reserved strips off the right,
// bottom and top. The result is ordered left, right, bottom, top. With ai_font_points at 12, say,
// a page_left of 36 gives 49.5. Nothing here stops the edges from crossing when the page is small;
// page_refusal tests for that.
std::array<double, 4> map_window(double page_left, double page_right, double page_bottom, double page_top,
                                 bool plan_toptitles, bool plan_rightlegend, bool plan_bottomlegend) {
  return {page_left + 1.5 + ai_font_points,
          page_right - 1.5 - ai_font_points - (plan_rightlegend ? ai_rightlegend_width : 0.0),
          page_bottom + 1.5 + ai_font_points + (plan_bottomlegend ? ai_bottomlegend_height : 0.0),
          page_top - 3.0 - ai_font_points - (plan_toptitles ? ai_toptitles_height : 0.0)};
}

// At most one flag comes back false: model_ok for a template that is missing, empty or without a
// trailer, new_ok for an output file that could not be created. In both cases the page is closed
// again and the caller must not draw.
void DBegin_Page(std::string_view model_file, bool& model_ok, std::string_view new_file,
                 bool& new_ok, bool using_color, bool plan_toptitles, bool plan_rightlegend,
                 bool plan_bottomlegend) {
  State& st = state();
  if (!st.ai_margins_defined) fatal(" ERROR: Must DDefine_Margins before DBegin_Page.");
  if (st.ai_page_open) fatal(" ERROR: Must DEnd_Page before another DBegin_Page.");
  // The set-up checks compare, and a NaN passes every comparison: the header and the
  // window would be written with it.
  for (double v : {st.ai_paper_width, st.ai_paper_height, st.ai_page_left, st.ai_page_right, st.ai_page_bottom,
                   st.ai_page_top})
    if (!std::isfinite(v)) fatal(" ERROR: The paper size and margins must be finite numbers to DBegin_Page.");
  // Set this early because DNew_L12_Path refuses to draw the background without an open page; the
  // early returns below therefore have to clear it.
  st.ai_page_open = true;

  // The template stays open between pages; the same name is read again from its start.
  std::string model(trim_right(model_file));
  if (st.ai_template.is_open() && st.ai_template_name == model) {
    st.ai_template.rewind();
    model_ok = true;
  } else {
    st.ai_template.close();
    st.ai_template_name = model;
    model_ok = st.ai_template.open(model);
  }
  std::string_view line;
  // Reading one line proves that the template is not empty; the backspace below hands the same
  // line to the copying loop.
  if (model_ok) model_ok = st.ai_template.next(line);
  if (!model_ok) {
    st.ai_template.close();
    st.ai_template_name.clear();
    // The output file has not been tried yet, so only model_ok reports the failure.
    new_ok = true;
    st.ai_page_open = false;
    return;
  }
  st.ai_template.backspace();

  std::string name(trim_right(new_file));
  // The name is recorded in State only once the file has been created, so the clean-up after a
  // refusal does not delete an existing file that bears this name.
  new_ok = open_new_file(name);
  if (!new_ok) {
    fail_page(st);
    return;
  }

  con::write(
      "(/,' ---------------------------------------------------------',/,"
      "' OPENING model .ai (input) file and new .ai (output) file,',/,"
      "'    and copying standard boiler-plate PostScript of the',/,"
      "'    Adobe Illustrator dialect from one to the other.',/,"
      "' ---------------------------------------------------------')");

  // The header gives the page box in F6.1 fields, and the background rectangle that follows
  // it the paper's corners: a paper beyond those fields stops the run here, with the
  // rectangle's own message, before a field of asterisks is written.
  if (fio::format("(2F6.1)", st.ai_paper_width, st.ai_paper_height).find('*') != std::string::npos)
    fatal(" ERROR: x or y too large for format in DWrite_L1_Paths.");
  bool copying = true;
  bool trailer_found = false;
  const double L = st.ai_page_left, B = st.ai_page_bottom, R = st.ai_page_right, T = st.ai_page_top;
  // The header lines are matched before the copying flag is looked at, so they are rewritten even
  // between the cut marks. The flag governs only the plain lines at the end of the chain, where
  // blank lines are dropped as well.
  while (st.ai_template.next(line)) {
    std::string_view t = template_line(line);
    if (begins(t, "%%Creator: Adobe Illustrator")) {
      // The version is the whole number that the last word begins with, whatever the
      // trademark sign: "(TM) 3.2" is 3, "(R) 10.0" is 10, "version 4.0" is 4.
      const std::string_view word = t.substr(t.find_last_of(' ') + 1);
      // Counting stops at six digits, which keeps the version within an int; a seventh digit is
      // caught by the test below and refused.
      std::size_t digits = 0;
      while (digits < word.size() && digits < 6 && word[digits] >= '0' && word[digits] <= '9') ++digits;
      if (digits == 0 || (digits < word.size() && word[digits] >= '0' && word[digits] <= '9'))
        fatal(fio::format("(' ERROR: Cannot read the Illustrator version at the end of: ',A)", t));
      int version = 0;
      for (std::size_t i = 0; i < digits; ++i) version = 10 * version + (word[i] - '0');
      st.ai_template_version = version;
      write_record(t);
    } else if (begins(t, "%%Title: (")) {
      write("('%%Title: (',A,')')", name);
    } else if (begins(t, "%%BoundingBox:")) {
      write("('%%BoundingBox:',4(1X,F6.1))", L, B, R, T);
    } else if (begins(t, "%%HiResBoundingBox:")) {
      write("('%%HiResBoundingBox:',4(1X,F6.1))", L, B, R, T);
    } else if (begins(t, "%%CMYKCustomColor:")) {
      const color_record& c = st.ai_background;
      write("('%%CMYKCustomColor:',4(1X,F4.2),' (background)')", c.c, c.m, c.y, c.k);
    } else if (begins(t, "%%+ 0") && t.find("(foreground)") != std::string_view::npos) {
      // Only the continuation line that names the foreground is replaced; other %%+ lines fall
      // through and are copied as they stand.
      const color_record& c = st.ai_foreground;
      write("('%%+',4(1X,F4.2),' (foreground)')", c.c, c.m, c.y, c.k);
    } else if (begins(t, "%AI3_TileBox:")) {
      write("('%AI3_TileBox:',4(1X,F6.1))", L, B, R, T);
    } else if (begins(t, "%AI5_ArtSize:")) {
      // dropped: the art size follows from the paper
    } else if (begins(t, "%%PageOrigin:")) {
      DAI_Pack_Ints_Left("%%PageOrigin:", 13, 0, 0);
    } else if (begins(t, "%%AI3_PaperRect:")) {
      // Height comes before width: paper 612 wide and 792 high gives "%%AI3_PaperRect:0 792 612
      // 0".
      DAI_Pack_Ints_Left("%%AI3_PaperRect:", 16, 0, st.ai_paper_height, st.ai_paper_width, 0);
    } else if (begins(t, "%%AI3_Margin:")) {
      DAI_Pack_Ints_Left("%%AI3_Margin:", 13, 0, 0, 0, 0);
    } else if (begins(t, "u % QVK begin cut")) {
      // The begin and end marks are themselves left out of the new file, along with the plain
      // lines between them.
      copying = false;
    } else if (begins(t, "U % QVK end cut")) {
      copying = true;
    } else if (begins(t, "%%PageTrailer")) {
      // Putting the trailer line back makes it the first line that DEnd_Page reads, so it lands
      // after the page body.
      st.ai_template.backspace();
      trailer_found = true;
      break;
    } else if (copying && !t.empty()) {
      write_record(t);
    }
  }
  if (!trailer_found) {
    model_ok = false;
    fail_page(st);
    return;
  }

  // Page body: the file holds no style yet; a locked background over the whole paper.
  st.ai_width_written = 1.0;
  st.ai_dashed_written = false;
  st.ai_dash_on_written = 4.0;
  st.ai_dash_off_written = 4.0;
  st.ai_stroke_written = "undefined_";
  st.ai_fill_written = "undefined_";
  st.ai_fill_written_is_pattern = false;
  DSet_Fill_or_Pattern(false, "background");
  write_record("1 A");
  DNew_L12_Path(1, 0.0, 0.0);
  DLine_To_L12(st.ai_paper_width, 0.0);
  DLine_To_L12(st.ai_paper_width, st.ai_paper_height);
  DLine_To_L12(0.0, st.ai_paper_height);
  // The closing side is drawn here because DEnd_L12_Path adds one only on level 2.
  DLine_To_L12(0.0, 0.0);
  DEnd_L12_Path(true, false, true);
  // Ending a level 1 path writes it at once, so the background already stands between "1 A" and
  // this record.
  write_record("0 A");
  DSet_Fill_or_Pattern(false, "foreground");

  st.ai_group_empty = false;
  st.ai_compound_empty = false;
  st.ai_using_color = using_color;
  st.ai_toptitles_reserved = plan_toptitles;
  st.ai_rightlegend_reserved = plan_rightlegend;
  st.ai_bottomlegend_reserved = plan_bottomlegend;
  // The indices below follow map_window's order: left, right, bottom, top.
  const std::array<double, 4> w = map_window(L, R, B, T, plan_toptitles, plan_rightlegend, plan_bottomlegend);
  st.ai_window_left = w[0];
  st.ai_window_right = w[1];
  st.ai_window_bottom = w[2];
  st.ai_window_top = w[3];
  st.ai_window_center_x = (st.ai_window_left + st.ai_window_right) / 2;
  st.ai_window_center_y = (st.ai_window_bottom + st.ai_window_top) / 2;
}

// Picks up the template at the trailer line and copies it to its end. On success the template
// stays open, so that a next page with the same name need not open it again.
void DEnd_Page() {
  State& st = state();
  if (!st.ai_page_open) fatal(" ERROR: Cannot DEnd_Page when no page open.");
  if (st.ai_group_depth != 0)
    fatal(fio::format("(' ERROR: Cannot DEnd_Page with ',I2,' groups still open.')",
                      st.ai_group_depth));
  std::string_view line;
  while (st.ai_template.next(line)) {
    std::string_view t = template_line(line);
    if (!t.empty()) write_record(t);
  }
  if (!close_new_file()) {
    // The name is copied first because discard_new_file clears it, and the message below still
    // needs it.
    const std::string name = st.ai_new_file_name;
    discard_new_file();
    st.ai_template.close();
    st.ai_template_name.clear();
    st.ai_page_open = false;
    fatal(fio::format("(' ERROR: The new .ai file ',A,' could not be written completely',/,"
                      "' (is the disk full?); the incomplete file was deleted.')",
                      name));
  }
  con::write("(/,' ------------------------------------------------------',/,"
             "' SUCCESS! .AI graphic file completed.')");
  if (st.ai_template_version == 4)
    con::write("(' Note: When opened in Adobe Illustrator, the file',/,"
               "'       will be correctly placed on the page.',/,"
               "'       However, if you Print/Setup in Adobe Illustrator',/,"
               "'       version 4 for Windows 3.1, it will jump!',/,"
               "'       Use the Page tool to realign before printing',/,"
               "'       or saving the file.')");
  con::write("(' ------------------------------------------------------')");
  st.ai_template.rewind();
  st.ai_page_open = false;
  st.ai_group_empty = false;
  st.ai_compound_empty = false;
}

}  // namespace ai
