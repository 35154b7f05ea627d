// Carriage control on the screen, line input and the end of input.

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "console_fixture.h"

using con_test::Console;
using con_test::stop_status;

namespace {

// Pins down what reaches the screen when records are written, answers are read and the input runs
// out. The tests up to the beep build a Console on the input text and compare what it captured in
// its screen member. The last test goes through real pipes instead: run_child forks, runs the body
// in the child and returns what the child wrote, so that output made during process exit is seen
// too.
TEST(Screen, CarriageControlOfEachRecord) {
  struct Case {
    const char* records;
    const char* screen;
  } cases[] = {
      {" Hello", "\nHello"},
      {"+Over", "\rOver"},
      {" a\n b", "\na\nb"},
      {"\n x", "\n\nx"},
      {"", "\n"},
      {"Xrest", "\nrest"},  // any other control character starts a line too
  };
  for (const Case& c : cases) {
    Console console("");
    // Records are split at line ends and lose their first character, which picks the movement
    // before the text: "\n x" is an empty record and then " x", hence two newlines before the x.
    con::screen_records(c.records, true);
    EXPECT_EQ(console.screen, c.screen) << c.records;
  }
}

TEST(Screen, WriteRendersThroughTheFormat) {
  Console console("");
  // The slash starts a second record, whose leading blank is consumed like the first one's; I3
  // sets 7 in three columns.
  con::write("(' n =',I3,/,' Q: ',$)", 7);
  EXPECT_EQ(console.screen, "\nn =  7\nQ: ");
}

TEST(Screen, ProgressLineIsOverprinted) {
  Console console("");
  con::write("(' Working on benchmark velocity vectors....')");
  con::write("('+Working on benchmark velocity vectors....DONE.')");
  EXPECT_EQ(console.screen,
            "\nWorking on benchmark velocity vectors...."
            "\rWorking on benchmark velocity vectors....DONE.");
}

TEST(Screen, ReadLineStripsLineEndsAndEchoesEnter) {
  // The answers end in CRLF, in LF, in an immediate LF and in no line end at all; the last still
  // counts as an answer.
  Console console("first\r\nsecond\n\nlast");
  con::write("(' A: ',$)");
  EXPECT_EQ(con::read_line(), "first");
  EXPECT_EQ(con::read_line(), "second");
  EXPECT_EQ(con::read_line(), "");
  EXPECT_EQ(con::read_line(), "last");
  // Each answer's Enter moves to a new line; the next record starts one more.
  con::write("(' after')");
  EXPECT_EQ(console.screen, "\nA: \n\n\n\n\nafter");
}

TEST(Screen, ReadAfterAnAdvancingRecordStartsOnANewLine) {
  Console console("x\n");
  con::write("(' Name of the file:')");
  // Without $ the record is finished, so the read first moves to a new line and the Enter adds a
  // second newline.
  con::read_line();
  EXPECT_EQ(console.screen, "\nName of the file:\n\n");
}

TEST(Screen, EndOfInputSaysSoAndStops) {
  Console console("only\n");
  con::write("(' Q: ',$)");
  EXPECT_EQ(con::read_line(), "only");
  EXPECT_EQ(stop_status([] { con::read_line(); }), 2);
  EXPECT_EQ(console.screen, std::string("\nQ: \n") + con_test::end_of_input);
}

TEST(Screen, BeepRingsTheBell) {
  Console console("");
  con::write("(' Done')");
  con::beep(440, 250);
  EXPECT_EQ(console.screen, "\nDone\a");
}

// The real stdin and stdout: a child process writes through pipes and exits normally.
std::string run_child(const std::string& input, void (*body)()) {
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    // The child must drop its own copy of the write end, or its reads would never see the end of
    // the input.
    close(in_pipe[1]);
    close(out_pipe[0]);
    body();
    // std::exit runs the exit handlers and flushes stdio, which _exit would skip; the newline
    // after an open last line appears once the body has returned.
    std::exit(0);
  }
  close(in_pipe[0]);
  // With this copy left open, the read loop below would never get its 0 when the child exits.
  close(out_pipe[1]);
  if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) return "write failed";
  close(in_pipe[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(out_pipe[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

TEST(Screen, RealStdioEndsTheLastLineAtExit) {
  struct Case {
    const char* input;
    void (*body)();
    const char* screen;
  } cases[] = {
      {"", [] { con::write("(' Last line')"); }, "\nLast line\n"},
      {"yes\n",
       [] {
         con::write("(' Q: ',$)");
         con::read_line();
         con::write("(' next')");
       },
       "\nQ: \n\nnext\n"},
      {"yes\n",
       [] {
         con::write("(' Q: ',$)");
         con::read_line();
       },
       "\nQ: \n"},
      {"",
       [] {
         con::write("(' Q: ',$)");
         try {
           con::read_line();
         } catch (const con::Stop&) {
         }
       },
       "\nQ: \nERROR: End of input while waiting for an answer; the program stops.\n"},
  };
  // A line still open at exit gets one newline, as after "Last line" and "next"; where the echoed
  // Enter has already ended it, as in the third case, none is added.
  for (const Case& c : cases) EXPECT_EQ(run_child(c.input, c.body), c.screen) << c.screen;
}

}  // namespace
