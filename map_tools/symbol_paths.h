// Path calls shared by the symbols: plane paths on level 1, 2 (page points) or 3 (map-plane
// metres), and level-5 great-circle paths on the sphere.
#pragma once

#include <initializer_list>

#include "ai_writer/ai.h"
#include "projection/mp.h"

namespace mt {

struct Plane_Path {
  int level;
  void move(double x, double y) const {
    if (level == 3)
      mp::DNew_L3_Path(x, y);
    else
      ai::DNew_L12_Path(level, x, y);
  }
  void line(double x, double y) const {
    if (level == 3)
      mp::DLine_To_L3(x, y);
    else
      ai::DLine_To_L12(x, y);
  }
  void end(bool closed, bool stroke, bool fill) const {
    if (level == 3)
      mp::DEnd_L3_Path(closed, stroke, fill);
    else
      ai::DEnd_L12_Path(closed, stroke, fill);
  }
};

// The point reached from `from` along `azimuth` (clockwise from north) for `arc` radians.
inline mp::uvec travel(double azimuth, const mp::uvec& from, double arc) {
  mp::uvec pole, to;
  mp::DTravel(azimuth, from, arc, pole, to);
  return to;
}

// A level-5 path of great-circle arcs through the points, ended with the flags.
inline void sphere_path(std::initializer_list<mp::uvec> points, bool closed, bool stroke,
                        bool fill) {
  auto it = points.begin();
  mp::DNew_L45_Path(5, *it);
  for (++it; it != points.end(); ++it) mp::DGreat_To_L45(*it);
  mp::DEnd_L45_Path(closed, stroke, fill);
}

}  // namespace mt
