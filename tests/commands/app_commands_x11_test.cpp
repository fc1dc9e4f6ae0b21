// The commands over the running application's services, under a display: the uploads answer
// from a worker, the pin window is placed on the pointer, sized to the display and shown only
// once its page says so, a copied shot is on the X clipboard
// at full resolution, a dropped shot is named in the rejection. One application in a child
// process.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "actions/session.hpp"
#include "app/services.hpp"
#include "commands/call_helpers.hpp"
#include "commands/dispatch.hpp"
#include "config/build_config.hpp"
#include "fakes/command_output.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "settings/store.hpp"
#include "shell/builder.hpp"
#include "shell/main_thread.hpp"
#include "shell/test_assets.hpp"
#include "shots/shots.hpp"
#include "updater/updates.hpp"

namespace {

namespace km = kelpmoor_lib;
namespace shell = km::shell;
namespace fs = std::filesystem;
using kelpmoor_test::bytes_request;
using kelpmoor_test::command_output;
using kelpmoor_test::json_request;

using Got = std::pair<int, std::string>;

// The running program's record, made by the setup step as the program's own is.
km::RunningProgram* running = nullptr;

Got got_of(const shell::Reply& reply) {
    return {reply.status, std::string(reply.body.begin(), reply.body.end())};
}

// Calls a command on the main loop and answers its reply (status and body text).
Got invoke(const shell::App&, shell::Request request) {
    Got got{0, ""};
    const std::string command = request.command;
    km::commands::dispatch(
        running->program, std::move(request),
        shell::Responder(command, [&](shell::Reply reply) { got = got_of(reply); }));
    return got;
}

// Calls a command whose reply comes from a worker; next gets it on the main loop.
void invoke_then(const shell::App&, shell::Request request,
                 std::move_only_function<void(Got)> next) {
    const std::string command = request.command;
    auto sink = [next = std::move(next)](shell::Reply reply) mutable {
        shell::post_to_main(
            [next = std::move(next), got = got_of(reply)]() mutable { next(std::move(got)); });
    };
    km::commands::dispatch(running->program, std::move(request),
                           shell::Responder(command, std::move(sink)));
}

constexpr const char* kCopyParams =
    "%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22copy%22%7D%7D";

// The display's size, "W H".
std::pair<int, int> display_size() {
    int w = 0;
    int h = 0;
    std::sscanf(command_output("xdotool getdisplaygeometry").c_str(), "%d %d", &w, &h);
    return {w, h};
}

std::size_t count_of(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A pin is neither on the screen nor waiting to be before its page says it drew the image;
// the page's word shows it.
void check_hidden_then_ready(const shell::App& app, const std::string& label) {
    auto window = app.get_window(label);
    if (!window) std::_Exit(31);
    auto visible = window->is_visible();
    if (!visible || *visible) std::_Exit(38);
    if (invoke(app, json_request("pin_ready", "{}", label)) != Got{200, "null"}) std::_Exit(39);
}

// After the uploads: the shot copied last must reach outside readers at full size, the small
// pin must stand centred on the pointer, the pin of an image larger than the display at half
// its size inside the display (openbox without a panel: the work area is the display).
void copy_shot_and_check(const shell::App& app) {
    auto copied = invoke(app, json_request("export_shot", R"({"id":1,"target":{"kind":"copy"}})"));
    if (copied.second != "null") std::_Exit(32);
    auto dropped = invoke(app, json_request("shot_png", R"({"id":7})"));
    if (dropped != Got{400, "\"Bild 7 ist nicht mehr vorhanden\""}) std::_Exit(33);
    // The outside readers run while the main loop serves the clipboard and maps the pin.
    std::thread([app] {
        std::string geometry;
        while (count_of(geometry, "Window ") < 2)
            geometry = command_output(
                "xdotool search --sync --onlyvisible --name '^Pin$' getwindowgeometry %@");
        const auto [w, h] = display_size();
        const auto clip = command_output("xclip -selection clipboard -t image/png -o");
        const std::vector<uint8_t> bytes(clip.begin(), clip.end());
        auto decoded = km::image::decode_image(bytes);
        int code = 0;
        if (geometry.find("Position: 450,275") == std::string::npos) code = 34;
        if (geometry.find("Geometry: 100x50") == std::string::npos) code = 35;
        if (geometry.find("Position: 0,0") == std::string::npos) code = 40;
        if (geometry.find(fmt::format("Geometry: {}x{}", w * 3 / 4, h * 3 / 4)) ==
            std::string::npos)
            code = 41;
        if (!decoded || decoded->image->width() != 200 || decoded->image->height() != 100)
            code = 36;
        if (code) std::fprintf(stderr, "geometry: %s\n", geometry.c_str());
        app.exit(code);
    }).detach();
}

void pin_larger_than_display_and_check(const shell::App& app) {
    const auto [w, h] = display_size();
    auto image = km::image::RgbaImage::make(
        w * 3 / 2, h * 3 / 2, std::vector<uint8_t>(size_t(w * 3 / 2) * (h * 3 / 2) * 4, 90));
    invoke_then(app,
                bytes_request("pin_image", *km::image::encode_png(*image, running->runner.bands()),
                              "%7B%22scale%22%3A1%7D"),
                [app](Got pinned) {
                    if (pinned != Got{200, "null"}) std::_Exit(42);
                    check_hidden_then_ready(app, "pin-2");
                    copy_shot_and_check(app);
                });
}

[[noreturn]] void child() {
    const fs::path dir =
        fs::temp_directory_path() / ("km-commands-x11-" + std::to_string(getpid()));
    fs::create_directories(dir);
    kelpmoor_test::OwnedAssets assets;
    assets.add("/index.html", "<!doctype html><title>x</title>");
    km::config::BuildConfig config{};
    config.csp = "default-src 'self'";

    shell::Builder builder;
    builder.manage<km::shots::Shots>()
        .manage<km::actions::Session>()
        .manage<km::updater::Updates>();
    builder.setup([dir](const shell::App& app) -> std::expected<void, std::string> {
        auto& store = app.manage<km::settings::Store>(dir / "settings.json", std::nullopt);
        running = &km::make_program(app, store);
        std::system("xdotool mousemove 500 300");
        auto image = km::image::RgbaImage::make(200, 100, std::vector<uint8_t>(200 * 100 * 4, 90));
        auto png = *km::image::encode_png(*image, running->runner.bands());
        // The uploads answer from a worker while the main loop runs on: the pin's window is
        // still made on the main loop, and the copy reaches the GTK clipboard from there too.
        invoke_then(
            app, bytes_request("pin_image", png, "%7B%22scale%22%3A2%7D"), [app](Got pinned) {
                if (pinned != Got{200, "null"}) std::_Exit(30);
                check_hidden_then_ready(app, "pin-1");
                auto small =
                    km::image::RgbaImage::make(30, 20, std::vector<uint8_t>(30 * 20 * 4, 40));
                invoke_then(app,
                            bytes_request("export_image",
                                          *km::image::encode_png(*small, running->runner.bands()),
                                          kCopyParams),
                            [app](Got exported) {
                                if (exported != Got{200, "null"}) std::_Exit(37);
                                pin_larger_than_display_and_check(app);
                            });
            });
        return {};
    });
    auto app = builder.build(config, assets.table());
    if (!app) std::_Exit(20);
    const int code = shell::run(*app, {});
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::_Exit(code);
}

TEST(AppCommands, PinCopyAndDroppedShotInTheRunningProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

}  // namespace
