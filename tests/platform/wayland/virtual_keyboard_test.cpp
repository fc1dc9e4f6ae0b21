// The paste into the focused window on a wlroots desktop (run inside tools/wayland-session.sh
// --desktop sway): our virtual keyboard types Ctrl+V into another program's native Wayland
// window, which then takes the image we put on the clipboard.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "fakes/bus_fake.hpp"
#include "fakes/temp_folder.hpp"
#include "fakes/wait_for.hpp"
#include "platform/wayland/wl_clipboard.hpp"
#include "platform/wayland/wl_virtual_keyboard.hpp"
#include "t3code/paste.hpp"
#include "threads/runner.hpp"

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;
using kelpmoor_test::wait_for;

threads::SystemRunner runner;  // the connections' event threads

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VirtualKeyboard, TypesCtrlVIntoTheFocusedNativeWindowWhichPastesOurImage) {
    ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "run inside tools/wayland-session.sh";
    auto connection = platform::wayland::WaylandConnection::open(runner);
    ASSERT_TRUE(connection) << connection.error();
    ASSERT_TRUE((*connection)->has_virtual_keyboard());
    ASSERT_TRUE((*connection)->has_data_control());
    platform::wayland::DataControlClipboard clipboard(*connection);
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3, 4};
    ASSERT_TRUE(clipboard.set_png(png, 1, 1));

    // The keyboard comes first, as a desktop's own does: a window learns of the seat's
    // keyboard only once one is there.
    platform::wayland::VirtualKeyboardInput input(*connection);
    kelpmoor_test::TempFolder folder;
    const auto ready = folder.path() / "ready";
    const auto out = folder.path() / "pasted";
    setenv("GDK_BACKEND", "wayland", 1);
    auto target = kelpmoor_test::BusFake::start("/usr/bin/python3",
                                                {KM_SOURCE_DIR "/tests/fakes/paste_target.py",
                                                 "paste-target", ready.string(), out.string()},
                                                ready);
    ASSERT_TRUE(target) << "the target window did not show";
    // Keys sent before the window has the focus would go nowhere.
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(ready.string() + ".focused"); }));

    EXPECT_TRUE(input.types_into_focused_only());
    EXPECT_EQ(t3code::paste_into_focused(input), std::nullopt);

    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(out); }))
        << "keys seen: " << read_all(out.string() + ".keys");
    EXPECT_EQ(read_all(out), std::string(png.begin(), png.end()));
    // The V came with Ctrl held (GDK's CONTROL_MASK, 4), and no bare "v" was typed.
    std::istringstream keys(read_all(out.string() + ".keys"));
    std::string name;
    unsigned state = 0;
    bool v_with_ctrl = false;
    while (keys >> name >> state) {
        if (name == "v") {
            EXPECT_TRUE(state & 4u) << "a bare v";
            v_with_ctrl = true;
        }
    }
    EXPECT_TRUE(v_with_ctrl);
}

TEST(VirtualKeyboard, ABrokenKeyIsNotCountedAsSent) {
    auto connection = platform::wayland::WaylandConnection::open(runner);
    ASSERT_TRUE(connection) << connection.error();
    platform::wayland::VirtualKeyboardInput input(*connection);
    // No key of the keymap makes keysym 0x1008ff00 alone; Control_L is one.
    const platform::KeyStroke keys[] = {{0x1008ff00, true}, {0xffe3, true}, {0xffe3, false}};
    EXPECT_EQ(input.send_keys(keys), 2u);
}

}  // namespace
