// The X11 layer against a real server (run under tools/xsession.sh): two RandR monitors made
// with `xrandr --setmonitor`, windows of our own, and ImageMagick's `import` as the reference.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "capture/monitor_shots.hpp"
#include "capture/monitors.hpp"
#include "capture/pickable_windows.hpp"
#include "fakes/fake_runner.hpp"
#include "fakes/temp_folder.hpp"
#include "platform/x11/x11_platform.hpp"
#include "test_windows.hpp"

namespace kelpmoor_test {
namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;

int run(const std::string& command) { return std::system(command.c_str()); }

// Polls until done() or a deadline generous for a loaded machine: the window manager and the
// clients react asynchronously.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

std::vector<uint32_t> listed_ids(capture::Desktop& desktop) {
    std::vector<uint32_t> ids;
    if (auto list = capture::list_windows(desktop))
        for (const auto& w : *list) ids.push_back(w.id);
    return ids;
}

using Rgba = std::array<uint8_t, 4>;

// The pixel at (x, y); rows are width × 4 bytes, as the grabs make them.
Rgba rgba_at(const image::RgbaImage& image, std::size_t x, std::size_t y) {
    const uint8_t* p = &image.pixels()[(y * image.width() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool before(const std::vector<uint32_t>& ids, uint32_t a, uint32_t b) {
    const auto ia = std::find(ids.begin(), ids.end(), a), ib = std::find(ids.begin(), ids.end(), b);
    return ia != ids.end() && ib != ids.end() && ia < ib;
}

class X11Desktop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        // One client for the whole suite: a fresh connection per test would reuse window ids,
        // and the window manager may still be unmanaging the previous owner of an id.
        windows_ = new TestWindows();
        half_ = windows_->screen_width() / 2;
        height_ = windows_->screen_height();
        // The first monitor takes the output, or the automatic whole-screen one stays.
        const std::string h = std::to_string(height_), w = std::to_string(half_);
        ASSERT_EQ(
            run("xrandr --setmonitor KmLeft " + w + "/508x" + h + "/286+0+0 screen >/dev/null"), 0);
        ASSERT_EQ(run("xrandr --setmonitor KmRight " + w + "/508x" + h + "/286+" + w +
                      "+0 none >/dev/null"),
                  0);
    }
    static void TearDownTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        run("xrandr --delmonitor KmRight >/dev/null 2>&1");
        run("xrandr --delmonitor KmLeft >/dev/null 2>&1");
        delete windows_;
        windows_ = nullptr;
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X session (tools/xsession.sh)";
    }
    // Waits until the window manager has let go of our windows, so that no later test (or
    // test process, whose window ids may repeat ours) meets them.
    void TearDown() override {
        if (!windows_) return;
        const auto ours = windows_->created();
        windows_->destroy_all();
        EXPECT_TRUE(eventually([&] {
            auto listed = platform_.window_stack().list_windows();
            return listed && std::none_of(listed->begin(), listed->end(), [&](const auto& w) {
                       return std::find(ours.begin(), ours.end(), w.id) != ours.end();
                   });
        }));
    }

    capture::Desktop desktop() {
        return {platform_.displays(), platform_.pointer(), platform_.window_stack(),
                platform_.stills(), static_cast<uint32_t>(getpid())};
    }
    // A window the window manager has listed.
    xcb_window_t listed_window(int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t rgb,
                               const std::string& title) {
        const xcb_window_t id = windows_->create(x, y, w, h, rgb, title);
        auto d = desktop();
        EXPECT_TRUE(eventually([&] {
            auto ids = listed_ids(d);
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        })) << "window never listed";
        return id;
    }

    // Waits until the screen shows all of the window's client area in rgb: its client has drawn
    // it (it repaints a while after each Expose) and nothing covers it.
    bool shows(xcb_window_t window, uint32_t rgb) {
        const Rgba want{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                        static_cast<uint8_t>(rgb), 255};
        return eventually([&] {
            xcb_connection_t* c = windows_->connection();
            auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
            auto* origin = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, window, windows_->root(), 0, 0), nullptr);
            const bool known = geometry && origin;
            const geometry::PhysicalRect rect =
                known ? geometry::PhysicalRect{origin->dst_x, origin->dst_y, geometry->width,
                                               geometry->height}
                      : geometry::PhysicalRect{};
            free(geometry);
            free(origin);
            if (!known) return false;
            auto shot = platform_.stills().grab_display(1, rect);
            if (!shot) return false;
            for (uint32_t y = 0; y < rect.height; ++y)
                for (uint32_t x = 0; x < rect.width; ++x)
                    if (rgba_at(**shot, x, y) != want) return false;
            return true;
        });
    }

    // A still of a 300 × 200 red window: its frame's size, its client area red throughout.
    void expect_red_client(const capture::WindowStill& still, xcb_window_t window) {
        const auto ext = windows_->frame_extents(window);  // left, right, top, bottom
        const auto& image = *still.image;
        ASSERT_EQ(image.width(), 300 + ext[0] + ext[1]);
        ASSERT_EQ(image.height(), 200 + ext[2] + ext[3]);
        std::size_t wrong = 0;
        for (uint32_t y = ext[2]; y < ext[2] + 200; ++y)
            for (uint32_t x = ext[0]; x < ext[0] + 300; ++x) {
                if (rgba_at(image, x, y) != Rgba{0xFF, 0, 0, 255}) ++wrong;
            }
        EXPECT_EQ(wrong, 0u);
    }

    static inline uint16_t half_ = 0;
    static inline uint16_t height_ = 0;
    static inline TestWindows* windows_ = nullptr;
    // A loaded machine answers an Expose late; the grab ends once the window has repainted.
    kelpmoor_test::FakeRunner runner_;
    platform::x11::X11Platform platform_{runner_.bands(), [] { return 1; }, {.repaint_wait = 10s}};
};

