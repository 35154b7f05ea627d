// The format engine against gfortran: every row of the write and read case tables is
// run through fio and through gfortran (golden.f90, run at build time), and the two
// outputs must be the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fortran_io/fio.h"
#include "tests/common/files.h"

namespace {

// Strips blanks only; tabs stay. A text of nothing but blanks gives an empty string.
std::string trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  std::size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

struct Row {
  // Counts the data rows from 1, not the lines of the file, to agree with the "#n" marks in the
  // golden output.
  int number = 0;
  std::string kinds, format, rest;
};

// Rows "kinds | format | rest" of a case table, comments and blank lines skipped.
std::vector<Row> table_rows(const char* path) {
  std::vector<Row> rows;
  std::istringstream in(test_common::read_file(path));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || trim(line).empty()) continue;
    // Only the first two bars split a row, so the rest may contain bars but the kinds and the
    // format may not.
    std::size_t p1 = line.find('|');
    std::size_t p2 = line.find('|', p1 + 1);
    Row r;
    r.number = ++n;
    r.kinds = trim(line.substr(0, p1));
    r.format = trim(line.substr(p1 + 1, p2 - p1 - 1));
    r.rest = line.substr(p2 + 1);
    rows.push_back(r);
  }
  return rows;
}

// The output gfortran gave for each row: the text between the row's "#n" line and the next.
std::vector<std::string> golden_blocks(const char* path, std::size_t rows) {
  std::string g = test_common::read_file(path);
  std::vector<std::string> blocks;
  std::size_t at = 0;
  for (std::size_t k = 1; k <= rows; ++k) {
    // The newline belongs to the mark, so that "#1" does not match the start of "#12". For "#1", "
    // 12", "#2", "ERROR" on four lines the blocks are " 12\n" and "ERROR\n".
    std::string mark = "#";
    mark += std::to_string(k);
    mark += '\n';
    std::size_t m = g.find(mark, at);
    // A missing mark ends the search with too few blocks, which the callers catch by comparing the
    // count with the rows.
    if (m == std::string::npos) break;
    if (k > 1) blocks.push_back(g.substr(at, m - at));
    at = m + mark.size();
  }
  // The last row has no mark after it, so its block runs to the end of the file.
  blocks.push_back(g.substr(at));
  return blocks;
}

// Blank-separated values; texts in quotes with doubled quotes inside.
std::vector<std::string> value_tokens(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    std::string t;
    if (s[i] == '\'') {
      ++i;
      while (i < s.size()) {
        if (s[i] == '\'') {
          // A doubled quote stands for one quote and does not end the text: 'it''s' 5 gives the
          // tokens it's and 5.
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            t.push_back('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.push_back(s[i++]);
      }
    } else {
      while (i < s.size() && s[i] != ' ') t.push_back(s[i++]);
    }
    // An empty quoted text is stored as well, which keeps the tokens in step with the kinds.
    out.push_back(t);
  }
  return out;
}

std::string shown(const std::string& s) {
  std::string o;
  for (char c : s) o += c == '\n' ? std::string("\\n") : std::string(1, c);
  return "\"" + o + "\"";
}

TEST(FormatGolden, WriteTableMatchesGfortran) {
  auto rows = table_rows(FIO_WRITE_TABLE);
  // A table that came out empty or cut short would otherwise pass with little or nothing compared.
  ASSERT_GT(rows.size(), 100u);
  auto golden = golden_blocks(FIO_WRITE_GOLDEN, rows.size());
  ASSERT_EQ(golden.size(), rows.size()) << "the golden file does not hold every row";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Row& r = rows[k];
    std::string kinds = r.kinds;
    // A leading '!' marks a row that both fio and gfortran must refuse; '?' marks one that fio
    // must refuse whatever gfortran wrote.
    char fault = (kinds[0] == '!' || kinds[0] == '?') ? kinds[0] : 0;
    if (fault) kinds.erase(0, 1);
    // A lone dash means no items. It is tested after the fault mark is removed, so "!-" works too.
    if (kinds == "-") kinds.clear();
    std::vector<std::string> tok = value_tokens(r.rest);
    ASSERT_EQ(tok.size(), kinds.size()) << "row " << r.number;
    std::vector<std::string> texts;
    // The arguments are built from views of these strings. With the room reserved, push_back does
    // not move the strings, which could leave earlier views dangling.
    texts.reserve(tok.size());
    std::vector<fio::Arg> args;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      switch (kinds[i]) {
        case 'R': args.emplace_back(std::strtod(tok[i].c_str(), nullptr)); break;
        case 'I': args.emplace_back(std::atoll(tok[i].c_str())); break;
        case 'L': args.emplace_back(tok[i] == "T"); break;
        default:
          texts.push_back(tok[i]);
          args.emplace_back(std::string_view(texts.back()));
          break;
      }
    }
    std::string out;
    bool threw = false;
    try {
      // render returns false when the format ends with $ and holds the record open, so the newline
      // is added only for a finished record.
      if (fio::render(out, r.format, args)) out += "\n";
    } catch (const fio::Format_Error&) {
      threw = true;
    }
    if (fault) {
      EXPECT_TRUE(threw) << "row " << r.number << " " << r.format << " should be refused";
      if (fault == '!') {
        EXPECT_EQ(golden[k], "ERROR\n") << "row " << r.number << " " << r.format;
      }
      continue;
    }
    EXPECT_FALSE(threw) << "row " << r.number << " " << r.format;
    EXPECT_EQ(shown(out), shown(golden[k])) << "row " << r.number << ": " << r.format << " with" << r.rest;
  }
}

