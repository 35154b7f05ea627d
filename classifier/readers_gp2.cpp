// The covariance file (.GP2), read on all cores. The file is cut at line starts into one
// piece per core, each piece read by its own list-directed reader, and the pieces are
// then taken in file order, so that the outcome is that of one reader going through the
// whole file: the later record of a pair wins, and the first record that stops the
// reading (a warning or an error) is the earliest in the file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "classifier/linalg.h"
#include "classifier/log.h"
#include "classifier/parallel.h"
#include "classifier/readers.h"
#include "classifier/run_data.h"

namespace vs {

namespace {

// The whole file in memory: mapped, so that its pages come straight from the system's
// file cache into the readers of the pieces, on all cores at once; where it cannot be
// mapped, read whole.
class Gp2_Text {
 public:
  Gp2_Text() = default;
  Gp2_Text(const Gp2_Text&) = delete;
  Gp2_Text& operator=(const Gp2_Text&) = delete;
  ~Gp2_Text() {
    if (map_) ::munmap(map_, size_);
  }
  // False when the file does not exist, cannot be read or is not a regular file.
  bool read(const std::string& name) {
    // A pipe or a device has no end to read to, and opening a pipe would wait for a writer.
    struct stat info;
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      void* m = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (m != MAP_FAILED) {
        map_ = m;
        size_ = static_cast<std::size_t>(info.st_size);
      }
    }
    ::close(fd);
    return map_ || file_.open(name);
  }
  std::string_view text() const { return map_ ? std::string_view(static_cast<const char*>(map_), size_) : file_.text(); }

 private:
  void* map_ = nullptr;
  std::size_t size_ = 0;
  fio::Text_In file_;
};

// A line after which a new record surely starts, whatever record was in progress when the
// reading came to it: it holds at least three values (a record takes three, a slash or an
// unreadable value ends it sooner) and no quote (which could join several words into one).
bool ends_any_record(std::string_view line) {
  if (line.find_first_of("'\"") != std::string_view::npos) return false;
  int words = 0;
  bool in_word = false;
  for (char c : line) {
    const bool gap = c == ' ' || c == '\t' || c == '\r' || c == ',';
    if (!gap && !in_word && ++words == 3) return true;
    in_word = !gap;
  }
  return false;
}

// The first line start at or after `from` that follows a line ending any record; the end
// of the text when there is none.
std::size_t piece_start(std::string_view text, std::size_t from) {
  if (from == 0) return 0;
  std::size_t line_start = text.rfind('\n', from - 1);
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  for (;;) {
    const std::size_t nl = text.find('\n', line_start);
    if (nl == std::string_view::npos) return text.size();
    if (nl + 1 >= from && ends_any_record(text.substr(line_start, nl - line_start))) return nl + 1;
    line_start = nl + 1;
  }
}

// What stopped the reading of a piece, if anything did.
enum class Stop_Kind { none, unreadable, outside, non_positive };

// A record of a pair that a piece read earlier in time (not necessarily earlier in the
// file) holds: settled after all pieces are read.
struct Held_Elsewhere {
  std::size_t cell, slot;
  double value;
};

struct Piece {
  std::size_t begin = 0, end = 0;
  Stop_Kind stop = Stop_Kind::none;
  long record = 0;  // of the stop, counted from the piece's first line
  int i = 0, j = 0;
  double value = 0;
  long lines = 0;  // line ends in the piece (when nothing stopped it)
  std::vector<Held_Elsewhere> held_elsewhere{};
};

// The covariance being filled: the lower triangle of full_GP2 (one slot per pair, so a
// file listed row by row of the upper triangle writes down columns) and, per pair, the
// number of the piece whose record of it was stored first (0: none yet).
struct Fill {
  long long n2;
  double* full;
  std::vector<unsigned char> owner;  // packed lower triangle
};

void read_piece(std::string_view text, Fill& fill, int number, Piece& piece) {
  fio::List_Reader reader(text.substr(0, piece.end), piece.begin);
  const unsigned char me = static_cast<unsigned char>(number + 1);
  const long long n2 = fill.n2;
  for (;;) {
    // A record that ends early (a slash) leaves no stale values behind.
    int i = 0, j = 0;
    double value = 0;
    const fio::List_Reader::Status status = reader.read(i, j, value);
    if (status == fio::List_Reader::Status::end_of_file) break;
    Stop_Kind stop = Stop_Kind::none;
    if (status == fio::List_Reader::Status::error)
      stop = Stop_Kind::unreadable;
    else if (i < 1 || i > n2 || j < 1 || j > n2)
      stop = Stop_Kind::outside;
    else if (i == j && std::islessequal(value, 0.0))  // quiet: a value that is not a number is kept
      stop = Stop_Kind::non_positive;
    if (stop != Stop_Kind::none) {
      piece.stop = stop;
      piece.record = reader.record_number();
      piece.i = i;
      piece.j = j;
      piece.value = value;
      return;
    }
    const std::size_t hi = static_cast<std::size_t>(std::max(i, j) - 1);
    const std::size_t lo = static_cast<std::size_t>(std::min(i, j) - 1);
    const std::size_t cell = hi + lo * static_cast<std::size_t>(n2);
    const std::size_t slot = lo * (2 * static_cast<std::size_t>(n2) - lo + 1) / 2 + (hi - lo);  // in cell order
    std::atomic_ref<unsigned char> owner(fill.owner[slot]);
    unsigned char held = owner.load(std::memory_order_relaxed);
    if (held == 0 && owner.compare_exchange_strong(held, me, std::memory_order_relaxed)) held = me;
    if (held == me)
      fill.full[cell] = value;
    else
      piece.held_elsewhere.push_back({cell, slot, value});
  }
  piece.lines = reader.records_passed();
}

// Reads pieces 0 .. count-1 into a cleared fill.
void read_pieces(std::string_view text, Fill& fill, std::vector<Piece>& pieces, int count) {
  Run_Tasks(count, [&](int k) { read_piece(text, fill, k, pieces[static_cast<std::size_t>(k)]); });
}

// The pieces a text is cut into: as many as asked (at most 255, what an owner byte can
// number), each of at least `smallest` bytes (fewer when lines that end any record are not
// found), none empty.
std::vector<Piece> cut_into_pieces(std::string_view text, int count, std::size_t smallest) {
  const std::size_t most = std::max<std::size_t>(1, text.size() / std::max<std::size_t>(1, smallest));
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::clamp(count, 1, 255)), most);
  std::vector<Piece> pieces;
  std::size_t begin = 0;
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t end = k == n ? text.size() : piece_start(text, std::max(begin, text.size() / n * k));
    if (end > begin || (k == n && pieces.empty())) pieces.push_back({.begin = begin, .end = end});
    begin = end;
  }
  return pieces;
}

