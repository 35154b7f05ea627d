/*
 * Turns the characters of one Fortran input field into a double or an int. Both readers let
 * start_field pass the leading blanks and the sign, and both take an all-blank field as zero. The
 * real reader then gathers the mantissa as a whole number without its point, keeps the power of
 * ten apart and leaves the rounding to std::from_chars; the integer reader adds up its digits
 * directly. When either returns false, value is left as it was.
 */
#include "fortran_io/number_input.h"

#include <charconv>

namespace fio {

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits kept of a mantissa; the rest cannot change a double.
constexpr std::size_t max_digits = 800;

// Skips the field's leading blanks and takes its sign; false when only blanks are left.
inline bool start_field(const char* s, std::size_t n, std::size_t& i, bool& negative) {
  while (i < n && is_blank(s[i])) ++i;
  if (i == n) return false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  return true;
}

}  // namespace

// For "-0.0125D+02" buf receives "125", frac is 4 and ex is 2, so e10 is -2; "125e-2" reads as
// 1.25 and the sign is put back last.
bool read_real_field(const char* s, std::size_t n, int decimals, int scale, bool blank_zero, double& value) {
  std::size_t i = 0;
  bool negative = false;
  if (!start_field(s, n, i, negative)) {
    value = 0;
    return true;
  }
  char buf[max_digits + 16];
  std::size_t nd = 0;      // significant digits in buf
  long shift = 0;          // integer digits dropped beyond max_digits
  long frac = 0;           // digits after the point
  bool any_digit = false;
  bool point = false;
  auto digit = [&](char c) {
    any_digit = true;
    if (point) {
      // A zero between the point and the first significant digit only moves the scale, so it takes
      // no room in buf.
      if (nd == 0 && c == '0') {
        ++frac;
      } else if (nd < max_digits) {
        buf[nd++] = c;
        ++frac;
      }
    } else if (!(nd == 0 && c == '0')) {
      if (nd < max_digits) {
        buf[nd++] = c;
      } else {
        // A dropped integer digit still makes the number ten times larger; a dropped fraction
        // digit does not, so it is not counted.
        ++shift;
      }
    }
  };
  for (; i < n; ++i) {
    char c = s[i];
    if (is_digit(c)) {
      digit(c);
    } else if (is_blank(c)) {
      if (blank_zero) digit('0');
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return false;
  bool has_exponent = false;
  long ex = 0;
  if (i < n) {
    char c = s[i];
    bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
    if (!letter && c != '+' && c != '-') return false;
    if (letter) {
      ++i;
      while (i < n && is_blank(s[i])) ++i;
    }
    bool ex_negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      ex_negative = s[i] == '-';
      ++i;
    } else if (!letter) {
      return false;
    }
    bool ex_digit = false;
    for (; i < n; ++i) {
      char d = s[i];
      if (is_blank(d)) {
        if (!blank_zero) continue;
        d = '0';
      }
      if (!is_digit(d)) return false;
      ex_digit = true;
      // Stops growing here so that a long exponent cannot overflow, while its remaining characters
      // are still checked.
      if (ex < 100000) ex = ex * 10 + (d - '0');
    }
    if (!ex_digit) return false;
    if (ex_negative) ex = -ex;
    has_exponent = true;
  }
  // A written point overrides decimals: with decimals 2, "12345" is 123.45 but "1234.5" stays as
  // written.
  if (!point) frac = decimals;
  if (!has_exponent) ex = -scale;
  // Zero leaves before the range checks, so "0E999" is 0 and not an overflow.
  if (nd == 0) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  long e10 = ex + shift - frac;
  long magnitude = static_cast<long>(nd) + e10;  // value ~ 0.ddd x 10^magnitude
  // These bounds lie just outside the range of a double and keep e10 short enough for the 16 spare
  // bytes of buf.
  if (magnitude > 310) return false;
  if (magnitude < -330) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  std::size_t len = nd;
  buf[len++] = 'e';
  auto r = std::to_chars(buf + len, buf + sizeof buf, e10);
  double v = 0;
  auto got = std::from_chars(buf, r.ptr, v, std::chars_format::scientific);
  if (got.ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow with the same code; the magnitude tells them
    // apart.
    if (magnitude > 0) return false;
    v = 0;
  } else if (got.ec != std::errc()) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

bool read_integer_field(const char* s, std::size_t n, bool blank_zero, int& value) {
  std::size_t i = 0;
  bool negative = false;
  if (!start_field(s, n, i, negative)) {
    value = 0;
    return true;
  }
  long long v = 0;
  bool any = false;
  for (; i < n; ++i) {
    char c = s[i];
    if (is_blank(c)) {
      if (!blank_zero) continue;
      c = '0';
    }
    if (!is_digit(c)) return false;
    any = true;
    v = v * 10 + (c - '0');
    // Admits 2147483648 because a minus sign makes it the lowest int; without one, the check after
    // the loop rejects it.
    if (v > 2147483648LL) return false;
  }
  if (!any) return false;
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace fio
