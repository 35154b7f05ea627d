// Many generated values, near rounding boundaries and exact ties among them, written and
// read through fio and through gfortran's reference program; both must agree exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fortran_io/fio.h"
#include "tests/common/files.h"

namespace {

// Runs the reference program on a table and returns the text it wrote.
std::string gfortran_output(const char* mode, const std::string& table) {
  // The mode is part of the file names, so the write and read sweeps keep separate tables, as in
  // fio_sweep_write.txt with its output fio_sweep_write.txt.golden.
  std::filesystem::path dir(VELSIFT_TEST_BIN_DIR);
  std::string in = (dir / (std::string("fio_sweep_") + mode + ".txt")).string();
  std::string out = in + ".golden";
  test_common::write_file(in, table);
  // Both paths are quoted so that blanks in them survive the shell. A failed run is only recorded
  // here, because ASSERT needs a function that returns void; the callers stop when the number of
  // lines is wrong.
  std::string cmd = std::string("\"") + FIO_GOLDEN_EXE + "\" " + mode + " \"" + in + "\" \"" + out + "\"";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string text = test_common::read_file(out);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return text;
}

// Seventeen significant digits identify a double exactly, so the reference program can work on the
// same value and not on a neighbour.
std::string g17(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

TEST(FormatSweep, WrittenValuesMatchGfortran) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(0, 1);
  const char* formats[] = {"(F8.3)",     "(F6.1)",       "(F12.0)",       "(F10.5)",      "(E12.4)",
                           "(E10.3E3)",  "(D15.7)",      "(ES11.3)",      "(EN12.3)",     "(G12.4)",
                           "(G10.3)",    "(1P,E12.4)",   "(-1P,E12.5)",   "(2P,F10.2)",   "(SP,F9.2)",
                           "(ES24.16)",  "(F4.1)",       "(G14.7)",       "(1P,D11.3)",   "(E9.2)"};
  // 400 random values, 600 around ties, 64 eighths and 10 chosen ones make 1074; with three
  // formats each the table has 3222 rows.
  std::vector<double> values;
  for (int k = 0; k < 400; ++k) {
    // Random magnitudes over a wide range.
    double m = unit(rng) * 10;
    // The exponent runs from -20 to 19.
    int e = static_cast<int>(unit(rng) * 40) - 20;
    values.push_back((k % 2 ? -1 : 1) * m * std::pow(10.0, e));
  }
  for (int k = 0; k < 200; ++k) {
    // Values on and next to the decimal ties of 1 to 5 decimals.
    int d = 1 + k % 5;
    // An integer and a half over a power of ten is a decimal tie: 123.5 with d = 1 gives 12.35,
    // halfway between 12.3 and 12.4. Few such values are exact in binary, so the doubles on both
    // sides are tried too.
    double base = std::floor(unit(rng) * 1000) + 0.5;
    double v = base / std::pow(10.0, d);
    values.push_back(v);
    values.push_back(std::nextafter(v, 0.0));
    values.push_back(std::nextafter(v, 1e300));
  }
  // These run from -4 to 3.875 in eighths; 0.125, for one, lies exactly between 0.12 and 0.13.
  for (int k = 0; k < 64; ++k) values.push_back((k - 32) / 8.0);  // exact binary ties
  for (double v : {0.0, -0.0, 9.9995, 0.99995, 99.995, 999.5, 9999.5, 0.095, 1e-300, 1.7976931348623157e308})
    values.push_back(v);

  std::string table;
  std::vector<std::pair<std::string, double>> rows;
  for (std::size_t k = 0; k < values.size(); ++k) {
    for (int f = 0; f < 3; ++f) {
      // Value 0 takes formats 0 to 2, value 1 takes 3 to 5, and value 6 takes 18, 19 and 0. Since
      // 3 and 20 have no common factor, the starting format moves through the whole list.
      const char* fmt = formats[(k * 3 + f) % (sizeof formats / sizeof *formats)];
      rows.emplace_back(fmt, values[k]);
      table += "R | " + std::string(fmt) + " | " + g17(values[k]) + "\n";
    }
  }
  std::string golden = gfortran_output("write", table);
  std::vector<std::string> g = lines_of(golden);
  // Each row owns two lines of output, and the second, at 2k+1, holds the result. This check keeps
  // that index in range.
  ASSERT_EQ(g.size(), rows.size() * 2);
  int failures = 0;
  for (std::size_t k = 0; k < rows.size() && failures < 20; ++k) {
    std::string mine = fio::format(rows[k].first, rows[k].second);
    if (mine != g[2 * k + 1]) {
      ++failures;
      ADD_FAILURE() << rows[k].first << " of " << g17(rows[k].second) << ": fio \"" << mine << "\", gfortran \""
                    << g[2 * k + 1] << "\"";
    }
  }
}

TEST(FormatSweep, ReadFieldsMatchGfortran) {
  std::mt19937_64 rng(77);
  // Gives 0 to n-1. All choices draw on one generator, so an added or moved call changes every
  // field after it.
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  std::string table;
  struct Row {
    std::string format, field;
  };
  std::vector<Row> rows;
  for (int k = 0; k < 1500; ++k) {
    std::string f;
    if (pick(3) == 0) f += pick(2) ? "-" : "+";
    int digits = 1 + pick(20);
    // -1 means no decimal point. Otherwise 0 puts it before the first digit and digits puts it
    // after the last, which the loop below cannot reach: three digits can give .123 or 123. as
    // well.
    int point = pick(3) == 0 ? -1 : pick(digits + 1);
    for (int i = 0; i < digits; ++i) {
      if (i == point) f += '.';
      f += static_cast<char>('0' + pick(10));
    }
    if (point == digits) f += '.';
    // Two cases in five add no exponent. The others give E with -30 to 29, a lower-case d with a
    // plus sign, or a bare sign and digit such as 1.5-3.
    switch (pick(5)) {
      case 0: f += "E" + std::to_string(pick(60) - 30); break;
      case 1: f += "d+" + std::to_string(pick(30)); break;
      case 2: f += "-" + std::to_string(pick(9)); break;
      default: break;
    }
    // The width covers the field exactly, with 0 to 3 blanks in front: -1.5 with two blanks is
    // read with width 6.
    int w = static_cast<int>(f.size()) + pick(4);
    std::string field = std::string(w - f.size(), ' ') + f;
    // Chosen without regard to the field, so d can exceed the width, as in F1.5.
    int d = pick(6);
    const char* kinds[] = {"F", "E", "D", "G", "ES"};
    std::string fmt = "(";
    if (pick(4) == 0) fmt += std::to_string(pick(5) - 2) + "P,";
    fmt += std::string(kinds[pick(5)]) + std::to_string(w) + "." + std::to_string(d) + ")";
    rows.push_back({fmt, field});
    table += "R | " + fmt + " | [" + field + "]\n";
  }
  std::string golden = gfortran_output("read", table);
  std::vector<std::string> g = lines_of(golden);
  ASSERT_EQ(g.size(), rows.size() * 2);
  int failures = 0;
  for (std::size_t k = 0; k < rows.size() && failures < 20; ++k) {
    fio::Format f;
    ASSERT_TRUE(f.parse(rows[k].format)) << rows[k].format;
    double v = -7.5;
    std::array<fio::In_Item, 1> items{fio::In_Item(v)};
    // A refused field is compared like any other result, so it passes only where the reference
    // line says FAIL too.
    std::string mine = "FAIL";
    if (fio::read_record(rows[k].field, f, items)) {
      std::uint64_t bits;
      // Comparing bit patterns catches a difference in the last bit and tells -0 from 0, which ==
      // would not.
      std::memcpy(&bits, &v, 8);
      char buf[40];
      std::snprintf(buf, sizeof buf, "R %016llX", static_cast<unsigned long long>(bits));
      mine = buf;
    }
    if (mine != g[2 * k + 1]) {
      ++failures;
      ADD_FAILURE() << rows[k].format << " of [" << rows[k].field << "]: fio " << mine << " (" << g17(v)
                    << "), gfortran " << g[2 * k + 1];
    }
  }
}

}  // namespace
