// Value-returning forms of the projection module's vector helpers, for the element and
// contouring code of this module.
#pragma once

#include "projection/mp.h"

namespace fp::vec3 {

using mp::uvec;

inline uvec unit_of(const uvec& v) {
  uvec u;
  mp::DMake_Uvec(v, u);
  return u;
}
inline uvec cross(const uvec& a, const uvec& b) {
  uvec c;
  mp::DCross(a, b, c);
  return c;
}
inline uvec sub(const uvec& a, const uvec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace fp::vec3