TEST_F(X11Desktop, ListsBothMonitorsWithTheirAtomsAndFrames) {
    auto displays = platform_.displays().list_displays();
    ASSERT_TRUE(displays.has_value()) << displays.error();
    ASSERT_EQ(displays->size(), 2u);
    const auto& left = (*displays)[0];
    const auto& right = (*displays)[1];
    EXPECT_EQ(left.id, windows_->atom("KmLeft", true));
    EXPECT_EQ(right.id, windows_->atom("KmRight", true));  // the one without an output
    EXPECT_NE(left.id, 0u);
    EXPECT_EQ(left.name, "KmLeft");
    EXPECT_TRUE(left.primary.value_or(false));  // Xvfb flags none: the first one is primary
    EXPECT_EQ(*capture::monitor_frame(left),
              (geometry::LogicalRect{0, 0, double(half_), double(height_)}));
    EXPECT_EQ(*capture::monitor_frame(right),
              (geometry::LogicalRect{double(half_), 0, double(half_), double(height_)}));

    // The shell's integer scale divides every frame.
    platform::x11::X11Platform scaled(runner_.bands(), [] { return 2; });
    auto halved = scaled.displays().list_displays();
    ASSERT_TRUE(halved.has_value());
    EXPECT_EQ(*capture::monitor_frame((*halved)[1]),
              (geometry::LogicalRect{half_ / 2.0, 0, half_ / 2.0, height_ / 2.0}));
}

