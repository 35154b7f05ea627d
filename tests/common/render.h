// Ghostscript renders of the pages the tests write, and the binary PPM pictures it makes.
#pragma once

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/files.h"

namespace test_common {

namespace fs = std::filesystem;

struct Gs_Options {
  std::string device = "ppmraw";
  int dpi = 72;
  double width = 0, height = 0;  // a fixed page of this many points; 0: the file's own
  bool quiet = true;             // -q
  std::string more{};            // further options, as they stand
};

struct Gs_Result {
  int status = -1;      // exit status, -1 when Ghostscript did not exit normally
  std::string errors;   // what it wrote to standard error
  std::string command;  // as run, for messages
};

inline bool has_ghostscript() { return std::system("gs --version >/dev/null 2>&1") == 0; }

// Renders a PostScript file (an .ai page) into `out`; standard output is dropped.
inline Gs_Result ghostscript(const fs::path& in, const fs::path& out, const Gs_Options& o = {}) {
  fs::path err = out;
  err += ".stderr";
  Gs_Result r;
  r.command = "gs";
  if (o.quiet) r.command += " -q";
  r.command += " -dSAFER -dBATCH -dNOPAUSE -sDEVICE=" + o.device + " -r" + std::to_string(o.dpi);
  if (o.width > 0 && o.height > 0) {
    std::ostringstream media;
    media << " -dDEVICEWIDTHPOINTS=" << o.width << " -dDEVICEHEIGHTPOINTS=" << o.height << " -dFIXEDMEDIA";
    r.command += media.str();
  }
  if (!o.more.empty()) r.command += " " + o.more;
  r.command += " -sOutputFile='" + out.string() + "' '" + in.string() + "'";
  const int rc = std::system((r.command + " >/dev/null 2>'" + err.string() + "'").c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.errors = read_file(err);
  return r;
}

// A picture of 8-bit RGB pixels, row 0 at the top.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* pixel(int col, int row) const {
    if (col < 0 || row < 0 || col >= width || row >= height) return nullptr;
    return &rgb[(static_cast<std::size_t>(row) * width + col) * 3];
  }
};

// Reads a binary PPM (P6, maximum 255, comments allowed in the header) as Ghostscript's
// ppmraw device writes it; false when the file is not one.
inline bool read_ppm(const fs::path& file, Image& img) {
  const std::string data = read_file(file);
  std::size_t i = 0;
  std::vector<std::string> fields;
  while (fields.size() < 4 && i < data.size()) {
    if (std::isspace(static_cast<unsigned char>(data[i]))) {
      ++i;
    } else if (data[i] == '#') {
      while (i < data.size() && data[i] != '\n') ++i;
    } else {
      std::size_t j = i;
      while (j < data.size() && !std::isspace(static_cast<unsigned char>(data[j]))) ++j;
      fields.push_back(data.substr(i, j - i));
      i = j;
    }
  }
  if (fields.size() < 4 || fields[0] != "P6" || fields[3] != "255") return false;
  const int w = std::stoi(fields[1]), h = std::stoi(fields[2]);
  ++i;  // the single blank after the maximum
  const std::size_t n = static_cast<std::size_t>(w) * h * 3;
  if (w <= 0 || h <= 0 || data.size() < i + n) return false;
  img.width = w;
  img.height = h;
  img.rgb.assign(data.begin() + i, data.begin() + i + n);
  return true;
}

}  // namespace test_common
