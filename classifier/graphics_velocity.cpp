// The residual-velocity layer, first on every map: the histogram of visible speeds, the
// 95 % ellipses, benchmark triangles and labels, the arrows and the velocity key.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "classifier/graphics.h"
#include "classifier/linalg.h"
#include "classifier/run_data.h"
#include "console/con.h"
#include "map_tools/mt.h"
#include "projection/mp.h"

namespace vs {

namespace {

// Draws one class of GPS velocity residuals as a map layer and reports their spread on the
// console. Velocity_Layer gets the class's residuals and sigmas through class_data, works out a
// point and a speed for each benchmark, and shows Histogram before asking for the time span. The
// answers go into the shared graphics state, so the span must be settled before the ellipses, the
// arrows and Key, which all scale by it. Ellipses are drawn first, then triangles, labels and
// arrows. Key comes last, because it needs to know whether an ellipse was drawn, and it takes its
// space from the shared legend counters.
constexpr double seconds_per_year = 3.15576E7;
constexpr double deg = 0.0174532925199433;

// Pointers into the vectors of the run, not copies, so they hold only while those vectors stay in
// place. The residuals alternate east and north, two per benchmark; the sigmas and the correlation
// have one entry per benchmark.
struct Class_Data {
  const std::vector<double>* resid;
  const std::vector<double>* sig_e;
  const std::vector<double>* sig_n;
  const std::vector<double>* corr;
};

// Any k other than 1 or 2 gives class 3, which is paired with the sigmas without a class number.
Class_Data class_data(int k) {
  const Run& r = run();
  if (k == 1) return {&r.fit_class1, &r.vEsig1, &r.vNsig1, &r.corre1};
  if (k == 2) return {&r.fit_class2, &r.vEsig2, &r.vNsig2, &r.corre2};
  return {&r.resid_3, &r.vEsig, &r.vNsig, &r.corre};
}

std::string left_trimmed(std::string_view s) { return std::string(trim_blanks(s)); }

// Sorts the speeds into 70 bins, one per character column, and prints 15 rows from the top down.
// With no visible benchmark it stops after the heading, since there is no minimum or maximum to
// take.
void Histogram(const std::vector<double>& visible_speed) {
  con::write("(/,' Here is the distribution of visible misfit velocities (in mm/a):')");
  if (visible_speed.empty()) return;
  const auto [lo, hi] = std::minmax_element(visible_speed.begin(), visible_speed.end());
  const double vmin = *lo, vmax = *hi;
  // Dividing by 69 rather than 70 puts the maximum in the last bin: speeds from 0 to 69 give a
  // width of 1, and 69 lands in bin 69 + 1 = 70. When all speeds are equal the width would be 0,
  // so 1 is used and everything falls in bin 1.
  double width = (vmax - vmin) / 69.0;
  if (width == 0) width = 1.0;
  std::array<int, 71> count{};  // bins 1..70
  for (double v : visible_speed) {
    const int bin = std::clamp(con::DFloor_Int((v - vmin) / width) + 1, 1, 70);
    ++count[bin];
  }
  const int most = *std::max_element(count.begin() + 1, count.end());
  // At least one speed was counted, so most is 1 or more and the division is sound. The fullest
  // bin becomes 15 rows high.
  const double scale = 15.0 / most;
  std::array<long, 71> height{};
  for (int j = 1; j <= 70; ++j) height[j] = std::lround(count[j] * scale);
  std::string row;
  for (int r = 1; r <= 15; ++r) {
    const int t = 16 - r;
    row.assign(70, ' ');
    for (int j = 1; j <= 70; ++j) {
      // A thinly filled bin can round to height 0: 1 speed against a fullest bin of 100 gives
      // 0.15. The dot in the lowest row keeps it from looking empty.
      if (t == 1 && count[j] > 0) row[j - 1] = '.';
      if (height[j] >= t) row[j - 1] = '*';
    }
    con::write("(' ',A)", trimmed(row));
  }
  con::write("(' ',A)", std::string(70, '-'));
  std::string label(70, ' ');
  const std::string a = left_trimmed(con::DNumber_to_10Chars(vmin));
  const std::string b = left_trimmed(con::DNumber_to_10Chars(vmax));
  // Each replacement swaps in as many characters as it removes, so the label stays 70 wide, with
  // the minimum under the first bin and the maximum ending under the last.
  label.replace(0, a.size(), a);
  label.replace(70 - b.size(), b.size(), b);
  con::write("(' ',A)", label);
}

// The span question: a span of 0 Ma would make the arrows and ellipses vanish and the key's
// scale divide by zero, and a negative one would turn every arrow round. Beyond the age of
// the universe many times over, the arrows' time scale in seconds would overflow.
constexpr double longest_span_ma = 1.0E6;

double Ask_Span(double dflt) {
  const char* question = "For how many Ma should velocity misfits be projected?";
  // The test is negated so that a NaN default also fails it and becomes 10 Ma.
  if (!(dflt > 0 && dflt <= longest_span_ma)) dflt = 10.0;
  double ma = con::DPrompt_Real(question, dflt);
  while (!(ma > 0 && ma <= longest_span_ma)) {
    if (ma > 0)
      con::write("(' ERROR: The span must be at most 1000000 Ma; try again:')");
    else
      con::write("(' ERROR: The span must be more than 0 Ma; try again:')");
    con::prompt_state().mt_flashby = false;
    ma = con::DPrompt_Real(question, dflt);
  }
  return ma;
}

// Traces the ellipse as 24 small-circle arcs, each covering 15 degrees of the parameter t and
// passing through the point at its middle. Here a1 and a2 are semi-axes in mm/a, s turns them into
// radians of arc, and az0 is the azimuth of the a1 axis. The path starts at t = 0, at distance s *
// a1 along az0, which is where the last arc ends.
void Ellipse(const mp::uvec& p, double s, double a1, double a2, double az0) {
  mp::uvec pole, q, through;
  auto at = [&](double t, mp::uvec& out) {
    const double dx = s * a1 * std::cos(-t), dy = s * a2 * std::sin(-t);
    mp::DTravel(az0 + con::DSafe_Atan2(dy, dx), p, std::sqrt(dx * dx + dy * dy), pole, out);
  };
  mp::DTravel(az0, p, s * a1, pole, q);
  mp::DNew_L45_Path(5, q);
  for (int j = 1; j <= 24; ++j) {
    at((j - 0.5) * 15.0 * deg, through);
    at(j * 15.0 * deg, q);
    mp::DSmall_Through_L45(through, q);
  }
  mp::DEnd_L45_Path(true, true, false);
}

// Draws nothing when neither legend is reserved. The arrow is 28.34 points long, 1 cm on the page,
// and its label gives the velocity which that length stands for.
void Key(bool any_ellipse) {
  Graphics_State& g = graphics();
  bool use_bottom, use_right;
  Choose_Legend_Side(use_bottom, use_right);
  if (!use_right && !use_bottom) return;
  const double b = g.benchmark_points;
  // 1 cm on the page times the scale denominator is a ground distance in metres; divided by the
  // span it is a velocity in m/s, then turned into mm/a. At 1:5,000,000 and 10 Ma, 50,000 m in 10
  // million years is 5 mm/a.
  const double v_key = 1000 * seconds_per_year *
                       (0.01 * mp::state().mp_scale_denominator / (1.0e6 * seconds_per_year * g.projection_ma));
  const std::string span = "(x " + left_trimmed(con::DNumber_to_8Chars(g.projection_ma)) + " Ma):";
  const std::string scale_text = left_trimmed(con::DNumber_to_8Chars(v_key)) + " mm/a";
  // The corners lie 0.6667 b above and 0.333 b below the point, so the height is b and the point
  // is the centroid, matching the symbols on the map.
  auto triangle = [&](double xa, double ys) {
    ai::DNew_L12_Path(1, xa, ys + 0.6667 * b);
    ai::DLine_To_L12(xa - 0.577 * b, ys - 0.333 * b);
    ai::DLine_To_L12(xa + 0.577 * b, ys - 0.333 * b);
    ai::DEnd_L12_Path(true, true, false);
  };
  double x1, x2, y1, y2;
  ai::DBegin_Group();
  ai::DSet_Fill_or_Pattern(false, "foreground");
  if (use_right) {
    mt::DRightLegend_Frame(x1, x2, y1, y2);
    const double xc = (x1 + x2) / 2, yt = y2 - 14 - g.map.right_used;
    ai::DL12_Text(1, xc, yt - 12, 0, 12, 0.5, 1.0, "velocity");
    ai::DL12_Text(1, xc, yt - 24, 0, 12, 0.5, 1.0, span);
    const double xa = xc - 14.17, xb = xa + 28.34, ys = yt - 47;
    ai::DSet_Line_Style(1.0, false);
    ai::DSet_Stroke_Color("foreground");
    if (any_ellipse) ai::DCircle_on_L12(1, xa, ys, 6.0, true, false);
    if (b > 0) triangle(xa, ys);
    ai::DSet_Line_Style(1.5, false);
    mt::DVector_in_Plane(1, xa, ys, xb, ys);
    ai::DL12_Text(1, xc, yt - 48, 0, 12, 0.5, 1.0, scale_text);
    if (any_ellipse) {
      ai::DL12_Text(1, xc, yt - 60, 0, 12, 0.5, 1.0, "(95%-c.");
      ai::DL12_Text(1, xc, yt - 72, 0, 12, 0.5, 1.0, "ellipse)");
    }
    // Moves the next key down by 74 points, or 98 with the two ellipse lines. Choose_Legend_Side
    // reads the same counter, so it must grow with whatever is added to this key.
    g.map.right_used += 74 + (any_ellipse ? 24 : 0);
  } else {
    mt::DBottomLegend_Frame(x1, x2, y1, y2);
    const double x0 = x1 + 14 + g.map.bottom_used, ym = (y1 + y2) / 2;
    ai::DL12_Text(1, x0 + 29, ym, 0, 12, 0.5, 0.0, "velocity");
    ai::DL12_Text(1, x0 + 29, ym - 12, 0, 12, 0.5, 0.0, span);
    const double xa = x0 + 29 - 14.17, xb = xa + 28.34, ys = ym - 22;
    ai::DSet_Line_Style(1.0, false);
    ai::DSet_Stroke_Color("foreground");
    if (any_ellipse) {
      ai::DCircle_on_L12(1, xa, ys, 6.0, true, false);
      ai::DL12_Text(1, xb + 9, ys, 0, 12, 0.0, 0.4, "95%-c.");
    }
    if (b > 0) triangle(xa, ys);
    ai::DSet_Line_Style(1.5, false);
    mt::DVector_in_Plane(1, xa, ys, xb, ys);
    ai::DL12_Text(1, x0 + 29, ym - 36, 0, 12, 0.5, 0.0, scale_text);
    g.map.bottom_used += 72 + (any_ellipse ? 36 : 0);
  }
  ai::DEnd_Group();
}

}  // namespace

// k must be 1, 2 or 3, as it indexes the class titles directly.
void Velocity_Layer(int k) {
  Graphics_State& g = graphics();
  const Run& r = run();
  Add_Title_Option("Unfit GPS Velocities (data-model residuals) in model " + std::string(trimmed(r.token)));
  static const char* const class_titles[3] = {
      "Class 1: Inconsistency of velocity reference frames for GPS vs. VBCs",
      "Class 2: Local sources of non-stationary or non-tectonic noise",
      "Class 3: Remaining unexplained (and undesirable) residuals"};
  Add_Title_Option(class_titles[k - 1]);

  const Class_Data c = class_data(k);
  const std::size_t n = static_cast<std::size_t>(std::max(r.n_bench, 0));
  // The loops below index without bounds checks, so every array is measured first; 100 benchmarks
  // need 200 residuals but 100 of each other quantity.
  if (c.resid->size() < 2 * n || c.sig_e->size() < n || c.sig_n->size() < n || c.corr->size() < n ||
      r.Elon.size() < n || r.Nlat.size() < n || r.SITE.size() < n) {
    con::write("(' ERROR: The residuals of class ',A,' are not complete; no map can be drawn.')", g.class_digit);
    con::Traceback();
  }

  // Work arrays of this map.
  std::vector<std::string> bench_label(n);
  std::vector<mp::uvec> bench_point(n);
  std::vector<double> class_vE(n), class_vN(n), bench_speed(n), visible_speed;
  visible_speed.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    bench_label[i] = r.SITE[i].substr(0, 35);
    mp::DL7_To_L45(r.Elon[i], r.Nlat[i], bench_point[i]);
    class_vE[i] = (*c.resid)[2 * i];
    class_vN[i] = (*c.resid)[2 * i + 1];
    bench_speed[i] = std::sqrt(class_vN[i] * class_vN[i] + class_vE[i] * class_vE[i]);
    // Only the histogram is limited to visible benchmarks; the arrays for drawing keep all of
    // them, so index i means the same benchmark throughout.
    if (mp::DVisible(bench_point[i])) visible_speed.push_back(bench_speed[i]);
  }
  Histogram(visible_speed);

