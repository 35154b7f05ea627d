// The .GPS, .GP2 and misfit readers on the small fixture network and its variants.
#include "readers_support.h"

namespace {

using frame_test::Sandbox;
using frame_test::stop_status;

// The names the parameter file p_small.svi gives.
void name_small_files() {
  // svo_file is not set here. SmallNetwork expects Read_Input_Files to have put g_small.svo in it,
  // so a test that calls Read_Misfit_File directly must set the name itself.
  vs::Run& r = vs::run();
  r.token_line = "_small";
  r.token = "small";
  r.gps_file = "small.gps";
  r.gp2_file = "small.gp2";
}

// Replaces the first occurrence of `from` in a fixture file of the sandbox.
void edit(Sandbox& box, const std::string& file, const std::string& from, const std::string& to) {
  // The whole file is read, changed in memory and written back, so `from` must match the fixture's
  // text exactly, blanks between the columns included.
  std::string text = frame_test::read_file(box.dir() / file);
  std::size_t at = text.find(from);
  // In a helper, ASSERT_NE returns from the helper only. If `from` is missing, the file stays as
  // it was, the failure is recorded and the calling test still goes on.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  box.write(file, text);
}

// The size comes from N_gps, so that must hold the right count before a call. The first index runs
// fastest: with N_gps = 3, n is 6 and element (2,4) is at 1 + 3 * 6 = 19.
double gp2_at(int i, int j) {  // 1-based, as the file numbers them
  const vs::Run& r = vs::run();
  const int n = 2 * r.N_gps;
  return r.full_GP2[(i - 1) + static_cast<std::size_t>(j - 1) * n];
}

// Read_Input_Files takes the .GPS file first, then .GP2, then the misfit file. The .GP2 step
// depends on the first, since the number of GPS sites fixes the size of the matrix.
TEST(ReadInputFiles, SmallNetwork) {
  // One newline for each of the two [Enter] prompts: one before .GPS and .GP2 are read, one before
  // the misfit file.
  Sandbox box("small", "\n\n");
  name_small_files();
  // An empty status means that the reader returned normally; a reader that stops the program gives
  // its exit status instead, as in Failures.
  ASSERT_EQ(stop_status(vs::Read_Input_Files), std::nullopt) << box.screen;
  const vs::Run& r = vs::run();

  // .GPS: a comment follows the format; the site name is kept as read, leading blanks too.
  ASSERT_EQ(r.N_gps, 3);
  const double gps_lon[] = {-117.0931, -118.1711, -116.8050}, gps_lat[] = {34.1167, 34.2048, 33.6092};
  const char* gps_site[] = {"CIT1", "  JPLM", "PIN1"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(r.gps_Elon[k], gps_lon[k]);
    EXPECT_DOUBLE_EQ(r.gps_Nlat[k], gps_lat[k]);
    EXPECT_EQ(r.gps_SITE[k], gps_site[k]);
  }

  // .GP2: upper triangle only, the repeated pair (1,2) keeps its later value, a record
  // spread over two lines, one with extra values, one with commas.
  ASSERT_EQ(r.full_GP2.size(), 36u);
  // Row and column 0 are unused, so the indices here equal the 1-based ones of the file. Elements
  // not set below stay 0, so the loop also checks that pairs absent from the file read as 0.
  double expected[7][7] = {};
  auto set = [&](int i, int j, double v) { expected[i][j] = expected[j][i] = v; };
  set(1, 1, 4), set(1, 2, 0.25), set(1, 3, 0.1), set(2, 2, 9), set(2, 4, 0.2), set(3, 3, 16);
  set(3, 4, 0.125), set(4, 4, 25), set(5, 5, 36), set(5, 6, 0.3), set(6, 6, 49);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_DOUBLE_EQ(gp2_at(i, j), expected[i][j]) << i << "," << j;

  // Misfit file: its own format; site names left-justified.
  EXPECT_EQ(r.svo_file, "g_small.svo");
  ASSERT_EQ(r.n_bench, 3);
  // The misfit file lists the sites in another order than .GPS, JPLM before CIT1, and with
  // coordinates to three decimals. Each reader keeps the order of its own file; nothing is matched
  // up at this stage.
  const double lon[] = {-118.171, -117.093, -116.805}, lat[] = {34.205, 34.117, 33.609};
  const double e_sig[] = {1.1, 0.8, 0.6}, n_sig[] = {1.2, 0.9, 0.7}, corr[] = {-0.05, 0.12, 0.0};
  const double e_err[] = {0.75, -0.5, 1.0}, n_err[] = {-1.25, 2.0, 0.25};
  const char* site[] = {"JPLM", "CIT1", "PIN1"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(r.Elon[k], lon[k]);
    EXPECT_DOUBLE_EQ(r.Nlat[k], lat[k]);
    EXPECT_DOUBLE_EQ(r.vEsig[k], e_sig[k]);
    EXPECT_DOUBLE_EQ(r.vNsig[k], n_sig[k]);
    EXPECT_DOUBLE_EQ(r.corre[k], corr[k]);
    EXPECT_DOUBLE_EQ(r.err_E[k], e_err[k]);
    EXPECT_DOUBLE_EQ(r.err_N[k], n_err[k]);
    EXPECT_EQ(r.SITE[k], site[k]);
  }

  // The log is compared as a whole, so any extra line fails the test. The [Enter] prompts belong
  // to the screen alone and must not show up here.
  EXPECT_EQ(box.log_text(),
            frame_test::crlf({"", "NOTE that the following two files, used by Straven, need to be available:",
                              "    small.gps", "    small.gp2",
                              "(If they are not in the current folder, please move them in now.)",
                              "       3 GPS sites were read from small.gps", ".GP2 file small.gp2 has also been read.",
                              "", "NOTE that the following output file, created by Straven, must be available:",
                              "    g_small.svo", "(If it is not in the current folder, please move it in now.)",
                              "     3 benchmarks found in file g_small.svo"}));
  EXPECT_TRUE(frame_test::in_order(
      box.screen, {"\n\nNOTE that the following two files, used by Straven, need to be available:\n"
                   "    small.gps\n    small.gp2\n"
                   "(If they are not in the current folder, please move them in now.)\n"
                   "Press [Enter]...\n",
                   "\n\n       3 GPS sites were read from small.gps\n"
                   ".GP2 file small.gp2 has also been read.\n"
                   "\nNOTE that the following output file, created by Straven, must be available:\n"
                   "    g_small.svo\n"
                   "(If it is not in the current folder, please move it in now.)\n"
                   "Press [Enter]...\n",
                   "\n\n     3 benchmarks found in file g_small.svo"}));
  // Nothing may follow the last message on the screen, not even a newline.
  EXPECT_TRUE(box.screen.ends_with("\n     3 benchmarks found in file g_small.svo")) << box.screen;
}

// Each row: an edit of the small network and the line that the screen and the log must
// both show (the screen's copy without its carriage-control blank, as the user sees it).
TEST(ReadInputFiles, Failures) {
  // The fixture has 3 benchmarks with 2 components each, so indices 1 to 6 are valid; row 7 and
  // column 0 test just beyond either end. A message may hold only the first line of a longer
  // report, as in the last case, because the checks search for it and do not compare the whole
  // output.
  const struct {
    const char* what;
    std::string file, from, to;  // from == "" removes the file
    std::string message;
  } cases[] = {
      {"missing .GPS", "small.gps", "", "", "ERROR: This .GPS file was not found (in current folder)."},
      {"missing .GP2", "small.gp2", "", "", "ERROR: This expected .GP2 file was not found (in current folder)."},
      {"missing misfit file", "g_small.svo", "", "", "ERROR: This expected file was not found (in current folder)."},
      {"bad .GPS data line", "small.gps", "    3.00    4.50", "    3.00    x.50",
       "ERROR while reading (Elon, Nlat) and SITE name of benchmark #     2"},
      {"bad misfit data line", "g_small.svo", "     1.00     0.25", "     one      0.25",
       "ERROR reading (Elon, Nlat), sitename, (err_E, err_N) of benchmark #     3"},
      {"zero diagonal", "small.gp2", "     3     3  1.600000E+01", "     3     3  0.0",
       "ERROR: Diagonal element is non-positive:      3     3  0.0000E+00"},
      {"negative diagonal", "small.gp2", "     6     6  4.900000E+01", "     6     6  -1.5",
       "ERROR: Diagonal element is non-positive:      6     6 -0.1500E+01"},
      {"row beyond 2 N_gps", "small.gp2", "     2     4  2.000000E-01", "     7     4  2.000000E-01",
       "ERROR: Line 5 of .GP2 file small.gp2: row i = 7, column j = 4 lies outside 1 to 6\n"
       "       (2 components for each of the 3 benchmarks of small.gps)."},
      {"column 0", "small.gp2", " 5, 6, 3.0E-1", " 5, 0, 3.0E-1",
       "ERROR: Line 11 of .GP2 file small.gp2: row i = 5, column j = 0 lies outside 1 to 6\n"
       "       (2 components for each of the 3 benchmarks of small.gps)."},
      {"two header lines", "small.gps", "", "title\n(2F10.4,5F8.2,1X,A8,1X,A12)\n",
       "ERROR: File small.gps ends before the end of its three header lines."},
      {"invalid format", "g_small.svo", "(F9.3,F8.3,", "(F9.3,Q8.3,",
       "ERROR: Line 2 of file g_small.svo is not a valid format for its data lines:\n"
       "    (F9.3,Q8.3,2F8.2,2F7.2,F7.3,1X,A9,1X,A12,2F9.2)"},
      // A zero width is for output only; read, it took every benchmark to be at (0, 0).
      {"zero-width F in the .GPS format", "small.gps", "(2F10.4,", "(T11,F0.4,T1,F0.4,T21,",
       "ERROR: Line 2 of file small.gps is not a valid format for its data lines:\n"
       "    (T11,F0.4,T1,F0.4,T21,5F8.2,1X,A8,1X,A12)   Elon, Nlat, vE, vN, sigE, sigN, corr, source, site\n"
       "    a width of 0 is allowed in output formats only"},
      {"zero-width I in the misfit format", "g_small.svo", "(F9.3,F8.3,", "(F9.3,F8.3,I0,",
       "ERROR: Line 2 of file g_small.svo is not a valid format for its data lines:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy of the fixture for each case keeps the edits from adding up. At most two prompts
    // come before an error and one after it, so four newlines are enough for every case.
    Sandbox box("small", "\n\n\n\n");
    name_small_files();
    // An empty `from` with a non-empty `to` replaces the whole file: the case with two header
    // lines leaves small.gps with a title and a format and nothing else.
    if (c.from.empty()) {
      std::filesystem::remove(box.dir() / c.file);
      if (!c.to.empty()) box.write(c.file, c.to);
    } else {
      edit(box, c.file, c.from, c.to);
    }
    EXPECT_EQ(stop_status(vs::Read_Input_Files), 1);
    EXPECT_TRUE(frame_test::in_order(box.screen, {"\n" + c.message + "\n", "Press [Enter]...\n"}));
    // The prompt must be the last output, so that the user can read the error before the program
    // ends.
    EXPECT_TRUE(box.screen.ends_with("Press [Enter]...\n")) << box.screen;
    std::string log_message = c.message;
    // The log ends its lines with CR LF, so the newlines inside a message are converted before the
    // search. Stepping by 2 passes the pair just written: "a\nb" has its newline at 1, becomes
    // "a\r\nb", and the search resumes at 3. A smaller step would find the same newline again
    // without end.
    for (std::size_t at = 0; (at = log_message.find('\n', at)) != std::string::npos; at += 2)
      log_message.replace(at, 1, "\r\n");
    EXPECT_NE(box.log_text().find("\r\n" + log_message + "\r\n"), std::string::npos) << box.log_text();
  }
}

TEST(ReadGPSFile, BlankDataLineIsABenchmarkAndTextEndsTheData) {
  Sandbox box("small");
  name_small_files();
  // The blank line becomes benchmark 4 and the -120 line benchmark 5. The -121 line comes after
  // the text that ends the data, so the count is 3 + 2 = 5.
  edit(box, "small.gps", "END OF DATA", "\r\n -120.0000   35.0000\r\nEND OF DATA\r\n -121.0000   36.0000");
  ASSERT_EQ(stop_status(vs::Read_GPS_File), std::nullopt) << box.screen;
  const vs::Run& r = vs::run();
  ASSERT_EQ(r.N_gps, 5);
  // Blank numeric fields read as zero, as in Fortran formatted input, so the blank line gives a
  // site at (0, 0) with an empty name.
  EXPECT_EQ(r.gps_Elon[3], 0.0);
  EXPECT_EQ(r.gps_Nlat[3], 0.0);
  EXPECT_EQ(r.gps_SITE[3], "");
  EXPECT_DOUBLE_EQ(r.gps_Elon[4], -120.0);
  EXPECT_NE(box.screen.find("\n       5 GPS sites were read from small.gps"), std::string::npos);
}

// A record of two lines counts once; a last record cut short by the end of the file does
// not count.
TEST(ReadGPSFile, SlashContinuesOnTheNextLine) {
  Sandbox box("small");
  name_small_files();
  // The slash in the format moves on to the next line after the seven numbers. There, 1X skips one
  // of the three blanks before JPLM and the name keeps the other two. The third benchmark lacks
  // its second line, which leaves 2.
  box.write("small.gps",
            "two lines per benchmark\n(2F10.4,5F8.2/1X,A8,1X,A12)\nheader\n"
            " -117.0931   34.1167    1.50   -2.25    0.80    0.90    0.12\n JPL_1990 CIT1\n"
            " -118.1711   34.2048    3.00    4.50    1.10    1.20   -0.05\n JPL_1990   JPLM\n"
            " -116.8050   33.6092   -0.75    0.50    0.60    0.70    0.00\n");
  ASSERT_EQ(stop_status(vs::Read_GPS_File), std::nullopt) << box.screen;
  const vs::Run& r = vs::run();
  ASSERT_EQ(r.N_gps, 2);
  EXPECT_DOUBLE_EQ(r.gps_Nlat[1], 34.2048);
  EXPECT_EQ(r.gps_SITE[0], "CIT1");
  EXPECT_EQ(r.gps_SITE[1], "  JPLM");
}

// A line that does not read ends the data (a trailer does so without a word, see
// SmallNetwork); when data lines follow it, the screen and the log say where the reading
// stopped and how much was left out.
TEST(ReadInputFiles, DataCutByALineThatDoesNotReadIsReported) {
  struct Case {
    const char* what;
    const char* file;
    std::string from, to;
    int read;  // benchmarks read
    std::string warning1, warning2;
  } cases[] = {
      {"misfit file, garbage after the first benchmark", "g_small.svo", " -117.093", "garbage\n -117.093", 1,
       "WARNING: Reading of misfit file g_small.svo stopped at its line 5, which does not read as a data line;",
       "         1 benchmarks were read, and the 2 data lines after it were ignored."},
      {"misfit file, a letter in a number", "g_small.svo", " -117.093", " -117.O93", 1,
       "WARNING: Reading of misfit file g_small.svo stopped at its line 5, which does not read as a data line;",
       "         1 benchmarks were read, and the 1 data lines after it were ignored."},
      {".GPS file, a blank line in the header", "small.gps", "    Elon", "\r\n    Elon", 0,
       "WARNING: Reading of .GPS file small.gps stopped at its line 4, which does not read as a data line;",
       "         0 benchmarks were read, and the 3 data lines after it were ignored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box("small");
    name_small_files();
    vs::run().svo_file = "g_small.svo";
    edit(box, c.file, c.from, c.to);
    // c.file is a char pointer; without the std::string, == would compare addresses and not the
    // text.
    if (std::string(c.file) == "small.gps") {
      ASSERT_EQ(stop_status(vs::Read_GPS_File), std::nullopt) << box.screen;
      EXPECT_EQ(vs::run().N_gps, c.read);
    } else {
      ASSERT_EQ(stop_status(vs::Read_Misfit_File), std::nullopt) << box.screen;
      EXPECT_EQ(vs::run().n_bench, c.read);
    }
    EXPECT_NE(box.screen.find("\n" + c.warning1 + "\n" + c.warning2 + "\n"), std::string::npos) << box.screen;
    EXPECT_NE(box.log_text().find(c.warning1 + "\r\n" + c.warning2 + "\r\n"), std::string::npos) << box.log_text();
  }
}

TEST(ReadGP2File, RecordThatDoesNotReadEndsTheReadingWithAWarning) {
  Sandbox box("small");
  name_small_files();
  // Read_GP2_File is called here without Read_GPS_File, so the test has to supply the number of
  // sites.
  vs::run().N_gps = 3;
  edit(box, "small.gp2", "     4     4  2.500000E+01", "     4     4  twenty-five");
  // A record that does not read gives a warning and no stop, even though diagonal elements are
  // then left at 0. The stop for a non-positive diagonal in Failures comes from a record that was
  // read with such a value.
  ASSERT_EQ(stop_status(vs::Read_GP2_File), std::nullopt) << box.screen;
  EXPECT_DOUBLE_EQ(gp2_at(3, 4), 0.125);  // before the bad record
  EXPECT_EQ(gp2_at(4, 4), 0.0);           // the bad record and all after it are not read
  EXPECT_EQ(gp2_at(5, 5), 0.0);
  EXPECT_DOUBLE_EQ(gp2_at(1, 2), 0.5);  // the later repeat was not reached
  const std::string warning = "WARNING: Reading of .GP2 file small.gp2 stopped at its line 9,";
  EXPECT_NE(box.screen.find("\n" + warning + "\n"), std::string::npos) << box.screen;
  const std::string log = box.log_text();
  EXPECT_NE(log.find(warning + "\r\n"), std::string::npos) << log;
  // The closing message is still written after the warning, and it is the last line of the log.
  EXPECT_TRUE(log.ends_with(".GP2 file small.gp2 has also been read.\r\n")) << log;
}

TEST(ReadGP2File, EndOfFileInsideARecordIsSilent) {
  Sandbox box("small");
  name_small_files();
  vs::run().N_gps = 3;
  // The last record has its indices but no value when the file ends. It is dropped and (3,3) stays
  // 0, without the warning that an unreadable value brings.
  box.write("small.gp2", "1 1 4.0\n2 2 9.0\n3 3\n");
  ASSERT_EQ(stop_status(vs::Read_GP2_File), std::nullopt) << box.screen;
  EXPECT_EQ(gp2_at(2, 2), 9.0);
  EXPECT_EQ(gp2_at(3, 3), 0.0);
  EXPECT_EQ(box.screen.find("WARNING"), std::string::npos) << box.screen;
}

TEST(ReadGP2File, LowerTriangleAndBothTriangles) {
  Sandbox box("small");
  name_small_files();
  vs::run().N_gps = 1;
  // Each record sets both (i,j) and (j,i), whichever triangle it names, and the last one wins: 2 1
  // first gives 0.5 to both elements, then 1 2 replaces both with 0.75.
  box.write("small.gp2", "2 1 0.5\n1 1 1.0\n2 2 2.0\n1 2 0.75\n");
  ASSERT_EQ(stop_status(vs::Read_GP2_File), std::nullopt) << box.screen;
  EXPECT_EQ(gp2_at(1, 2), 0.75);
  EXPECT_EQ(gp2_at(2, 1), 0.75);
  EXPECT_EQ(gp2_at(2, 2), 2.0);
}

}  // namespace
