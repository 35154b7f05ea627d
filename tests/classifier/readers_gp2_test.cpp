// The covariance reader that cuts the file into pieces read on all cores, against the
// reader of one pass through the file that it replaced, kept here as the reference: both
// must leave the same matrix, the same screen and log, and the same stop, however the file
// is cut.
#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "classifier/linalg.h"
#include "classifier/log.h"
#include "readers_support.h"

namespace {

using frame_test::Sandbox;

// The reading of one pass, record after record, as the program did it before.
void reference_read() {
  vs::Run& r = vs::run();
  // `2LL` makes n2 and the products built from it 64-bit, so n2 * n2 is not formed in int. Two
  // benchmarks give n2 = 4 and a matrix of 16 values.
  const long long n2 = 2LL * r.N_gps;
  r.full_GP2.assign(static_cast<std::size_t>(n2 * n2), 0.0);
  fio::Text_In file;
  if (!file.open(r.gp2_file)) {
    vs::both("('ERROR: This expected .GP2 file was not found (in current folder).')");
    vs::Pause_and_Stop();
  }
  fio::List_Reader reader(file.text());
  int i = 0, j = 0;
  double value = 0;
  // The items are tied to these three variables, so each read stores its fields straight into
  // them.
  const fio::In_Item items[] = {i, j, value};
  double* full = r.full_GP2.data();
  for (;;) {
    // A record may leave fields unset, and these resets keep the previous record's values from
    // showing through. `1 2 /` thus stores 0 for its pair, and an empty first field gives row 0,
    // which the range check refuses.
    i = 0;
    j = 0;
    value = 0;
    fio::List_Reader::Status status = reader.read(items);
    if (status == fio::List_Reader::Status::end_of_file) break;
    // An unreadable record ends the reading but not the run: the rows stored so far are kept,
    // mirrored and reported below as read.
    if (status == fio::List_Reader::Status::error) {
      vs::both("('WARNING: Reading of .GP2 file ',A,' stopped at its line ',I0,',')", r.gp2_file,
               reader.record_number());
      vs::both("('         which does not read as a row, a column and a value; the rest of the file was ignored.')");
      break;
    }
    // This has to come before the store, which uses i and j as an index, and it relies on
    // Pause_and_Stop not returning. With n2 = 4 the record `9 1 1.0` ends the run here.
    if (i < 1 || i > n2 || j < 1 || j > n2) {
      vs::both("('ERROR: Line ',I0,' of .GP2 file ',A,': row i = ',I0,', column j = ',I0,' lies outside 1 to ',I0)",
               reader.record_number(), r.gp2_file, i, j, n2);
      vs::both("('       (2 components for each of the ',I0,' benchmarks of ',A,').')", r.N_gps, r.gps_file);
      vs::Pause_and_Stop();
    }
    // `islessequal` is false for a NaN and, unlike `<=`, raises no invalid-operation exception for
    // a quiet one. A NaN on the diagonal is therefore stored, even with traps on.
    if (i == j && std::islessequal(value, 0.0)) {
      vs::both("('ERROR: Diagonal element is non-positive: ',2I6,E12.4)", i, j, value);
      vs::Pause_and_Stop();
    }
    // Both orders of a pair lead to one cell below the diagonal, so the later record wins. With n2
    // = 4, `1 2 0.5` and `2 1 -0.9` both give hi = 1, lo = 0 and index 1, which ends as -0.9.
    const long long hi = std::max(i, j) - 1, lo = std::min(i, j) - 1;
    full[hi + lo * n2] = value;
  }
  // Fills the upper triangle from the lower once all records are in; for n2 = 4 the value at index
  // 1 is copied to index 4.
  for (long long c = 0; c < n2; ++c)
    for (long long row = c + 1; row < n2; ++row) full[c + row * n2] = full[row + c * n2];
  vs::both("('.GP2 file ',A,' has also been read.')", r.gp2_file);
}

// All that a reading leaves behind, so that two readers can be compared field by field.
struct Outcome {
  std::optional<int> status;
  std::string screen, log;
  std::vector<double> full;  // when the reading did not stop the run
};

template <class F>
Outcome outcome_of(const std::string& text, int n_gps, F&& reader) {
  // The two empty lines are there for the pause before a stop to read.
  Sandbox box("", "\n\n");
  vs::run().N_gps = n_gps;
  vs::run().gp2_file = "t.gp2";
  vs::run().gps_file = "t.gps";
  box.write("t.gp2", text);
  Outcome o;
  o.status = frame_test::stop_status(reader);
  o.screen = box.screen;
  o.log = box.log_text();
  // After a stop the matrix stays out of the comparison, because a reader may have stored any part
  // of it by then.
  if (!o.status) o.full.assign(vs::run().full_GP2.begin(), vs::run().full_GP2.end());
  return o;
}

// Compares the pieced reader, cut in several ways, with the reference on one file.
void expect_same_as_reference(const std::string& text, int n_gps) {
  // The reference runs once per text and every cut is held against it. 64 asks for more pieces
  // than any text in the table below has lines.
  const Outcome want = outcome_of(text, n_gps, reference_read);
  for (int pieces : {1, 2, 3, 5, 8, 64}) {
    SCOPED_TRACE("pieces " + std::to_string(pieces));
    const Outcome got = outcome_of(text, n_gps, [&] { vs::Read_GP2_In_Pieces(pieces, 1); });
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.screen, want.screen);
    EXPECT_EQ(got.log, want.log);
    // Bit for bit: a value that is not a number must come through as it stands.
    ASSERT_EQ(got.full.size(), want.full.size());
    // An empty vector may have a null data pointer, which memcmp must not be given even for zero
    // bytes. Comparing bytes also lets equal NaNs match and tells -0.0 from 0.0.
    if (!got.full.empty()) {
      EXPECT_EQ(std::memcmp(got.full.data(), want.full.data(), got.full.size() * sizeof(double)), 0);
    }
  }
}

