// Short right-justified texts of a number with 2, 3 or 4 significant digits, for map
// labels, legends and the real question's default.

#include <cmath>
#include <string>

#include "console/con.h"

namespace con {

namespace {

struct Text_Rule {
  int width;
  int digits;            // significant digits
  double positive_limit;  // positive values from here up use the exponent form
  double negative_limit;  // negative values from here down use the exponent form
  const char* f_format;
};

// The exponent form is 1P,Ew.d with d = digits - 1.
constexpr Text_Rule rule_8{8, 2, 99999999.5, -9999999.5, "(F17.7)"};
constexpr Text_Rule rule_9{9, 3, 999999999.5, -99999999.5, "(F19.8)"};
constexpr Text_Rule rule_10{10, 4, 999999999.5, -99999999.5, "(F20.9)"};

std::string right_justified(std::string_view t, int width) {
  std::string r(static_cast<std::size_t>(width) > t.size() ? width - t.size() : 0, ' ');
  r.append(t);
  return r;
}

// Mantissa and exponent of an E-form text such as " 1.500E-06" or, for exponents of
// three digits, "-1.234-100" (the E gives way to the third digit).
bool split_exponent_form(std::string_view t, std::string& mantissa, int& exponent) {
  std::size_t first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  t.remove_prefix(first);
  std::size_t e = t.find_first_of("Ee");
  std::size_t sign_pos;
  if (e != std::string_view::npos) {
    sign_pos = e + 1;
    mantissa.assign(t.substr(0, e));
  } else {
    sign_pos = t.find_last_of("+-");
    if (sign_pos == std::string_view::npos || sign_pos == 0) return false;
    mantissa.assign(t.substr(0, sign_pos));
  }
  std::string_view ex = t.substr(sign_pos);
  bool negative = false;
  if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) {
    negative = ex[0] == '-';
    ex.remove_prefix(1);
  }
  if (ex.empty() || mantissa.find('.') == std::string::npos) return false;
  int v = 0;
  for (char c : ex) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  exponent = negative ? -v : v;
  return true;
}

// Exponent form with the decimals' trailing zeros, a "+" of the exponent and its
// leading zero removed: 1E10, 1.5E-6, -3E12. Exponents of three digits keep all three
// (1E100, -1.23E-100), and give up decimals when the text would not fit.
std::string exponent_form(double x, const Text_Rule& r) {
  for (int decimals = r.digits - 1; decimals >= 0; --decimals) {
    std::string format = "(1P,E" + std::to_string(r.width) + "." + std::to_string(decimals) + ")";
    std::string mantissa;
    int exponent = 0;
    if (!split_exponent_form(fio::format(format, x), mantissa, exponent)) continue;
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    std::string t = mantissa + "E" + std::to_string(exponent);
    if (static_cast<int>(t.size()) <= r.width) return right_justified(t, r.width);
  }
  return std::string(r.width, '*');
}

std::string fixed_form(double x, const Text_Rule& r) {
  const double a = std::fabs(x);
  const int p = static_cast<int>(std::floor(std::log10(a)));
  const double f = std::pow(10.0, p - r.digits + 1);
  const double n = std::floor(a / f + 0.5);
  const double rounded = std::copysign(f * n, x);
  std::string t = fio::format(r.f_format, rounded);
  std::size_t point = t.find('.');
  if (point == std::string::npos) return exponent_form(x, r);
  const std::size_t len = t.size();
  if (len >= 2 && t.compare(len - 2, 2, "01") == 0) t[len - 1] = '0';  // rounding noise
  while (t.size() > point + 1 && t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  if (x > 0 && x < 1 && point > 0 && t[point - 1] == ' ') t[point - 1] = '0';
  std::size_t first = t.find_first_not_of(' ');
  std::string_view kept = std::string_view(t).substr(first);
  std::string text(kept);
  if (x < 0 && x > -1 && text.compare(0, 2, "-.") == 0 &&
      static_cast<int>(text.size()) < r.width)
    text = "-0" + text.substr(1);
  // Rounding may carry into a digit the width has no room for (99 999 999 in 8
  // characters rounds to 100 000 000): then only the exponent form reads right.
  if (static_cast<int>(text.size()) > r.width) return exponent_form(x, r);
  return right_justified(text, r.width);
}

std::string number_text(double x, const Text_Rule& r) {
  if (x == 0) return right_justified("0", r.width);
  if (std::isnan(x)) return right_justified("NaN", r.width);
  if (std::isinf(x)) return right_justified(x > 0 ? "Inf" : "-Inf", r.width);
  if (x > 0 ? (x >= r.positive_limit || x < 1.0e-5) : (x <= r.negative_limit || x > -1.0e-4))
    return exponent_form(x, r);
  return fixed_form(x, r);
}

}  // namespace

std::string DNumber_to_8Chars(double x) { return number_text(x, rule_8); }
std::string DNumber_to_9Chars(double x) { return number_text(x, rule_9); }
std::string DNumber_to_10Chars(double x) { return number_text(x, rule_10); }

}  // namespace con
