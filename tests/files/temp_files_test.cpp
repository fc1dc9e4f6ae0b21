// The program's own temp files: a killed run's leftovers go at the next start, and quitting
// leaves none of a write it cut off. Its own executable: closing is for the rest of a process.

#include "files/temp_files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/temp_folder.hpp"
#include "files/save_file.hpp"
#include "files/whole_file.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kelpmoor_lib::files;
using kelpmoor_test::TempFolder;

// A process id that no process has now: a child that has ended and been reaped.
pid_t ended_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::ranges::sort(out);
    return out;
}

TEST(TempFiles, AtStartOnlyTheLeftoversOfProcessesThatNoLongerRunGo) {
    TempFolder dir;
    TempFolder elsewhere;
    const pid_t dead = ended_pid();
    const pid_t alive = ::getppid();  // the test's runner
    const pid_t self = ::getpid();
    for (const auto& name :
         {fmt::format(".tovrin-{}-3.tmp", dead), fmt::format(".tovrin-{}-1.tmp", alive),
          fmt::format(".tovrin-{}-7.tmp", self), fmt::format(".tovrin-{}-x.tmp", dead),
          fmt::format(".tovrin-{}-3.png", dead), std::string("Tovrin 2026-03-03 um 09.05.07.png"),
          std::string(".tovrin--3.tmp")})
        kelpmoor_test::write_text(dir / name, "x");
    // A link of that name goes itself; what it points to stays.
    kelpmoor_test::write_text(elsewhere / "kept.png", "x");
    fs::create_symlink(elsewhere / "kept.png", dir / fmt::format(".tovrin-{}-4.tmp", dead));
    // One this process writes now stays.
    auto writing = create_temp_file(dir.path());
    ASSERT_TRUE(writing);

    EXPECT_EQ(remove_dead_temp_files(dir.path()), 3u);

    std::vector<std::string> expected{
        fmt::format(".tovrin-{}-1.tmp", alive), fmt::format(".tovrin-{}-x.tmp", dead),
        fmt::format(".tovrin-{}-3.png", dead),  std::string("Tovrin 2026-03-03 um 09.05.07.png"),
        std::string(".tovrin--3.tmp"),          (*writing)->file.path.filename().string()};
    std::ranges::sort(expected);
    EXPECT_EQ(names(dir.path()), expected);
    EXPECT_TRUE(fs::exists(elsewhere / "kept.png"));
}

// A save and a replacement cut off at quit: their temp files are gone, neither final name
// appears, and nothing writes a temp file afterwards. (Runs last here: it closes for good.)
TEST(TempFiles, QuittingRemovesTheTempFilesOfWritesItCutOff) {
    TempFolder dir;
    auto cut_save = create_temp_file(dir.path());
    ASSERT_TRUE(cut_save);
    const fs::path save_temp = (*cut_save)->file.path;
    const fs::path target = dir / "edited.png";
    ReplaceOptions options;
    bool closed_before_rename = false;
    options.before_rename = [&] { closed_before_rename = close_temp_files() == 2; };
    const std::vector<uint8_t> bytes(64, 7);
    EXPECT_FALSE(replace_file(target, bytes, options));
    EXPECT_TRUE(closed_before_rename);
    EXPECT_FALSE(fs::exists(save_temp));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(names(dir.path()).empty());

    const auto refused = save_image_file(dir.path(), bytes, "png");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), std::errc::operation_canceled);
    EXPECT_TRUE(names(dir.path()).empty());
}

}  // namespace