// The hard part is file order. Records of one pair may fall into different pieces, yet the last in
// the file must win, and a cut may land inside a record spread over lines. The first fault in the
// file decides the outcome: after `x` the record `9 9 1.0` is never judged and only a warning
// appears, while `9 1 1.0` before `x` stops the run.
TEST(ReadGP2Pieces, SameAsOnePassOnTheHardCases) {
  const struct {
    const char* what;
    int n_gps;
    std::string text;
  } cases[] = {
      {"one record a line, upper triangle", 2,
       "1 1 4.0\n1 2 0.5\n1 3 0.25\n1 4 0.125\n2 2 5.0\n2 3 0.1\n2 4 0.2\n3 3 6.0\n3 4 0.3\n4 4 7.0\n"},
      {"a pair twice, far apart: the later wins", 2,
       "1 2 0.5\n1 1 4.0\n2 2 5.0\n3 3 6.0\n4 4 7.0\n3 4 0.3\n1 3 0.7\n2 1 -0.9\n4 3 0.35\n"},
      {"a pair three times, both triangles", 1, "2 1 0.1\n1 1 1\n1 2 0.2\n2 2 2\n2 1 0.3\n1 2 0.4\n1 1 3\n"},
      {"records split over lines", 2, "1 1\n4.0\n1\n2\n0.5\n2 2 5.0\n3\n3 6.0\n4 4\n\n\n7.0\n3 4 0.3\n"},
      {"every record on two lines", 2, "1 1\n4.0\n2 2\n5.0\n3 3\n6.0\n4 4\n7.0\n1 2\n0.5\n3 4\n0.25\n"},
      {"extra values, commas, tabs, CR LF", 2,
       "1 1 4.0 99 98\r\n1,2,0.5\r\n\t2\t2\t5.0\r\n3 ,3, 6.0,\r\n4 4 7.0 x y z\r\n 3 4 2.5E-1 /\r\n"},
      {"slashes end records early", 2, "1 1 4.0\n1 2 /\n2 2 5.0\n3 /\n3 3 6.0\n/\n4 4 7.0\n1 3 0.1/ 2 4 0.2\n"},
      {"repeat counts and nulls", 2, "1 1 4.0\n2*2 5.0\n3 3 6.0\n4 4 7.0\n1,,0.5\n,3 0.1\n2*3 1*0.2\n"},
      {"D exponents and plus signs", 1, "+1 +1 4.0D0\n2 2 +5.0d+0\n1 2 -.25E-1\n"},
      {"quoted words", 1, "1 1 4.0\n2 2 5.0 'a b c'\n'1' 2 0.5\n"},
      {"unreadable record in the middle", 2, "1 1 4.0\n2 2 5.0\n3 3 six\n4 4 7.0\n1 2 0.5\n"},
      {"unreadable record split over lines", 2, "1 1 4.0\n2 2 5.0\n3\n3\nsix\n4 4 7.0\n4 5 0.5\n"},
      {"unreadable after a late pair", 2, "1 1 4.0\n2 2 5.0\n3 3 6.0\n4 4 7.0\n1 2 0.5\n1 2 0.6\nend\n1 2 0.7\n"},
      {"unreadable, then out of range", 2, "1 1 4.0\n2 2 5.0\n3 3 6.0\n4 4 7.0\nx\n9 9 1.0\n"},
      {"out of range, then unreadable", 2, "1 1 4.0\n2 2 5.0\n3 3 6.0\n4 4 7.0\n9 1 1.0\nx\n"},
      {"out of range split over lines", 2, "1 1 4.0\n2 2 5.0\n3 3 6.0\n4\n0\n1.0\n4 4 7.0\n"},
      {"non-positive diagonal after an out-of-range record", 2, "1 1 4.0\n2 2 5.0\n5 1 0.1\n3 3 6.0\n4 4 0.0\n"},
      {"out of range after a non-positive diagonal", 2, "1 1 4.0\n2 2 5.0\n3 3 -6.0\n4 4 7.0\n5 1 0.1\n"},
      {"a diagonal that is not a number is kept", 1, "1 1 nan\n2 2 5.0\n1 2 0.5\n"},
      {"integer too large, value too large", 1, "1 1 4.0\n2 2 5.0\n2147483648 1 0.5\n1 2 1e400\n"},
      {"end of file inside a record", 2, "1 1 4.0\n2 2 5.0\n3 3 6.0\n4 4 7.0\n1 2\n"},
      {"no end of line at the end", 2, "1 1 4.0\n2 2 5.0\n3 3 6.0\n4 4 7.0\n1 2 0.5"},
      {"blank lines only", 2, "\n\n   \n\t\n"},
      {"empty file", 2, ""},
      {"unclosed quote", 1, "1 1 4.0\n2 2 5.0\n1 2 'x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_same_as_reference(c.text, c.n_gps);
  }
}

// With the program's floating-point set-up (traps, denormals read as zero) a tiny positive
// diagonal compares as zero: every thread must treat it as the main thread does.
TEST(ReadGP2Pieces, SameFloatingPointBehaviourOnEveryThread) {
  std::fenv_t saved;
  std::fegetenv(&saved);
#if defined(__x86_64__) || defined(__i386__)
  // MXCSR also holds the x86 switches for treating denormals as zero, which the standard
  // floating-point environment does not name, so it is saved separately.
  const unsigned saved_csr = _mm_getcsr();
#endif
  con::enable_fp_traps();
  std::string text;
  for (int k = 1; k <= 40; ++k) text += std::to_string(k) + " " + std::to_string(k) + " 2.0\n";
  // 1.0E-310 lies below the smallest normal double, about 2.2E-308. As the last record it falls at
  // the end of the file, away from where a first piece begins, and it repeats a diagonal that was
  // valid before.
  text += "37 37 1.0E-310\n";
  expect_same_as_reference(text, 20);
  // Agreement with the reference would also hold if both readers accepted the tiny value, so the
  // stop itself is checked here.
  EXPECT_EQ(outcome_of(text, 20, [] { vs::Read_GP2_In_Pieces(64, 1); }).status, 1);
  // Put back so that tests run later in this process do not inherit the traps. The checks above do
  // not leave this test early, so this point is reached after a failure too.
  std::fesetenv(&saved);
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(saved_csr);
#endif
}

// Seeded files of random records in every layout, then mutated a few characters at a time.
TEST(ReadGP2Pieces, SameAsOnePassOnMutatedFiles) {
  // The seed is fixed so that a failing file comes back on the next run.
  std::mt19937 rng(20261226);
  // Gives 0 to n - 1 and needs n above 0. The calls with 8 and 15 below must match the lengths of
  // `gaps` and `noise`.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* gaps[] = {" ", "  ", "\t", ",", " , ", "\n", "\r\n", "\n\n"};
  const char* noise[] = {"/", ",", "'", "\"", "*", "x", "-", "0", "9", "\n", " ", "2*", "e", ".", "\r"};
  for (int file = 0; file < 150; ++file) {
    const int n_gps = 1 + pick(4);
    const int n2 = 2 * n_gps;
    std::string text;
    const int records = 5 + pick(40);
    for (int k = 0; k < records; ++k) {
      const int i = 1 + pick(n2), j = pick(4) == 0 ? i : 1 + pick(n2);
      // Diagonals run from 1.0 to 13.375, so only a mutation can make one non-positive. The others
      // run from -6.25 to 6.1875 in sixteenths, which the six decimals of `to_string` write
      // exactly.
      const double value = i == j ? 1.0 + pick(100) / 8.0 : (pick(200) - 100) / 16.0;
      // About a third of the records take random gaps, some of which are line ends that split the
      // record.
      const bool plain = pick(3) != 0;
      text += std::to_string(i) + (plain ? " " : gaps[pick(8)]) + std::to_string(j) + (plain ? " " : gaps[pick(8)]);
      text += std::to_string(value);
      if (pick(6) == 0) text += " 7 8";
      text += pick(8) == 0 ? "\r\n" : "\n";
    }
    const int mutations = pick(4);
    // The test for empty text guards `pick`, which would otherwise divide by zero once erasing has
    // used up the file.
    for (int m = 0; m < mutations && !text.empty(); ++m) {
      const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
      switch (pick(3)) {
        case 0: text.insert(at, noise[pick(15)]); break;
        case 1: text.erase(at, 1); break;
        default: text[at] = noise[pick(15)][0]; break;
      }
    }
    SCOPED_TRACE("file " + std::to_string(file) + ":\n" + text);
    expect_same_as_reference(text, n_gps);
    // Stops at the first file that differs, whose text the trace above prints in full.
    if (HasFailure()) return;
  }
}

}  // namespace