TEST_F(X11Desktop, StillOfTheMonitorUnderThePointerEqualsImport) {
    // Something to compare on both monitors, across their border too.
    const xcb_window_t one =
        listed_window(static_cast<int16_t>(half_ - 150), 100, 300, 200, 0xC03020, "pattern-1");
    const xcb_window_t two =
        listed_window(static_cast<int16_t>(half_ + 200), 400, 250, 150, 0x20A0E0, "pattern-2");
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(half_ + 100) + " 50"), 0);
    // Both windows painted before both reads.
    ASSERT_TRUE(shows(one, 0xC03020));
    ASSERT_TRUE(shows(two, 0x20A0E0));

    auto shot = capture::capture_monitor_under_cursor(desktop());
    ASSERT_TRUE(shot.has_value()) << capture::display_text(shot.error());
    EXPECT_EQ(shot->display_id, windows_->atom("KmRight", true));
    ASSERT_EQ(shot->image->width(), half_);
    ASSERT_EQ(shot->image->height(), height_);

    const TempFolder dir;
    const auto raw = dir / "root.rgb";
    ASSERT_EQ(run("import -window root -depth 8 rgb:" + raw.string()), 0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> root((std::istreambuf_iterator<char>(in)), {});
    const std::size_t screen_w = 2u * half_;
    ASSERT_EQ(root.size(), screen_w * height_ * 3);

    const auto px = shot->image->pixels();
    std::size_t differing = 0, coloured = 0;
    for (std::size_t y = 0; y < height_; ++y) {
        for (std::size_t x = 0; x < half_; ++x) {
            const uint8_t* a = &px[(y * half_ + x) * 4];
            const uint8_t* b = &root[(y * screen_w + half_ + x) * 3];
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != 255) ++differing;
            if (a[0] == 0x20 && a[1] == 0xA0 && a[2] == 0xE0) ++coloured;
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(coloured, 250u * 150u / 2);  // the right-hand window is really in the still

    // The pointer in the middle of that window leaves no trace in the still.
    const int cx = half_ + 200 + 125, cy = 400 + 75;
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy)), 0);
    std::this_thread::sleep_for(100ms);
    shot = capture::capture_monitor_under_cursor(desktop());
    ASSERT_TRUE(shot.has_value());
    std::size_t other = 0;
    for (int y = cy - 30; y < cy + 30; ++y)
        for (int x = cx - half_ - 30; x < cx - half_ + 30; ++x) {
            const uint8_t* a = &shot->image->pixels()[(std::size_t(y) * half_ + x) * 4];
            if (a[0] != 0x20 || a[1] != 0xA0 || a[2] != 0xE0) ++other;
        }
    EXPECT_EQ(other, 0u);
}

// A monitor's pixels are converted in bands on the bands the platform was given, one job per
// grab, through shared memory and GetImage alike.
TEST_F(X11Desktop, ADisplayGrabConvertsInBandsOnThePlatformsBands) {
    platform::x11::X11Platform plain(runner_.bands(), [] { return 1; }, {.use_shm = false});
    const geometry::PhysicalRect rect{0, 0, half_, height_};
    for (auto* platform : {&platform_, &plain}) {
        const auto before = runner_.band_jobs();
        auto shot = platform->stills().grab_display(1, rect);
        ASSERT_TRUE(shot.has_value()) << shot.error();
        EXPECT_EQ(runner_.band_jobs(), before + 1);
    }
}

// Servers without MIT-SHM (other IPC namespace, remote X) are read with GetImage: same pixels.
TEST_F(X11Desktop, GetImageFallbackGivesTheSamePixels) {
    ASSERT_TRUE(shows(listed_window(100, 100, 300, 200, 0x336699, "fallback"), 0x336699));
    platform::x11::X11Platform plain(runner_.bands(), [] { return 1; }, {.use_shm = false});
    const geometry::PhysicalRect rect{0, 0, half_, height_};
    auto fast = platform_.stills().grab_display(1, rect);
    auto slow = plain.stills().grab_display(1, rect);
    ASSERT_TRUE(fast.has_value()) << fast.error();
    ASSERT_TRUE(slow.has_value()) << slow.error();
    EXPECT_TRUE(std::ranges::equal((*fast)->pixels(), (*slow)->pixels()));
    EXPECT_EQ(rgba_at(**slow, 200, 200), (Rgba{0x33, 0x66, 0x99, 255}));
}

TEST_F(X11Desktop, CoveredOrJustUncoveredWindowIsCapturedInItsOwnContent) {
    const xcb_window_t red = listed_window(200, 200, 300, 200, 0xFF0000, "covered");
    const xcb_window_t blue = listed_window(150, 150, 500, 400, 0x0000FF, "cover");
    auto d = desktop();
    ASSERT_TRUE(eventually([&] { return before(listed_ids(d), blue, red); }));
    // On screen the red window is hidden.
    ASSERT_TRUE(shows(blue, 0x0000FF)) << "cover not on top";

    auto still = capture::capture_window(d, red);
    ASSERT_TRUE(still.has_value()) << capture::display_text(still.error());
    expect_red_client(*still, red);
    // The cover stays in front, so the screen is unchanged afterwards.
    auto screen = platform_.stills().grab_display(1, {300, 280, 10, 10});
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ((*screen)->pixels()[2], 0xFF);

    // Uncovered a moment ago, it shows the cover on screen until it has answered its Expose;
    // its own content is what a pick wants, though nothing is above it now.
    windows_->destroy(blue);
    ASSERT_TRUE(eventually([&] { return !before(listed_ids(d), blue, red); }));
    still = capture::capture_window(d, red, platform::WindowRead::Repainted);
    ASSERT_TRUE(still.has_value()) << capture::display_text(still.error());
    expect_red_client(*still, red);
}

