/*
 * Checks the three ways a file comes into being here: an image saved under a timestamped name, an
 * image saved to a chosen path, and a file reserved for a recording. Timestamped names never
 * replace anything but move on to the next free number, while a chosen path is replaced as a
 * whole. The tests work in temporary folders with one fixed time, so the names are known in
 * advance and clashes are certain. They look at the folder's contents as well as the result, to
 * find files overwritten or left behind.
 */
#include "files/save_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "fakes/temp_folder.hpp"
#include "files/exclusive_file.hpp"
#include "files/file_names.hpp"

namespace {
using namespace kelpmoor_lib::files;
using kelpmoor_test::names_in;
using kelpmoor_test::read_text;
using kelpmoor_test::TempFolder;
using kelpmoor_test::write_text;
namespace fs = std::filesystem;

std::tm nine_oh_five() {
    std::tm t{};
    // Years count from 1900 and months from 0, so this is March 2026.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

// The stem that nine_oh_five() produces; the two must be changed together.
const std::string kStem = "Tovrin 2026-03-03 um 09.05.07";

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(SaveImageFile, SavesInOneSecondGetPlainThenTwoThenThree) {
    TempFolder dir;
    const std::string contents[] = {"erste", "zweite", "dritte"};
    const std::string want[] = {kStem + ".png", kStem + " 2.png", kStem + " 3.png"};
    for (int i = 0; i < 3; ++i) {
        auto path = save_image_file(dir.path(), bytes_of(contents[i]), "png", nine_oh_five());
        ASSERT_TRUE(path) << path.error().message();
        EXPECT_EQ(*path, dir / want[i]);
    }
    // Read back only after all three saves, so a later save that wrote over an earlier file would
    // show up here.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read_text(dir / want[i]), contents[i]);
}

TEST(SaveImageFile, FillsTheGapAndLeavesTakenNamesAlone) {
    TempFolder dir;
    write_text(dir / (kStem + ".jpg"), "alt");
    write_text(dir / (kStem + " 3.jpg"), "alt 3");

    auto path = save_image_file(dir.path(), bytes_of("neu"), "jpg", nine_oh_five());
    ASSERT_TRUE(path);
    // The plain name and number 3 are taken, so the first free number is 2; the search does not
    // continue from the highest one.
    EXPECT_EQ(*path, dir / (kStem + " 2.jpg"));
    EXPECT_EQ(read_text(dir / (kStem + ".jpg")), "alt");
    EXPECT_EQ(read_text(dir / (kStem + " 3.jpg")), "alt 3");
    EXPECT_EQ(read_text(*path), "neu");
}

// A name is taken by whatever stands there, a link that points nowhere too; nothing is written
// through it.
TEST(SaveImageFile, ATakenNameIsNotOverwrittenAndALinkCountsAsTaken) {
    TempFolder dir;
    const fs::path chosen = dir / (kStem + ".png");
    write_text(chosen, "fremd");
    // The link's target does not exist, so a check that follows links would take this name for
    // free. The expected result is number 3.
    fs::create_symlink(dir / "nirgends", dir / (kStem + " 2.png"));

    auto path = save_image_file(dir.path(), bytes_of("unser"), "png", nine_oh_five());
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir / (kStem + " 3.png"));
    EXPECT_EQ(read_text(chosen), "fremd");
    EXPECT_FALSE(fs::exists(dir / "nirgends"));

    // Creating the file directly on a taken name has to fail by itself, without the search for a
    // free number.
    auto again = create_exclusive(chosen);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), std::errc::file_exists);
    EXPECT_EQ(read_text(chosen), "fremd");
}

TEST(SaveImageFile, CreatesAMissingFolderWithItsParents) {
    TempFolder dir;
    fs::path folder = dir / "a" / "b" / "c";
    auto path = save_image_file(folder, bytes_of("x"), "png", nine_oh_five());
    ASSERT_TRUE(path) << path.error().message();
    EXPECT_EQ(*path, folder / (kStem + ".png"));
    EXPECT_EQ(read_text(*path), "x");
}

TEST(SaveImageFile, AFileInTheWayOfTheFolderGivesTheOsError) {
    TempFolder dir;
    write_text(dir / "kein-ordner", "datei");
    auto path = save_image_file(dir / "kein-ordner" / "sub", bytes_of("x"), "png", nine_oh_five());
    ASSERT_FALSE(path);
    // The parent of the wanted folder is a regular file, so creating the folder fails and that
    // error comes through unchanged.
    EXPECT_EQ(path.error(), std::errc::not_a_directory);
    EXPECT_EQ(path.error().message(), "Not a directory");
    EXPECT_EQ(read_text(dir / "kein-ordner"), "datei");
}

TEST(SaveImageAs, ReplacesTheTargetAndLeavesNoTempFile) {
    TempFolder dir;
    fs::path target = dir / "bild.png";
    write_text(target, "alt");
    ::chmod(target.c_str(), 0600);

    auto saved = save_image_as(target, bytes_of("neu"));
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(read_text(target), "neu");
    // The mode set to 0600 above must survive the replacement; the mask leaves only the permission
    // bits to compare.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"bild.png"});

    fs::path fresh = dir / "neu.jpg";
    ASSERT_TRUE(save_image_as(fresh, bytes_of("frisch")));
    EXPECT_EQ(read_text(fresh), "frisch");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"bild.png", "neu.jpg"}));
}

TEST(SaveImageAs, FailuresReportTheOsErrorAndRemoveTheTempFile) {
    TempFolder dir;
    // The target is a folder with something in it, so it can neither be replaced by a file nor be
    // lost unnoticed.
    fs::create_directories(dir / "ordner.png" / "inhalt");

    auto saved = save_image_as(dir / "ordner.png", bytes_of("x"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), std::errc::is_a_directory);
    // Only the folder is listed, which shows that the failed save left no temp file beside it.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ordner.png"});
    EXPECT_TRUE(fs::exists(dir / "ordner.png" / "inhalt"));

    // The folder of a save-as target is not created.
    saved = save_image_as(dir / "fehlt" / "bild.png", bytes_of("x"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(dir / "fehlt"));
}

TEST(RecordingFilePath, ReservesADistinctFileAndRemovesOnlyThatOne) {
    TempFolder dir;
    fs::path folder = dir / "videos";
    auto first = recording_file_path(folder, nine_oh_five());
    // The first call has already created its file, though nothing is written yet, so the same
    // second yields number 2.
    auto second = recording_file_path(folder, nine_oh_five());
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_TRUE(second);
    EXPECT_EQ(first->path, folder / (kStem + ".mp4"));
    EXPECT_EQ(second->path, folder / (kStem + " 2.mp4"));
    EXPECT_EQ(fs::file_size(second->path), 0u);

    // The descriptor writes the reserved file itself; its content does not protect it.
    ASSERT_TRUE(write_all(first->fd.get(), bytes_of("ftyp-header")));
    // The file now holds 11 bytes and is still removed: the identity taken at reservation decides,
    // not emptiness.
    remove_reserved_file(first->path, first->identity);
    EXPECT_FALSE(fs::exists(first->path));

    // A file put at the path by someone else after ours went is kept.
    fs::remove(second->path);
    write_text(second->path, "fremd");
    // The path matches but the identity belongs to the file removed above, so the new file must
    // stay.
    remove_reserved_file(second->path, second->identity);
    EXPECT_EQ(read_text(second->path), "fremd");
}

}  // namespace
