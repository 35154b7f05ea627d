// The benchmark file (.GPS) and the misfit file (g_{token}.svo); the covariance file is in readers_gp2.cpp.
#include <algorithm>
#include <cmath>
#include <string>

#include "classifier/log.h"
#include "classifier/readers.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"

namespace vs {

namespace {

constexpr std::size_t header_field = 132;
constexpr std::size_t site_length = 80;

std::string_view trim_right(std::string_view s) {
  std::size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : s.substr(0, n + 1);
}

std::string_view trim_left(std::string_view s) {
  std::size_t n = s.find_first_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : s.substr(n);
}

// An input-file error of the analysis: the message is already on the screen and in the log.
[[noreturn]] void stop_after_pause() {
  con::DPause_for_Enter();
  throw con::Stop{1};
}

// A slash in a data-line format continues on the file's next line.
bool next_line(void* ctx, std::string_view& record) { return static_cast<fio::Text_In*>(ctx)->next(record); }

// Skips the three header lines; the second is the format of the data lines.
void read_header(fio::Text_In& file, const std::string& name, fio::Format& format) {
  std::string_view line[3];
  for (auto& l : line) {
    if (!file.next(l)) {
      both("('ERROR: File ',A,' ends before the end of its three header lines.')", name);
      stop_after_pause();
    }
  }
  std::string_view text = line[1].substr(0, std::min(line[1].size(), header_field));
  std::string why;
  if (!format.parse_for_input(text, &why)) {
    both("('ERROR: Line 2 of file ',A,' is not a valid format for its data lines:')", name);
    both("('    ',A)", trim_right(text));
    if (!why.empty()) both("('    ',A)", why);
    stop_after_pause();
  }
}

// Opens a .GPS or misfit table and reads its header.
void open_table(fio::Text_In& file, const std::string& name, std::string_view not_found, fio::Format& format) {
  if (!file.open(name)) {
    both(not_found);
    stop_after_pause();
  }
  read_header(file, name, format);
}

struct Line_Counter {
  fio::Text_In* file;
  int used = 0;
};
bool next_counted_line(void* ctx, std::string_view& record) {
  auto* c = static_cast<Line_Counter*>(ctx);
  if (!c->file->next(record)) return false;
  ++c->used;
  return true;
}

// Lines that a full read of one data record takes after its first: the slashes of the
// format, found by reading all items from blank lines.
int continuation_lines(const fio::Format& format, std::span<const fio::In_Item> all_items) {
  int extra = 0;
  auto blank = [](void* ctx, std::string_view& record) {
    ++*static_cast<int*>(ctx);
    record = {};
    return true;
  };
  fio::read_record({}, format, all_items, blank, &extra);
  return extra;
}

// Data records that read their first two items; the first that does not (or the end of
// the file) ends the data. A record of several lines (slashes in the format) counts once,
// with all its lines, even when its first two items are on its first line. A trailer line
// ends the data as intended; but when data records follow the line that ended them, they
// are not left out without a word: the screen and the log say where the reading stopped
// (`kind` names the file in that warning).
int count_data_lines(fio::Text_In& file, const fio::Format& format, int extra_lines, std::string_view kind,
                     const std::string& name) {
  double lon = 0, lat = 0;
  const fio::In_Item items[] = {lon, lat};
  std::string_view line;
  long first_line = 0;
  auto next_record = [&](bool& whole) {
    if (!file.next(line)) return false;
    first_line = file.line_number();
    Line_Counter counter{&file};
    whole = fio::read_record(line, format, items, next_counted_line, &counter);
    int k = counter.used;
    while (whole && k < extra_lines && file.next(line)) ++k;
    whole = whole && k == extra_lines;
    return true;
  };
  int n = 0;
  bool whole = false;
  while (next_record(whole) && whole) ++n;
  if (!whole) {
    const long stopped_at = first_line;
    int later = 0;
    while (next_record(whole))
      if (whole) ++later;
    if (later > 0) {
      both("('WARNING: Reading of ',A,' file ',A,' stopped at its line ',I0,', which does not read as a data line;')",
           kind, name, stopped_at);
      both("('         ',I0,' benchmarks were read, and the ',I0,' data lines after it were ignored.')", n, later);
    }
  }
  return n;
}

void restart_table(fio::Text_In& file) {
  file.rewind();
  std::string_view skipped;
  for (int k = 0; k < 3; ++k) file.next(skipped);
}

// A data line that reads but whose numbers the analysis cannot take.
[[noreturn]] void out_of_range(const std::string& name, int k, std::string_view site, std::string_view values,
                              std::string_view rule) {
  both("('ERROR: Benchmark #',I6,' (',A,') of file ',A,' is out of range:')", k, trim_left(site), name);
  both("('       ',A,';'/'       ',A)", values, rule);
  stop_after_pause();
}

void check_position(const std::string& name, int k, std::string_view site, double lon, double lat) {
  if (On_Globe(lon, lat)) return;
  out_of_range(name, k, site, fio::format("('(Elon, Nlat) = (',1P,E11.3,',',E11.3,')')", lon, lat),
               "longitudes must lie within -360 to 360 and latitudes within -90 to 90 degrees.");
}

}  // namespace

bool On_Globe(double lon, double lat) { return std::fabs(lon) <= 360.0 && std::fabs(lat) <= 90.0; }

bool Within_Range(double value) { return std::fabs(value) <= largest_value; }

void Read_GPS_File() {
  Run& r = run();
  double lon = 0, lat = 0, unused[5] = {};
  std::string text8, site;
  const fio::In_Item items[] = {lon,       lat,       unused[0], unused[1],          unused[2],
                                unused[3], unused[4], {text8, site_length}, {site, site_length}};
  fio::Text_In file;
  fio::Format format;
  open_table(file, r.gps_file, "('ERROR: This .GPS file was not found (in current folder).')", format);
  const int n = count_data_lines(file, format, continuation_lines(format, items), ".GPS", r.gps_file);

  r.N_gps = n;
  r.gps_Elon.assign(n, 0.0);
  r.gps_Nlat.assign(n, 0.0);
  r.gps_SITE.assign(n, std::string());

  restart_table(file);
  std::string_view line;
  for (int k = 0; k < n; ++k) {
    if (!file.next(line) || !fio::read_record(line, format, items, next_line, &file)) {
      both("('ERROR while reading (Elon, Nlat) and SITE name of benchmark #',I6)", k + 1);
      stop_after_pause();
    }
    check_position(r.gps_file, k + 1, trim_right(site), lon, lat);
    r.gps_Elon[k] = lon;
    r.gps_Nlat[k] = lat;
    r.gps_SITE[k] = trim_right(site);
  }
  file.close();
  con::write("(' ')");
  both("(I8,' GPS sites were read from ',A)", n, r.gps_file);
}

void Read_Misfit_File() {
  Run& r = run();
  double lon = 0, lat = 0, unused[2] = {}, e_sig = 0, n_sig = 0, corr = 0, e_err = 0, n_err = 0;
  std::string text9, site;
  const fio::In_Item items[] = {lon,  lat,        unused[0],           unused[1], e_sig, n_sig,
                                corr, {text9, 9}, {site, site_length}, e_err,     n_err};
  fio::Text_In file;
  fio::Format format;
  open_table(file, r.svo_file, "('ERROR: This expected file was not found (in current folder).')", format);
  const int n = count_data_lines(file, format, continuation_lines(format, items), "misfit", r.svo_file);
  con::write("(' ')");
  both("(I6,' benchmarks found in file ',A)", n, r.svo_file);

  r.n_bench = n;
  for (auto* v : {&r.Elon, &r.Nlat, &r.err_E, &r.err_N, &r.vEsig, &r.vNsig, &r.corre}) v->assign(n, 0.0);
  r.SITE.assign(n, std::string());

  restart_table(file);
  std::string_view line;
  for (int k = 0; k < n; ++k) {
    if (!file.next(line) || !fio::read_record(line, format, items, next_line, &file)) {
      both("('ERROR reading (Elon, Nlat), sitename, (err_E, err_N) of benchmark #',I6)", k + 1);
      stop_after_pause();
    }
    check_position(r.svo_file, k + 1, trim_right(site), lon, lat);
    if (!Within_Range(e_sig) || !Within_Range(n_sig) || !Within_Range(corr) || !Within_Range(e_err) ||
        !Within_Range(n_err))
      out_of_range(r.svo_file, k + 1, trim_right(site),
                   fio::format("('(vEsig, vNsig, corre, err_E, err_N) = (',1P,4(E10.2,','),E10.2,')')", e_sig, n_sig,
                               corr, e_err, n_err),
                   fio::format("('each must be at most ',1P,E7.1,' in size.')", largest_value));
    r.Elon[k] = lon;
    r.Nlat[k] = lat;
    r.vEsig[k] = e_sig;
    r.vNsig[k] = n_sig;
    r.corre[k] = corr;
    r.SITE[k] = trim_right(trim_left(site));
    r.err_E[k] = e_err;
    r.err_N[k] = n_err;
  }
  file.close();
}

void Read_Input_Files() {
  Run& r = run();
  con::write("(' '/' NOTE that the following two files, used by Straven, need to be available:')");
  con::write("('     ',A)", r.gps_file);
  con::write("('     ',A)", r.gp2_file);
  con::write("(' (If they are not in the current folder, please move them in now.)')");
  con::DPause_for_Enter();
  log_only("(A)", "");
  log_only("('NOTE that the following two files, used by Straven, need to be available:')");
  log_only("('    ',A)", r.gps_file);
  log_only("('    ',A)", r.gp2_file);
  log_only("('(If they are not in the current folder, please move them in now.)')");

  Read_GPS_File();
  Read_GP2_File();

  r.svo_file = "g" + r.token_line + ".svo";
  con::write("(' '/' NOTE that the following output file, created by Straven, must be available:')");
  con::write("('     ',A)", r.svo_file);
  con::write("(' (If it is not in the current folder, please move it in now.)')");
  con::DPause_for_Enter();
  log_only("(A)", "");
  log_only("('NOTE that the following output file, created by Straven, must be available:')");
  log_only("('    ',A)", r.svo_file);
  log_only("('(If it is not in the current folder, please move it in now.)')");

  Read_Misfit_File();
}

}  // namespace vs
