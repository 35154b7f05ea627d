// Parsing of format texts in Fortran edit-descriptor notation, with a cache so that a
// format written in the code is parsed once however many records it renders.
#include <climits>
#include <unordered_map>

#include "fortran_io/format_tree.h"

namespace fio {

namespace {

using Node = Format::Node;
using Op = Node::Op;

// Bounds widths, digits and scale factors. Repeat counts, X counts and tab positions go by the
// larger default limit of number().
constexpr long long max_width = 1000;

// Thrown by Parser::fail and caught in parsed_format, which turns it into a null result and an
// error text.
struct Parse_Failure {
  std::string why;
};

// Recursive descent with one cursor, p_: list() reads a group and calls item() for each entry,
// which calls list() again for a nested group. Blanks are skipped between tokens and even between
// the digits of a number, so "F1 0.2" reads as F10.2; literals and Hollerith texts are taken
// character by character.
class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  // Parses "( ... )" and returns the position just past the closing parenthesis.
  std::size_t parse(Node& root) {
    skip();
    if (!eat('(')) fail("a format begins with '('");
    list(root, 0);
    root.repeat = 1;
    // Reversion restarts at the last group of the top level, or at the beginning.
    root.reversion = 0;
    // In (I5,2(F8.2),A3) the last group is items[1], so a reader with items left over goes on with
    // 2(F8.2), its repeat count included, and then A3.
    for (std::size_t k = root.items.size(); k-- > 0;) {
      if (root.items[k].op == Op::group) {
        root.reversion = k;
        break;
      }
    }
    return p_;
  }

 private:
  std::string_view t_;
  std::size_t p_ = 0;

  [[noreturn]] void fail(const std::string& why) { throw Parse_Failure{why}; }

