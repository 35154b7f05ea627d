// The file loop of the dialogue: a missing template, an output file that exists, names
// and folders that cannot be written, and the folder probe.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "prompter_fixture.h"

namespace mt_test {
namespace {

using Files = Prompter_Test;

bool shows(const Outcome& o, std::string_view text) { return o.screen.find(text) != std::string::npos; }

// Everything that happens to one name in a folder while the watch is on.
class Watch {
 public:
  explicit Watch(const fs::path& dir) {
    fd_ = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(fd_, dir.c_str(), IN_ALL_EVENTS);
  }
  ~Watch() { close(fd_); }
  std::vector<std::uint32_t> events_for(std::string_view name) {
    std::vector<std::uint32_t> masks;
    alignas(inotify_event) char buf[65536];
    for (;;) {
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len > 0 && name == e->name) masks.push_back(e->mask);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return masks;
  }

 private:
  int fd_ = -1;
};

TEST_F(Files, OverwriteDeletesOnlyTheNamedFile) {
  for (const char* name : {"map.ai", "map.ai.bak", "map", "Map.ai", "other.ai"}) write_file(name, "old");
  fs::create_directory("map.ai.d");
  const Outcome o = run("\n\n\n\n");  // the overwrite question takes its default, Yes
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "\n\nWARNING: An .ai file named: map.ai already exists.\nDo you want to overwrite it? [Yes]: "))
      << o.screen;
  EXPECT_TRUE(page_written("map.ai"));
  for (const char* name : {"map.ai.bak", "map", "Map.ai", "other.ai"}) EXPECT_EQ(read_file(name), "old") << name;
  EXPECT_TRUE(fs::is_directory("map.ai.d"));
  EXPECT_EQ(read_file("AI7Frame.ai"), model_template);
}

// An output name that is a link: the link goes, the file it points to stays.
TEST_F(Files, OverwriteOfALinkKeepsItsTarget) {
  fs::create_directory("keep");
  write_file("keep/real.ai", "precious");
  fs::create_symlink("keep/real.ai", "map.ai");
  const Outcome o = run("\n\n\n\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_EQ(read_file("keep/real.ai"), "precious");
  EXPECT_FALSE(fs::is_symlink("map.ai"));
  EXPECT_TRUE(page_written("map.ai"));
}

TEST_F(Files, DecliningAsksForANonBlankName) {
  write_file("map.ai", "old");
  const Outcome o = run("\n\n\nn\n\nsecond.ai\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "\nERROR: You must supply a non-blank name.\nNew .ai (output) file name?"));
  EXPECT_EQ(read_file("map.ai"), "old");
  EXPECT_TRUE(page_written("second.ai"));
  EXPECT_EQ(saved().new_name, "second.ai");
}

// The template is never offered for overwriting.
TEST_F(Files, OutputNamedAsTheTemplateIsRefused) {
  const Outcome o = run("AI7Frame.ai\n\n\nother.ai\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "WARNING: An .ai file named: AI7Frame.ai already exists.\n"
                       "ERROR: That is the model .ai (input) file; it cannot be overwritten.\n"));
  EXPECT_EQ(o.screen.find("Do you want to overwrite it?"), std::string::npos);
  EXPECT_EQ(read_file("AI7Frame.ai"), model_template);
  EXPECT_TRUE(page_written("other.ai"));
}

TEST_F(Files, MissingTemplateIsAskedFor) {
  fs::rename("AI7Frame.ai", "frame2.ai");
  const Outcome o = run("\n\n\nframe2.ai\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "\n\nERROR: Model .ai file named: AI7Frame.ai\n       was not found (in this directory).\n"
                       "Model .ai (input) file [path\\]name? [AI4Frame.ai]\n?: "))
      << o.screen;
  EXPECT_TRUE(page_written("map.ai"));
  EXPECT_EQ(saved().model_name, "frame2.ai");
}

