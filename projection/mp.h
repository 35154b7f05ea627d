// Map projections: sphere geometry and the coordinate levels, the zoom from map-plane
// metres to page points, the ten projections with their clipping rind and seam, paths
// and text on levels 3 to 7, and the pipeline that carries paths down to the page.
//
// Levels: 3 map plane (metres), 4/5 unit vectors (4 inside the rind, 5 not yet clipped),
// 6 (colatitude, East longitude) in radians, 7 (longitude, latitude) in degrees.
// Angles are radians; bearings are radians clockwise from local north.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mp {

// Unit vector: x toward (0 E, 0 N), y toward (90 E, 0 N), z toward the North pole.
using uvec = std::array<double, 3>;
// Affine (m1..m6): x' = m1 x + m3 y + m5, y' = m2 x + m4 y + m6.
using affine = std::array<double, 6>;
// 2 x 2 matrix (m11, m21, m12, m22): x' = m11 x + m12 y, y' = m21 x + m22 y.
using matrix2 = std::array<double, 4>;

// One bound of what the projection can show: p is cut away when
// dot(reference, p) > 0 and dot(pole, p) > maxdot.
struct rind_wall {
  bool active = false;
  uvec pole{0, 0, 0};
  uvec reference{0, 0, 0};
  double maxdot = 0;
};

// Degree factors used by every conversion.
constexpr double deg_to_rad = 0.0174532925199433;
constexpr double rad_to_deg = 57.2957795130823;

// Rind sides 1..4 are walls 2, 4, 1, 3. Corner and link index of a side's corner:
// corner_index(side, false) its start corner, corner_index(side, true) its end corner.
constexpr int corner_index(int side, bool end) { return 2 * (side - 1) + (end ? 1 : 0); }

// Every field of the map-projection module. Copied whole by DSave_mp_State.
struct State {
  // ---- zoom (level 3 <-> level 2) ----
  bool mp_zoom_set = false;
  double mp_scale_denominator = 0;  // n of the scale 1:n
  double mp_meters_per_point = 0;   // n / 2834.645688
  double mp_x_center = 0, mp_y_center = 0;  // map-plane point at the window centre
  double mp_rotation = 0;           // counter-clockwise turn of the map plane on the page
  affine mp_zoom_forward{1, 0, 0, 1, 0, 0};  // level 3 -> level 2
  affine mp_zoom_inverse{1, 0, 0, 1, 0, 0};  // level 2 -> level 3

  // ---- current points of open paths ----
  double mp_l3_x = -9e25, mp_l3_y = -9e25;
  uvec mp_l45_point{0, 0, 0};
  std::array<double, 2> mp_l6_point{0, 0};  // (colatitude, longitude), radians
  std::array<double, 2> mp_l7_point{0, 0};  // (longitude, latitude), degrees

  // ---- projection ----
  bool mp_projection_set = false;
  int mp_projection_number = 0;  // 1..10, see the set-up routines below
  std::string mp_projection_name = std::string("undefined").append(21, ' ');  // 30 chars
  double mp_radius_meters = 6371000.0;
  uvec mp_projection_point{1, 0, 0};
  uvec mp_axis_a{1, 0, 0}, mp_axis_b{0, 1, 0}, mp_axis_c{0, 0, 1};
  matrix2 mp_plane_rotation{1, 0, 0, 1}, mp_plane_unrotation{1, 0, 0, 1};
  // Lambert conformal conic: n, F, rho0, lambda0; Albers: n, C, rho0, lambda0;
  // polyconic: phi0, lambda0; geometric conic: lambda0, phi0, n, rho0, rho0'.
  std::array<double, 6> mp_projection_constants{};

  // ---- user plane ----
  bool mp_user_xy = false;
  double mp_x_projpoint = 0, mp_y_projpoint = 0;  // user-plane coordinates of the projection point
  double mp_y_azimuth = 0;                         // azimuth of the user-plane +y axis
  affine mp_user_forward{1, 0, 0, 1, 0, 0}, mp_user_inverse{1, 0, 0, 1, 0, 0};

  // ---- rind ----
  int mp_rind_count = 0;
  rind_wall mp_rind_1, mp_rind_2, mp_rind_3, mp_rind_4;
  std::array<uvec, 8> mp_rind_corner{};     // by corner_index(side, end)
  std::array<int, 8> mp_rind_corner_link{};  // side met at that corner, 0 for none

