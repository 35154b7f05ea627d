// The parameter-file question, its word rule and its failures.
#include <map>

#include "readers_support.h"

namespace {

using frame_test::Sandbox;
using frame_test::stop_status;

// Only a word that is `none` as a whole, in any mix of case, comes back in lower case.
// `nonesuch.gp2` and `NONE.GP2` merely begin with it and keep their spelling, so a covariance file
// may have such a name.
TEST(ParamWord, WordRule) {
  // Ninety letters exceed the 80 characters a word may hold, so the case below expects the first
  // 80 and neither the rest nor `tail`.
  const std::string long_word(90, 'w');
  const struct {
    std::string line, word;
  } cases[] = {
      {"GPS_2010.gps  = benchmark file", "GPS_2010.gps"},
      {"  ,x", ",x"},  // the first character is never a separator
      {"  =x y", "=x"},
      {"NoNe", "none"},
      {"nOnE  no covariance", "none"},
      {"none,comment", "none"},
      {"nonesuch.gp2", "nonesuch.gp2"},
      {"NONE.GP2", "NONE.GP2"},
      {"a.gp2=b", "a.gp2"},
      {"c:\\data d", "c"},
      {"x,y", "x"},
      {"", ""},
      {"      ", ""},
      {long_word + " tail", long_word.substr(0, 80)},
      // the line is cut to 132 characters before it is left-justified
      {std::string(128, ' ') + "abcdef", "abcd"},
      {"_run7\r", "_run7\r"},  // only blanks, commas, colons and equals signs end a word
  };
  for (const auto& c : cases) EXPECT_EQ(vs::Param_Word(c.line), c.word) << '"' << c.line << '"';
}

// A parameter file of n lines; `lines` replaces some of them (1-based).
std::string param_text(const std::map<int, std::string>& lines, int n = 20) {
  // The lines whose content the tests rely on. `base` is a const map of the same type as `lines`,
  // so the iterator from one `find` can be reassigned from the other in the loop below.
  const std::map<int, std::string> base = {{1, "_small  token"},  {8, "1.5  number"},
                                           {13, "faults.dig"},     {16, "small.gps"},
                                           {17, "small.gp2"},      {20, "grid.feg"}};
  std::string text;
  for (int k = 1; k <= n; ++k) {
    auto it = lines.find(k);
    if (it != lines.end())
      text += it->second;
    else if ((it = base.find(k)) != base.end())
      text += it->second;
    else
      text += "line " + std::to_string(k) + " skipped";
    text += "\n";
  }
  return text;
}

TEST(ReadParameterFile, ReadsTheFiveWords) {
  Sandbox box("small", "p_small.svi\n");
  // An empty status means that the reader came back normally; a stop would give an exit code here.
  EXPECT_EQ(stop_status(vs::Read_Parameter_File), std::nullopt) << box.screen;
  const vs::Run& r = vs::run();
  EXPECT_EQ(r.param_file, "p_small.svi");
  // `token_line` keeps the leading underscore of the word and `token` drops it.
  EXPECT_EQ(r.token_line, "_small");
  EXPECT_EQ(r.token, "small");
  EXPECT_EQ(r.fault_file, "faults_small.dig");
  EXPECT_EQ(r.gps_file, "small.gps");
  EXPECT_EQ(r.gp2_file, "small.gp2");
  EXPECT_EQ(r.feg_file, "grid_small.feg");
  EXPECT_NE(box.screen.find("\nEnter the name of a parameter file (p*.svi) used in the Straven run:\n"
                            "Which parameter file was used? []\n?: "),
            std::string::npos)
      << box.screen;
  // On success nothing follows the token, not even an end of line. In the failure cases below an
  // end of line comes after it, because more is printed.
  EXPECT_TRUE(box.screen.ends_with("\nName-token for this Straven run was: small")) << box.screen;
  const std::string log = box.log_text();
  // The whole log is compared, so it may hold just the first line of the question and the answer.
  // The line `Which parameter file was used?` and the name-token line belong to the screen alone.
  EXPECT_EQ(log, frame_test::crlf({"", "Enter the name of a parameter file (p*.svi) used in the Straven run:",
                                   "p_small.svi"}));
}

TEST(ReadParameterFile, TokenAndNoneCases) {
  const struct {
    std::map<int, std::string> lines;
    std::string token_line, token, gp2;
  } cases[] = {
      {{{1, "_run7 comment"}}, "_run7", "run7", "small.gp2"},
      {{{1, "run7"}}, "run7", "run7", "small.gp2"},
      {{{17, "NONE.GP2  a file name"}}, "_small", "small", "NONE.GP2"},
      {{{8, "  7"}}, "_small", "small", "small.gp2"},
      {{{8, "3,4 two numbers"}}, "_small", "small", "small.gp2"},
  };
  // Each case gets a sandbox of its own, and the name typed as the answer must match the name the
  // text is written under.
  for (const auto& c : cases) {
    Sandbox box("", "p.svi\n");
    box.write("p.svi", param_text(c.lines));
    EXPECT_EQ(stop_status(vs::Read_Parameter_File), std::nullopt) << box.screen;
    EXPECT_EQ(vs::run().token_line, c.token_line);
    EXPECT_EQ(vs::run().token, c.token);
    EXPECT_EQ(vs::run().gp2_file, c.gp2);
  }
}

// Just the head of the notice, enough to tell whether it was printed; its full wording is checked
// in NoticeText.
const char* const notice_first = "\n==========================================================================\n"
                                 "ERROR DURING READING OF PARAMETER FILE\n";

TEST(ReadParameterFile, Failures) {
  const struct {
    const char* what;
    std::string file;     // parameter-file text, or nothing when the file is missing
    bool notice;          // the read-error notice
    std::string screen;   // a line the screen must show (besides the notice)
    std::string log;      // a line the log must hold ("" for none: the log has no error)
  } cases[] = {
      {"missing file", "", false, "\nERROR: This parameter file was not found (in current folder).\n", ""},
      {"empty file", "\n", true, "\nName-token for this Straven run was: \n", ""},
      {"19 lines", param_text({}, 19), true, "\nName-token for this Straven run was: small\n", ""},
      {"5 lines", param_text({}, 5), true, "\nERROR: The parameter file ends before its line  6.\n", ""},
      {"12 lines", param_text({}, 12), true, "", ""},
      {"blank line 8", param_text({{8, "   "}}), true,
       "\nERROR: Line 8 of the parameter file does not begin with a number:\n", ""},
      {"word on line 8", param_text({{8, "abc 1.0"}}), true,
       "\nERROR: Line 8 of the parameter file does not begin with a number:\n    abc 1.0\n", ""},
      {"none", param_text({{17, "none"}}), false,
       "\nERROR: It is not appropriate to use Velsift to analyze this Straven model,\n"
       "       because no velocity covariance (.GP2) file was used in its creation.\n",
       "ERROR: It is not appropriate to use Velsift to analyze this Straven model,\r\n"
       "       because no velocity covariance (.GP2) file was used in its creation.\r\n"},
      {"NoNe with comment", param_text({{17, "NoNe, no covariance"}}), false,
       "\nERROR: It is not appropriate to use Velsift to analyze this Straven model,\n", "ERROR: It is not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first input line answers the question and the empty second one answers the pause, so the
    // run can reach its stop.
    Sandbox box("", "p.svi\n\n");
    // With no text the file is not written at all, which is the missing-file case. That is why the
    // `empty file` case holds a single end of line instead of nothing.
    if (!c.file.empty()) box.write("p.svi", c.file);
    EXPECT_EQ(stop_status(vs::Read_Parameter_File), 1);
    // Searching for an empty text succeeds at position 0, so a case without a screen text is
    // judged by its status, notice and pause.
    EXPECT_NE(box.screen.find(c.screen), std::string::npos) << box.screen;
    // Comparing the two truth values checks both directions: the notice must be there when
    // expected and absent otherwise.
    EXPECT_EQ(box.screen.find(notice_first) != std::string::npos, c.notice) << box.screen;
    // The pause is the last thing on the screen.
    EXPECT_TRUE(box.screen.ends_with("Press [Enter]...\n")) << box.screen;
    const std::string log = box.log_text();
    // Faults in the format of the file are reported on the screen alone, so the log must be free
    // of `ERROR`. The refusal of `none` goes to both, with CR LF line ends in the log.
    if (c.log.empty())
      EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    else
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
}

TEST(ReadParameterFile, NoticeText) {
  Sandbox box("", "p.svi\n\n");
  // One line gives the token and nothing more, so the reading fails for want of further lines and
  // the notice closes the screen.
  box.write("p.svi", "_x\n");
  EXPECT_EQ(stop_status(vs::Read_Parameter_File), 1);
  const std::string rule(74, '=');
  const std::string notice = "\n\n" + rule +
                             "\nERROR DURING READING OF PARAMETER FILE\n"
                             "\n"
                             "Please review the proper format, which is listed in the introductory\n"
                             "comment lines of Straven.\n"
                             "\n"
                             "The number (and ordering) of parameters changed between Straven v1.x\n"
                             "and Straven v2.x~3.x; then changed again with Straven v4.x.\n"
                             "\n"
                             "Errors may occur when input parameter files prepared for Straven v1.x,\n"
                             "2.x, or 3.x are read by this program, Straven v.4, which has different\n"
                             "parameters and/or parameter ordering.\n"
                             "\n"
                             "After you have read this message, Velsift will stop.\n"
                             "Please correct the input parameter file and re-start it.\n" +
                             rule + "\nPress [Enter]...\n";
  EXPECT_TRUE(box.screen.ends_with(notice)) << box.screen;
}

TEST(ReadParameterFile, EndOfInputAtTheQuestion) {
  Sandbox box("small", "");
  std::optional<int> status = stop_status(vs::Read_Parameter_File);
  // This check has to come first and leave the test on failure, since reading the value of an
  // empty optional is undefined. Any status but 0 will do here.
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
}

}  // namespace
