#include <algorithm>
#include <cmath>

#include "ai_writer/ai.h"
#include "console/con.h"

namespace ai {

void DBitmap_on_L1(const Bitmap& bitmap, double x_left, double x_right, double y_bottom,
                   double y_top) {
  State& st = state();
  if (st.ai_template_version <= 4) {
    con::write("(A,/,A)", " ERROR: Cannot place DBitmap_on_L1 with Adobe Illustrator 4;",
               " restart with a model .ai file from Adobe Illustrator 7.");
    con::Traceback();
  }
  if (!st.ai_page_open) fatal(" ERROR: Cannot DBitmap_on_L1 before DBegin_Page.");
  if (st.ai_path_open) fatal(" ERROR: Cannot DBitmap_on_L1 with a path open.");

  long rows = std::max(bitmap.rows, 0), columns = std::max(bitmap.columns, 0);
  if (bitmap.rgb.size() < static_cast<std::size_t>(rows * columns * 3))
    fatal(" ERROR: Bitmap holds fewer pixels than its rows x columns in DBitmap_on_L1.");
  long n = rows * columns;
  long lines = (n + 9) / 10;
  long bytes = 6 * n + 3 * lines + 4;
  // An empty extent would divide by zero; its pixel size is then the whole rectangle.
  double pw = (x_right - x_left) / static_cast<double>(std::max(columns, 1L));
  double ph = (y_top - y_bottom) / static_cast<double>(std::max(rows, 1L));
  // Sizes of 100000 or more fill their I5 fields and run the I6 fields together; positions
  // and pixel sizes must fit their F7.1 and F8.3 fields.
  if (rows >= 100000 || columns >= 100000)
    fatal(" ERROR: Raster of 100000 or more rows or columns in DBitmap_on_L1.");
  if (!std::isfinite(pw) || !std::isfinite(ph) || !std::isfinite(x_left) || !std::isfinite(y_top) ||
      fio::format("(2F8.3,2F7.1)", pw, ph, x_left, y_top).find('*') != std::string::npos)
    fatal(" ERROR: Raster position or pixel size too large for format in DBitmap_on_L1.");

  write_record("%AI5_File:");
  write_record("%AI5_BeginRaster");
  write_record("(RGB_bitmap.tif) 0 XG");
  write("('[ ',F8.3,' 0 0 ',F8.3,' ',F7.1,' ',F7.1,' ] ',I5,' ',I5,' 0 Xh')", pw, ph, x_left,
        y_top, columns, rows);
  write("('[ ',F8.3,' 0 0 ',F8.3,' ',F7.1,' ',F7.1,' ] 0 0',4I6,' 8 3 0 0 0 0')", pw, ph, x_left,
        y_top, columns, rows, columns, rows);
  write("('%%BeginData: ',I12)", bytes);
  write_record("XI");
  // Pixel bytes as two upper-case hex digits each, ten pixels a line; done by table rather
  // than one format call per byte, since a full-window bitmap has a million bytes or more.
  static const char hex[] = "0123456789ABCDEF";
  std::string line;
  line.reserve(61);
  const unsigned char* p = bitmap.rgb.data();
  for (long i = 0; i < n; i += 10) {
    line.assign(1, '%');
    long end = std::min(n, i + 10);
    for (long j = i * 3; j < end * 3; ++j) {
      line += hex[p[j] >> 4];
      line += hex[p[j] & 15];
    }
    write_record(line);
  }
  write_record("%%EndData");
  write_record("XH");
  write_record("%AI5_EndRaster");
  write_record("N");
  write_record("LB");
}

}  // namespace ai