// Takes what stands between brackets, blanks included, and ignores the text between them: "[a b]
// [c]" gives "a b" and "c". A record cannot contain a closing bracket.
std::vector<std::string> record_list(std::string_view s) {
  std::vector<std::string> recs;
  std::size_t p = s.find('[');
  while (p != std::string_view::npos) {
    std::size_t q = s.find(']', p + 1);
    recs.emplace_back(s.substr(p + 1, q - p - 1));
    p = s.find('[', q + 1);
  }
  return recs;
}

struct Records {
  const std::vector<std::string>* recs;
  // Starts at 1 because record 0 is handed to read_record directly.
  std::size_t next = 1;
};

// Supplies further records when a format needs them, and returns false once they run out. The view
// points into the caller's list, which has to outlive the read.
bool next_record(void* ctx, std::string_view& rec) {
  auto* r = static_cast<Records*>(ctx);
  if (r->next >= r->recs->size()) return false;
  rec = (*r->recs)[r->next++];
  return true;
}

TEST(FormatGolden, ReadTableMatchesGfortran) {
  auto rows = table_rows(FIO_READ_TABLE);
  ASSERT_GT(rows.size(), 50u);
  auto golden = golden_blocks(FIO_READ_GOLDEN, rows.size());
  ASSERT_EQ(golden.size(), rows.size()) << "the golden file does not hold every row";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Row& r = rows[k];
    std::string item_text = r.kinds;
    bool refused = item_text[0] == '?';
    if (refused) item_text.erase(0, 1);
    // Kinds are separate words here, as in "R I A5", because a text item carries its length.
    std::vector<std::string> kinds = value_tokens(item_text);
    // Items that the read leaves alone keep these start values and are printed with them, so they
    // take part in the comparison. The vectors get their full size first because the items refer
    // to their elements.
    std::vector<double> reals(kinds.size(), -7.5);
    std::vector<int> ints(kinds.size(), -77);
    std::vector<std::string> texts(kinds.size());
    std::vector<fio::In_Item> items;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i] == "R") {
        items.emplace_back(reals[i]);
      } else if (kinds[i] == "I") {
        items.emplace_back(ints[i]);
      } else {
        std::size_t len = std::stoul(kinds[i].substr(1));
        texts[i] = "init";
        // Pads or cuts the start text to the item's length: A6 starts as "init" and two blanks, A2
        // as "in".
        texts[i].resize(len, ' ');
        items.emplace_back(texts[i], len);
      }
    }
    std::vector<std::string> recs = record_list(r.rest);
    std::string status;
    // A star selects list-directed reading, where the records are joined into one text and an
    // error is told apart from the end of the file. A formatted read reports just FAIL.
    if (r.format == "*") {
      std::string text;
      for (auto& s : recs) text += s + "\n";
      fio::List_Reader reader(text);
      auto st = reader.read(items);
      if (st == fio::List_Reader::Status::error) status = "ERROR\n";
      if (st == fio::List_Reader::Status::end_of_file) status = "EOF\n";
    } else {
      fio::Format f;
      Records ctx{&recs};
      // The order matters: the format is parsed before use, and the test for an empty list
      // protects recs[0].
      bool ok = f.parse(r.format) && !recs.empty() && fio::read_record(recs[0], f, items, next_record, &ctx);
      if (!ok) status = "FAIL\n";
    }
    std::string out = status;
    // After a failed read only the status word is compared, not what the items hold.
    if (status.empty()) {
      char buf[64];
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == "R") {
          std::uint64_t bits;
          std::memcpy(&bits, &reals[i], 8);
          std::snprintf(buf, sizeof buf, "R %016llX\n", static_cast<unsigned long long>(bits));
          out += buf;
        } else if (kinds[i] == "I") {
          out += "I " + std::to_string(ints[i]) + "\n";
        } else {
          out += "A [" + texts[i] + "]\n";
        }
      }
    }
    if (refused) {
      // Either word will do, since the row may be formatted or list-directed; reaching the end of
      // the file does not count as a refusal.
      EXPECT_TRUE(out == "FAIL\n" || out == "ERROR\n") << "row " << r.number << " should fail: " << r.format;
      continue;
    }
    EXPECT_EQ(out, golden[k]) << "row " << r.number << ": " << r.kinds << " | " << r.format << " |" << r.rest;
  }
}

}  // namespace
