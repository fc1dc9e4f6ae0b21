// The paste on a real X server with openbox: the "T3 Code" window is found in the window list,
// brought to the front by the window manager, and gets Ctrl+V from XTest.

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb_keysyms.h>

#include "capture/windows.hpp"
#include "fakes/fake_clipboard.hpp"
#include "platform/linux/x11_platform.hpp"
#include "platform/test_windows.hpp"
#include "t3code/paste.hpp"

namespace {

using namespace kelpmoor_lib;
using kelpmoor_test::FakeClipboard;
using kelpmoor_test::InputEvent;
using kelpmoor_test::TestWindows;

class X11PasteServices final : public t3code::PasteServices {
  public:
    clipboard::Clipboard& clipboard() override { return clip; }
    std::string t3_window_setting() override { return setting; }
    std::expected<std::vector<capture::WindowInfo>, capture::CaptureError> list_windows() override {
        return capture::list_windows(desktop());
    }
    std::expected<std::optional<uint32_t>, std::string> foreground() override {
        return platform.windows().active_window();
    }
    platform::Input& input() override { return platform.input(); }
    void notify(std::string title, std::string body) override {
        notes.emplace_back(std::move(title), std::move(body));
    }
    bool overlays_gone(std::chrono::milliseconds) override { return true; }

    capture::Desktop desktop() {
        return {platform.displays(), platform.pointer(), platform.windows(), platform.stills(),
                static_cast<uint32_t>(getpid())};
    }

    platform::x11::X11Platform platform;
    FakeClipboard clip;
    std::string setting = "T3 Code";
    std::vector<std::pair<std::string, std::string>> notes;
};

uint8_t keycode_of(xcb_connection_t* c, uint32_t keysym) {
    auto* symbols = xcb_key_symbols_alloc(c);
    auto* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const uint8_t code = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

image::SharedImage tiny() { return image::RgbaImage::make(1, 1, {1, 2, 3, 255}); }

class PasteX11 : public testing::Test {
  protected:
    void SetUp() override {
        target = windows.create(300, 200, 320, 200, 0x3366aa, "T3 Code – projekt", "t3fake");
        other = windows.create(40, 40, 200, 150, 0xaa6633, "Notizen", "kmnotes");
        // The other window in front, as after the selection.
        ASSERT_TRUE(services.input().activate(other));
        ASSERT_TRUE(windows.wait_for_input(
            [&](const auto& events) {
                for (const auto& e : events)
                    if (e.kind == InputEvent::FocusIn && e.window == other) return true;
                return false;
            },
            std::chrono::seconds{3}));
        ready_events = windows.input_events().size();
    }
    std::vector<InputEvent> events_of(xcb_window_t window) {
        std::vector<InputEvent> out;
        const auto all = windows.input_events();
        for (std::size_t i = ready_events; i < all.size(); ++i)
            if (all[i].window == window) out.push_back(all[i]);
        return out;
    }

    TestWindows windows;
    X11PasteServices services;
    xcb_window_t target = 0, other = 0;
    std::size_t ready_events = 0;
};

TEST_F(PasteX11, TargetBecomesActiveAndGetsControlV) {
    ASSERT_TRUE(t3code::paste_into_t3(services, *tiny()));
    const auto control = keycode_of(windows.connection(), 0xffe3);
    const auto v = keycode_of(windows.connection(), 0x76);
    ASSERT_TRUE(windows.wait_for_input([&](const auto&) { return events_of(target).size() >= 5; },
                                       std::chrono::seconds{3}));
    const auto got = events_of(target);
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0].kind, InputEvent::FocusIn);
    EXPECT_EQ(got[1].kind, InputEvent::KeyPress);
    EXPECT_EQ(got[1].keycode, control);
    EXPECT_EQ(got[2].kind, InputEvent::KeyPress);
    EXPECT_EQ(got[2].keycode, v);
    EXPECT_TRUE(got[2].state & XCB_MOD_MASK_CONTROL);
    EXPECT_EQ(got[3].kind, InputEvent::KeyRelease);
    EXPECT_EQ(got[3].keycode, v);
    EXPECT_EQ(got[4].kind, InputEvent::KeyRelease);
    EXPECT_EQ(got[4].keycode, control);
    EXPECT_TRUE(events_of(other).empty());
    EXPECT_TRUE(services.notes.empty());
    auto active = services.platform.windows().active_window();
    ASSERT_TRUE(active && *active);
    EXPECT_EQ(**active, target);
}

TEST_F(PasteX11, FailingClipboardSendsNoKeysAndNoMatchIsTold) {
    services.clip.fail_with("besetzt");
    auto failed = t3code::paste_into_t3(services, *tiny());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Zwischenablage: besetzt");

    X11PasteServices unmatched;
    unmatched.setting = "Kein solches Fenster";
    ASSERT_TRUE(t3code::paste_into_t3(unmatched, *tiny()));
    ASSERT_EQ(unmatched.notes.size(), 1u);
    EXPECT_EQ(unmatched.notes[0].first, "T3-Code-Fenster nicht gefunden");
    // Nothing reached either window.
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    EXPECT_TRUE(events_of(target).empty());
    EXPECT_TRUE(events_of(other).empty());
}

}  // namespace
