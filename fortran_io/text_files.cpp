// Sequential text files: output records ended by CR LF, input held in memory whole.
#include <sys/stat.h>

#include <cstring>

#include "fortran_io/fio.h"

namespace fio {

// ---- Text_Out -----------------------------------------------------------------------

Text_Out::~Text_Out() { close(); }

bool Text_Out::open(const std::string& path) { return open_mode(path, "wb"); }

// "x": O_CREAT | O_EXCL, so that no link is followed.
bool Text_Out::create(const std::string& path) { return open_mode(path, "wbx"); }

bool Text_Out::open_mode(const std::string& path, const char* mode) {
  close();
  failed_ = false;
  at_record_start_ = true;
  f_ = std::fopen(path.c_str(), mode);
  if (!f_) return false;
  std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
  return true;
}

void Text_Out::record(std::string_view text) {
  if (!f_) {
    failed_ = true;
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() || std::fwrite("\r\n", 1, 2, f_) != 2)
    failed_ = true;
  at_record_start_ = true;
}

void Text_Out::write_args(std::string_view fmt, std::span<const Arg> args) {
  buf_.clear();
  bool advance = render(buf_, fmt, args);
  if (!f_) {
    failed_ = true;
    return;
  }
  // Records are separated by '\n' in the rendered text; the file wants CR LF.
  if (buf_.find('\n') != std::string::npos) {
    std::string crlf;
    crlf.reserve(buf_.size() + 16);
    for (char c : buf_) {
      if (c == '\n') crlf.push_back('\r');
      crlf.push_back(c);
    }
    buf_.swap(crlf);
  }
  if (advance) buf_.append("\r\n");
  if (std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) failed_ = true;
  if (!buf_.empty()) at_record_start_ = advance;
}

bool Text_Out::good() const { return f_ != nullptr && !failed_ && !std::ferror(f_); }

void Text_Out::flush() {
  if (f_ && std::fflush(f_) != 0) failed_ = true;
}

bool Text_Out::close() {
  if (!f_) return !failed_;
  if (std::ferror(f_)) failed_ = true;
  if (std::fclose(f_) != 0) failed_ = true;
  f_ = nullptr;
  return !failed_;
}

// ---- Text_In ------------------------------------------------------------------------

bool Text_In::open(const std::string& path) {
  close();
  // Only a regular file has an end: a folder has no text, a device such as /dev/zero never
  // ends, and opening a pipe waits for a writer that may never come.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Size the text once from the file's length: covariance files run to hundreds of MB.
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    data_.resize(static_cast<std::size_t>(size));
    std::size_t got = std::fread(data_.data(), 1, data_.size(), f);
    data_.resize(got);
    ok = !std::ferror(f);
  }
  if (ok) {
    // A file that grew while it was read (or one whose length the seek could not tell).
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) data_.append(chunk, got);
    ok = !std::ferror(f);
  }
  std::fclose(f);
  if (!ok) {
    data_.clear();
    return false;
  }
  open_ = true;
  return true;
}

bool Text_In::next(std::string_view& line) {
  if (!open_ || pos_ >= data_.size()) return false;
  const char* base = data_.data();
  const void* nl = std::memchr(base + pos_, '\n', data_.size() - pos_);
  std::size_t end = nl ? static_cast<const char*>(nl) - base : data_.size();
  std::size_t stop = end;
  if (stop > pos_ && base[stop - 1] == '\r') --stop;
  line = std::string_view(base + pos_, stop - pos_);
  pos_ = nl ? end + 1 : end;
  ++line_;
  return true;
}

bool Text_In::next(std::string& line) {
  std::string_view v;
  if (!next(v)) return false;
  line.assign(v);
  return true;
}

void Text_In::rewind() {
  pos_ = 0;
  line_ = 0;
}

void Text_In::backspace() {
  if (line_ == 0) return;
  // The last line read ends at pos_ (after its '\n', or at the end of the text).
  std::size_t end = pos_;
  if (end > 0 && data_[end - 1] == '\n') --end;
  std::size_t start = end;
  while (start > 0 && data_[start - 1] != '\n') --start;
  pos_ = start;
  --line_;
}

void Text_In::close() {
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
  line_ = 0;
  open_ = false;
}

}  // namespace fio