  // ---- seam ----
  bool mp_has_seam = false;
  uvec mp_seam_point{0, 0, 1};
  double mp_seam_bearing = 0;
};

State& state();
// Back to the state at program start (no zoom, no projection, no saved copy).
void reset();
// The wall of a rind side (1 -> mp_rind_2, 2 -> mp_rind_4, 3 -> mp_rind_1, 4 -> mp_rind_3).
rind_wall& side_wall(int side);

// ---- sphere geometry and level conversions ----------------------------------------
double DVec_Length(const uvec& v);
void DMake_Uvec(const uvec& v, uvec& u);  // u may be v
void DCross(const uvec& a, const uvec& b, uvec& c);
double DDot(const uvec& a, const uvec& b);
double DArc(const uvec& a, const uvec& b);
void DLocal_North_East(const uvec& point, uvec& north, uvec& east);
void DLocal_Phi(const uvec& point, uvec& phi_hat);
void DLocal_Theta(const uvec& point, uvec& theta_hat);
double DRelative_Compass(const uvec& from, const uvec& to);
double DCompass(const uvec& a, const uvec& b);
double DLocal_Compass(const uvec& point, const uvec& direction);
void DTravel(double azimuth, const uvec& from, double arc, uvec& pole, uvec& to);
void DL45_To_L7(const uvec& point, double& lon, double& lat);
void DL45_To_L6(const uvec& point, double& theta, double& phi);
void DL6_To_L45(double theta, double phi, uvec& point);
void DL6_To_L7(double theta, double phi, double& lon, double& lat);
void DL7_To_L6(double lon, double lat, double& theta, double& phi);
void DL7_To_L45(double lon, double lat, uvec& point);
double DEast_Longitude(double lon);
// (DCeiling_Int is con::DCeiling_Int.)

// ---- zoom and level-3 paths ----------------------------------------------------------
void DSet_Zoom(double scale_denominator, double x_center = 0, double y_center = 0,
               double rotation = 0);
void DL3_To_L2(double x, double y, double& xp, double& yp);
void DL2_To_L3(double xp, double yp, double& x, double& y);
void DNew_L3_Path(double x, double y);
void DLine_To_L3(double x, double y);
void DCurve_To_L3(double x1, double y1, double x2, double y2, double x3, double y3);
void DEnd_L3_Path(bool closed, bool stroke, bool fill);
void DCircle_on_L3(double x, double y, double radius, bool stroke, bool fill);
void DL3_Text(double x, double y, double angle, bool relative, int font_size, double x_justify,
              double y_shift, std::string_view text);
void DL3_Text_Plain(double x, double y, double angle, int font_size, double x_justify,
                    double y_shift, std::string_view text);

// ---- projection set-ups (radius in metres, points as uvec, angles in radians) --------
// The last three arguments set a user plane (offset and turn of map-plane coordinates);
// giving any one of them puts it in force.
//  1 Mercator                      6 Stereographic
//  2 Lambert Conformal Conic       7 Lambert Azimuthal Equal-Area
//  3 Albers Equal-Area Conic       8 Azimuthal Equidistant
//  4 Polyconic                     9 Orthographic
//  5 Geometric Conic              10 Gnomonic
using opt = std::optional<double>;
void DSet_Mercator(double radius, const uvec& projection_point, double belt_azimuth,
                   opt x_projpoint = {}, opt y_projpoint = {}, opt y_azimuth = {});
void DSet_Lambert_Conformal_Conic(double radius, const uvec& projection_point, const uvec& cone_axis,
                                  double parallel_gap, opt x_projpoint = {}, opt y_projpoint = {},
                                  opt y_azimuth = {});
void DSet_Albers_Equal_Area_Conic(double radius, const uvec& projection_point, const uvec& cone_axis,
                                  double parallel_gap, opt x_projpoint = {}, opt y_projpoint = {},
                                  opt y_azimuth = {});
void DSet_Polyconic(double radius, const uvec& projection_point, const uvec& cone_axis,
                    opt x_projpoint = {}, opt y_projpoint = {}, opt y_azimuth = {});
void DSet_Geometric_Conic(double radius, const uvec& projection_point, const uvec& cone_axis,
                          opt x_projpoint = {}, opt y_projpoint = {}, opt y_azimuth = {});
