// The main loop's life: exit requests with and without a code, a failing setup step, a close
// that the window-event handler turns into a hide. Each case runs in a process of its own
// (one application per process), under a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "image/rgba_image.hpp"
#include "shell/builder.hpp"
#include "test_assets.hpp"

namespace {

namespace shell = kelpmoor_lib::shell;
namespace platform = kelpmoor_lib::platform;

using Fixture = kelpmoor_test::BlankPage;

platform::WindowOptions window(const char* label) {
    platform::WindowOptions options;
    options.label = label;
    options.size = std::pair{200, 100};
    return options;
}

// Runs an application whose setup opens a window and destroys it again, so its last window is
// gone; the child exits 20 when the application could not be built.
int run_last_window_destroyed(const shell::RunEventHandler& handler) {
    Fixture f;
    shell::Builder builder;
    builder.setup([](const shell::App& app) -> std::expected<void, std::string> {
        auto w = app.create_window(window("pin-1"));
        if (!w) return std::unexpected(w.error());
        return w->destroy();
    });
    auto app = builder.build(f.config, f.assets.table());
    if (!app) std::_Exit(20);
    return shell::run(*app, handler);
}

// The exit code tells the parent what the child saw.
[[noreturn]] void last_window_asks_to_exit_without_code() {
    std::vector<std::optional<int>> requests;
    const int code = run_last_window_destroyed([&](const shell::App&, const shell::RunEvent& e) {
        if (e.kind == shell::RunEvent::Kind::ExitRequested) requests.push_back(e.code);
    });
    std::_Exit(code == 0 && requests.size() == 1 && !requests[0] ? 0 : 21);
}

[[noreturn]] void prevented_exit_keeps_running_until_a_code() {
    int prevented = 0;
    const int code = run_last_window_destroyed([&](const shell::App& a, const shell::RunEvent& e) {
        if (e.kind != shell::RunEvent::Kind::ExitRequested || e.code) return;
        e.prevent_exit();
        ++prevented;
        a.exit(7);  // queued: runs only because the loop went on
    });
    std::_Exit(code == 7 && prevented == 1 ? 0 : 21);
}

[[noreturn]] void failing_setup_ends_with_status_1() {
    Fixture f;
    shell::Builder builder;
    builder.setup([](const shell::App&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("Einstellungen kaputt"));
    });
    auto app = builder.build(f.config, f.assets.table());
    if (!app) std::_Exit(20);
    std::_Exit(shell::run(*app, {}));
}

[[noreturn]] void prevented_close_hides_instead() {
    Fixture f;
    shell::Builder builder;
    std::vector<std::string> seen;
    builder.on_window_event([&](const shell::Window& w, const shell::WindowEvent& e) {
        if (e.kind == shell::WindowEvent::Kind::Mapped) return;
        seen.push_back((e.kind == shell::WindowEvent::Kind::CloseRequested ? "close " : "gone ") +
                       e.label);
        if (e.kind == shell::WindowEvent::Kind::CloseRequested && e.label == "editor") {
            e.prevent_close();
            (void)w.hide();
        }
    });
    builder.setup([&](const shell::App& app) -> std::expected<void, std::string> {
        for (const char* label : {"editor", "pin-2"}) {
            auto w = app.create_window(window(label));
            if (!w) return std::unexpected(w.error());
            if (auto closed = w->close(); !closed) return closed;
        }
        const auto editor = app.get_window("editor");
        const bool ok = editor && editor->is_visible() == false && !app.get_window("pin-2") &&
                        app.window_labels() == std::vector<std::string>{"editor"};
        app.exit(ok ? 0 : 22);
        return {};
    });
    auto app = builder.build(f.config, f.assets.table());
    if (!app) std::_Exit(20);
    const int code = shell::run(*app, {});
    const std::vector<std::string> expected{"close editor", "close pin-2", "gone pin-2"};
    std::_Exit(code == 0 && seen == expected ? 0 : (code ? code : 23));
}

// The surface of a window with a backdrop that paints nothing: the shell's part alone.
class PlainSurface final : public shell::NativeSurface {
  public:
    void paint(cairo_t*) override {}
    std::optional<shell::SurfaceEvent> input(const shell::SurfaceInput&) override { return {}; }
    std::optional<std::expected<Repaint, std::string>> command(std::string_view,
                                                               std::string_view) override {
        return std::nullopt;
    }
    std::string cursor() const override { return "default"; }
};

// Mapped reports a window on the screen: a show asked for before the page loaded comes once
// the load finished; a window that is only made (hidden) never maps.
[[noreturn]] void mapped_reports_only_windows_on_the_screen() {
    Fixture f;
    shell::Builder builder;
    builder.native_surfaces([](const platform::WindowOptions&, shell::FrameMemory memory) {
        if (memory.give_back) memory.give_back(memory.surface);
        return std::make_unique<PlainSurface>();
    });
    std::vector<std::string> mapped;
    builder.on_window_event([&](const shell::Window& w, const shell::WindowEvent& e) {
        if (e.kind != shell::WindowEvent::Kind::Mapped) return;
        mapped.push_back(e.label);
        if (e.label == "overlay-1") w.app().exit(0);
    });
    builder.setup([&](const shell::App& app) -> std::expected<void, std::string> {
        for (const char* label : {"pin-1", "overlay-1"}) {
            auto options = window(label);
            options.visible = false;
            options.popup = true;
            options.backdrop = kelpmoor_lib::image::RgbaImage::make(
                200, 100, std::vector<uint8_t>(std::size_t{200} * 100 * 4, 255));
            auto w = app.create_window(options);
            if (!w) return std::unexpected(w.error());
        }
        // Its page is still loading: the show waits for the load.
        return app.get_window("overlay-1")->show();
    });
    auto app = builder.build(f.config, f.assets.table());
    if (!app) std::_Exit(20);
    const int code = shell::run(*app, {});
    std::_Exit(code == 0 && mapped == std::vector<std::string>{"overlay-1"} ? 0 : 21);
}

