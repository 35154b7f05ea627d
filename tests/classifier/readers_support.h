// The readers and the parameter file on a copy of a fixture folder.
#pragma once

#include "classifier/readers.h"
#include "classifier/sections.h"
#include "tests/classifier/sandbox.h"
#include "tests/common/checks.h"

namespace frame_test {

namespace fs = std::filesystem;

using test_common::crlf;
using test_common::in_order;
using test_common::read_file;
using test_common::write_file;
using vs_test::stop_status;

class Sandbox : public vs_test::Sandbox {
 public:
  // fixture: a folder under tests/data/runs, or "" for an empty folder.
  explicit Sandbox(const std::string& fixture, const std::string& input = "")
      : vs_test::Sandbox("classifier_runs", fixture, input) {}
};

}  // namespace frame_test
