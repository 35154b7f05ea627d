// Data-line formats that files supply: nested repeat counts whose one pass would run for
// ever are refused when parsed, with the reason; large honest ones still read.
#include <gtest/gtest.h>

#include <string>

#include "fortran_io/fio.h"

namespace {

TEST(FormatSteps, RunawayRepeatsAreRefusedWhenParsed) {
  const char* runaway[] = {
      "(2F9.4,99999999(99999999(1X)),A4)",  // used to spin in the read, moving the column
      "(2F9.4,99999999(99999999(:)),A4)",   // a colon with items left never stops
      "(99999999(99999999(/)),2F9.4)",      // a slash per step: the records never run out on blank lines
      "(2F9.4,100001A1)",
      "(2F9.4,100001/)",
  };
  for (const char* text : runaway) {
    fio::Format f;
    std::string why;
    EXPECT_FALSE(f.parse(text, &why)) << text;
    EXPECT_FALSE(f.valid()) << text;
    EXPECT_EQ(why, "the format repeats its descriptors more than 100000 times") << text;
  }
}

TEST(FormatSteps, LargeHonestFormatsStillRead) {
  fio::Format f;
  std::string why;
  ASSERT_TRUE(f.parse("(F5.1,9999(1X),50(2X),F5.1)", &why)) << why;
  double a = 0, b = 0;
  const fio::In_Item items[] = {a, b};
  const std::string record = "  1.5" + std::string(9999 + 100, ' ') + " -2.5";
  ASSERT_TRUE(fio::read_record(record, f, items));
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, -2.5);
}

}  // namespace
