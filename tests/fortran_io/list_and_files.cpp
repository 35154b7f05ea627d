// List-directed reading over several records, typed answers, text files with CR LF, and
// the faults a format written in the code must show at once.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "fortran_io/fio.h"
#include "tests/common/files.h"

namespace {

using Status = fio::List_Reader::Status;

struct Triple {
  int i = -1, j = -1;
  double v = -1;
  std::array<fio::In_Item, 3> items() { return {fio::In_Item(i), fio::In_Item(j), fio::In_Item(v)}; }
};

TEST(ListReader, CovarianceTriplesOverSeveralRecords) {
  // Extra values on a record are skipped, a triple may continue on the next records,
  // blank records are passed over, CR LF line ends and D exponents read.
  fio::List_Reader r("1 1 4.0\n1 2 0.5 9 9\n2\n  2,2.5D-1\r\n\n3 3 1.0e0\r\n");
  Triple t;
  auto items = t.items();
  struct Want {
    int i, j;
    double v;
    long record;
  } want[] = {{1, 1, 4.0, 1}, {1, 2, 0.5, 2}, {2, 2, 0.25, 4}, {3, 3, 1.0, 6}};
  for (const Want& w : want) {
    ASSERT_EQ(r.read(items), Status::ok);
    EXPECT_EQ(t.i, w.i);
    EXPECT_EQ(t.j, w.j);
    EXPECT_EQ(t.v, w.v);
    EXPECT_EQ(r.record_number(), w.record);
  }
  EXPECT_EQ(r.read(items), Status::end_of_file);
  EXPECT_EQ(r.read(items), Status::end_of_file);
}

TEST(ListReader, WordErrorEndOfFileAndSlash) {
  {
    // A word where a number belongs is an error; the next read starts on the next record.
    fio::List_Reader r("1 x 2.0\n5 6 7\n");
    Triple t;
    auto items = t.items();
    EXPECT_EQ(r.read(items), Status::error);
    ASSERT_EQ(r.read(items), Status::ok);
    EXPECT_EQ(t.i, 5);
  }
  {
    // The text ends in the middle of a triple: end of file, what was read is kept.
    fio::List_Reader r("1 2\n");
    Triple t;
    auto items = t.items();
    EXPECT_EQ(r.read(items), Status::end_of_file);
    EXPECT_EQ(t.i, 1);
    EXPECT_EQ(t.j, 2);
    EXPECT_EQ(t.v, -1);
  }
  {
    // A slash ends the read with the other items unchanged; r*c fills several items.
    fio::List_Reader r("7 /\n3*4\n");
    Triple t;
    auto items = t.items();
    ASSERT_EQ(r.read(items), Status::ok);
    EXPECT_EQ(t.i, 7);
    EXPECT_EQ(t.j, -1);
    EXPECT_EQ(t.v, -1);
    // 3*4 gives the real item 4 too.
    ASSERT_EQ(r.read(items), Status::ok);
    EXPECT_EQ(t.i, 4);
    EXPECT_EQ(t.j, 4);
    EXPECT_EQ(t.v, 4.0);
  }
  {
    fio::List_Reader r("");
    Triple t;
    auto items = t.items();
    EXPECT_EQ(r.read(items), Status::end_of_file);
  }
}

TEST(ListRead, TypedAnswers) {
  struct Case {
    const char* answer;
    bool ok;
    double value;  // what the real item holds after the read (it starts at -1)
  } reals[] = {
      {"2.718281828", true, 2.718281828}, {"1e3", true, 1000}, {"1.5,2.5", true, 1.5},
      {"  -4 7", true, -4},               {"3d-2", true, 0.03}, {"abc", false, -1},
      {",", true, -1},                    {"/", true, -1},     {"", true, -1},
      {"'5'", false, -1},                 {"1.5.", false, -1}, {"+.5", true, 0.5},
  };
  for (const Case& c : reals) {
    double v = -1;
    std::array<fio::In_Item, 1> items{fio::In_Item(v)};
    EXPECT_EQ(fio::list_read(c.answer, items), c.ok) << c.answer;
    EXPECT_EQ(v, c.value) << c.answer;
  }
  struct Int_Case {
    const char* answer;
    bool ok;
    int value;
  } ints[] = {
      {"2147483647", true, 2147483647}, {"2147483648", false, -1}, {"-2147483648", true, -2147483647 - 1},
      {"3.5", false, -1},               {"1e3", false, -1},        {"12,13", true, 12},
      {"  42  ", true, 42},             {"4 2", true, 4},          {"x", false, -1},
  };
  for (const Int_Case& c : ints) {
    int v = -1;
    std::array<fio::In_Item, 1> items{fio::In_Item(v)};
    EXPECT_EQ(fio::list_read(c.answer, items), c.ok) << c.answer;
    EXPECT_EQ(v, c.value) << c.answer;
  }
  // Text items: a token or a quoted text, blank-padded or cut to the item's length.
  std::string s;
  std::array<fio::In_Item, 1> text{fio::In_Item(s, 6)};
  EXPECT_TRUE(fio::list_read("  name.gps rest", text));
  EXPECT_EQ(s, "name.g");
  EXPECT_TRUE(fio::list_read("'a b'", text));
  EXPECT_EQ(s, "a b   ");
}

std::string temp_path(const char* name) {
  return (std::filesystem::path(VELSIFT_TEST_BIN_DIR) / name).string();
}

TEST(TextOut, RecordsEndWithCrLf) {
  std::string path = temp_path("fio_text_out.txt");
  fio::Text_Out out;
  ASSERT_TRUE(out.open(path));
  out.record("plain");
  out.write("(I3,' items')", 12);
  out.write("('first',/,'second')");
  out.write("(' Press [Enter]...',$)");
  out.write("('after')");
  out.write("(3I2)", 1, 2, 3, 4);
  EXPECT_TRUE(out.good());
  EXPECT_TRUE(out.close());
  EXPECT_EQ(test_common::read_file(path),
            "plain\r\n 12 items\r\nfirst\r\nsecond\r\n Press [Enter]...after\r\n 1 2 3\r\n 4\r\n");
  std::filesystem::remove(path);

  fio::Text_Out bad;
  EXPECT_FALSE(bad.open(temp_path("no_such_folder/x.txt")));
  bad.record("x");
  EXPECT_FALSE(bad.good());
}

TEST(TextIn, LinesBackspaceRewind) {
  std::string path = temp_path("fio_text_in.txt");
  test_common::write_file(path, "a\r\nb\n\nx\ry\r\r\nlast");
  fio::Text_In in;
  ASSERT_TRUE(in.open(path));
  std::string_view line;
  const char* want[] = {"a", "b", "", "x\ry\r", "last"};
  for (const char* w : want) {
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(line, w);
  }
  EXPECT_FALSE(in.next(line));
  EXPECT_EQ(in.line_number(), 5);
  in.backspace();
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "last");
  in.backspace();
  in.backspace();
  EXPECT_EQ(in.line_number(), 3);
  std::string copy;
  ASSERT_TRUE(in.next(copy));
  EXPECT_EQ(copy, "x\ry\r");
  in.rewind();
  EXPECT_EQ(in.line_number(), 0);
  in.backspace();  // nothing read yet: stays at the start
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "a");
  in.close();
  EXPECT_FALSE(in.is_open());
  EXPECT_FALSE(in.open(temp_path("fio_no_such_file.txt")));
  std::filesystem::remove(path);
}