// With a compositing manager every window already has its own pixmap, which is read directly.
TEST_F(X11Desktop, CoveredWindowUnderACompositorIsReadFromItsPixmap) {
    const char* argv[] = {"xcompmgr", "-n", nullptr};
    pid_t compositor = 0;
    ASSERT_EQ(
        posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, const_cast<char**>(argv), environ),
        0)
        << "xcompmgr missing";
    const xcb_atom_t selection = windows_->atom("_NET_WM_CM_S0");
    const auto owned = eventually([&] {
        auto* r = xcb_get_selection_owner_reply(
            windows_->connection(), xcb_get_selection_owner(windows_->connection(), selection),
            nullptr);
        const bool has = r && r->owner != XCB_WINDOW_NONE;
        free(r);
        return has;
    });
    if (owned) {
        const xcb_window_t red = listed_window(200, 200, 300, 200, 0xFF0000, "covered");
        const xcb_window_t blue = listed_window(150, 150, 500, 400, 0x0000FF, "cover");
        auto d = desktop();
        EXPECT_TRUE(eventually([&] { return before(listed_ids(d), blue, red); }));
        // Nothing tells when the client has drawn into the pixmap the compositor gave it: the
        // still shows red once it has; read from the screen, it would stay blue.
        const auto ext = windows_->frame_extents(red);
        std::optional<capture::WindowStill> still;
        EXPECT_TRUE(eventually([&] {
            auto read = capture::capture_window(d, red);
            if (!read) return false;
            still = std::move(*read);
            return rgba_at(*still->image, ext[0] + 150, ext[2] + 100) == Rgba{255, 0, 0, 255};
        }));
        ASSERT_TRUE(still.has_value());
        EXPECT_EQ(still->image->width(), 300 + ext[0] + ext[1]);
    }
    kill(compositor, SIGTERM);
    waitpid(compositor, nullptr, 0);
    EXPECT_TRUE(owned) << "xcompmgr never took the compositing selection";
}

TEST_F(X11Desktop, UnobscuredWindowIsCutFromTheScreen) {
    const xcb_window_t green = listed_window(700, 300, 120, 90, 0x00FF00, "free");
    ASSERT_TRUE(shows(green, 0x00FF00));
    auto still = capture::capture_window(desktop(), green);
    ASSERT_TRUE(still.has_value()) << capture::display_text(still.error());
    const auto ext = windows_->frame_extents(green);
    const auto& image = *still->image;
    ASSERT_EQ(image.width(), 120 + ext[0] + ext[1]);
    EXPECT_EQ(rgba_at(image, ext[0] + 60, ext[2] + 45), (Rgba{0, 255, 0, 255}));
}

TEST_F(X11Desktop, WindowListFollowsRaiseAndHidesMinimised) {
    const xcb_window_t a = listed_window(100, 500, 200, 150, 0x808000, "Fenster A");
    const xcb_window_t b = listed_window(150, 550, 200, 150, 0x008080, "Fenster B");
    auto d = desktop();
    ASSERT_TRUE(eventually([&] { return before(listed_ids(d), b, a); }));

    ASSERT_EQ(run("xdotool windowraise " + std::to_string(a)), 0);
    EXPECT_TRUE(eventually([&] { return before(listed_ids(d), a, b); }));
    ASSERT_EQ(run("xdotool windowraise " + std::to_string(b)), 0);
    EXPECT_TRUE(eventually([&] { return before(listed_ids(d), b, a); }));

    auto list = capture::list_windows(d);
    ASSERT_TRUE(list.has_value());
    const auto entry = std::find_if(list->begin(), list->end(), [&](auto& w) { return w.id == a; });
    ASSERT_NE(entry, list->end());
    EXPECT_EQ(entry->title, "Fenster A");
    EXPECT_EQ(entry->app, "kmtestClass");
    EXPECT_EQ(entry->frame.width,
              200 + windows_->frame_extents(a)[0] + windows_->frame_extents(a)[1]);

    ASSERT_EQ(run("xdotool windowminimize " + std::to_string(a)), 0);
    EXPECT_TRUE(eventually([&] {
        auto ids = listed_ids(d);
        return std::find(ids.begin(), ids.end(), a) == ids.end();
    }));
}

