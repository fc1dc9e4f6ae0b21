// Reading a file to decode: a file that cannot be an image is refused from its first bytes or
// its size, unread. This binary replaces operator new to see the largest request made.
#include "files/image_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fakes/largest_allocation.hpp"
#include "fakes/png_bytes.hpp"
#include "fakes/temp_folder.hpp"
#include "image/decode.hpp"

namespace {

using kelpmoor_lib::files::read_image_file;
using kelpmoor_test::TempFolder;
using kelpmoor_test::write_text;
namespace largest_allocation = kelpmoor_test::largest_allocation;

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// A file of `size` bytes that starts with `head`, the rest a hole that takes no disk space.
void sparse_file(const std::filesystem::path& path, const std::string& head, uint64_t size) {
    write_text(path, head);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

TEST(ReadImageFile, AFileThatCannotBeAnImageIsRefusedUnread) {
    TempFolder dir;
    const uint64_t too_long = kelpmoor_lib::image::kMaxImageFileBytes + 1;
    sparse_file(dir / "huge.png", kPngSignature, too_long);
    sparse_file(dir / "notes.png", "Einkaufsliste: Milch, Brot", uint64_t{100} << 20);
    write_text(dir / "short.png", "\x89PN");
    // Under the general bound, but far longer than the pictures their headers announce can be
    // (the largest one: 16384 × 8192 RGBA, 512 MiB stored without compression).
    const uint64_t over_a_gigabyte = 1'100'000'000;
    const auto header = [](uint32_t w, uint32_t h) {
        const auto b = kelpmoor_test::png_bytes::header(w, h);
        return std::string(b.begin(), b.end());
    };
    sparse_file(dir / "small-header.png", header(640, 480), over_a_gigabyte);
    sparse_file(dir / "largest-header.png", header(16384, 8192), over_a_gigabyte);
    sparse_file(dir / "no-header.png", kPngSignature + std::string(40, 'x'), 1000);
    const char* names[] = {"huge.png",         "notes.png",          "short.png",
                           "small-header.png", "largest-header.png", "no-header.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        largest_allocation::start();
        const auto read = read_image_file(dir / name);
        const std::size_t largest = largest_allocation::stop();
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message(), "Datei ist kein lesbares Bild");
        EXPECT_LT(largest, std::size_t{1} << 20);  // no buffer for the whole file
    }
}

TEST(ReadImageFile, AnImageIsReadWholeAndOtherFailuresAreTheSystems) {
    TempFolder dir;
    std::ifstream fixture(std::string(KM_FIXTURES_DIR) + "/image/pattern.png", std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(fixture), {}};
    ASSERT_GT(png.size(), 100u);
    write_text(dir / "pattern.png", png);

    const auto read = read_image_file(dir / "pattern.png");
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(std::string(read->begin(), read->end()), png);
    EXPECT_TRUE(kelpmoor_lib::image::decode_image(*read));

    EXPECT_EQ(read_image_file(dir.path()).error().message(), "Is a directory");
    EXPECT_EQ(read_image_file(dir / "missing.png").error().message(), "No such file or directory");
}

}  // namespace
