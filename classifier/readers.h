// The steps of the start-up and of the input readers, callable one by one (the tests and
// the benchmarks drive them separately; Velsift() runs them through sections.h).
#pragma once

#include <string>
#include <string_view>

#include "console/con.h"
#include "fortran_io/fio.h"

namespace vs {

// ---- start-up ------------------------------------------------------------------------
inline constexpr const char* log_file_name = "Velsift_log.txt";
void Write_Log_Header(const con::Date_Time& t);
void Show_Banner();     // screen, with its three pauses
void Log_Banner();      // the same text in the log, without pauses

// ---- parameter file -------------------------------------------------------------------
// The word rule on one line of the parameter file: the first word, at most 80 characters.
std::string Param_Word(std::string_view line);
// Reads the next line of the open parameter file and returns its word; at the end of the
// file it calls Param_Read_Error.
std::string Read_Param_Word(fio::Text_In& file);
[[noreturn]] void Param_Read_Error();

// ---- input files ------------------------------------------------------------------------
// Positions and values the analysis can take: a longitude within -360 to 360 and a latitude
// within -90 to 90 degrees; velocities, uncertainties and correlations no larger than
// largest_value in size. Beyond these the arithmetic of the analysis would overflow.
inline constexpr double largest_value = 1.0E10;
bool On_Globe(double lon, double lat);
bool Within_Range(double value);
void Read_GPS_File();     // counting and filling passes of gps_file
void Read_GP2_File();     // full_GP2 from gp2_file (needs N_gps), on all cores
// The same with the file cut into at most `pieces` pieces of at least `smallest_piece`
// bytes each, one per core (the tests cut small files finely).
void Read_GP2_In_Pieces(int pieces, std::size_t smallest_piece);
void Read_Misfit_File();  // counting and filling passes of svo_file

}  // namespace vs
