// Pages of the .ai writer in the tests: a page begun on a model template, and the page body
// of a written file read back, every path and text with the group it lies in and the style
// in force, so tests can count and place what a page shows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "tests/common/files.h"

namespace test_common {

inline std::string source_path(const std::string& rel) { return std::string(VELSIFT_SOURCE_DIR) + "/" + rel; }
// The project's own model template.
inline std::string project_template() { return source_path("data/AI7Frame.ai"); }

// Begins a page on a model template, the paper and the margins chosen before.
inline ::testing::AssertionResult begin_page_on(const std::string& model, const std::string& file, bool color,
                                                bool titles, bool right, bool bottom) {
  bool model_ok = false, new_ok = false;
  ai::DBegin_Page(model, model_ok, file, new_ok, color, titles, right, bottom);
  if (!model_ok) return ::testing::AssertionFailure() << "the model template was not read: " << model;
  if (!new_ok) return ::testing::AssertionFailure() << "the page file was not made: " << file;
  return ::testing::AssertionSuccess();
}

// Paper with a white background, margins (points) and the legends reserved.
struct Page_Layout {
  double width = 792, height = 612;
  double top = 14, left = 14, right = 14, bottom = 14;
  bool color = true, titles = false, right_legend = false, bottom_legend = false;
};

// Sets up the paper and begins a page on the project's template.
inline ::testing::AssertionResult begin_page(const std::string& file, const Page_Layout& l = {}) {
  ai::Select_Paper(l.width, l.height);
  ai::Set_Background(false);
  ai::DDefine_Margins(l.top, l.left, l.right, l.bottom);
  return begin_page_on(project_template(), file, l.color, l.titles, l.right_legend, l.bottom_legend);
}

// Ends the page with the console captured for the while (what it says is dropped).
inline void end_page_quietly() {
  std::string screen;
  con::redirect("", &screen);
  ai::DEnd_Page();
  con::restore();
}

// The records of the page body: after the locked background ("0 A") up to the trailer.
inline std::vector<std::string> body_records(const std::vector<std::string>& records) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < records.size() && records[i] != "0 A") ++i;
  for (++i; i < records.size() && records[i] != "%%PageTrailer"; ++i) out.push_back(records[i]);
  return out;
}

}  // namespace test_common

namespace ai_read {

struct Path {
  std::vector<std::array<double, 2>> points;    // start, then the end of every segment
  std::vector<std::array<double, 4>> controls;  // the two control points of every curve
  std::string kinds;                            // 'l' or 'c' per segment
  std::string paint;                            // s S f F b B
  std::string stroke, fill;                     // colour names in force ("" none yet)
  double width = 1.0;
  std::vector<int> groups;                      // open groups, outermost first (ids)
  bool closed() const { return paint == "s" || paint == "f" || paint == "b"; }
  bool stroked() const { return paint == "s" || paint == "S" || paint == "b" || paint == "B"; }
  bool filled() const { return paint == "f" || paint == "F" || paint == "b" || paint == "B"; }
  std::array<double, 2> centroid_of_vertices() const {  // without a repeated closing point
    std::size_t n = points.size();
    if (n > 1 && points.front() == points.back()) --n;
    double x = 0, y = 0;
    for (std::size_t i = 0; i < n; ++i) x += points[i][0], y += points[i][1];
    return {x / n, y / n};
  }
};

struct Text {
  double a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;  // the Tp matrix and anchor
  int justify = 0;                                  // Ta code: 0 left, 1 centre, 2 right
  int font = 0;                                     // font size, points
  std::string text;  // the escapes of ( ) and \ undone, \260 kept
  std::string fill;
  std::vector<int> groups;
};

struct Page {
  std::vector<std::string> records;  // the body, between "0 A" and "%%PageTrailer"
  std::vector<Path> paths;
  std::vector<Text> texts;
  std::vector<int> group_parent;  // by group id: the enclosing group's id, -1 at top
  int groups_opened = 0, groups_closed = 0;
  bool complete = false;          // the template's trailer follows the body
  // Top-level groups in the order they were opened.
  std::vector<int> top_groups() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < group_parent.size(); ++i)
      if (group_parent[i] < 0) out.push_back(static_cast<int>(i));
    return out;
  }
  template <class T>
  static bool inside(const T& item, int group) {
    for (int g : item.groups)
      if (g == group) return true;
    return false;
  }
  std::vector<Path> paths_in(int group) const {
    std::vector<Path> out;
    for (const Path& p : paths)
      if (inside(p, group)) out.push_back(p);
    return out;
  }
  std::vector<Text> texts_in(int group) const {
    std::vector<Text> out;
    for (const Text& t : texts)
      if (inside(t, group)) out.push_back(t);
    return out;
  }
  std::vector<int> children(int group) const {
    std::vector<int> out;
    for (std::size_t i = 0; i < group_parent.size(); ++i)
      if (group_parent[i] == group) out.push_back(static_cast<int>(i));
    return out;
  }
};