  g.projection_ma = Ask_Span(g.projection_ma);
  // A size of 0 or less draws no symbols.
  g.benchmark_points = Ask_Symbol_Points("How large (in points) should benchmark locations be plotted?",
                                         g.benchmark_points, 4.0, "Benchmark symbols");
  con::write("(/,' Working on benchmark velocity vectors....')");
  const double R = mp::state().mp_radius_meters;

  // Ellipses.
  ai::Set_Join_to_Round();
  ai::DSet_Line_Style(0.5, false);
  ai::DSet_Stroke_Color("foreground");
  bool any_ellipse = false;
  // Radians of arc per mm/a: mm become m, Ma become years, and the distance is divided by the
  // radius. At 10 Ma, 2 mm/a is a distance of 20 km.
  const double s0 = 1.0e6 * 0.001 * g.projection_ma / R;
  ai::DBegin_Group();
  for (std::size_t i = 0; i < n; ++i) {
    const double se = (*c.sig_e)[i], sn = (*c.sig_n)[i], cr = (*c.corr)[i];
    // A sigma that is zero, negative or NaN costs the benchmark its ellipse only; its symbol,
    // label and arrow are still drawn.
    if (!(sn > 0 && se > 0)) continue;
    const double s = s0 * mp::DInverse_Scale_Factor(bench_point[i]);
    double l1, l2, v1x, v1y, v2x, v2y;
    // The matrix is the covariance of the east (x) and north (y) components, with the correlation
    // times both sigmas off the diagonal. Rounding can leave an eigenvalue slightly below 0, hence
    // the floor before the square root.
    con::DPrincipal_Axes_2x2(se * se, se * sn * cr, sn * sn, l1, l2, v1x, v1y, v2x, v2y);
    const double a1 = 1.96 * std::sqrt(std::max(l1, 0.0)), a2 = 1.96 * std::sqrt(std::max(l2, 0.0));
    // An ellipse smaller than 1E-12 radians cannot be seen on any page, and its points would
    // round onto one another, which no small circle can join.
    if (!(s * std::max(a1, a2) > 1.0E-12)) continue;
    // Turns an angle counted anticlockwise from east into an azimuth clockwise from north: an axis
    // pointing east has angle 0 and azimuth 90 degrees.
    const double az0 = 1.5707963267948966 - con::DSafe_Atan2(v1y, v1x);
    Ellipse(bench_point[i], s, a1, a2, az0);
    any_ellipse = true;
  }
  ai::DEnd_Group();