// A surface that notes what its page told it ("plugin:test|..." commands) and whether it was
// made with the window's backdrop.
class TalkingSurface final : public shell::NativeSurface {
  public:
    using Heard = std::function<void(bool with_backdrop, std::string_view what)>;
    TalkingSurface(bool with_backdrop, Heard heard)
        : with_backdrop_(with_backdrop), heard_(std::move(heard)) {}
    void paint(cairo_t*) override {}
    std::optional<shell::SurfaceEvent> input(const shell::SurfaceInput&) override { return {}; }
    std::optional<std::expected<Repaint, std::string>> command(std::string_view name,
                                                               std::string_view) override {
        if (!name.starts_with("plugin:test|")) return std::nullopt;
        heard_(with_backdrop_, name.substr(12));
        return Repaint{};
    }
    std::string cursor() const override { return "default"; }

  private:
    bool with_backdrop_;
    Heard heard_;
};

// A window made before its backdrop stays off the screen, though asked to show and its page
// loaded, until it is given its backdrop; the surface made with it hears what the page told
// the one before.
[[noreturn]] void a_window_awaiting_its_backdrop_maps_only_with_it() {
    kelpmoor_test::OwnedAssets assets;
    assets.add("/index.html", "<!doctype html><script type=\"module\" src=\"/talk.js\"></script>");
    assets.add("/talk.js",
               "const say = (what) => fetch('ipc://localhost/' + "
               "encodeURIComponent('plugin:test|' + what), {method: 'POST'});\n"
               "say('early');\n"
               "window.addEventListener('load', () => say('loaded'));\n");
    kelpmoor_lib::config::BuildConfig config{};
    config.csp = "default-src 'self'; connect-src ipc:";
    shell::Builder builder;
    std::vector<std::string> heard;
    std::thread giver;
    bool given = false;
    std::optional<shell::App> running;
    auto note = [&](bool with_backdrop, std::string_view what) {
        heard.push_back((with_backdrop ? "with " : "without ") + std::string(what));
        // The page has loaded: a window that shows at its load would be on the screen now.
        if (!with_backdrop && what == "loaded")
            giver = std::thread([&] {
                given = true;
                if (!running->give_backdrop(
                        "overlay-1", kelpmoor_lib::image::RgbaImage::make(
                                         200, 100, std::vector<uint8_t>(200 * 100 * 4, 255))))
                    std::_Exit(22);
            });
    };
    builder.native_surfaces([&](const platform::WindowOptions& options, shell::FrameMemory memory) {
        if (memory.give_back) memory.give_back(memory.surface);
        return std::make_unique<TalkingSurface>(options.backdrop != nullptr, note);
    });
    bool mapped_given = false;
    builder.on_window_event([&](const shell::Window& w, const shell::WindowEvent& e) {
        if (e.kind != shell::WindowEvent::Kind::Mapped) return;
        mapped_given = given;
        w.app().exit(0);
    });
    builder.setup([&](const shell::App& app) -> std::expected<void, std::string> {
        running = app;
        auto options = window("overlay-1");
        options.popup = true;
        options.backdrop_later = true;
        auto w = app.create_window(options);
        if (!w) return std::unexpected(w.error());
        return w->show();
    });
    auto app = builder.build(config, assets.table());
    if (!app) std::_Exit(20);
    const int code = shell::run(*app, {});
    if (giver.joinable()) giver.join();
    // The new surface heard what the page told the one before it.
    const std::vector<std::string> expected{"without early", "without loaded", "with early",
                                            "with loaded"};
    for (const auto& h : heard) std::fprintf(stderr, "heard %s\n", h.c_str());
    std::_Exit(code == 0 && mapped_given && heard == expected ? 0 : 21);
}

class Lifecycle : public testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Lifecycle, LastWindowDestroyedAsksToExitWithoutCode) {
    EXPECT_EXIT(last_window_asks_to_exit_without_code(), testing::ExitedWithCode(0), "");
}

TEST_F(Lifecycle, PreventedExitKeepsTheLoopUntilAnExitWithCode) {
    EXPECT_EXIT(prevented_exit_keeps_running_until_a_code(), testing::ExitedWithCode(0), "");
}

TEST_F(Lifecycle, FailingSetupEndsTheLoopWithStatus1) {
    EXPECT_EXIT(failing_setup_ends_with_status_1(), testing::ExitedWithCode(1), "");
}

TEST_F(Lifecycle, PreventedCloseKeepsTheWindowOthersAreDestroyed) {
    EXPECT_EXIT(prevented_close_hides_instead(), testing::ExitedWithCode(0), "");
}

TEST_F(Lifecycle, MappedReportsOnlyWindowsOnTheScreen) {
    EXPECT_EXIT(mapped_reports_only_windows_on_the_screen(), testing::ExitedWithCode(0), "");
}

TEST_F(Lifecycle, AWindowAwaitingItsBackdropMapsOnlyWithIt) {
    EXPECT_EXIT(a_window_awaiting_its_backdrop_maps_only_with_it(), testing::ExitedWithCode(0), "");
}

}  // namespace
