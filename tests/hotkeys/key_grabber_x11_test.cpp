// Real grabs on the test session's X server, driven by xdotool (run under tools/xsession.sh).

#include "platform/x11/key_grabber_x11.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "fakes/fake_runner.hpp"
#include "hotkeys/accelerator.hpp"
#include "hotkeys/hotkey_registry.hpp"
#include "threads/runner.hpp"

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

constexpr uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
constexpr uint16_t kNumLock = XCB_MOD_MASK_2;  // Num_Lock's modifier in Xvfb's keymap

platform::KeyChord chord(std::string_view text) { return *hotkeys::parse_accelerator(text); }

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

bool lock_on(std::string_view name) {
    return std::system(("xset q | grep -q '" + std::string(name) + ": *on'").c_str()) == 0;
}

// Another X client of the same display, holding combinations before we try them.
class OtherClient {
  public:
    OtherClient() : conn_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(conn_); }

    bool grab(uint8_t keycode, uint16_t modifiers) {
        auto cookie = xcb_grab_key_checked(conn_, 0, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(conn_, cookie);
        std::free(error);
        return error == nullptr;
    }
    void ungrab(uint8_t keycode, uint16_t modifiers) {
        xcb_ungrab_key(conn_, keycode, root_, modifiers);
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }
    // Key presses that reached this client, after a round trip.
    int presses() {
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        int count = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) ++count;
            std::free(event);
        }
        return count;
    }

  private:
    xcb_connection_t* conn_;
    xcb_window_t root_ = 0;
};

// Keycodes of Xvfb's evdev keymap.
constexpr uint8_t kKey1 = 10, kKey2 = 11, kKey3 = 12;

class X11Grabber : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (tools/xsession.sh)";
        auto opened = platform::x11::X11KeyGrabber::open(runner);
        ASSERT_TRUE(opened) << opened.error();
        grabber = std::move(*opened);
    }
    void TearDown() override {
        // A failed test must not leave a lock on for the next one.
        if (lock_on("Num Lock")) run("xdotool key Num_Lock");
        if (lock_on("Caps Lock")) run("xdotool key Caps_Lock");
    }

    // Runs the xdotool arguments, then waits until our event thread has seen their events.
    void keys(const std::string& xdotool_args) {
        run("xdotool " + xdotool_args);
        ASSERT_TRUE(grabber->wait_for_pending_events(10s));
    }

    std::function<void()> counter() {
        return [this] { ++presses; };
    }

    threads::SystemRunner runner;
    std::unique_ptr<platform::x11::X11KeyGrabber> grabber;
    std::atomic<int> presses{0};
};

// The event thread comes from the runner: without one there is no grabber, and the user reads
// why (the connection it had made is closed again).
TEST(X11GrabberStart, WithoutAnEventThreadTheGrabberDoesNotOpen) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (tools/xsession.sh)";
    kelpmoor_test::FakeRunner runner;
    runner.no_thread = true;
    auto opened = platform::x11::X11KeyGrabber::open(runner);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "Kürzel-Thread nicht startbar: Resource temporarily unavailable");

    runner.no_thread = false;
    auto started = platform::x11::X11KeyGrabber::open(runner);
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(runner.joined(), 1u);
}

TEST_F(X11Grabber, APressFiresOnceAndAHeldKeyFiresOnce) {
    ASSERT_TRUE(grabber->grab(chord("CmdOrCtrl+Shift+1"), counter()));
    keys("key ctrl+shift+1");
    EXPECT_EQ(presses, 1);
    keys("key ctrl+1 shift+1");  // other combinations are not ours
    EXPECT_EQ(presses, 1);

    keys("keydown ctrl+shift+1 sleep 1 keyup ctrl+shift+1");
    EXPECT_EQ(presses, 2);
    keys("key ctrl+shift+1");
    EXPECT_EQ(presses, 3);
}

TEST_F(X11Grabber, LockKeysDoNotStopAHotkey) {
    ASSERT_TRUE(grabber->grab(chord("Control+Shift+KeyA"), counter()));
    keys("key Num_Lock");
    ASSERT_TRUE(lock_on("Num Lock"));
    keys("key ctrl+shift+a");
    EXPECT_EQ(presses, 1);
    keys("key Caps_Lock");
    ASSERT_TRUE(lock_on("Caps Lock"));
    keys("key ctrl+shift+a");
    keys("key Num_Lock");
    keys("key ctrl+shift+a");
    keys("key Caps_Lock");
    EXPECT_EQ(presses, 3);
}

