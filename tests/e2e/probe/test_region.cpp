/*
 * Feeds an image file through the area-selection path as if the user had selected all of it. The
 * request is split on the calling thread, and the rest runs on a detached thread so that setup is
 * not held up. There the decoded image is stored as a shot, a display is described around that
 * shot's id, and the whole display is delivered as the region.
 */
#include "e2e/probe/test_region.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "actions/capture_actions.hpp"
#include "actions/runner.hpp"
#include "image/decode.hpp"
#include "shots/shots.hpp"

namespace kelpmoor_test {
namespace {

namespace actions = kelpmoor_lib::actions;

void print_line(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

void run_test_region_from_environment(const kelpmoor_lib::actions::Program& program) {
    const char* value = std::getenv(kTestRegionVariable);
    if (!value || !*value) return;
    const std::string request = value;
    const auto space = request.find(' ');
    // Only the first space splits, so a path may contain spaces: "ocr /tmp/a b.png" gives "ocr"
    // and "/tmp/a b.png".
    const std::string mode_name = request.substr(0, space);
    // The npos check matters: npos + 1 wraps to 0, and the mode name would be taken as the path.
    const std::string path = space == std::string::npos ? "" : request.substr(space + 1);
    // Any other mode name selects Area.
    const auto mode = mode_name == "ocr"  ? actions::OverlayMode::Ocr
                      : mode_name == "t3" ? actions::OverlayMode::T3
                                          : actions::OverlayMode::Area;
    // The program record is never destroyed.
    std::thread([&program, mode, path] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened yields no bytes, so there is no separate check for it
        // before decoding.
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        auto decoded = kelpmoor_lib::image::decode_image(bytes);
        if (!decoded) return print_line("test region: unreadable image " + path);
        const auto& image = decoded->image;
        const auto info =
            program.app.state<kelpmoor_lib::shots::Shots>().insert(image, 1.0, bytes, "image/png");
        // At scale 1.0 one logical unit is one pixel, so this rectangle covers the image exactly.
        const kelpmoor_lib::geometry::LogicalRect whole{0, 0, static_cast<double>(image->width()),
                                                        static_cast<double>(image->height())};
        const actions::OverlayDisplay display{"overlay-0", whole, 1.0, 0, info.id};
        auto result = actions::deliver_area_selection(program, mode, display, whole);
        print_line(result ? std::string("test region: done")
                          : fmt::format("test region: {}", result.error()));
        actions::report_action_result(program, result);
    }).detach();
}

}  // namespace kelpmoor_test
