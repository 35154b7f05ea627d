// Runs the real velsift program in a folder with answers on standard input, as a user
// would, and gives back what it wrote to the screen and its exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace e2e {

namespace fs = std::filesystem;

struct Result {
  int status = -1;     // exit status, or -1 when the program did not exit normally
  std::string screen;  // everything written to standard output and standard error
};

// A fresh empty folder under the test build tree, named after the test.
inline fs::path fresh_dir(const std::string& name) {
  fs::path dir = fs::path(VELSIFT_TEST_BIN_DIR) / "e2e_runs" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Copies every file of a fixture folder (relative to the source tree) into dir.
inline void copy_fixture(const std::string& source_relative, const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(fs::path(VELSIFT_SOURCE_DIR) / source_relative))
    if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Runs velsift in dir with `input` as its standard input (closed after it).
inline Result run(const fs::path& dir, const std::string& input) {
  fs::path in_file = dir / ".stdin", out_file = dir / ".stdout";
  write_file(in_file, input);
  Result r;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::FILE* in = std::fopen(in_file.c_str(), "rb");
    std::FILE* out = std::fopen(out_file.c_str(), "wb");
    if (!in || !out) _exit(127);
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    dup2(fileno(out), 2);
    execl(VELSIFT_EXE, VELSIFT_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.screen = read_file(out_file);
  fs::remove(in_file);
  fs::remove(out_file);
  return r;
}

// Renders an .ai file with Ghostscript; returns gs's exit status and fills *errors with
// what it wrote to standard error.
inline int render_ai(const fs::path& ai, const fs::path& png, std::string* errors) {
  fs::path err = png;
  err += ".stderr";
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile='" + png.string() +
                    "' '" + ai.string() + "' >/dev/null 2>'" + err.string() + "'";
  int rc = std::system(cmd.c_str());
  if (errors) *errors = read_file(err);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace e2e