inline std::vector<std::string> words_of(const std::string& line) {
  std::istringstream is(line);
  std::vector<std::string> w;
  for (std::string t; is >> t;) w.push_back(t);
  return w;
}

// A colour operator's name: "0.00 0.00 0.00 1.00 (foreground) 0 X" -> "foreground".
inline std::string colour_name(const std::string& line) {
  const std::size_t a = line.find('('), b = line.find(')');
  if (a == std::string::npos || b == std::string::npos) return "";
  return line.substr(a + 1, b - a - 1);
}

// The page of a file's CR LF records.
inline Page page_of(const std::vector<std::string>& lines) {
  Page page;
  std::string stroke, fill;
  std::size_t i = 0;
  for (; i < lines.size() && lines[i] != "0 A"; ++i) {  // the page background ends here
    const std::vector<std::string> w = words_of(lines[i]);
    if (!w.empty() && w.back() == "x" && lines[i].find('(') != std::string::npos) fill = colour_name(lines[i]);
  }
  double width = 1.0;
  std::vector<int> open;
  Path cur;
  bool in_path = false;
  Text text;
  for (++i; i < lines.size(); ++i) {
    const std::string& r = lines[i];
    if (r == "%%PageTrailer") {
      page.complete = true;
      break;
    }
    page.records.push_back(r);
    const std::vector<std::string> w = words_of(r);
    if (w.empty()) continue;
    const std::string& op = w.back();
    if (r == "u") {
      page.group_parent.push_back(open.empty() ? -1 : open.back());
      open.push_back(static_cast<int>(page.group_parent.size()) - 1);
      ++page.groups_opened;
    } else if (r == "U") {
      if (!open.empty()) open.pop_back();
      ++page.groups_closed;
    } else if (op == "X" && r.find('(') != std::string::npos) {
      stroke = colour_name(r);
    } else if (op == "x" && r.find('(') != std::string::npos) {
      fill = colour_name(r);
    } else if (r == "0 G") {
      stroke = "black_____";
    } else if (r == "0 g") {
      fill = "black_____";
    } else if (op == "w" && w.size() == 2) {
      width = std::stod(w[0]);
    } else if (op == "m" && w.size() == 3) {
      cur = Path{};
      cur.points.push_back({std::stod(w[0]), std::stod(w[1])});
      in_path = true;
    } else if (in_path && op == "l" && w.size() == 3) {
      cur.points.push_back({std::stod(w[0]), std::stod(w[1])});
      cur.kinds += 'l';
    } else if (in_path && op == "c" && w.size() == 7) {
      cur.controls.push_back({std::stod(w[0]), std::stod(w[1]), std::stod(w[2]), std::stod(w[3])});
      cur.points.push_back({std::stod(w[4]), std::stod(w[5])});
      cur.kinds += 'c';
    } else if (in_path && w.size() == 1 &&
               (op == "S" || op == "s" || op == "F" || op == "f" || op == "B" || op == "b")) {
      cur.paint = op;
      cur.stroke = stroke;
      cur.fill = fill;
      cur.width = width;
      cur.groups = open;
      page.paths.push_back(cur);
      in_path = false;
    } else if (op == "Tp" && w.size() == 8) {
      text = Text{};
      text.a = std::stod(w[0]);
      text.b = std::stod(w[1]);
      text.c = std::stod(w[2]);
      text.d = std::stod(w[3]);
      text.x = std::stod(w[4]);
      text.y = std::stod(w[5]);
    } else if (op == "Ta" && w.size() == 2) {
      text.justify = std::stoi(w[0]);
    } else if (op == "Tf" && w.size() == 3) {
      text.font = std::stoi(w[1]);
    } else if (op == "Tx" && r.size() > 4 && r.front() == '(') {
      const std::string raw = r.substr(1, r.rfind(')') - 1);
      for (std::size_t k = 0; k < raw.size(); ++k) {  // PostScript escapes; \260 stays
        if (raw[k] == '\\' && k + 1 < raw.size() && (raw[k + 1] == '(' || raw[k + 1] == ')' || raw[k + 1] == '\\'))
          ++k;
        text.text += raw[k];
      }
      text.fill = fill;
      text.groups = open;
      page.texts.push_back(text);
    }
  }
  return page;
}

inline Page read_page(const std::string& file) { return page_of(test_common::read_records(file)); }

}  // namespace ai_read