  void skip() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t')) ++p_;
  }
  // Returns the next non-blank character in upper case, or -1 at the end. It leaves p_ on that
  // character, so callers may consume it with a plain ++p_.
  int peek() {
    skip();
    return p_ < t_.size() ? up(t_[p_]) : -1;
  }
  // The cast keeps bytes above 127 positive, so none can be taken for the -1 that marks the end.
  static int up(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : static_cast<unsigned char>(c); }
  bool eat(char c) {
    if (peek() == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool digit_next() {
    int c = peek();
    return c >= '0' && c <= '9';
  }
  int number(long long limit = 100000000) {
    if (!digit_next()) fail("a number is missing");
    long long v = 0;
    while (digit_next()) {
      v = v * 10 + (t_[p_++] - '0');
      // Checked after every digit, so v cannot overflow however long the number is, and the result
      // fits an int.
      if (v > limit) fail("a number is larger than " + std::to_string(limit));
    }
    return static_cast<int>(v);
  }
  // Widths, digits and scale factors stay small enough for fixed conversion buffers.
  int width() { return number(max_width); }
  int opt_number(int dflt) { return digit_next() ? number() : dflt; }

  // Items up to the closing parenthesis of the group, which is consumed.
  void list(Node& g, int depth) {
    // Bounds the recursion, so that a long run of opening parentheses cannot exhaust the stack.
    if (depth > 50) fail("groups are nested too deeply");
    g.op = Op::group;
    for (;;) {
      int c = peek();
      if (c < 0) fail("the closing ')' is missing");
      if (c == ')') {
        ++p_;
        return;
      }
      // Commas are skipped wherever an item may start, so they are optional where the text is
      // unambiguous: (I5F8.2) reads like (I5,F8.2).
      if (c == ',') {
        ++p_;
        continue;
      }
      item(g, depth);
    }
  }

  // Reads an optional leading number before the descriptor letter, because the letter decides what
  // it means: a repeat count, a scale factor for P, a distance for X or a length for H.
  void item(Node& g, int depth) {
    Node n;
    int c = peek();
    bool has_count = false;
    bool negative = false;
    int count = 1;
    if (c == '+' || c == '-') {
      negative = c == '-';
      ++p_;
      if (!digit_next()) fail("a sign must be followed by a scale factor");
      count = width();
      if (peek() != 'P') fail("a sign must be followed by a scale factor");
      has_count = true;
      // p_ still stands on the P, so the shared ++p_ below consumes it as it does any other
      // descriptor letter.
      c = 'P';
    } else if (c >= '0' && c <= '9') {
      count = number();
      has_count = true;
      c = peek();
    }
    if (c < 0) fail("the format ends inside an item");
    ++p_;
    switch (c) {
      case '(':
        if (has_count && count == 0) fail("a repeat count must be positive");
        list(n, depth + 1);
        n.repeat = count;
        break;
      case '\'':
      case '"':
        if (has_count) fail("a literal cannot have a repeat count");
        n.op = Op::literal;
        literal(static_cast<char>(c), n.text);
        break;
      case 'H':
        if (!has_count || count == 0) fail("H needs a character count");
        // p_ is at most the text's size here, so the unsigned subtraction cannot wrap.
        if (t_.size() - p_ < static_cast<std::size_t>(count)) fail("the Hollerith text is cut short");
        n.op = Op::literal;
        // Exactly count characters are taken as they stand, quotes and parentheses included: 3HA)B
        // holds the text A)B.
        n.text.assign(t_.substr(p_, count));
        p_ += count;
        break;
      case 'P':
        if (!has_count) fail("P needs a scale factor");
        // A signed factor was already bounded by width(); an unsigned one came through number()
        // with its larger limit.
        if (count > max_width) fail("the scale factor is too large");
        n.op = Op::scale;
        n.n = negative ? -count : count;
        break;
      case 'X':
        n.op = Op::X;
        // The count becomes a distance in one node, not a repeat: 3X moves three columns in one
        // step.
        n.n = has_count ? count : 1;
        break;
      case '/':
        n.op = Op::slash;
        n.repeat = has_count ? count : 1;
        if (n.repeat == 0) fail("a repeat count must be positive");
        break;
      case ':':
        if (has_count) fail("':' cannot have a count");
        n.op = Op::colon;
        break;
      case '$':
      case '\\':
        if (has_count) fail("'$' cannot have a count");
        n.op = Op::dollar;
        break;
      case 'T': {
        if (has_count) fail("T cannot have a repeat count");
        int c2 = peek();
        if (c2 == 'L' || c2 == 'R') {
          ++p_;
          n.op = c2 == 'L' ? Op::TL : Op::TR;
          n.n = number();
        } else {
          n.op = Op::T;
          n.n = number();
          // Positions count from 1, and the reader sets its column to n - 1.
          if (n.n == 0) fail("T needs a position of 1 or more");
        }
        break;
      }
      case 'S': {
        int c2 = peek();
        if (c2 == 'P') {
          ++p_;
          n.op = Op::sign_plus;
        } else {
          // S and SS give the same node. A following letter that is neither P nor S is left for
          // the next item.
          if (c2 == 'S') ++p_;
          n.op = Op::sign_default;
        }
        if (has_count) fail("S, SP and SS cannot have a count");
        break;
      }
      case 'B':
        if (peek() == 'N' || peek() == 'Z') {
          if (has_count) fail("BN and BZ cannot have a count");
          // peek() has put p_ on the letter but returns it in upper case, so the raw text is
          // compared in both cases.
          n.op = t_[p_] == 'N' || t_[p_] == 'n' ? Op::blank_null : Op::blank_zero;
          ++p_;
          break;
        }
        data(n, Op::B);
        break;
      case 'I': data(n, Op::I); break;
      case 'O': data(n, Op::O); break;
      case 'Z': data(n, Op::Z); break;
      case 'F': data(n, Op::F); break;
      case 'D': data(n, Op::D); break;
      case 'G': data(n, Op::G); break;
      case 'L': data(n, Op::L); break;
      case 'A': data(n, Op::A); break;
      case 'E':
        // The second letter must be looked at first, because data() expects p_ to be at the width.
        if (peek() == 'S') {
          ++p_;
          data(n, Op::ES);
        } else if (peek() == 'N') {
          ++p_;
          data(n, Op::EN);
        } else {
          data(n, Op::E);
        }
        break;
      default:
        fail(std::string("unknown edit descriptor '") + static_cast<char>(c) + "'");
    }
    if (is_data(n.op)) {
      // Counts on data descriptors are checked here once for all of them: 3F8.2 becomes one node
      // with repeat 3, w 8 and d 2.
      if (has_count && count == 0) fail("a repeat count must be positive");
      n.repeat = count;
    }
    // has_data climbs from nested groups to the root, so each group tells whether a data
    // descriptor lies anywhere below it.
    if (n.op == Op::group) {
      g.has_data = g.has_data || n.has_data;
    } else if (is_data(n.op)) {
      g.has_data = true;
    }
    g.items.push_back(std::move(n));
  }

  // Works on the raw text, so blanks and letter case survive. A doubled quote stands for one, so
  // 'it''s' gives it's, and the other kind of quote is an ordinary character.
  void literal(char quote, std::string& out) {
    for (;;) {
      if (p_ >= t_.size()) fail("a literal is not closed");
      char ch = t_[p_++];
      if (ch == quote) {
        if (p_ < t_.size() && t_[p_] == quote) {
          out.push_back(quote);
          ++p_;
          continue;
        }
        return;
      }
      out.push_back(ch);
    }
  }

  // Width, digits and exponent digits of a data descriptor.
  void data(Node& n, Op op) {
    n.op = op;
    switch (op) {
      case Op::A:
        // A bare A gets -1, which makes the reader take the item's declared length as the width.
        n.w = (digit_next() ? width() : -1);
        if (n.w == 0) fail("A needs a width of 1 or more");
        break;
      case Op::L:
        n.w = width();
        if (n.w == 0) fail("L needs a width of 1 or more");
        break;
      case Op::I:
      case Op::B:
      case Op::O:
      case Op::Z:
        n.w = width();
        if (eat('.')) n.d = width();
        // I5.3 passes and I3.5 fails. A width of 0 grows with the value, so it sets no bound on
        // the digits.
        if (n.w > 0 && n.d > n.w) fail("the minimum digits exceed the width");
        break;
      case Op::F:
        n.w = width();
        if (!eat('.')) fail("F needs a number of decimals (Fw.d)");
        n.d = width();
        break;
      case Op::E:
      case Op::ES:
      case Op::EN:
      case Op::D:
      case Op::G:
        n.w = width();
        // G0 may stand alone or carry digits, as in G0.5, but takes no exponent part.
        if (n.w == 0 && op == Op::G) {
          if (eat('.')) n.d = width();
          break;
        }
        if (n.w == 0) fail("a width of 0 is not allowed here");
        if (!eat('.')) fail("a number of digits is missing (w.d)");
        n.d = width();
        if (op != Op::D && peek() == 'E') {
          // An E after the digits is an exponent width only if a number follows. In E12.4ES10.2 it
          // starts the next descriptor, so the cursor goes back to it; E12.4,E10.2 needs its
          // comma.
          std::size_t save = p_;
          ++p_;
          if (digit_next()) {
            n.e = width();
            if (n.e == 0) fail("the exponent needs 1 digit or more");
          } else {
            p_ = save;
          }
        }
        break;
      default:
        break;
    }
  }
};

// The end is kept as an offset, not a view, because later calls find the entry with a text of
// their own.
struct Cache_Entry {
  std::shared_ptr<const Node> root;
  std::size_t end = 0;
};

// Being transparent, together with equal_to<>, lets find() take a string_view without building a
// string for each lookup.
struct Text_Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

// Returns the shared tree for a text, or null with the reason in *error; rest receives what
// follows the closing parenthesis. The whole text is the key, trailing part included. Failures are
// not stored, so a bad format is parsed anew on each call. The cache is per thread and needs no
// lock.
std::shared_ptr<const Format::Node> parsed_format(std::string_view text, std::string* error,
                                                  std::string_view* rest) {
  thread_local std::unordered_map<std::string, Cache_Entry, Text_Hash, std::equal_to<>> cache;
  auto found = cache.find(text);
  if (found == cache.end()) {
    auto root = std::make_shared<Node>();
    std::size_t end = 0;
    try {
      end = Parser(text).parse(*root);
    } catch (const Parse_Failure& f) {
      if (error) *error = f.why;
      return nullptr;
    }
    // A format read from a file may be different on every run, but a program sees few.
    if (cache.size() > 10000) cache.clear();
    // Any clearing comes before the insertion, so found stays valid. Trees still held by a Format
    // outlive it through their shared pointer.
    found = cache.emplace(std::string(text), Cache_Entry{std::move(root), end}).first;
  }
  if (rest) *rest = text.substr(found->second.end);
  return found->second.root;
}

namespace {

// Descriptors one pass through the format goes through (a record advance of a slash
// counts as one), held at `limit` + 1.
long long pass_steps(const Format::Node& g, long long limit) {
  // For 2(3F8.2,/) one round is 3 + 1 = 4 steps, and the group counts 8.
  long long once = 0;
  for (const Format::Node& n : g.items) {
    if (n.op == Format::Node::Op::group)
      once += pass_steps(n, limit);
    else if (is_data(n.op) || n.op == Format::Node::Op::slash)
      once += n.repeat;
    else
      ++once;
    if (once > limit) return limit + 1;
  }
  // Dividing the limit avoids a product that could overflow: with 4 steps a round and a limit of
  // 100000, a repeat above 25000 is refused.
  if (once > 0 && g.repeat > limit / once) return limit + 1;
  return once * g.repeat;
}

}  // namespace

bool Format::parse(std::string_view text, std::string* error) {
  root = parsed_format(text, error);
  // A format a file supplies is read once per data line: repeat counts nested far beyond
  // what a line can hold would keep each read going for ever.
  constexpr long long most_steps = 100000;
  if (root && pass_steps(*root, most_steps) > most_steps) {
    if (error) *error = "the format repeats its descriptors more than " + std::to_string(most_steps) + " times";
    // This Format lets go of the tree; the cached copy stays, so a later parse of the same text
    // runs this check again.
    root = nullptr;
  }
  valid_ = root != nullptr;
  return valid_;
}

namespace {

// The first data descriptor of zero width in the tree, or null.
const Format::Node* zero_width(const Format::Node& g) {
  for (const Format::Node& n : g.items) {
    if (n.op == Format::Node::Op::group) {
      if (const Format::Node* z = zero_width(n)) return z;
    } else if (is_data(n.op) && n.w == 0) {
      // A bare A has width -1, so it does not match here and remains usable for input.
      return &n;
    }
  }
  return nullptr;
}

}  // namespace

bool Format::parse_for_input(std::string_view text, std::string* error) {
  if (!parse(text, error)) return false;
  // A width of 0 asks the writer for as few characters as the value needs; a reader has
  // no field to take, and would read every value as 0 without a word.
  if (zero_width(*root)) {
    if (error) *error = "a width of 0 is allowed in output formats only";
    // Both members are reset, since parse() had already accepted the format and read_record looks
    // at each of them.
    root = nullptr;
    valid_ = false;
  }
  return valid_;
}

}  // namespace fio