// GTK draws shadows inside its own window and says how wide they are: they are no part of
// what the user sees as the window, so neither of its frame nor of its still.
TEST_F(X11Desktop, ClientSideShadowsAreNotPartOfTheFrame) {
    const xcb_window_t w = listed_window(300, 300, 240, 180, 0x506070, "schatten");
    windows_->set_cardinals(w, "_GTK_FRAME_EXTENTS", {10, 12, 8, 14});  // left, right, top, bottom
    const auto ext = windows_->frame_extents(w);
    auto d = desktop();
    std::optional<capture::WindowInfo> info;
    ASSERT_TRUE(eventually([&] {
        auto list = capture::list_windows(d);
        if (!list) return false;
        for (const auto& e : *list)
            if (e.id == w) info = e;
        return info && info->frame.width == 240 - 22 + ext[0] + ext[1];
    }));
    EXPECT_EQ(info->frame.height, 180 - 22 + ext[2] + ext[3]);
    auto still = capture::capture_window(d, w);
    ASSERT_TRUE(still.has_value()) << capture::display_text(still.error());
    EXPECT_EQ(still->image->width(), info->frame.width);
    EXPECT_EQ(still->image->height(), info->frame.height);
}

TEST_F(X11Desktop, TitlesAreRepairedAndTheActiveWindowIsFound) {
    const xcb_window_t w = listed_window(400, 100, 160, 100, 0x404040, "Ti\xC0tel \xE2\x82");
    auto list = capture::list_windows(desktop());
    ASSERT_TRUE(list.has_value());
    const auto entry = std::find_if(list->begin(), list->end(), [&](auto& e) { return e.id == w; });
    ASSERT_NE(entry, list->end());
    EXPECT_EQ(entry->title, "Ti\xEF\xBF\xBDtel \xEF\xBF\xBD");

    ASSERT_EQ(run("xdotool windowactivate --sync " + std::to_string(w) + " >/dev/null 2>&1"), 0);
    auto d = desktop();
    EXPECT_TRUE(eventually([&] {
        auto active = capture::active_window(d);
        return active && active->id == w;
    }));
}

TEST_F(X11Desktop, AppFallsBackToTheProcessNameAndOwnWindowsAreLeftOut) {
    const xcb_window_t own = windows_->create(600, 600, 100, 100, 0x102030, "eigenes", "");
    auto d = desktop();
    std::optional<platform::TopLevel> seen;
    ASSERT_TRUE(eventually([&] {
        auto listed = platform_.window_stack().list_windows();
        if (!listed) return false;
        for (const auto& w : *listed)
            if (w.id == own) seen = w;
        return seen.has_value();
    }));
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_EQ(seen->pid, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(seen->app, name);
    const auto ids = listed_ids(d);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), own), ids.end());
}

TEST_F(X11Desktop, UnknownOrVanishedWindowsAreErrorsNotCrashes) {
    auto missing = capture::capture_window(desktop(), 0x7ffffff);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(capture::display_text(missing.error()), "Kein passendes Fenster gefunden");

    // Straight at the X layer: a window id that never existed, then one destroyed meanwhile.
    auto bogus = platform_.stills().grab_window(0x7ffffff, platform::WindowRead::Screen);
    ASSERT_FALSE(bogus.has_value());
    EXPECT_NE(bogus.error().find("BadWindow"), std::string::npos) << bogus.error();
    const xcb_window_t gone = listed_window(10, 10, 100, 100, 0xFFFFFF, "gone");
    windows_->destroy(gone);
    free(xcb_get_input_focus_reply(windows_->connection(),
                                   xcb_get_input_focus(windows_->connection()), nullptr));
    EXPECT_FALSE(platform_.stills().grab_window(gone, platform::WindowRead::Repainted).has_value());
    // The connection survived every error.
    auto displays = platform_.displays().list_displays();
    EXPECT_TRUE(displays.has_value());
}

}  // namespace
}  // namespace kelpmoor_test
