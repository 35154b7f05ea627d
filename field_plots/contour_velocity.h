// The velocity contourer's pieces, internal to field_plots: the element and its speed, the
// work space of start points and edges, the chain a contour is traced into, and the stages
// of one element, each in its own file beside the entry (contour_velocity.cpp).
#pragma once

#include <cmath>
#include <vector>

#include "field_plots/fp_contour.h"
#include "field_plots/vec3.h"
#include "projection/mp.h"

namespace fp::velocity {

using mp::uvec;

constexpr double pi = 3.14159265358979;
constexpr double two_pi = 6.28318530717959;
constexpr double half_pi = 1.5707963267949;
constexpr int WorkSpace = 1000;

using vec3::cross;
using vec3::sub;
using vec3::unit_of;
inline double chord2(const uvec& a, const uvec& b) {
  double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// Points closer than this (chord about 1e-12 radian) bound no arc worth drawing: the pole
// of an arc between them would be lost to rounding.
inline bool distinct(const uvec& a, const uvec& b) { return chord2(a, b) > 1e-24; }

// The (south, east) unit direction of an azimuth.
struct Dir {
  double s, e;
};
inline Dir dir_of(double azimuth) { return {-std::cos(azimuth), std::sin(azimuth)}; }
// Higher speeds to the left of travel in direction d (seen from outside the sphere).
inline bool higher_left(const Dir& d, double gs, double ge) { return d.s * ge - d.e * gs > 0; }

struct Start_Point {
  uvec position;
  double level;
  double direction;
  bool flag;  // side tracing: already used; interior tracing: ring round a minimum
};

struct Edge {
  bool contour;
  double level;  // contour level, or band value of a side piece
  int use_count;
  int previous, next;  // 1-based numbers in the edge list, 0 for none
  uvec start, end, pole;
  bool left_is_higher;
  Dir start_direction;  // where a contour piece set out from its start
  bool one_sided;       // a side lying on a level: it bounds only the band inside
};

// The work space: every call overwrites it from its start.
struct Work {
  std::vector<Start_Point> starts;
  std::vector<Edge> edges;
  int n_starts = 0, n_edges = 0, n_cross = 0;
  void clear() {
    starts.clear();
    edges.clear();
    n_starts = n_edges = n_cross = 0;
  }
  void add_start(const Start_Point& p) {
    DNext_WorkSpace_Point(n_starts);
    starts.push_back(p);
  }
  int add_edge(const Edge& e) {
    DNext_WorkSpace_Point(n_edges);
    edges.push_back(e);
    return n_edges;
  }
  Edge& edge(int number) { return edges[static_cast<std::size_t>(number - 1)]; }
  void drop_edges_after(int count) {
    edges.resize(static_cast<std::size_t>(count));
    n_edges = count;
  }
};
Work& work();

// The element being contoured: its nodes, nodal velocities and cache key.
struct Element {
  int key;
  uvec n[3];
  double south[3], east[3];
  void speed(const uvec& p, double& s, double& gs, double& ge) const {
    gs = ge = 0;
    DVelocity_Size_in_3Node_Sphere(key, n[0], n[1], n[2], south[0], east[0], south[1], east[1], south[2], east[2], p,
                                   s, gs, ge);
  }
  char where(const uvec& p, double s[3]) const {
    char status;
    DSphere_Triangle_s123(key, n[0], n[1], n[2], p, status, s[0], s[1], s[2]);
    return status;
  }
};

// ---- sides (contour_velocity_sides.cpp) ---------------------------------------------------------
// The level crossings along side P-Q (T the third node): start points and side edges.
void walk_side(const Element& el, const uvec& P, const uvec& Q, const uvec& T, double interval, double& J,
               double& I, Work& w);

// ---- tracing (contour_velocity_trace.cpp) -------------------------------------------------------
// One step along the contour at `level`, shortened where it bends; `length` carries on.
uvec contour_step(const Element& el, const uvec& current, double d, double step, double& length, double level,
                  double interval, double& s, double& gs, double& ge, double& taken);

// The contour chain being traced: each piece is a small circle that leaves its start S in
// the contour's direction there and ends on a later step point. A piece ends where the
// contour has turned far enough from its start direction, and also before its circle would
// stray from a step point passed on the way (by more than a small part of a step), which
// the turn alone misses where the curvature changes along the piece.
struct Chain {
  Chain(const Edge& piece_kind, Work& work, double fit_tolerance)
      : kind(piece_kind), w(work), tolerance(fit_tolerance) {}
  Edge kind;  // level, use count and side of the higher speeds of every piece
  Work& w;
  double tolerance;
  uvec S{};
  Dir uS{};
  int last_edge = 0;
  std::vector<uvec> passed;  // step points since S
  uvec last{};               // the last step point and the direction there
  Dir u_last{};

  void start(const uvec& p, const Dir& u) {
    S = last = p;
    uS = u_last = u;
    passed.clear();
  }
  bool fits(const uvec& X) const;  // the piece from S to X passes every step point since S
  void record(const uvec& X);
  // Takes the step point X (direction ux there); a piece ends at it when `end_here`.
  // Returns whether a piece was recorded to X.
  bool step(const uvec& X, const Dir& ux, bool end_here);
  // Moves the end of the last piece to p, its circle aimed there again.
  void end_last_at(const uvec& p);
};

// Whether the contour pieces from edge `first` on keep to their level at their middles.
bool pieces_on_level(const Element& el, Work& w, int first, double interval);

// Traces the contours that enter at the side start points; false when one does not end.
bool trace_from_sides(const Element& el, double interval, double base_step, Work& w);

// ---- fills and lines (contour_velocity_fill.cpp) ------------------------------------------------
// The bands the edges bound, each closed from its contour and side edges.
void fill_bands(double J, double I, double interval, double mid, bool low_is_blue, Work& w);
// The contour lines of the edges from number `from` on.
void stroke_edges(int from, double interval, double mid, bool low_is_blue, Work& w);
// Each ring chain among the edges from number `from` on, filled with the band inside it.
void fill_rings(int from, double interval, double mid, bool low_is_blue, Work& w);

// ---- interior extrema (contour_velocity_extrema.cpp) --------------------------------------------
// Where the search for an interior minimum (maximum) sets out from edge e.
uvec search_start(const Element& el, const Edge& e, bool minimum);

// An interior minimum (maximum), its centre, and a ring start point for each level round it.
void search_extremum(const Element& el, bool minimum, const uvec& from, const uvec& outer, double bound,
                     double interval, double step, double& J, double& I, Work& w, uvec& centre);

// Traces the rings from the interior start points; a ring that does not close is dropped.
void trace_rings(const Element& el, double interval, double base_step, const uvec& centre_min, const uvec& centre_max,
                 Work& w);

}  // namespace fp::velocity