// A run whose files open at once makes no probe file.
TEST_F(Files, NoProbeWhenThePageOpens) {
  Watch watch(".");
  const Outcome o = run("\n\n\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(watch.events_for("t9375").empty());
  EXPECT_FALSE(fs::exists("t9375"));
}

// A name that cannot be created in a usable folder: the probe is made and removed, and
// another name is asked for. A folder named like the output counts as such a name.
TEST_F(Files, IllegalNameIsProbedAndAskedAgain) {
  fs::create_directory("out.ai");
  for (const char* bad : {"nosuch/map.ai", "out.ai"}) {
    SCOPED_TRACE(bad);
    ai::reset();
    fs::remove("good.ai");
    Watch watch(".");
    const Outcome o = run(std::string(bad) + "\n\n\ngood.ai\n");
    ASSERT_FALSE(o.stopped) << o.screen;
    EXPECT_TRUE(shows(o, "\n\nApparently, the file name you requested: " + std::string(bad) + " is illegal.\n"
                         "New .ai (output) file name?"))
        << o.screen;
    const auto events = watch.events_for("t9375");
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.front() & IN_CREATE);
    EXPECT_TRUE(events.back() & IN_DELETE);
    EXPECT_FALSE(fs::exists("t9375"));
    EXPECT_TRUE(fs::is_directory("out.ai"));
    EXPECT_TRUE(page_written("good.ai"));
  }
}

// A file already named like the probe proves the folder usable and is not touched.
TEST_F(Files, ExistingProbeFileIsLeftAlone) {
  write_file("t9375", "user data");
  const auto before = fs::last_write_time("t9375");
  Watch watch(".");
  const Outcome o = run("nosuch/map.ai\n\n\ngood.ai\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "Apparently, the file name you requested: nosuch/map.ai is illegal."));
  EXPECT_TRUE(watch.events_for("t9375").empty());
  EXPECT_EQ(read_file("t9375"), "user data");
  EXPECT_EQ(fs::last_write_time("t9375"), before);
}

TEST_F(Files, IllegalFolderIsAskedAgain) {
  const Outcome o = run("\n\n\n\n", true, true, "nosuch/");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "\n\nApparently, the [Drive:][\\path\\] you requested, \nnosuch/\n"
                       "is illegal.  Please look for typos.\nRevised [Drive:][\\path\\]?"))
      << o.screen;
  EXPECT_FALSE(fs::exists("nosuch"));
  EXPECT_TRUE(page_written("map.ai"));
}

TEST_F(Files, FolderPutInFrontOfTheName) {
  fs::create_directory("maps");
  const Outcome o = run("\n\n\n", true, true, "maps/   ");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(page_written("maps/map.ai"));
  EXPECT_FALSE(fs::exists("map.ai"));
  EXPECT_EQ(saved().new_name, "map.ai");
}

// Nothing can be created where the program runs and no folder was given: a fatal stop.
TEST_F(Files, UnwritableFolderWithoutPathIsFatal) {
  const std::string model = (fs::current_path() / "AI7Frame.ai").string();
  fs::current_path("/proc/self");
  const Outcome o = run("\n\n\n" + model + "\n\n");
  fs::current_path(dir_);
  EXPECT_TRUE(o.stopped);
  EXPECT_TRUE(shows(o, "\n\nERROR: Prompter failed in attempt to create a new .ai file: map.ai\n")) << o.screen;
  EXPECT_TRUE(shows(o, "Traceback was called to execute an intentional error:"));
}

TEST_F(Files, NeitherDataFormIsFatal) {
  const Outcome o = run("\n", false, false);
  EXPECT_TRUE(o.stopped);
  EXPECT_TRUE(shows(o, "ERROR: CALL DPrompter(.FALSE.,FALSE.) is illegal.\n")) << o.screen;
  EXPECT_FALSE(fs::exists("Map_Tools.ini"));
}

}  // namespace
}  // namespace mt_test
