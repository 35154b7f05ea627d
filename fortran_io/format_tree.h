// The parsed form of a format, shared by the writer and the formatted reader.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fortran_io/fio.h"

namespace fio {

struct Format::Node {
  enum class Op : unsigned char {
    group,
    // data descriptors (each takes one item)
    I, B, O, Z, F, E, EN, ES, D, G, L, A,
    // control descriptors
    X, T, TL, TR, slash, colon, dollar, scale, sign_plus, sign_default, blank_null, blank_zero,
    literal
  };
  Op op = Op::group;
  int repeat = 1;             // group, data descriptor, slash
  int w = -1, d = -1, e = -1;  // -1 where the descriptor leaves it out; d is m for I, B, O, Z
  int n = 0;                  // X, T, TL, TR count; scale factor
  std::string text;           // literal
  std::vector<Node> items;    // group
  bool has_data = false;      // group: holds a data descriptor somewhere
  std::size_t reversion = 0;  // root: index of the item the format restarts at
};

inline bool is_data(Format::Node::Op op) {
  using Op = Format::Node::Op;
  return op >= Op::I && op <= Op::A;
}

// The parsed tree of a format text, from a per-thread cache keyed by the text. The text
// is read up to its closing parenthesis; *rest gets what follows it. Returns null and
// says why in *error when it does not parse.
std::shared_ptr<const Format::Node> parsed_format(std::string_view text, std::string* error,
                                                  std::string_view* rest = nullptr);

}  // namespace fio
