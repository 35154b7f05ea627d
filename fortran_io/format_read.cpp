// Formatted input: data lines read through a format (one the file itself may supply).
#include <algorithm>

#include "fortran_io/format_tree.h"
#include "fortran_io/number_input.h"

namespace fio {

namespace {

using Node = Format::Node;
using Op = Node::Op;

enum class Flow { go, stop, fail };

struct Reader {
  std::string_view rec;
  std::size_t col = 0;
  std::span<const In_Item> items;
  std::size_t next = 0;
  int scale = 0;
  bool blank_zero = false;
  bool (*next_record)(void*, std::string_view&) = nullptr;
  void* ctx = nullptr;

  // The w characters from the current position. A field cut short by the end of the
  // record is only what the record holds (gfortran reads it so, so that the rightmost
  // characters of a short text field are its own, not padding).
  std::string_view field(std::size_t w) {
    std::size_t from = std::min(col, rec.size());
    std::size_t have = std::min(w, rec.size() - from);
    col += w;
    return rec.substr(from, have);
  }

  bool new_record() {
    if (!next_record || !next_record(ctx, rec)) return false;
    col = 0;
    return true;
  }

  bool text(const In_Item& it, int w) {
    std::size_t len = it.len;
    std::string_view f = field(w < 0 ? len : static_cast<std::size_t>(w));
    // A field longer than the item keeps its rightmost characters; a shorter one is
    // padded on the right.
    if (f.size() > len) f.remove_prefix(f.size() - len);
    it.s->assign(f);
    it.s->resize(len, ' ');
    return true;
  }

  bool data(const Node& n, const In_Item& it) {
    switch (n.op) {
      case Op::I: {
        if (it.kind != In_Item::Kind::integer) return false;
        std::string_view f = field(n.w);
        return read_integer_field(f.data(), f.size(), blank_zero, *it.i);
      }
      case Op::F:
      case Op::E:
      case Op::EN:
      case Op::ES:
      case Op::D: {
        if (it.kind != In_Item::Kind::real) return false;
        std::string_view f = field(n.w);
        return read_real_field(f.data(), f.size(), n.d, scale, blank_zero, *it.r);
      }
      case Op::G: {
        if (n.w <= 0) return false;
        if (it.kind == In_Item::Kind::text) return text(it, n.w);
        std::string_view f = field(n.w);
        if (it.kind == In_Item::Kind::integer) return read_integer_field(f.data(), f.size(), blank_zero, *it.i);
        return read_real_field(f.data(), f.size(), n.d < 0 ? 0 : n.d, scale, blank_zero, *it.r);
      }
      case Op::A:
        if (it.kind != In_Item::Kind::text) return false;
        return text(it, n.w);
      default:
        return false;  // L, Z, B, O: no item of this program reads with them
    }
  }

  Flow control(const Node& n) {
    switch (n.op) {
      case Op::X:
      case Op::TR: col += n.n; break;
      case Op::TL: col = col > static_cast<std::size_t>(n.n) ? col - n.n : 0; break;
      case Op::T: col = n.n - 1; break;
      case Op::slash:
        for (int r = 0; r < n.repeat; ++r)
          if (!new_record()) return Flow::fail;
        break;
      case Op::scale: scale = n.n; break;
      case Op::blank_null: blank_zero = false; break;
      case Op::blank_zero: blank_zero = true; break;
      case Op::literal: return Flow::fail;  // text cannot be read into a format
      default: break;                       // $, sign control: output only
    }
    return Flow::go;
  }

  Flow run(const Node& g, std::size_t first) {
    for (int r = 0; r < g.repeat; ++r) {
      for (std::size_t c = r == 0 ? first : 0; c < g.items.size(); ++c) {
        const Node& n = g.items[c];
        if (n.op == Op::group) {
          Flow f = run(n, 0);
          if (f != Flow::go) return f;
        } else if (is_data(n.op)) {
          for (int k = 0; k < n.repeat; ++k) {
            if (next == items.size()) return Flow::stop;
            if (!data(n, items[next])) return Flow::fail;
            ++next;
          }
        } else if (n.op == Op::colon) {
          if (next == items.size()) return Flow::stop;
        } else {
          Flow f = control(n);
          if (f != Flow::go) return f;
        }
      }
    }
    return Flow::go;
  }
};

}  // namespace

bool read_record(std::string_view record, const Format& fmt, std::span<const In_Item> items,
                 bool (*next_record)(void* ctx, std::string_view& rec), void* ctx) {
  if (!fmt.valid() || !fmt.root) return false;
  const Node& root = *fmt.root;
  Reader r;
  r.rec = record;
  r.items = items;
  r.next_record = next_record;
  r.ctx = ctx;
  std::size_t first = 0;
  for (;;) {
    std::size_t before = r.next;
    Flow f = r.run(root, first);
    if (f == Flow::fail) return false;
    if (f == Flow::stop || r.next == items.size()) return true;
    // Items left at the end of the format: the next record, from the last top-level group.
    if (r.next == before) return false;
    if (!r.new_record()) return false;
    first = root.reversion;
  }
}

}  // namespace fio
