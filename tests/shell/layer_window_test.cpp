// On a wlroots desktop (tools/wayland-session.sh --desktop sway, its display 1920 x 1080): the
// preview opens at the display's bottom-right corner, 20 px in from both edges, at its size
// (also one lower than a web view's natural 200 px), over another window that fills the display;
// once hidden for a capture, the compositor shows the window below there. Read back from the
// compositor's own picture of the screen (grim).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "config/build_config.hpp"
#include "shell/app_host.hpp"
#include "shell/builder.hpp"
#include "test_assets.hpp"
#include "windows/windows.hpp"

namespace {

namespace shell = kelpmoor_lib::shell;
namespace platform = kelpmoor_lib::platform;

using Rgb = std::array<unsigned char, 3>;
constexpr Rgb kPlaced{0xff, 0x00, 0xff};
constexpr Rgb kBelow{0x00, 0xff, 0x00};

// The screen's pixels in the logical rectangle, as the compositor shows them; empty on error.
std::string screen_pixels(int x, int y, int width, int height) {
    const std::string file =
        std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/layer-window-test.ppm";
    const std::string command = "grim -t ppm -g '" + std::to_string(x) + "," + std::to_string(y) +
                                " " + std::to_string(width) + "x" + std::to_string(height) + "' " +
                                file;
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P6" || w != width || h != height) return {};
    return {std::istreambuf_iterator<char>(in), {}};
}

bool all_of_colour(const std::string& pixels, Rgb colour) {
    if (pixels.empty() || pixels.size() % 3) return false;
    for (std::size_t i = 0; i < pixels.size(); i += 3)
        for (std::size_t c = 0; c < 3; ++c)
            if (static_cast<unsigned char>(pixels[i + c]) != colour[c]) return false;
    return true;
}

// The placed window's rectangle shows it, and the rows and columns just outside show the
// window below.
bool placed_shows(int x, int y, int width, int height) {
    return all_of_colour(screen_pixels(x, y, width, height), kPlaced) &&
           all_of_colour(screen_pixels(x - 1, y, 1, height), kBelow) &&
           all_of_colour(screen_pixels(x + width, y, 1, height), kBelow) &&
           all_of_colour(screen_pixels(x, y - 1, width, 1), kBelow) &&
           all_of_colour(screen_pixels(x, y + height, width, 1), kBelow);
}

// A shot of the aspect gives a preview of 260 x height at the display's corner.
[[noreturn]] void preview_shows_at_its_corner_above(double aspect, int height) {
    kelpmoor_test::OwnedAssets assets;
    assets.add("/index.html",
               "<!doctype html><title>x</title><body><script src=\"colour.js\"></script>");
    // The page paints itself: the placed one magenta, the one below green.
    assets.add("/colour.js",
               "document.documentElement.style.margin = document.body.style.margin = '0';"
               "document.body.style.background = location.search ? '#00ff00' : '#ff00ff';"
               "document.body.style.height = '100vh';");
    kelpmoor_lib::config::BuildConfig config{};
    config.csp = "default-src 'self'";

    shell::Builder builder;
    auto mapped = std::make_shared<std::promise<void>>();
    auto both = mapped->get_future().share();
    int seen = 0;
    builder.on_window_event([&, mapped](const shell::Window&, const shell::WindowEvent& e) {
        if (e.kind == shell::WindowEvent::Kind::Mapped && ++seen == 2) mapped->set_value();
    });
    builder.setup([&, aspect, height](const shell::App& app) -> std::expected<void, std::string> {
        std::thread([app, both, aspect, height] {
            shell::AppHost host(app);
            platform::WindowPlan below;
            below.options.label = "settings";
            below.options.title = "Darunter";
            below.options.query = "below=1";
            below.options.visible = false;
            below.show = true;
            if (!host.apply(below)) return app.exit(21);

            if (!kelpmoor_lib::windows::open_thumbnail_window(host, {0, 0, 1920, 1080}, aspect))
                return app.exit(22);
            const int y = 1080 - 20 - height;
            if (both.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
                return app.exit(23);
            // The compositor shows what it was given once it has composed a frame with it.
            bool shown = false;
            for (int i = 0; i < 600 && !shown; ++i) {
                shown = placed_shows(1640, y, 260, height);
                if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!shown) return app.exit(24);
            // Hidden before a capture: the very next picture of the screen no longer has it.
            kelpmoor_lib::windows::hide_own_windows(host);
            app.exit(all_of_colour(screen_pixels(1640, y, 260, height), kBelow) ? 0 : 26);
        }).detach();
        return {};
    });
    auto app = builder.build(config, assets.table());
    if (!app) std::_Exit(20);
    std::_Exit(shell::run(*app, {}));
}

TEST(LayerWindows, ThePreviewShowsAtItsCornerAboveAnotherWindowAndIsGoneOnceHidden) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        double aspect;
        int height;
    };
    // 400 x 260 and 400 x 200 shots.
    for (const Case c : {Case{400.0 / 260.0, 209}, Case{2.0, 170}}) {
        EXPECT_EXIT(preview_shows_at_its_corner_above(c.aspect, c.height),
                    testing::ExitedWithCode(0), "")
            << c.height;
    }
}

}  // namespace
