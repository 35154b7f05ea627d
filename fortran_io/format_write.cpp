// Output through a format: records built from edit descriptors as gfortran writes them
// (right-justified fields, correct rounding of the double's exact value with ties to
// even, asterisks when a value does not fit).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fortran_io/format_tree.h"

namespace fio {

namespace {

using Node = Format::Node;
using Op = Node::Op;

// Room for the fixed form of any double with up to 2000 decimals.
constexpr std::size_t conv_room = 2400;

const char* kind_name(Arg::Kind k) {
  switch (k) {
    case Arg::Kind::integer: return "an integer";
    case Arg::Kind::real: return "a real";
    case Arg::Kind::text: return "a text";
    case Arg::Kind::logical: return "a logical";
  }
  return "an item";
}

const char* op_name(Op op) {
  switch (op) {
    case Op::I: return "I";
    case Op::B: return "B";
    case Op::O: return "O";
    case Op::Z: return "Z";
    case Op::F: return "F";
    case Op::E: return "E";
    case Op::EN: return "EN";
    case Op::ES: return "ES";
    case Op::D: return "D";
    case Op::G: return "G";
    case Op::L: return "L";
    case Op::A: return "A";
    default: return "?";
  }
}

// Decimal digits of a non-negative finite value rounded to `sig` significant digits:
// value ~ 0.d1d2...dsig x 10^exp10. Zero gives zeros and exp10 = 0.
struct Sci_Digits {
  char d[1100];
  int n = 0;
  int exp10 = 0;
};

void sci_digits(double ax, int sig, Sci_Digits& out) {
  out.n = sig;
  if (ax == 0 || sig <= 0) {
    std::memset(out.d, '0', sig > 0 ? sig : 0);
    out.exp10 = 0;
    return;
  }
  // Beyond 800 significant digits the exact expansion of a double has only zeros.
  int prec = sig - 1 > 800 ? 800 : sig - 1;
  char buf[840];
  auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, prec);
  const char* p = buf;
  int k = 0;
  out.d[k++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') out.d[k++] = *p++;
  }
  while (k < sig) out.d[k++] = '0';
  ++p;  // 'e'
  int ex = 0;
  std::from_chars(*p == '+' ? p + 1 : p, r.ptr, ex);
  out.exp10 = ex + 1;
}

// Rounds the digit string s (point after p digits) to `frac` decimals, ties to even,
// in place; used only where the fast conversion cannot round (negative decimals).
void round_digits(char* s, int& len, int& p, int frac) {
  int keep = p + frac;  // digits kept
  if (keep < 0) {
    len = 0;
    return;
  }
  if (keep >= len) {
    return;
  }
  bool up = false;
  if (s[keep] > '5') {
    up = true;
  } else if (s[keep] == '5') {
    bool rest = false;
    for (int i = keep + 1; i < len; ++i)
      if (s[i] != '0') rest = true;
    up = rest || (keep > 0 && (s[keep - 1] - '0') % 2 == 1);
  }
  len = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && s[i] == '9') s[i--] = '0';
    if (i >= 0) {
      ++s[i];
    } else {
      std::memmove(s + 1, s, len);
      s[0] = '1';
      ++len;
      ++p;
    }
  }
}

struct Writer {
  std::string& out;
  std::string_view fmt;
  std::span<const Arg> args;
  std::size_t next = 0;
  std::size_t rec = 0;  // offset of the current record in out
  std::size_t col = 0;  // position inside the current record
  int scale = 0;
  bool plus = false;
  bool advance = true;

  [[noreturn]] void fault(const std::string& why) const {
    throw Format_Error("format " + std::string(fmt) + ": " + why);
  }

  void put(const char* s, std::size_t n) {
    std::size_t at = rec + col;
    if (at >= out.size()) {
      if (at > out.size()) out.append(at - out.size(), ' ');
      out.append(s, n);
    } else {
      std::size_t over = std::min(n, out.size() - at);
      std::memcpy(&out[at], s, over);
      out.append(s + over, n - over);
    }
    col += n;
  }
  void fill(char c, std::size_t n) {
    if (n == 0) return;
    std::size_t at = rec + col;
    if (at >= out.size()) {
      if (at > out.size()) out.append(at - out.size(), ' ');
      out.append(n, c);
    } else {
      std::size_t over = std::min(n, out.size() - at);
      std::memset(&out[at], c, over);
      out.append(n - over, c);
    }
    col += n;
  }
  // A right-justified field; w = 0 takes the text's own width.
  void field(const char* s, std::size_t len, int w) {
    if (w == 0) {
      put(s, len);
    } else if (len > static_cast<std::size_t>(w)) {
      fill('*', w);
    } else {
      fill(' ', w - len);
      put(s, len);
    }
  }
  void new_record() {
    out.push_back('\n');
    rec = out.size();
    col = 0;
  }

