// The portal's side of a still: the Request path our token gives, the portal's file taken and
// removed only when it is a plain file of ours, and a whole-desktop picture cut to a display.
#include "platform/wayland/portal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/wayland/portal_screenshot.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

namespace fs = std::filesystem;

TEST(Portal, RequestPathFromTheBusNameAndToken) {
    EXPECT_EQ(request_path(":1.42", "tovrin7_1"),
              "/org/freedesktop/portal/desktop/request/1_42/tovrin7_1");
    EXPECT_NE(next_token(), next_token());
}

// The desktops whose Screenshot portal has a dialog to pick a window in, by the name list the
// portal picks its backend by (matched without regard to case, as the portal does).
TEST(Portal, KnowsTheDesktopsWithAWindowDialogByName) {
    const std::pair<const char*, bool> cases[] = {
        {"GNOME", true},
        {"ubuntu:GNOME", true},
        {"GNOME-Classic:GNOME", true},
        {"KDE", true},
        {"kde", true},
        {"sway", false},
        {"Hyprland", false},
        {"wlroots", false},
        {"", false},
        {"X-GNOME-Flashback", false},
        {"KDEX:GNOMEX", false},
        {"sway:", false},
    };
    for (const auto& [desktop, has] : cases)
        EXPECT_EQ(portal_has_window_dialog(desktop), has) << '"' << desktop << '"';
}

struct TempDir {
    fs::path path;
    TempDir() {
        char name[] = "/tmp/portal_test.XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path file(const char* name, const std::string& content) const {
        std::ofstream(path / name, std::ios::binary) << content;
        return path / name;
    }
};

TEST(Portal, TakesOnlyAPlainFileOfOurs) {
    TempDir dir;
    const auto shot = dir.file("shot.png", "PNGDATA");
    auto taken = take_portal_file(shot);
    ASSERT_TRUE(taken.has_value()) << taken.error();
    EXPECT_EQ(std::string(taken->begin(), taken->end()), "PNGDATA");
    EXPECT_FALSE(fs::exists(shot)) << "the portal's file is removed";

    // A link to a file of the user's: neither read nor removed, and the target stays.
    const auto precious = dir.file("precious.txt", "keep me");
    fs::create_symlink(precious, dir.path / "link.png");
    // A folder, a pipe, and a relative name.
    fs::create_directory(dir.path / "folder.png");
    mkfifo((dir.path / "pipe.png").c_str(), 0600);
    for (const fs::path& refused :
         {dir.path / "link.png", dir.path / "folder.png", dir.path / "pipe.png",
          fs::path("shot.png"), dir.path / "missing.png"}) {
        auto result = take_portal_file(refused);
        EXPECT_FALSE(result.has_value()) << refused;
        if (!result) {
            EXPECT_TRUE(result.error().starts_with("Bildschirmaufnahme: ")) << refused;
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.png"));
    EXPECT_TRUE(fs::exists(precious));
    EXPECT_TRUE(fs::is_directory(dir.path / "folder.png"));
    EXPECT_TRUE(fs::exists(dir.path / "pipe.png"));
}

TEST(Portal, LeavesAFileOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    TempDir dir;
    const auto theirs = dir.file("theirs.png", "x");
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(take_portal_file(theirs).has_value());
    EXPECT_TRUE(fs::exists(theirs));
}

image::SharedImage numbered(uint32_t width, uint32_t height) {
    std::vector<uint8_t> px(std::size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &px[(std::size_t{y} * width + x) * 4];
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 0, p[3] = 255;
        }
    return image::RgbaImage::make(width, height, std::move(px));
}

Display display(int32_t x, int32_t y, uint32_t w, uint32_t h) {
    Display d;
    d.rect = geometry::PhysicalRect{x, y, w, h};
    return d;
}

TEST(Portal, CutsTheDesktopPictureToADisplay) {
    // Two displays side by side, the second one lower; the picture spans their bounding box.
    const std::vector<Display> displays = {display(0, 10, 40, 20), display(40, 0, 20, 30)};
    struct Case {
        const char* what;
        image::SharedImage picture;
        geometry::PhysicalRect rect;
        uint32_t width, height;
        uint8_t first_x, first_y;  // the cut's top-left pixel: where it came from
    } cases[] = {
        {"left display", numbered(60, 30), {0, 10, 40, 20}, 40, 20, 0, 10},
        {"right display", numbered(60, 30), {40, 0, 20, 30}, 20, 30, 40, 0},
        {"a picture at half the size is cut at half",
         numbered(30, 15),
         {40, 0, 20, 30},
         10,
         15,
         20,
         0},
    };
    for (const auto& c : cases) {
        auto cut = cut_desktop(c.picture, displays, c.rect);
        ASSERT_TRUE(cut.has_value()) << c.what;
        EXPECT_EQ((*cut)->width(), c.width) << c.what;
        EXPECT_EQ((*cut)->height(), c.height) << c.what;
        EXPECT_EQ((*cut)->pixels()[0], c.first_x) << c.what;
        EXPECT_EQ((*cut)->pixels()[1], c.first_y) << c.what;
    }
    const auto whole = numbered(40, 20);
    auto same = cut_desktop(whole, std::vector<Display>{display(0, 0, 40, 20)}, {0, 0, 40, 20});
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->get(), whole.get()) << "one display: the picture itself, not a copy";
    EXPECT_FALSE(cut_desktop(whole, displays, {-50, 0, 10, 10}).has_value());
}

}  // namespace
}  // namespace kelpmoor_lib::platform::wayland
