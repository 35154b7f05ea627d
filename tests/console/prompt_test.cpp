// The four questions: default texts, layouts, conversions, error lines and flash-by mode.

#include <climits>
#include <string>

#include "console_fixture.h"

using con_test::Console;
using con_test::stop_status;

namespace {

// What the real question shows between its brackets.
std::string shown_default(const std::string& screen) {
  // Searching from the end picks the last question shown: "\nN [-17]: \n" gives "-17". Without a
  // bracket the result is "?", which matches no expected default.
  std::size_t open = screen.rfind('[');
  std::size_t close = screen.rfind(']');
  return open == std::string::npos || close == std::string::npos ? "?" : screen.substr(open + 1, close - open - 1);
}

TEST(PromptReal, DefaultTextAndExactDefaultOnBlankAnswer) {
  struct Case {
    double dflt;
    // A whole number in plain form closes with a point, as 12345 does in "12350.", while the
    // exponent form has none.
    const char* shown;
  } cases[] = {
      {0, "0."},        {1234.5678, "1235."},   {0.5, "0.5"},        {-2.71828, "-2.718"},
      {1.0E10, "1E10"}, {1.5E-6, "1.5E-6"},     {1.23456, "1.235"},  {12345, "12350."},
      {-1.0E-5, "-1E-5"}, {1.0E100, "1E100"},   {-1.234E-100, "-1.23E-100"}, {2.5E-300, "2.5E-300"},
  };
  for (const Case& c : cases) {
    Console console("\n");
    EXPECT_EQ(con::DPrompt_Real("Q", c.dflt), c.dflt);  // exactly, not the rounded display
    EXPECT_EQ(console.screen, "\nQ [" + std::string(c.shown) + "]: \n") << c.dflt;
  }
}

TEST(PromptInteger, DefaultText) {
  struct Case {
    int dflt;
    const char* shown;
  } cases[] = {{0, "0"}, {-17, "-17"}, {2147483647, "2147483647"}, {INT_MIN, "-2147483648"}};
  // A blank answer must return the default itself, and INT_MIN, with eleven characters, is the
  // longest text to be shown.
  for (const Case& c : cases) {
    Console console("\n");
    EXPECT_EQ(con::DPrompt_Integer("N", c.dflt), c.dflt);
    EXPECT_EQ(shown_default(console.screen), c.shown);
  }
}

constexpr const char* bad = nullptr;

TEST(PromptReal, Answers) {
  // A rejected answer is followed by 99, which the repeated question takes.
  struct Case {
    // Only the first 11 characters are read, so 12345678901234 becomes 12345678901. What follows a
    // comma or blank is ignored, which makes "3,4" a 3, but other leftovers, as in "1.2.3", reject
    // the whole answer.
    const char* answer;
    double result;
    bool rejected;
  } cases[] = {
      {"2.718281828459", 2.718281828, false},  // cut to 11 characters
      {"3,4", 3, false},
      {"3 4", 3, false},
      {"1e3", 1000, false},
      {"-0.25", -0.25, false},
      {"12345678901234", 12345678901.0, false},
      {"   ", 9.5, false},
      {"            5", 9.5, false},  // its first 11 characters are blank
      {",", 9.5, false},              // a lone separator gives no value: the default
      {"/", 9.5, false},
      {"word", 99, true},
      {" '", 99, true},
      {"1.2.3", 99, true},
      {"NaN", 99, true},
  };
  for (const Case& c : cases) {
    // An accepted answer leaves the 99 unread, so a needless repeat would show up in the result as
    // well as on the screen. Each row has its own Console, and no leftover input reaches the next
    // row.
    Console console(std::string(c.answer) + "\n99\n");
    EXPECT_EQ(con::DPrompt_Real("Q", 9.5), c.result) << c.answer;
    EXPECT_EQ(console.screen.find("not recognized") != std::string::npos, c.rejected) << c.answer;
  }
}

TEST(PromptReal, RejectedAnswerShowsErrorLinesAndTheQuestionAgain) {
  // The trailing blanks of the answer are absent from the error line, which shows (word).
  Console console("word  \n2\n");
  EXPECT_EQ(con::DPrompt_Real("Scale?", 1), 2);
  EXPECT_EQ(console.screen,
            "\nScale? [1.]: \n"
            "\nERROR: Your response (word) was not recognized."
            "\n       Enter an real number using 11 characters (or less)."
            "\n       Please try again:"
            "\nScale? [1.]: \n");
}

TEST(PromptInteger, Answers) {
  struct Case {
    // Rejection begins just outside the range of int: 2147483647 is taken and 2147483648 is not.
    // Fractions and exponents are refused, not truncated, so "3.5" never becomes 3.
    const char* answer;
    int result;
    bool rejected;
  } cases[] = {
      {"2147483647", 2147483647, false}, {"-2147483648", INT_MIN, false}, {"+42", 42, false},
      {"12 34", 12, false},              {"7,8", 7, false},               {",", 5, false},
      {"", 5, false},                    {"2147483648", 99, true},        {"-2147483649", 99, true},
      {"3.5", 99, true},                 {"1e3", 99, true},               {"abc", 99, true},
      {" '", 99, true},
  };
  for (const Case& c : cases) {
    Console console(std::string(c.answer) + "\n99\n");
    EXPECT_EQ(con::DPrompt_Integer("N", 5), c.result) << c.answer;
    EXPECT_EQ(console.screen.find("not recognized") != std::string::npos, c.rejected) << c.answer;
  }
}

TEST(PromptInteger, ErrorLines) {
  Console console("3.5\n4\n");
  EXPECT_EQ(con::DPrompt_Integer("How many?", 1), 4);
  EXPECT_EQ(console.screen,
            "\nHow many? [1]: \n"
            "\nERROR: Your response (3.5) was not recognized."
            "\n       Enter an integer of 9 digits or less."
            "\n       Please try again:"
            "\nHow many? [1]: \n");
}

TEST(PromptLogical, Letters) {
  struct Case {
    const char* answer;
    // The letter rows use the opposite of the expected result as default, so returning the default
    // by mistake would fail. An empty line, a leading blank and the apostrophe give the default.
    bool dflt;
    bool result;
  } cases[] = {
      {"Y", false, true},  {"y", false, true},  {"T", false, true},  {"t", false, true},
      {"R", false, true},  {"r", false, true},  {"O", false, true},  {"o", false, true},
      {"N", true, false},  {"n", true, false},  {"F", true, false},  {"f", true, false},
      {"W", true, false},  {"w", true, false},  {"yes please", false, true},
      {"OK", false, true}, {"wrong", true, false},
      {"", true, true},    {" n", true, true},  // only the first character counts
      {"'", false, false},
  };
  for (const Case& c : cases) {
    Console console(std::string(c.answer) + "\n");
    EXPECT_EQ(con::DPrompt_Logical("Q", c.dflt), c.result) << c.answer;
    // Comparing the whole screen also proves that the question was asked once and no error lines
    // appeared.
    EXPECT_EQ(console.screen, std::string("\nQ [") + (c.dflt ? "Yes" : "No") + "]: \n") << c.answer;
  }
}

TEST(PromptLogical, OtherLetterIsRejectedWithFiveLines) {
  Console console("x\nY\n");
  EXPECT_TRUE(con::DPrompt_Logical("Plot it?", false));
  EXPECT_EQ(console.screen,
            "\nPlot it? [No]: \n"
            "\nERROR: Your response (x) was not recognized."
            "\n      (Only the first letter of your answer is used.)"
            "\n       To agree, enter Y, y, T, t, O, o, R, or r."
            "\n       To disagree, enter N, n, F, f, W, or w."
            "\n       Please try again:"
            "\nPlot it? [No]: \n");
}

TEST(PromptString, Answers) {
  struct Case {
    // Trailing blanks are dropped from the answer and from the default, while leading ones stay.
    // The apostrophe switches to flash-by only as the first character, which is why " '" comes
    // back as text.
    const char* answer;
    const char* result;
  } cases[] = {
      {"", "dflt.txt"},
      {"  my file.dig   ", "  my file.dig"},
      {" '", " '"},  // not the flash-by apostrophe
      {"'", "dflt.txt"},
  };
  for (const Case& c : cases) {
    // The lone apostrophe switches flash-by on; the Console destructor resets that state, so it
    // can't answer later questions.
    Console console(std::string(c.answer) + "\n");
    EXPECT_EQ(con::DPrompt_String("File?", "dflt.txt   "), c.result) << c.answer;
  }
  // An answer of 100 characters is cut to 80.
  Console console(std::string(100, 'z') + "\n");
  EXPECT_EQ(con::DPrompt_String("File?", "d"), std::string(80, 'z'));
}

TEST(PromptLayout, LongQuestionsWrap) {
  const std::string a49(49, 'a'), b30(30, 'b');
  std::string words;
  // Builds 24 * 5 = 120 characters. They wrap into two lines of ten words, 50 characters each, and
  // a last line of four words whose closing blank is dropped before the bracket.
  for (int i = 0; i < 24; ++i) words += "word ";
  struct Case {
    std::string question;
    char kind;  // r real (width 52), l logical (width 70)
    // Trailing blanks don't count toward the width, so 52 letters and three blanks stay on one
    // line, while a 53rd letter moves to the next. For the logical question 49 + 1 + 20 = 70 still
    // fits, and 64 + 1 + 15 = 80 breaks after its blank.
    std::string screen;
  } cases[] = {
      // Last blank within the first 52 characters is the 50th: lines of 50 and 30.
      {a49 + " " + b30, 'r', "\n" + a49 + " \n" + b30 + " [1.]: \n"},
      {std::string(52, 'c') + "   ", 'r', "\n" + std::string(52, 'c') + " [1.]: \n"},
      {std::string(53, 'c'), 'r', "\n" + std::string(52, 'c') + "\nc [1.]: \n"},
      // A blank only at the window's first position does not count.
      {" " + std::string(59, 'c'), 'r', "\n " + std::string(51, 'c') + "\n" + std::string(8, 'c') + " [1.]: \n"},
      {words, 'r',
       "\n" + words.substr(0, 50) + "\n" + words.substr(50, 50) + "\nword word word word [1.]: \n"},
      {a49 + " " + b30.substr(0, 20), 'l', "\n" + a49 + " " + b30.substr(0, 20) + " [No]: \n"},
      {std::string(64, 'a') + " " + std::string(15, 'b'), 'l',
       "\n" + std::string(64, 'a') + " \n" + std::string(15, 'b') + " [No]: \n"},
  };
  for (const Case& c : cases) {
    Console console("\n");
    if (c.kind == 'r')
      con::DPrompt_Real(c.question, 1);
    else
      con::DPrompt_Logical(c.question, false);
    EXPECT_EQ(console.screen, c.screen) << c.question;
  }
}

TEST(PromptLayout, TextDefaultSharesTheLineWhenItFits) {
  // 69 + 1 + 30 = 100 characters, which break after the blank and leave a last line of 30.
  const std::string q100 = std::string(69, 'a') + " " + std::string(30, 'b');
  const std::string q100_first = "\n" + std::string(69, 'a') + " ";
  struct Case {
    std::string question;
    // The last question line and the bracketed default may share 78 characters: 12 + 2 + 63 + 1 =
    // 78 fits, and 64 moves the default to its own line. For q100 it is 30 + 2 + 45 + 1 = 78, so
    // only the last wrapped line counts.
    std::size_t default_length;
    std::string lines;  // the screen before "?: "
  } cases[] = {
      {"Name of file", 63, "\nName of file [" + std::string(63, 'd') + "]"},
      {"Name of file", 64, "\nName of file\n[" + std::string(64, 'd') + "]"},
      {q100, 45, q100_first + "\n" + std::string(30, 'b') + " [" + std::string(45, 'd') + "]"},
      {q100, 46, q100_first + "\n" + std::string(30, 'b') + "\n[" + std::string(46, 'd') + "]"},
  };
  for (const Case& c : cases) {
    Console console("\n");
    // The two blanks added to the default must neither be shown nor count toward the width.
    con::DPrompt_String(c.question, std::string(c.default_length, 'd') + "  ");
    EXPECT_EQ(console.screen, c.lines + "\n?: \n") << c.question << " " << c.default_length;
  }
}

TEST(FlashBy, ScreenOfAnAutomaticAnswer) {
  struct Case {
    char kind;
    std::string screen;
  } cases[] = {
      {'r', "\nR [2.]: \n"}, {'i', "\nI [2]: \n"}, {'l', "\nL [Yes]: \n"},
      {'s', "\nS [two]\n?: "},  // the text question writes no empty record
  };
  for (const Case& c : cases) {
    // With no input at all, a question that tried to read would throw a Stop, so passing proves
    // that the answer was automatic.
    Console console("");
    con::prompt_state().mt_flashby = true;
    switch (c.kind) {
      case 'r': EXPECT_EQ(con::DPrompt_Real("R", 2), 2); break;
      case 'i': EXPECT_EQ(con::DPrompt_Integer("I", 2), 2); break;
      case 'l': EXPECT_TRUE(con::DPrompt_Logical("L", true)); break;
      case 's': EXPECT_EQ(con::DPrompt_String("S", "two"), "two"); break;
    }
    EXPECT_EQ(console.screen, c.screen);
    EXPECT_EQ(con::prompt_state().mt_flashby_count, 1);
  }
}

// Asks one of the four kinds in turn and expects its default back. In the flash-by tests the
// default is the automatic answer; with empty input and the mode off, the Stop is thrown before
// any comparison.
void ask_any(int i) {
  switch (i % 4) {
    case 0: EXPECT_EQ(con::DPrompt_Real("R", 1.25), 1.25); break;
    case 1: EXPECT_EQ(con::DPrompt_Integer("I", -3), -3); break;
    case 2: EXPECT_FALSE(con::DPrompt_Logical("L", false)); break;
    case 3: EXPECT_EQ(con::DPrompt_String("S", "abc"), "abc"); break;
  }
}

const std::string limit_message = "\n\nmt_flashby_count > mt_flashby_limit =  100; returning to manual.";

TEST(FlashBy, ApostropheAnswersTheNext101QuestionsThenManual) {
  // Only two lines are supplied: the apostrophe starts the mode, and the 5 must survive the 101
  // automatic answers for the manual question.
  Console console("'\n5\n");
  EXPECT_EQ(con::DPrompt_Real("First", 1.5), 1.5);
  EXPECT_TRUE(con::prompt_state().mt_flashby);
  EXPECT_EQ(con::prompt_state().mt_flashby_count, 0);  // the apostrophe's own question
  // The counter is compared with the limit at the start of a question. After 100 answers it is
  // 100, not above the limit, so the 101st is still automatic; the next question finds 101 > 100
  // and turns manual.
  for (int i = 0; i < 101; ++i) ask_any(i);
  EXPECT_EQ(con::prompt_state().mt_flashby_count, 101);
  EXPECT_EQ(console.screen.find(limit_message), std::string::npos);
  // Remembers where the screen stands, so that the last question's output can be compared alone.
  const std::size_t before = console.screen.size();
  EXPECT_EQ(con::DPrompt_Integer("Manual", 3), 5);  // the 102nd reads
  EXPECT_EQ(console.screen.substr(before), limit_message + "\nManual [3]: \n");
  EXPECT_FALSE(con::prompt_state().mt_flashby);
  EXPECT_EQ(con::prompt_state().mt_flashby_count, 0);
}

TEST(FlashBy, CounterKeepsItsValueWhenOtherCodeSwitchesTheModeOff) {
  // Two apostrophes start the mode twice, and the 5 is for the manual question at the end.
  Console console("'\n'\n5\n");
  con::DPrompt_Real("First", 1);
  for (int i = 0; i < 50; ++i) ask_any(i);
  con::prompt_state().mt_flashby = false;  // as the graphics section does after a bad answer
  EXPECT_EQ(con::DPrompt_String("Again", "x"), "x");  // a new apostrophe
  // The 50 answers from before the switch still count, and 50 + 51 = 101. Had the switch or the
  // new apostrophe cleared the counter, it would stand at 51 and the next question would still be
  // automatic.
  for (int i = 0; i < 51; ++i) ask_any(i);
  EXPECT_EQ(con::prompt_state().mt_flashby_count, 101);
  EXPECT_EQ(con::DPrompt_Integer("Manual", 3), 5);
  EXPECT_NE(console.screen.find(limit_message), std::string::npos);
}

TEST(Prompt, EndOfInputStops) {
  // The values 0 to 3 select each kind of question once. A fresh Console per kind starts with the
  // mode off, so the question has to read and meets the end of input.
  for (int kind = 0; kind < 4; ++kind) {
    Console console("");
    EXPECT_EQ(stop_status([kind] { ask_any(kind); }), 2);
    EXPECT_NE(console.screen.find(con_test::end_of_input), std::string::npos);
  }
}

}  // namespace