  char sign_of(bool negative) const { return negative ? '-' : (plus ? '+' : 0); }

  void integer(long long v, int w, int m) {
    char digits[24];
    int nd = 0;
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
      digits[nd++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (v == 0 && m == 0) nd = 0;
    int zeros = m > nd ? m - nd : 0;
    char sign = sign_of(v < 0);
    int total = (sign ? 1 : 0) + zeros + nd;
    if (w > 0 && total > w) {
      fill('*', w);
      return;
    }
    if (w > 0) fill(' ', w - total);
    if (sign) put(&sign, 1);
    fill('0', zeros);
    for (int i = nd - 1; i >= 0; --i) put(&digits[i], 1);
  }

  void based(long long v, int w, int m, int bits_per_digit) {
    unsigned long long u = (v >= INT32_MIN && v <= INT32_MAX) ? static_cast<unsigned long long>(static_cast<std::uint32_t>(v))
                                                             : static_cast<unsigned long long>(v);
    char digits[64];
    int nd = 0;
    unsigned mask = (1u << bits_per_digit) - 1;
    do {
      digits[nd++] = "0123456789ABCDEF"[u & mask];
      u >>= bits_per_digit;
    } while (u);
    if (v == 0 && m == 0) nd = 0;
    int zeros = m > nd ? m - nd : 0;
    int total = zeros + nd;
    if (w > 0 && total > w) {
      fill('*', w);
      return;
    }
    if (w > 0) fill(' ', w - total);
    fill('0', zeros);
    for (int i = nd - 1; i >= 0; --i) put(&digits[i], 1);
  }

  // Infinity and NaN as gfortran writes them.
  void special(double x, int w) {
    char buf[12];
    std::size_t n = 0;
    if (std::isnan(x)) {
      std::memcpy(buf, "NaN", 3);
      n = 3;
    } else {
      char sign = sign_of(std::signbit(x));
      if (sign) buf[n++] = sign;
      int room = w == 0 ? 9 : w;
      if (room - static_cast<int>(n) >= 8) {
        std::memcpy(buf + n, "Infinity", 8);
        n += 8;
      } else {
        std::memcpy(buf + n, "Inf", 3);
        n += 3;
      }
    }
    field(buf, n, w);
  }

  // False when the value did not fit and the field was filled with asterisks.
  bool fixed(double x, int w, int d, int k) {
    if (!std::isfinite(x)) {
      special(x, w);
      return true;
    }
    bool neg = std::signbit(x);
    double ax = std::fabs(x);
    // Digits of the scaled value |x| 10^k with d decimals, the point after p digits.
    char s[conv_room];
    int len = 0;
    int p = -1;
    int prec = d + k;
    {
      char buf[conv_room];
      auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::fixed, prec < 0 ? 1074 : prec);
      for (const char* q = buf; q < r.ptr; ++q) {
        if (*q == '.') {
          p = len;
        } else {
          s[len++] = *q;
        }
      }
      if (p < 0) p = len;
      if (prec < 0) round_digits(s, len, p, prec);
      p += k;
      while (len < p + d) s[len++] = '0';
    }
    // Integer part: s[0, p) without leading zeros; fraction: d digits from p.
    int int_start = 0;
    while (int_start < p && s[int_start] == '0') ++int_start;
    int n_int = p > int_start ? p - int_start : 0;
    char sign = sign_of(neg);
    int need = (sign ? 1 : 0) + n_int + 1 + d;
    // gfortran writes the zero before the point when the field has room for it (never
    // for F0.d), and always when there are no decimals.
    bool lead_zero = n_int == 0 && (d == 0 || (w > 0 && need + 1 <= w));
    if (lead_zero) ++need;
    if (w > 0 && need > w) {
      fill('*', w);
      return false;
    }
    if (w > 0) fill(' ', w - need);
    if (sign) put(&sign, 1);
    if (lead_zero) put("0", 1);
    if (n_int > 0) put(s + int_start, n_int);
    put(".", 1);
    // Digits before the first significant one (p < 0) are zeros.
    if (p >= 0) {
      put(s + p, d);
    } else {
      int z = std::min(-p, d);
      fill('0', z);
      put(s, d - z);
    }
    return true;
  }

