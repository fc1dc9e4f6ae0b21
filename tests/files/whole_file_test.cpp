#include "files/whole_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "fakes/temp_folder.hpp"

namespace {
using namespace kelpmoor_lib::files;
using kelpmoor_test::names_in;
using kelpmoor_test::read_text;
using kelpmoor_test::TempFolder;
using kelpmoor_test::write_text;
namespace fs = std::filesystem;

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(ReadFile, AnswersTheBytesOrTheSystemsOwnError) {
    TempFolder dir;
    std::string big(200'000, 'x');  // more than one read
    big[7] = '\0';
    write_text(dir / "big.bin", big);
    write_text(dir / "empty", "");

    auto read = read_file(dir / "big.bin");
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(std::string(read->begin(), read->end()), big);
    EXPECT_TRUE(read_file(dir / "empty")->empty());

    // A folder opens but does not read: its own error, not a generic I/O one.
    EXPECT_EQ(read_file(dir.path()).error().message(), "Is a directory");
    EXPECT_EQ(read_file(dir / "missing.png").error().message(), "No such file or directory");
}

TEST(ReadFile, LimitsRefuseWhatIsTooLongOrStartsWrong) {
    TempFolder dir;
    const auto refused = std::make_error_code(std::errc::invalid_argument);
    ReadLimits limits;
    limits.max_bytes = 1000;
    limits.head_bytes = 4;
    // "KELP" files may be 1000 bytes, "KELQ" files 10.
    limits.head_limit = [](std::span<const uint8_t> head) -> uint64_t {
        const std::string text(head.begin(), head.end());
        return text == "KELP" ? 5000 : text == "KELQ" ? 10 : 0;
    };
    limits.refused = refused;
    struct Case {
        const char* name;
        std::string content;
        bool read;
    };
    const Case cases[] = {
        {"at the limit", "KELP" + std::string(996, 'x'), true},
        {"one byte over", "KELP" + std::string(997, 'x'), false},
        {"another head", "MOOR" + std::string(10, 'x'), false},
        {"within its head's limit", "KELQ" + std::string(6, 'x'), true},
        {"over its head's limit", "KELQ" + std::string(7, 'x'), false},
        {"shorter than the head", "KEL", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "input";
        write_text(path, c.content);
        const auto read = read_file(path, limits);
        if (c.read) {
            ASSERT_TRUE(read) << read.error().message();
            EXPECT_EQ(std::string(read->begin(), read->end()), c.content);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), refused);
        }
    }
}

// A pipe (a start-up argument, a choice in the open dialog) is refused at once, with or without
// a writer: a read of one would hold its thread for as long as the writer pleases.
TEST(ReadFile, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    TempFolder dir;
    const fs::path fifo = dir / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ReadLimits limits;
    limits.not_regular = std::make_error_code(std::errc::operation_not_supported);
    for (const bool with_writer : {false, true}) {
        SCOPED_TRACE(with_writer ? "a writer that never ends" : "no writer");
        // A writer that holds the pipe open and sends a little: the reader would wait for more.
        const int writer = with_writer ? ::open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
        if (with_writer) {
            ASSERT_EQ(::write(writer, "KELP", 4), 4);
        }
        auto read = std::async(std::launch::async, [&] { return read_file(fifo, limits); });
        // Only a fault waits this long; then the reader is let go so the test can end.
        if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            const int release = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            ::close(release);
            ::close(writer);
            ADD_FAILURE() << "the read waits on the pipe";
            continue;
        }
        if (writer >= 0) ::close(writer);
        const auto result = read.get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), limits.not_regular);
    }
}

TEST(ReplaceFile, ANewFileGetsTheGivenModeAnExistingOneKeepsItsOwn) {
    TempFolder dir;
    const fs::path target = dir / "icon.png";
    ReplaceOptions options;
    options.new_mode = 0600;
    ASSERT_TRUE(replace_file(target, bytes_of("eins"), options));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(replace_file(target, bytes_of("zwei"), options));
    EXPECT_EQ(read_text(target), "zwei");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"icon.png"});
}

TEST(ReplaceFile, ANamedTempIsReusedCompleteBeforeTheRenameAndRemovedOnFailure) {
    TempFolder dir;
    const fs::path target = dir / "settings.json";
    write_text(target, "alt");
    write_text(dir / "settings.json.tmp", "a longer leftover of a cut run");

    ReplaceOptions options;
    options.temp_name = "settings.json.tmp";
    std::string seen_temp, seen_target;
    options.before_rename = [&] {
        seen_temp = read_text(dir / "settings.json.tmp");
        seen_target = read_text(target);
    };
    ASSERT_TRUE(replace_file(target, bytes_of("neu"), options));
    EXPECT_EQ(seen_temp, "neu");  // truncated, synced, complete
    EXPECT_EQ(seen_target, "alt");
    EXPECT_EQ(read_text(target), "neu");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});

    // The rename fails onto a folder: the folder stays, the temp file goes.
    fs::create_directories(dir / "ordner.json" / "inhalt");
    options.temp_name = "ordner.json.tmp";
    options.before_rename = {};
    auto failed = replace_file(dir / "ordner.json", bytes_of("x"), options);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), std::errc::is_a_directory);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"ordner.json", "settings.json"}));
}

}  // namespace