  // Benchmarks.
  if (g.benchmark_points > 0) {
    ai::Set_Join_to_Mitre();
    ai::DSet_Line_Style(0.5, false);
    ai::DSet_Stroke_Color("foreground");
    const double s = 0.6667 * mp::state().mp_meters_per_point * g.benchmark_points / R;
    ai::DBegin_Group();
    mp::uvec pole, p1, p2, p3;
    for (std::size_t i = 0; i < n; ++i) {
      const double arc = s * mp::DInverse_Scale_Factor(bench_point[i]);
      // The corners lie at azimuths 0, 240 and 120 degrees, the last two given in radians as 4.188
      // and 2.094.
      mp::DTravel(0.0, bench_point[i], arc, pole, p1);
      mp::DTravel(4.188, bench_point[i], arc, pole, p2);
      mp::DTravel(2.094, bench_point[i], arc, pole, p3);
      mp::DNew_L45_Path(5, p1);
      mp::DGreat_To_L45(p2);
      mp::DGreat_To_L45(p3);
      mp::DGreat_To_L45(p1);
      mp::DEnd_L45_Path(true, true, false);
    }
    ai::DEnd_Group();
  }

  // Labels.
  ai::DSet_Fill_or_Pattern(false, "foreground");
  ai::DBegin_Group();
  for (std::size_t i = 0; i < n; ++i)
    mp::DL45_Text(bench_point[i], 0.0, true, 6, 0.5, 1.0, std::string_view(bench_label[i]).substr(0, 4));
  ai::DEnd_Group();

  // Arrows.
  ai::Set_Join_to_Mitre();
  ai::DSet_Line_Style(0.75, false);
  ai::DBegin_Group();
  ai::DSet_Stroke_Color("foreground");
  const double scale = 1.0e6 * seconds_per_year * g.projection_ma;
  // Both components go from mm/a to m/s, and north is negated to count southward. The scale is the
  // span in seconds, so 10 mm/a over 10 Ma stands for 100 km.
  for (std::size_t i = 0; i < n; ++i)
    mt::DVelocity_on_Sphere(bench_point[i], -0.001 * class_vN[i] / seconds_per_year,
                            0.001 * class_vE[i] / seconds_per_year, scale, true);
  ai::DEnd_Group();

  Key(any_ellipse);

  con::write("('+Working on benchmark velocity vectors....DONE.')");
  layer_beep();
  con::write("(' ')");
  con::write("(' ',73('-'))");
  con::write("(' Class ',A,' of unfit GPS velocity residuals have been plotted.')", g.class_digit);
  con::write("(' ',73('-'))");
}

}  // namespace vs
