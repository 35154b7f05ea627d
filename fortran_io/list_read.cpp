// List-directed reading (READ(unit,*)) over text held in memory. Covariance files of
// hundreds of MB come through here, so values are parsed in place with from_chars.
#include <charconv>
#include <cstring>

#include "fortran_io/fio.h"
#include "fortran_io/number_input.h"

namespace fio {

namespace {

struct Separators {
  bool table[256] = {};
  constexpr Separators() {
    for (unsigned char c : {' ', '\t', ',', '/', '\r', '\n'}) table[c] = true;
  }
};
constexpr Separators separators;

inline bool is_separator(char c) { return separators.table[static_cast<unsigned char>(c)]; }

// Moves p past the end of its line (to the end of the text when the line has none).
void skip_rest_of_line(const char* t, std::size_t n, std::size_t& p, long& line) {
  if (p >= n) return;
  const void* nl = std::memchr(t + p, '\n', n - p);
  if (nl) {
    p = static_cast<std::size_t>(static_cast<const char*>(nl) - t) + 1;
    ++line;
  } else {
    p = n;
  }
}

bool read_integer(std::string_view t, int& value) {
  const char* p = t.data();
  const char* end = p + t.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end) return false;
  long long v = 0;
  for (; p < end; ++p) {
    unsigned d = static_cast<unsigned char>(*p) - '0';
    if (d > 9) return false;
    v = v * 10 + d;
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int>(v);
  return true;
}

bool read_real(std::string_view t, double& value) {
  const char* p = t.data();
  const char* end = p + t.size();
  // The common forms go straight through from_chars; it knows neither a leading '+',
  // nor D exponents, nor a bare exponent sign, and must not see "inf" or "nan".
  const char* q = (p < end && *p == '-') ? p + 1 : p;
  if (q < end && ((*q >= '0' && *q <= '9') || *q == '.')) {
    double v;
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == end) {
      value = v;
      return true;
    }
  }
  if (p == end) return false;
  double v;
  if (!read_real_field(p, t.size(), 0, 0, false, v)) return false;
  value = v;
  return true;
}

}  // namespace

List_Reader::Status List_Reader::read(std::span<const In_Item> items) {
  const char* t = text_.data();
  const std::size_t n = text_.size();
  std::size_t p = pos_;
  long line = line_;
  if (p >= n) return Status::end_of_file;
  Status status = Status::ok;
  bool after_value = false;  // a comma now is the separator after a value
  std::string quoted;
  std::size_t k = 0;
  while (k < items.size()) {
    while (p < n) {
      char c = t[p];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++p;
      } else if (c == '\n') {
        ++p;
        ++line;
      } else {
        break;
      }
    }
    if (p >= n) {
      status = Status::end_of_file;
      break;
    }
    char c = t[p];
    if (c == ',') {
      ++p;
      if (after_value) {
        after_value = false;
      } else {
        ++k;  // null value: the item keeps its value
      }
      continue;
    }
    if (c == '/') {
      ++p;
      break;
    }
    record_ = line + 1;
    // One value, possibly r*c or r* (r nulls).
    std::size_t b = p;
    long repeat = 1;
    if (c >= '0' && c <= '9') {
      std::size_t s = p;
      long r = 0;
      while (s < n && t[s] >= '0' && t[s] <= '9') {
        if (r < 100000000) r = r * 10 + (t[s] - '0');
        ++s;
      }
      if (s < n && t[s] == '*') {
        if (r == 0) {
          status = Status::error;
          break;
        }
        repeat = r;
        p = b = s + 1;
      }
    }
    std::string_view value;
    bool is_quoted = false;
    bool null = false;
    if (p < n && (t[p] == '\'' || t[p] == '"')) {
      char q = t[p++];
      quoted.clear();
      bool closed = false;
      while (p < n && t[p] != '\n') {
        if (t[p] == q) {
          if (p + 1 < n && t[p + 1] == q) {
            quoted.push_back(q);
            p += 2;
            continue;
          }
          ++p;
          closed = true;
          break;
        }
        quoted.push_back(t[p++]);
      }
      if (!closed) {
        status = Status::error;
        break;
      }
      value = quoted;
      is_quoted = true;
    } else {
      while (p < n && !is_separator(t[p])) ++p;
      value = std::string_view(t + b, p - b);
      null = value.empty();  // "r*" followed by a separator
    }
    after_value = true;
    if (null) {
      k += std::min<std::size_t>(repeat, items.size() - k);
      continue;
    }
    for (long r = 0; r < repeat && k < items.size(); ++r, ++k) {
      const In_Item& it = items[k];
      bool ok = false;
      switch (it.kind) {
        case In_Item::Kind::real: ok = !is_quoted && read_real(value, *it.r); break;
        case In_Item::Kind::integer: ok = !is_quoted && read_integer(value, *it.i); break;
        case In_Item::Kind::text:
          it.s->assign(value.substr(0, std::min(value.size(), it.len)));
          it.s->resize(it.len, ' ');
          ok = true;
          break;
      }
      if (!ok) {
        status = Status::error;
        break;
      }
    }
    if (status != Status::ok) break;
  }
  // The rest of the last record used is skipped.
  skip_rest_of_line(t, n, p, line);
  pos_ = p;
  line_ = line;
  return status;
}

List_Reader::Status List_Reader::read(int& i, int& j, double& value) {
  const char* t = text_.data();
  const std::size_t n = text_.size();
  std::size_t p = pos_;
  long line = line_;
  // Blank lines before the record, as read() skips them.
  while (p < n && (t[p] == ' ' || t[p] == '\t' || t[p] == '\r' || t[p] == '\n')) {
    if (t[p] == '\n') ++line;
    ++p;
  }
  // Three plain values on this line, blanks between them; anything else (a comma, a
  // slash, a repeat count, a quote, a line end, a value that does not read) is left to the
  // general reader, which then gives the same answer from the same start.
  std::string_view token[3];
  bool plain = true;
  for (int k = 0; k < 3 && plain; ++k) {
    while (k > 0 && p < n && (t[p] == ' ' || t[p] == '\t' || t[p] == '\r')) ++p;
    const std::size_t b = p;
    while (p < n && !is_separator(t[p])) ++p;
    token[k] = std::string_view(t + b, p - b);
    plain = !token[k].empty() && (k == 2 || (p < n && t[p] != ',' && t[p] != '/' && t[p] != '\n'));
  }
  int fi = 0, fj = 0;
  double fv = 0;
  if (!plain || !read_integer(token[0], fi) || !read_integer(token[1], fj) || !read_real(token[2], fv)) {
    const In_Item items[] = {i, j, value};
    return read(items);
  }
  i = fi;
  j = fj;
  value = fv;
  record_ = line + 1;
  skip_rest_of_line(t, n, p, line);
  pos_ = p;
  line_ = line;
  return Status::ok;
}

bool list_read(std::string_view record, std::span<const In_Item> items) {
  List_Reader r(record);
  return r.read(items) != List_Reader::Status::error;
}

}  // namespace fio