TEST_F(X11Grabber, AltAndSuperComeFromTheKeymap) {
    ASSERT_TRUE(grabber->grab(chord("Control+Alt+CmdOrCtrl+T"), counter()));
    ASSERT_TRUE(grabber->grab(chord("Alt+Super+Digit1"), counter()));
    keys("key ctrl+alt+t");
    keys("key alt+super+1");
    EXPECT_EQ(presses, 2);
}

TEST_F(X11Grabber, ACombinationHeldByAnotherClientFailsAndTheRestWork) {
    OtherClient other;
    for (int locks : {0, int{XCB_MOD_MASK_LOCK}, int{kNumLock}, kNumLock | XCB_MOD_MASK_LOCK})
        ASSERT_TRUE(other.grab(kKey2, static_cast<uint16_t>(kCtrlShift | locks)));

    std::mutex mutex;
    std::vector<std::string> ran;
    hotkeys::HotkeyRegistry registry(*grabber, [&](action::Action a) {
        std::lock_guard lock(mutex);
        ran.emplace_back(action::action_id(a));
    });
    // The six default hotkeys; openbox's own bindings must leave them free.
    const auto bindings = hotkeys::bindings_of(kelpmoor_lib::settings::default_hotkeys());
    EXPECT_THAT(
        registry.register_hotkeys(bindings),
        ElementsAre("CmdOrCtrl+Shift+2: Das Kürzel ist schon von einem anderen Programm belegt"));

    keys("key ctrl+shift+2 ctrl+shift+1 ctrl+alt+t ctrl+alt+o ctrl+alt+r ctrl+alt+f");
    std::lock_guard lock(mutex);
    EXPECT_THAT(ran, ElementsAre("capture-fullscreen", "capture-area-t3", "recognize-text",
                                 "record-area", "record-fullscreen"));
    EXPECT_EQ(other.presses(), 1);  // the key went to its first holder only
}

TEST_F(X11Grabber, APartlyTakenCombinationIsRolledBack) {
    OtherClient other;
    ASSERT_TRUE(other.grab(kKey3, kCtrlShift | XCB_MOD_MASK_LOCK));  // only the Caps Lock form
    auto grabbed = grabber->grab(chord("Control+Shift+3"), counter());
    ASSERT_FALSE(grabbed);
    EXPECT_EQ(grabbed.error(), platform::kKeyTakenElsewhere);
    other.ungrab(kKey3, kCtrlShift | XCB_MOD_MASK_LOCK);
    EXPECT_TRUE(other.grab(kKey3, kCtrlShift));  // our plain form was released again
}

TEST_F(X11Grabber, OurOwnDuplicateIsRefusedUnderAnySpelling) {
    ASSERT_TRUE(grabber->grab(chord("CmdOrCtrl+Shift+1"), counter()));
    auto again = grabber->grab(chord("Shift+Control+Digit1"), counter());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), platform::kKeyTakenHere);
}

TEST_F(X11Grabber, AKeyThisKeyboardLacksIsReported) {
    // Xvfb's keymap gives F13's keycode another symbol and F13 to no key.
    auto grabbed = grabber->grab(chord("F13"), counter());
    ASSERT_FALSE(grabbed);
    EXPECT_EQ(grabbed.error(), "Die Taste „F13“ gibt es auf dieser Tastatur nicht");
    EXPECT_TRUE(grabber->grab(chord("Control+F12"), counter()));
}

TEST_F(X11Grabber, ReleasedGrabsAreFreeForOthersAndFireNoMore) {
    auto id = grabber->grab(chord("CmdOrCtrl+Shift+1"), counter());
    ASSERT_TRUE(id);
    ASSERT_TRUE(grabber->grab(chord("CmdOrCtrl+Shift+2"), counter()));
    grabber->ungrab(*id);
    keys("key ctrl+shift+1");
    EXPECT_EQ(presses, 0);

    ASSERT_TRUE(grabber->ungrab_all());
    keys("key ctrl+shift+2");
    EXPECT_EQ(presses, 0);
    OtherClient other;
    EXPECT_TRUE(other.grab(kKey1, kCtrlShift));
    EXPECT_TRUE(other.grab(kKey2, kCtrlShift | kNumLock));
}

}  // namespace