  // The exponent part written at dst (letter, sign, digits); its length, or 0 when the
  // exponent does not fit.
  static std::size_t exponent_text(int ex, int e, char letter, char* dst) {
    unsigned a = ex < 0 ? -ex : ex;
    int digits = e;
    if (e < 0) {
      if (a <= 99) {
        digits = 2;
      } else if (a <= 999) {
        digits = 3;
        letter = 0;
      } else {
        return 0;
      }
    } else if (e < 7) {
      unsigned lim = 1;
      for (int i = 0; i < e; ++i) lim *= 10;
      if (a >= lim) return 0;
    }
    std::size_t n = 0;
    if (letter) dst[n++] = letter;
    dst[n++] = ex < 0 ? '-' : '+';
    for (int i = digits - 1; i >= 0; --i) {
      dst[n + i] = static_cast<char>('0' + a % 10);
      a /= 10;
    }
    return n + digits;
  }

  void expo(double x, int w, int d, int e, Op op) {
    if (!std::isfinite(x)) {
      special(x, w);
      return;
    }
    bool neg = std::signbit(x);
    double ax = std::fabs(x);
    // E and D with a scale factor k: k <= 0 gives |k| zeros after the point and d + k
    // significant digits, k > 0 gives k digits before the point and d - k + 1 after.
    int k = op == Op::ES ? 1 : scale;
    int sig = d + 1;
    if (op == Op::E || op == Op::D) {
      if (k <= -d || k >= d + 2)
        fault("scale factor " + std::to_string(scale) + " is out of range for " + op_name(op) + std::to_string(w) +
              "." + std::to_string(d));
      if (k <= 0) sig = d + k;
    }
    Sci_Digits sd;
    int ex = 0;
    if (op != Op::EN) {
      sci_digits(ax, sig, sd);
      ex = ax == 0 ? 0 : sd.exp10 - k;
    } else if (ax == 0) {
      k = 1;
      sci_digits(0, d + 1, sd);
    } else {
      // Engineering form: 1 to 3 digits before the point, the exponent a multiple of 3;
      // a carry to a fourth digit moves to the next multiple.
      sci_digits(ax, 17, sd);
      int x10 = sd.exp10 - 1;
      int eng = (x10 >= 0 ? x10 / 3 : -((-x10 + 2) / 3)) * 3;
      for (;;) {
        sci_digits(ax, x10 - eng + 1 + d, sd);
        int int_digits = sd.exp10 - eng;
        if (int_digits > 3) {
          eng += 3;
          x10 = eng;
          continue;
        }
        while (sd.n < int_digits + d) sd.d[sd.n++] = '0';
        k = int_digits;
        ex = eng;
        break;
      }
    }
    char buf[conv_room];
    std::size_t n = 0;
    char sign = sign_of(neg);
    if (sign) buf[n++] = sign;
    bool lead_zero_slot = false;
    std::size_t zero_at = n;
    if (k <= 0) {
      lead_zero_slot = true;
      buf[n++] = '.';
      for (int i = 0; i < -k; ++i) buf[n++] = '0';
      std::memcpy(buf + n, sd.d, sd.n);
      n += sd.n;
    } else {
      std::memcpy(buf + n, sd.d, k);
      n += k;
      buf[n++] = '.';
      std::memcpy(buf + n, sd.d + k, sd.n - k);
      n += sd.n - k;
    }
    std::size_t en = exponent_text(ex, e, op == Op::D ? 'D' : 'E', buf + n);
    if (en == 0) {
      fill('*', w);
      return;
    }
    n += en;
    if (lead_zero_slot && (w == 0 || static_cast<int>(n) + 1 <= w)) {
      std::memmove(buf + zero_at + 1, buf + zero_at, n - zero_at);
      buf[zero_at] = '0';
      ++n;
    }
    field(buf, n, w);
  }

  void general(double x, int w, int d, int e) {
    if (!std::isfinite(x)) {
      special(x, w);
      return;
    }
    if (d < 0) fault("G0 is not supported for reals");
    double ax = std::fabs(x);
    int blanks = e < 0 ? 4 : e + 2;
    int decimals = -1;
    if (ax == 0) {
      decimals = d > 0 ? d - 1 : 0;
    } else if (d > 0) {
      Sci_Digits sd;
      sci_digits(ax, d, sd);
      if (sd.exp10 >= 0 && sd.exp10 <= d) decimals = d - sd.exp10;
    }
    if (decimals < 0) {
      expo(x, w, d, e, Op::E);
      return;
    }
    if (w - blanks <= 0) {
      fill('*', w);
      return;
    }
    int saved = scale;
    scale = 0;
    std::size_t start = col;
    bool fits = fixed(x, w - blanks, decimals, 0);
    scale = saved;
    if (!fits) {
      col = start;
      fill('*', w);
      return;
    }
    fill(' ', blanks);
  }