void DSet_Stereographic(double radius, const uvec& projection_point, opt x_projpoint = {},
                        opt y_projpoint = {}, opt y_azimuth = {});
void DSet_Lambert_Azimuthal_Equal_Area(double radius, const uvec& projection_point,
                                       opt x_projpoint = {}, opt y_projpoint = {}, opt y_azimuth = {});
void DSet_Azimuthal_Equidistant(double radius, const uvec& projection_point, opt x_projpoint = {},
                                opt y_projpoint = {}, opt y_azimuth = {});
void DSet_Orthographic(double radius, const uvec& projection_point, opt x_projpoint = {},
                       opt y_projpoint = {}, opt y_azimuth = {});
void DSet_Gnomonic(double radius, const uvec& projection_point, opt x_projpoint = {},
                   opt y_projpoint = {}, opt y_azimuth = {});
// The message the set-up of cone projection `number` (2 to 5) stops with for these
// arguments (the gap counts for 2 and 3 only), or an empty text when it takes them: the
// set-ups test their arguments with it, so an answer it accepts is never refused later.
std::string_view cone_refusal(int number, const uvec& projection_point, const uvec& cone_axis,
                              double parallel_gap = 0);

// ---- forward and inverse formulas ----------------------------------------------------
void DL45_To_L3(const uvec& point, double& x, double& y);
// near: the point before on the same path, so both stay on one sheet across the seam.
void DL45_To_L3(const uvec& point, const uvec& near, double& x, double& y);
void DL3_To_L45(double x, double y, bool& ok, uvec& point);
void DL2_To_L7(double xp, double yp, bool& ok, double& lon, double& lat);
double DInverse_Scale_Factor(const uvec& point);
bool DVisible(const uvec& point);

// ---- rind ------------------------------------------------------------------------------
void DCheck_Rind(const uvec& projection_point);
char DRind_Status(const uvec& p);  // 'I', 'B' or 'O'
void DCircles_Intersect(const uvec& pole1, double cos1, const uvec& start1, const uvec& end1,
                        const uvec& pole2, double cos2, const uvec& start2, const uvec& end2,
                        bool& overlap, int& count, uvec& point1, uvec& point2);

// ---- saved copy ------------------------------------------------------------------------
void DSave_mp_State();
void DRestore_mp_State();
bool state_saved();

// ---- sphere paths (levels 4 to 7) and map text ------------------------------------------
void DNew_L45_Path(int level, const uvec& point);
void DGreat_To_L45(const uvec& point);
void DSmall_To_L45(const uvec& pole, const uvec& end);
void DSmall_Through_L45(const uvec& through, const uvec& end);
void DEnd_L45_Path(bool closed, bool stroke, bool fill, bool trace_rind = false);
void DNew_L67_Path(int level, double a, double b);
void DGreat_To_L67(double a, double b);
void DSmall_To_L67(double pole_a, double pole_b, double end_a, double end_b);
void DEnd_L67_Path(bool closed, bool stroke, bool fill, bool trace_rind = false);
void DL45_Text(const uvec& point, double angle, bool relative, int font_size, double x_justify,
               double y_shift, std::string_view text);
void DL67_Text(int level, double a, double b, double angle, bool relative, int font_size,
               double x_justify, double y_shift, std::string_view text);
void DL4_Text(const uvec& point, double angle, bool relative, int font_size, double x_justify,
              double y_shift, std::string_view text);
void DL5_Text(const uvec& point, double angle, bool relative, int font_size, double x_justify,
              double y_shift, std::string_view text);
void DL6_Text(double colatitude, double longitude, double angle, bool relative, int font_size,
              double x_justify, double y_shift, std::string_view text);
void DL7_Text(double longitude, double latitude, double angle, bool relative, int font_size,
              double x_justify, double y_shift, std::string_view text);

// ---- pipeline ----------------------------------------------------------------------------
void DProcess_L7_Paths(bool trace_rind = false);
void DProcess_L6_Paths(bool trace_rind = false);
void DProcess_L5_Paths();
void DTrace_Rind();
void DProcess_L4_Paths();
void DProcess_L3_Paths();
bool DClockways(int slot);
void DTrace_Rind_Side(double from_position, bool decreasing, const uvec& to_point,
                      double to_position);

}  // namespace mp
