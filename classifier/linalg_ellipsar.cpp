// The covariance-builder log: its perturbation headers, the perturbation vectors over the
// kept benchmarks, their norms and unit vectors, and the removal of null perturbations.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/linalg.h"
#include "classifier/log.h"
#include "classifier/parallel.h"
#include "classifier/readers.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"

namespace vs {

namespace {

constexpr std::size_t record_length = 132;
constexpr std::size_t name_length = 15;

// Lines are taken as records of at most 132 characters.
std::string_view as_record(std::string_view line) { return line.substr(0, std::min(line.size(), record_length)); }

bool starts(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

enum class Header { none, frame, local };

Header header_kind(std::string_view line) {
  if (starts(line, "REFERENCE-FRAME")) return Header::frame;
  if (starts(line, "VOLCANO") || starts(line, "POST-SEISMIC") || starts(line, "OPENING CRACK") ||
      starts(line, "EXTRA"))
    return Header::local;
  return Header::none;
}

const std::string equals_rule(79, '=');

// The second pass reads a layout that the first pass did not check; a file that breaks
// it stops the run with a message naming the place.
class Block_Reader {
 public:
  Block_Reader(fio::Text_In& file, const std::string& name) : file_(file), name_(name) {}
  std::string_view next(int block) {
    std::string_view line;
    if (!file_.next(line)) {
      if (block == 0)
        both("('ERROR: ',A,' ends after ',I0,' lines, before its first perturbation block.')", name_,
             file_.line_number());
      else
        both("('ERROR: ',A,' ends after ',I0,' lines, inside perturbation block #',I0,'.')", name_,
             file_.line_number(), block);
      both("('       Each block needs a header, two description lines, one more line, its data lines')");
      both("('       and a line that begins with -----.')");
      Pause_and_Stop();
    }
    return as_record(line);
  }
  long line_number() const { return file_.line_number(); }

 private:
  fio::Text_In& file_;
  const std::string& name_;
};

// The .GPS benchmark nearest to (lon, lat), 0-based; -1 when none is nearer than the
// starting distance.
int nearest_gps(double lon, double lat, const Run& r) {
  const double* glon = r.gps_Elon.data();
  const double* glat = r.gps_Nlat.data();
  double best = 9.999E11;
  int found = -1;
  for (int j = 0; j < r.N_gps; ++j) {
    const double dist = squared_degree_distance(lon, lat, glon[j], glat[j]);
    if (dist < best) {
      best = dist;
      found = j;
    }
  }
  return found;
}

// Pass 1: the echo of headers and footers, the count of perturbations and the class flags.
int count_perturbations(fio::Text_In& file) {
  Run& r = run();
  bool echo = true;
  int count = 0;
  std::string_view line;
  while (file.next(line)) {
    const std::string_view rec = as_record(line);
    if (echo) both("(A)", trimmed(rec));
    if (starts(rec, "=====")) echo = !echo;
    switch (header_kind(rec)) {
      case Header::frame:
        ++count;
        r.has_class1 = true;
        break;
      case Header::local:
        ++count;
        r.has_class2 = true;
        break;
      case Header::none:
        break;
    }
  }
  return count;
}

// Pass 2 takes the line after each block for the next block's header. A line there that
// is no header of the five kinds is a block that pass 1 did not count (a misspelt header):
// read by position it would take the next block's place, and the last block would be lost.
[[noreturn]] void not_a_header(long line_number, const std::string& name, int block, std::string_view rec) {
  both("('ERROR: Line ',I0,' of ',A,' begins perturbation block #',I0,', but it is not a perturbation header:')",
       line_number, name, block);
  both("('       ',A)", trimmed(rec));
  both("('       (a header begins in column 1 with REFERENCE-FRAME, VOLCANO, POST-SEISMIC, OPENING CRACK or EXTRA).')");
  Pause_and_Stop();
}

bool is_rule(std::string_view rec) { return starts(rec, "=====") || starts(rec, "-----"); }

bool is_blank(std::string_view rec) { return rec.find_first_not_of(' ') == std::string_view::npos; }

// A line that is no header but reads as one of the five keywords typed in another case or
// joined by another character ("Volcano", "REFERENCE_FRAME", "OPENING-CRACK").
bool resembles_header(std::string_view rec) {
  std::string key;
  for (const char c : rec.substr(0, name_length))
    key += (c == '_' || c == '-') ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string_view word : {"REFERENCE FRAME", "VOLCANO", "POST SEISMIC", "OPENING CRACK", "EXTRA"})
    if (starts(key, word)) return true;
  return false;
}

// After the last counted block: the lines that follow are one more block, behind a header
// that pass 1 could not count, only when they have the whole shape of one: a header line,
// three more lines that are no rules, data lines of four numbers and an end line of -----.
// A footer that happens to end in a dashed rule has no data lines; a block without data
// lines is told from it by a header that reads as a misspelt keyword.
void check_no_block_follows(fio::Text_In& file, const std::string& name, int block) {
  std::string_view line;
  if (!file.next(line)) return;
  const std::string header(as_record(line));
  if (is_blank(header) || is_rule(header)) return;
  const long first = file.line_number();
  for (int k = 0; k < 3; ++k)
    if (!file.next(line) || is_rule(as_record(line))) return;
  double values[4];
  const fio::In_Item items[] = {values[0], values[1], values[2], values[3]};
  int data_lines = 0;
  while (file.next(line)) {
    const std::string_view rec = as_record(line);
    if (starts(rec, "-----")) {
      if (data_lines > 0 || resembles_header(header)) not_a_header(first, name, block, header);
      return;
    }
    if (fio::List_Reader(rec).read(items) != fio::List_Reader::Status::ok) return;
    ++data_lines;
  }
}

// Pass 2: names, descriptions, classes and vectors of the P blocks.
void read_blocks(fio::Text_In& file, const std::string& name) {
  Run& r = run();
  const int p = r.n_pert;
  const std::size_t n2 = r.N2;
  Block_Reader in(file, name);
  for (int k = 0; k < 4; ++k) in.next(0);
  double lon = 0, lat = 0, vE = 0, vN = 0;
  const fio::In_Item items[] = {lon, lat, vE, vN};
  struct Data_Line {
    double lon, lat, vE, vN;
  };
  std::vector<Data_Line> lines;
  std::vector<int> nearest;
  for (int i = 0; i < p; ++i) {
    const std::string_view header = in.next(i + 1);
    if (header_kind(header) == Header::none) not_a_header(in.line_number(), name, i + 1, header);
    std::string pert_name(header.substr(0, std::min(header.size(), name_length)));
    pert_name.resize(name_length, ' ');
    r.pert_class[i] = pert_name == "REFERENCE-FRAME" ? 1 : 2;
    r.pert_name[i] = std::move(pert_name);
    r.pert_text1[i] = in.next(i + 1);
    r.pert_text2[i] = in.next(i + 1);
    in.next(i + 1);
    double* vec = r.pert_vec.data() + i * n2;
    lines.clear();
    for (;;) {
      const std::string_view rec = in.next(i + 1);
      if (starts(rec, "-----")) break;
      fio::List_Reader reader(rec);
      if (reader.read(items) != fio::List_Reader::Status::ok) {
        both("('ERROR: Line ',I0,' of ',A,' (perturbation block #',I0,') does not read as four numbers:')",
             in.line_number(), name, i + 1);
        both("('       ',A)", trimmed(rec));
        both("('       (longitude, latitude, East and North velocity) as a data line should.')");
        Pause_and_Stop();
      }
      if (!On_Globe(lon, lat) || !Within_Range(vE) || !Within_Range(vN)) {
        both("('ERROR: Line ',I0,' of ',A,' (perturbation block #',I0,') is out of range:')", in.line_number(), name,
             i + 1);
        both("('       ',A)", trimmed(rec));
        both("('       (longitudes within -360 to 360 and latitudes within -90 to 90 degrees,')");
        both("('       velocities at most ',1P,E7.1,' mm/a in size).')", largest_value);
        Pause_and_Stop();
      }
      lines.push_back({lon, lat, vE, vN});
    }
    // The search for each line's benchmark runs over the whole .GPS list: the lines are
    // shared out over the cores, and their values are then put in place in file order, so
    // a later line for a benchmark replaces an earlier one.
    nearest.assign(lines.size(), -1);
    constexpr std::size_t per_task = 64;
    Run_Tasks(static_cast<int>((lines.size() + per_task - 1) / per_task), [&](int t) {
      const std::size_t l1 = std::min(lines.size(), (static_cast<std::size_t>(t) + 1) * per_task);
      for (std::size_t l = static_cast<std::size_t>(t) * per_task; l < l1; ++l)
        nearest[l] = nearest_gps(lines[l].lon, lines[l].lat, r);
    });
    for (std::size_t l = 0; l < lines.size(); ++l) {
      const int j = nearest[l];
      if (j < 0) continue;
      const int k = r.bench_index[j];
      if (k == 0) continue;  // the nearest benchmark was left out of the run
      vec[2 * (k - 1)] = lines[l].vE;
      vec[2 * (k - 1) + 1] = lines[l].vN;
    }
  }
  check_no_block_follows(file, name, p + 1);
}

// Norms and unit vectors; returns the number of null perturbations.
int normalise() {
  Run& r = run();
  const std::size_t n2 = r.N2;
  int null_count = 0;
  for (int i = 0; i < r.n_pert; ++i) {
    const double* vec = r.pert_vec.data() + i * n2;
    double sum = 0;
    for (std::size_t c = 0; c < n2; ++c) sum += vec[c] * vec[c];
    const double norm = std::sqrt(sum);
    r.pert_norm[i] = norm;
    // Quiet test: a norm that is not a number makes the perturbation null, without a trap.
    if (!std::isgreater(norm, 0.0)) {
      ++null_count;
      continue;
    }
    double* unit = r.pert_unit.data() + i * n2;
    for (std::size_t c = 0; c < n2; ++c) unit[c] = vec[c] / norm;
  }
  return null_count;
}

void condense() {
  Run& r = run();
  const std::size_t n2 = r.N2;
  int kept = 0;
  for (int i = 0; i < r.n_pert; ++i) {
    if (!std::isgreater(r.pert_norm[i], 0.0)) continue;
    if (kept != i) {
      r.pert_name[kept] = std::move(r.pert_name[i]);
      r.pert_text1[kept] = std::move(r.pert_text1[i]);
      r.pert_text2[kept] = std::move(r.pert_text2[i]);
      r.pert_class[kept] = r.pert_class[i];
      r.pert_norm[kept] = r.pert_norm[i];
      std::copy_n(r.pert_vec.begin() + i * n2, n2, r.pert_vec.begin() + kept * n2);
      std::copy_n(r.pert_unit.begin() + i * n2, n2, r.pert_unit.begin() + kept * n2);
    }
    ++kept;
  }
  r.n_pert = kept;
  r.pert_name.resize(kept);
  r.pert_text1.resize(kept);
  r.pert_text2.resize(kept);
  r.pert_class.resize(kept);
  r.pert_norm.resize(kept);
  r.pert_vec.resize(kept * n2);
  r.pert_unit.resize(kept * n2);
}

}  // namespace

void Read_Ellipsar_Log() {
  Run& r = run();
  blank_line_both();
  both("('Attempting to read Ellipsar_log.txt (or re-named equivalent)...')");
  std::string name(trimmed(con::DPrompt_String("What is the name of your Ellipsar log-file?", "Ellipsar_log.txt")));
  r.ellipsar_log = name;
  fio::Text_In file;
  if (!file.open(name)) {
    both("('ERROR: ',A,' not found (in current folder).')", name);
    Pause_and_Stop();
  }

  blank_line_both();
  both("('Below are the headers and footers from this file:')");
  both("(A)", equals_rule);
  r.has_class1 = r.has_class2 = false;
  const int p = count_perturbations(file);
  file.close();
  both("(A)", equals_rule);
  both("(I6,' velocity-perturbations vectors are listed in this file.')", p);
  if (p == 0) {
    both("('ERROR: NO velocity-perturbation vectors were found.')");
    both("('If this IS the right log-file, then you cannot use Velsift.')");
    con::DPause_for_Enter();
  }

  const char* question = "Can you confirm that this is the RIGHT log file?";
  const bool confirmed = con::DPrompt_Logical(question, true);
  log_only("(A)", question);
  log_only("(A)", confirmed ? " T" : " F");
  if (!confirmed) {
    both("('Please put the CORRECT Ellipsar_log.txt in the current folder, & restart.')");
    Pause_and_Stop();
  }

  const std::size_t n2 = r.N2;
  r.n_pert = p;
  r.pert_name.assign(p, std::string(name_length, ' '));
  r.pert_text1.assign(p, std::string());
  r.pert_text2.assign(p, std::string());
  r.pert_class.assign(p, 0);
  r.pert_vec.assign(n2 * p, 0.0);
  r.pert_unit.assign(n2 * p, 0.0);
  r.pert_norm.assign(p, 0.0);

  if (!file.open(name)) {
    both("('ERROR: ',A,' could not be opened again for its second reading.')", name);
    Pause_and_Stop();
  }
  read_blocks(file, name);
  file.close();

  const int null_count = normalise();
  if (null_count >= 1) {
    blank_line_both();
    if (null_count == 1) {
      con::write("(' Actually, ONE perturbation was null; after condensing this out,',/,' perturbations = ',I6)", p - 1);
      log_only("('Actually, ONE perturbation was null; after condensing this out, perturbations = ',I6)", p - 1);
    } else {
      con::write("(' Actually, ',I6,' perturbations were null; after condensing them out,',/,' perturbations = ',I6)",
                 null_count, p - null_count);
      log_only("('Actually, ',I6,' perturbations were null; after condensing them out, perturbations = ',I6)",
               null_count, p - null_count);
    }
    con::DPause_for_Enter();
    condense();
  }
  if (r.n_pert == 0) {
    con::write("(' ERROR: NO velocity-perturbation vectors reamin.')");
    log_only("('ERROR: NO velocity-perturbation vectors remain.')");
    both("('If this IS the right log-file, then you cannot use Velsift.')");
    Pause_and_Stop();
  }
}

}  // namespace vs
