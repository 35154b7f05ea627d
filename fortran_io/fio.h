// Fortran-style formatted input and output: one format engine for every record the
// program writes (screen, log, Map_Tools.ini, .ai) and for the data-line formats that
// .GPS and misfit files carry on their second line; list-directed reading; text files
// with CR LF records.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <array>
#include <memory>

namespace fio {

// A format text that does not parse. Formats written in the code are fixed, so this is a
// program fault; formats read from files are checked through read_record's result instead.
struct Format_Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One output item.
class Arg {
 public:
  enum class Kind { integer, real, text, logical };
  Arg(int v) : kind(Kind::integer), i(v) {}
  Arg(long v) : kind(Kind::integer), i(v) {}
  Arg(long long v) : kind(Kind::integer), i(v) {}
  Arg(unsigned v) : kind(Kind::integer), i(v) {}
  Arg(unsigned long v) : kind(Kind::integer), i(static_cast<long long>(v)) {}
  Arg(double v) : kind(Kind::real), r(v) {}
  Arg(float v) : kind(Kind::real), r(v) {}
  Arg(bool v) : kind(Kind::logical), b(v) {}
  Arg(char c) = delete;  // a single character is a text: pass std::string_view(&c, 1)
  Arg(const char* v) : kind(Kind::text), s(v) {}
  Arg(std::string_view v) : kind(Kind::text), s(v) {}
  Arg(const std::string& v) : kind(Kind::text), s(v) {}

  Kind kind;
  long long i = 0;
  double r = 0;
  std::string_view s;
  bool b = false;
};

// Renders the items through the format and appends the records to out, separated by
// '\n' (no '\n' after the last one; the first record continues whatever out ends with).
// Returns false when the format ended with '$' (no advance after the last record), true
// otherwise. Throws Format_Error for a format that does not parse, an item of the wrong
// kind for its descriptor (a real for I, an integer for F, a number for A, ...), a scale
// factor outside what E or D allows, and items left over with no data descriptor.
// Each distinct format text is parsed once (a per-thread cache).
bool render(std::string& out, std::string_view format, std::span<const Arg> args);

// The records as one text, separated by '\n'.
template <class... A>
std::string format(std::string_view fmt, const A&... a) {
  std::array<Arg, sizeof...(A)> args{Arg(a)...};
  std::string out;
  render(out, fmt, args);
  return out;
}

// Output text file: every record ends with CR LF.
class Text_Out {
 public:
  Text_Out() = default;
  Text_Out(const Text_Out&) = delete;
  Text_Out& operator=(const Text_Out&) = delete;
  ~Text_Out();
  bool open(const std::string& path);  // creates or truncates
  // Creates a new file; false when the name exists already (a dangling link included).
  bool create(const std::string& path);
  bool is_open() const { return f_ != nullptr; }
  void record(std::string_view text);  // one record, then CR LF
  template <class... A>
  void write(std::string_view fmt, const A&... a) {
    std::array<Arg, sizeof...(A)> args{Arg(a)...};
    write_args(fmt, args);
  }
  void write_args(std::string_view fmt, std::span<const Arg> args);
  // False after a write without line advance ("$"): the next text continues its record.
  bool at_record_start() const { return at_record_start_; }
  bool good() const;  // no write error so far
  void flush();
  bool close();  // false when a write failed
 private:
  bool open_mode(const std::string& path, const char* mode);
  std::FILE* f_ = nullptr;
  std::string buf_;
  bool failed_ = false;
  bool at_record_start_ = true;
};

// Input text file, held in memory whole: lines come without their '\n' and without one
// trailing CR.
class Text_In {
 public:
  // False when it does not exist, cannot be read or is not a regular file (a folder, a
  // device, a pipe).
  bool open(const std::string& path);
  bool is_open() const { return open_; }
  bool next(std::string_view& line);  // false at end of file; the view lives until close
  bool next(std::string& line);
  void rewind();
  void backspace();  // the last line read is read again
  long line_number() const { return line_; }  // lines read so far
  std::string_view text() const { return data_; }  // the whole file
  void close();
 private:
  std::string data_;
  std::size_t pos_ = 0;  // start of the next line
  long line_ = 0;
  bool open_ = false;
};

// One input item, bound to the variable it fills.
class In_Item {
 public:
  enum class Kind { real, integer, text };
  In_Item(double& v) : kind(Kind::real), r(&v) {}
  In_Item(int& v) : kind(Kind::integer), i(&v) {}
  In_Item(std::string& v, std::size_t length) : kind(Kind::text), s(&v), len(length) {}
  Kind kind;
  double* r = nullptr;
  int* i = nullptr;
  std::string* s = nullptr;
  std::size_t len = 0;  // a text item's declared length (what A without a width reads)
};

// A parsed format, for formats applied to many records.
class Format {
 public:
  // Parses the text up to its closing parenthesis (the rest is ignored). On failure
  // returns false and says why in *error; so also for a format whose one pass takes more
  // than 100000 descriptors (nested repeat counts), which no data line needs.
  bool parse(std::string_view text, std::string* error = nullptr);
  // The same for a format that data are read with: it also refuses a zero width.
  bool parse_for_input(std::string_view text, std::string* error = nullptr);
  bool valid() const { return valid_; }
  struct Node;  // the engine's own tree
  std::shared_ptr<const Node> root;
 private:
  bool valid_ = false;
};

// Formatted read of one record (and, after a slash or a format reversion, of the
// following ones, which next_record supplies). A record shorter than the format needs
// reads as if padded with blanks; a field cut by the end of the record is what the record
// holds (so A12 for a 9-character item keeps the record's own last characters). Returns
// false when a field does not read as its item, a descriptor does not fit its item, the
// format holds a literal, or the records run out. Infinite or NaN fields and values
// beyond the double range do not read; an underflow reads as 0.
bool read_record(std::string_view record, const Format& fmt, std::span<const In_Item> items,
                 bool (*next_record)(void* ctx, std::string_view& rec) = nullptr, void* ctx = nullptr);

// List-directed reading over text held in memory, as READ(unit,*) does it: each read
// starts at a new record, values may continue on later records, the rest of the last
// record used is skipped; a slash ends the read and leaves the remaining items as they are.
// Separators are blanks, commas and line ends; two commas give a null value (the item
// keeps its value); r*c repeats c, r* gives r nulls. Integers take no point, exponent or
// value beyond 32 bits; numbers take no quoted or plain word. end_of_file: the text ended
// before the items were all read (also in the middle of a read; the values read so far
// are kept). After an error the next read starts on the following record.
class List_Reader {
 public:
  enum class Status { ok, end_of_file, error };
  explicit List_Reader(std::string_view text) : text_(text) {}
  // Reads from byte `start` of the text on, a record's first byte; record numbers count
  // from there (a reader of one piece of a large text).
  List_Reader(std::string_view text, std::size_t start) : text_(text), pos_(start) {}
  Status read(std::span<const In_Item> items);
  // The same as read({i, j, value}), quicker for the common record of a covariance file:
  // the three values on one line, separated by blanks.
  Status read(int& i, int& j, double& value);
  long record_number() const { return record_; }  // 1-based number of the last record used
  long records_passed() const { return line_; }    // line ends passed so far
 private:
  std::string_view text_;
  std::size_t pos_ = 0;  // start of the record the next read begins with
  long line_ = 0;        // records before pos_
  long record_ = 0;
};

// List-directed read of a single record given as text (a typed answer, a line of a file).
// Returns false when an item does not read; items past the values given keep their value.
bool list_read(std::string_view record, std::span<const In_Item> items);

}  // namespace fio