// Copies the lower triangle of an n x n column-major matrix onto the upper, block by
// block so that both sides stay in cache, block columns spread over the cores.
void mirror_lower_triangle(double* a, long long n) {
  constexpr long long block = 64;
  const int block_columns = static_cast<int>((n + block - 1) / block);
  Run_Tasks(block_columns, [&](int b) {
    const long long c0 = b * block, c1 = std::min(n, c0 + block);
    for (long long r0 = c0; r0 < n; r0 += block) {
      const long long r1 = std::min(n, r0 + block);
      // Lower entries (r, c), r > c, of this block go to (c, r).
      for (long long r = r0; r < r1; ++r)
        for (long long c = c0; c < std::min(c1, r); ++c) a[c + r * n] = a[r + c * n];
    }
  });
}

}  // namespace

void Read_GP2_File() { Read_GP2_In_Pieces(Core_Count(), 1 << 20); }

void Read_GP2_In_Pieces(int pieces_wanted, std::size_t smallest_piece) {
  Run& r = run();
  const long long n2 = 2LL * r.N_gps;
  Assign_Large(r.full_GP2, static_cast<std::size_t>(n2 * n2), 0.0);
  Gp2_Text file;
  if (!file.read(r.gp2_file)) {
    both("('ERROR: This expected .GP2 file was not found (in current folder).')");
    Pause_and_Stop();
  }
  const std::string_view text = file.text();
  std::vector<Piece> pieces = cut_into_pieces(text, pieces_wanted, smallest_piece);
  Fill fill{n2, r.full_GP2.data(), std::vector<unsigned char>(static_cast<std::size_t>(n2 * (n2 + 1) / 2), 0)};
  int count = static_cast<int>(pieces.size());
  read_pieces(text, fill, pieces, count);

  // The first piece in file order that stopped is where one reader would have stopped.
  int stopped = 0;
  long line_base = 0;  // line ends before the piece
  while (stopped < count && pieces[static_cast<std::size_t>(stopped)].stop == Stop_Kind::none)
    line_base += pieces[static_cast<std::size_t>(stopped++)].lines;
  if (stopped < count) {
    const Piece& p = pieces[static_cast<std::size_t>(stopped)];
    const long line = line_base + p.record;
    switch (p.stop) {
      case Stop_Kind::outside:
        both("('ERROR: Line ',I0,' of .GP2 file ',A,': row i = ',I0,', column j = ',I0,' lies outside 1 to ',I0)",
             line, r.gp2_file, p.i, p.j, n2);
        both("('       (2 components for each of the ',I0,' benchmarks of ',A,').')", r.N_gps, r.gps_file);
        Pause_and_Stop();
      case Stop_Kind::non_positive:
        both("('ERROR: Diagonal element is non-positive: ',2I6,E12.4)", p.i, p.j, p.value);
        Pause_and_Stop();
      default:
        break;
    }
    // A record that does not read ends the reading; the pieces after it must leave no
    // trace, so the ones before it and its own are read again into a clean matrix.
    count = stopped + 1;
    std::fill(r.full_GP2.begin(), r.full_GP2.end(), 0.0);
    std::fill(fill.owner.begin(), fill.owner.end(), 0);
    for (int k = 0; k < count; ++k) pieces[static_cast<std::size_t>(k)].held_elsewhere.clear();
    read_pieces(text, fill, pieces, count);
    both("('WARNING: Reading of .GP2 file ',A,' stopped at its line ',I0,',')", r.gp2_file, line);
    both("('         which does not read as a row, a column and a value; the rest of the file was ignored.')");
  }
  // Pairs given in more than one piece: in file order, a later piece's record replaces what
  // the matrix holds from an earlier one.
  for (int k = 0; k < count; ++k)
    for (const Held_Elsewhere& h : pieces[static_cast<std::size_t>(k)].held_elsewhere)
      if (k + 1 > fill.owner[h.slot]) r.full_GP2[h.cell] = h.value;
  mirror_lower_triangle(r.full_GP2.data(), n2);
  both("('.GP2 file ',A,' has also been read.')", r.gp2_file);
}

}  // namespace vs