TEST(Format, FaultsOfFormatsInTheCode) {
  const char* bad[] = {"(I5", "I5", "(I5,Q3)", "(F5)", "(E10)", "('open)", "(2('x')", "(I5) trailing", "(0I5)"};
  for (const char* f : bad) {
    EXPECT_THROW(fio::format(f, 1), fio::Format_Error) << f;
  }
  // Items left over with nothing to take them.
  EXPECT_THROW(fio::format("('x')", 1), fio::Format_Error);
  EXPECT_THROW(fio::format("(I3,('x'))", 1, 2), fio::Format_Error);
  fio::Format f;
  std::string why;
  EXPECT_FALSE(f.parse("(2F10.4,Q5)", &why));
  EXPECT_FALSE(f.valid());
  EXPECT_NE(why.find("Q"), std::string::npos) << why;
  EXPECT_TRUE(f.parse(" (2F10.4, 1X, A) comment", &why));
  EXPECT_TRUE(f.valid());
}

TEST(Format, RenderAppendsAndReportsAdvance) {
  std::string out = "kept";
  std::array<fio::Arg, 1> args{fio::Arg(5)};
  EXPECT_TRUE(fio::render(out, "(' n=',I2)", args));
  EXPECT_EQ(out, "kept n= 5");
  out.clear();
  EXPECT_FALSE(fio::render(out, "(' n=',I2,$)", args));
  EXPECT_EQ(out, " n= 5");
  EXPECT_EQ(fio::format("(' ',I8,' GPS sites were read from ',A)", 12, std::string("x.gps")),
            "       12 GPS sites were read from x.gps");
  EXPECT_EQ(fio::format("(A,I2)", "a", 1, "b", 2), "a 1\nb 2");
  EXPECT_EQ(fio::format("('no items')"), "no items");
}

}  // namespace

namespace {

// The program runs with traps on invalid operations, division by zero and overflow:
// extreme values must pass through the engine without raising one.
TEST(Format, ExtremeValuesRaiseNoFloatingPointTrap) {
  std::feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  const double extremes[] = {1.7976931348623157e308, -1.7976931348623157e308, 4.9e-324, 2.2e-308,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  std::string out;
  for (double v : extremes) {
    for (const char* f : {"(F10.2)", "(E12.4)", "(1P,E12.4)", "(ES12.4)", "(EN12.3)", "(G12.4)", "(-3P,F8.0)",
                          "(D12.4)", "(F0.3)"}) {
      out = fio::format(f, v);
    }
  }
  fio::Format f;
  ASSERT_TRUE(f.parse("(-5P,F30.0)"));
  for (const char* field : {"1e400", "1.7976931348623157E308", "9e307", "1e-400", "2.5E-320", "Inf", "NaN"}) {
    double v = 0;
    std::array<fio::In_Item, 1> items{fio::In_Item(v)};
    fio::read_record(field, f, items);
    fio::list_read(field, items);
  }
  fedisableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  EXPECT_FALSE(out.empty());
}

}  // namespace
