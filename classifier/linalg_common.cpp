// Small pieces shared by the steps of the linear-algebra section.
#include "classifier/linalg.h"
#include "classifier/log.h"

namespace vs {

std::string_view trimmed(std::string_view s) {
  std::size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : s.substr(0, n + 1);
}

void blank_line_both() {
  con::write("(' ')");
  log_only("(A)", "");
}

void Pause_and_Stop() {
  con::DPause_for_Enter();
  throw con::Stop{1};
}

}  // namespace vs
