// Names that are not regular files: a folder, an endless device, a pipe with no writer.
// Each is refused at once, as a file that cannot be read, instead of claiming all memory
// or waiting for ever.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fortran_io/fio.h"

namespace {

namespace fs = std::filesystem;

TEST(TextIn, OnlyRegularFilesOpen) {
  const fs::path dir = fs::temp_directory_path() / ("fio_special_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.gps");
  ASSERT_EQ(mkfifo((dir / "pipe.gp2").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "zero.svo");
  const fs::path names[] = {dir / "folder.gps", dir / "pipe.gp2", dir / "zero.svo", "/dev/null"};
  for (const fs::path& name : names) {
    fio::Text_In in;
    EXPECT_FALSE(in.open(name.string())) << name;
    EXPECT_FALSE(in.is_open()) << name;
  }
  // A link to a regular file is a regular file.
  {
    std::FILE* f = std::fopen((dir / "real.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("one\r\n", f);
    std::fclose(f);
  }
  fs::create_symlink(dir / "real.txt", dir / "link.txt");
  fio::Text_In in;
  ASSERT_TRUE(in.open((dir / "link.txt").string()));
  std::string line;
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "one");
  in.close();
  fs::remove_all(dir);
}

}  // namespace