  void data(const Node& n, const Arg& a) {
    auto wrong = [&]() {
      fault(std::string(kind_name(a.kind)) + " for " + op_name(n.op) + " (item " + std::to_string(next) + ")");
    };
    switch (n.op) {
      case Op::I:
        if (a.kind != Arg::Kind::integer) wrong();
        integer(a.i, n.w, n.d);
        break;
      case Op::Z:
      case Op::B:
      case Op::O:
        if (a.kind != Arg::Kind::integer) wrong();
        based(a.i, n.w, n.d, n.op == Op::Z ? 4 : n.op == Op::O ? 3 : 1);
        break;
      case Op::F:
        if (a.kind != Arg::Kind::real) wrong();
        fixed(a.r, n.w, n.d, scale);
        break;
      case Op::E:
      case Op::ES:
      case Op::EN:
      case Op::D:
        if (a.kind != Arg::Kind::real) wrong();
        expo(a.r, n.w, n.d, n.e, n.op);
        break;
      case Op::G:
        switch (a.kind) {
          case Arg::Kind::real: general(a.r, n.w, n.d, n.e); break;
          case Arg::Kind::integer: integer(a.i, n.w, -1); break;
          case Arg::Kind::logical: field(a.b ? "T" : "F", 1, n.w == 0 ? 1 : n.w); break;
          case Arg::Kind::text: text(a.s, n.w); break;
        }
        break;
      case Op::L:
        if (a.kind != Arg::Kind::logical) wrong();
        field(a.b ? "T" : "F", 1, n.w);
        break;
      case Op::A:
        if (a.kind != Arg::Kind::text) wrong();
        text(a.s, n.w);
        break;
      default:
        break;
    }
  }

  void text(std::string_view s, int w) {
    if (w <= 0) {
      put(s.data(), s.size());
    } else if (s.size() >= static_cast<std::size_t>(w)) {
      put(s.data(), w);
    } else {
      fill(' ', w - s.size());
      put(s.data(), s.size());
    }
  }

  void control(const Node& n) {
    switch (n.op) {
      case Op::literal: put(n.text.data(), n.text.size()); break;
      case Op::X:
      case Op::TR: col += n.n; break;
      case Op::TL: col = col > static_cast<std::size_t>(n.n) ? col - n.n : 0; break;
      case Op::T: col = n.n - 1; break;
      case Op::slash:
        for (int r = 0; r < n.repeat; ++r) new_record();
        break;
      case Op::dollar: advance = false; break;
      case Op::scale: scale = n.n; break;
      case Op::sign_plus: plus = true; break;
      case Op::sign_default: plus = false; break;
      default: break;  // BN, BZ: input only
    }
  }

  // Runs a group from item `first`; false when the output stops for want of an item.
  bool run(const Node& g, std::size_t first) {
    for (int r = 0; r < g.repeat; ++r) {
      for (std::size_t c = r == 0 ? first : 0; c < g.items.size(); ++c) {
        const Node& n = g.items[c];
        if (n.op == Op::group) {
          if (!run(n, 0)) return false;
        } else if (is_data(n.op)) {
          for (int k = 0; k < n.repeat; ++k) {
            if (next == args.size()) return false;
            data(n, args[next]);
            ++next;
          }
        } else if (n.op == Op::colon) {
          if (next == args.size()) return false;
        } else {
          control(n);
        }
      }
    }
    return true;
  }
};

}  // namespace

bool render(std::string& out, std::string_view format, std::span<const Arg> args) {
  std::string why;
  std::string_view rest;
  auto root = parsed_format(format, &why, &rest);
  if (!root) throw Format_Error("format " + std::string(format) + ": " + why);
  if (rest.find_first_not_of(" \t") != std::string_view::npos)
    throw Format_Error("format " + std::string(format) + ": text after the closing ')'");
  Writer w{out, format, args};
  w.rec = out.size();
  std::size_t first = 0;
  for (;;) {
    std::size_t before = w.next;
    if (!w.run(*root, first)) break;
    if (w.next == args.size()) break;
    if (w.next == before) w.fault("no data edit descriptor for the items");
    // Items left at the end of the format: a new record, from the last top-level group.
    w.new_record();
    first = root->reversion;
  }
  return w.advance;
}

}  // namespace fio
