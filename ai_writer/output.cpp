#include <algorithm>

#include "ai_writer/ai.h"

namespace ai {

void write_record(std::string_view line) {
  State& st = state();
  std::size_t n = line.find_last_not_of(' ');
  line = n == std::string_view::npos ? std::string_view() : line.substr(0, n + 1);
  Ai_File& f = st.ai_file;
  if (f.out) {
    if (f.holding) f.out->record(f.held);
    f.held.assign(line);
    f.holding = true;
  }
  st.ai_group_empty = false;
  st.ai_compound_empty = false;
}

void write_args(std::string_view fmt, std::span<const fio::Arg> args) {
  std::string out;
  fio::render(out, fmt, args);
  // Asterisks that neither the format's own text nor a text item brought are a number's
  // field filled for want of room.
  auto stars = [](std::string_view t) { return std::count(t.begin(), t.end(), '*'); };
  long brought = stars(fmt);
  for (const fio::Arg& a : args)
    if (a.kind == fio::Arg::Kind::text) brought += stars(a.s);
  if (stars(out) > brought)
    fatal(fio::format("(' ERROR: Number too large for its field in the .ai file, format ',A)", fmt));
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = out.find('\n', start);
    write_record(std::string_view(out).substr(start, nl == std::string::npos ? nl : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

}  // namespace ai

#include <filesystem>

#include "ai_writer/ai_file.h"

namespace ai {

bool open_new_file(const std::string& path) {
  Ai_File& f = state().ai_file;
  f.out.reset();
  f.holding = false;
  // Created as a new file: a name that exists already, even as a link to nothing, is
  // refused, so no other file is ever overwritten or made through a link.
  if (path.empty()) return false;
  auto out = std::make_unique<fio::Text_Out>();
  if (!out->create(path)) return false;
  f.out = std::move(out);
  state().ai_new_file_name = path;
  return true;
}

bool close_new_file() {
  State& st = state();
  Ai_File& f = st.ai_file;
  if (!f.out) return true;
  if (f.holding) f.out->record(f.held);
  f.holding = false;
  f.held.clear();
  const bool ok = f.out->close();
  f.out.reset();
  if (ok) st.ai_new_file_name.clear();
  return ok;
}

void discard_new_file() {
  State& st = state();
  if (st.ai_file.out) st.ai_file.out->close();
  st.ai_file.out.reset();
  st.ai_file.holding = false;
  st.ai_file.held.clear();
  std::error_code ec;
  if (!st.ai_new_file_name.empty()) std::filesystem::remove(st.ai_new_file_name, ec);
  st.ai_new_file_name.clear();
}

void take_back_line() {
  Ai_File& f = state().ai_file;
  f.holding = false;
  f.held.clear();
}

}  // namespace ai
