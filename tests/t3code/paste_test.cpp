// The needle, the choice of window, and the paste's steps against fake services.

#include "t3code/paste.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_clipboard.hpp"
#include "fakes/fake_input.hpp"
#include "fakes/recording_sink.hpp"
#include "t3code/needle.hpp"

namespace {

using namespace kelpmoor_lib;
using kelpmoor_lib::platform::KeyStroke;
using kelpmoor_lib::platform::fake::FakeInput;
using kelpmoor_test::FakeClipboard;

// Counts the warnings whose target and text both match exactly. Returning a number lets a test
// catch a warning logged twice as well as one left out.
int count(kelpmoor_test::LogCapture& log, const std::string& target, const std::string& message) {
    int n = 0;
    for (const auto& r : log.records())
        n += r.level == spdlog::level::warn && r.target == target && r.message == message;
    return n;
}

TEST(T3Needle, TrimmedLowerCasedDefaulted) {
    // Empty and blank settings both fall back to "t3 code". The no-break space in front of "Code"
    // is trimmed like the tab behind it, and lower-casing goes beyond ASCII: "İ" becomes two code
    // points, an i and a combining dot, so a needle can be longer than its setting.
    const std::pair<std::string, std::string> cases[] = {
        {"T3 Code", "t3 code"},   {"   ", "t3 code"},      {"", "t3 code"},
        {"\u00a0Code\t", "code"}, {"ÄRGER", "ärger"},      {"İstanbul", "i\u0307stanbul"},
        {"ΣΟΦΊΑ", "σοφία"},       {"T3 CODE ", "t3 code"},
    };
    for (const auto& [setting, want] : cases)
        EXPECT_EQ(t3code::t3_needle(setting), want) << setting;
}

// Every window gets the same rectangle, so only id, application name and title tell two of them
// apart.
capture::WindowInfo window(uint32_t id, std::string app, std::string title) {
    return {std::move(app), std::move(title), {0, 0, 100, 100}, 0, id};
}

TEST(T3Target, TopmostWinsAppBeforeTitle) {
    // Listed topmost first. The wanted values below are positions in this list, not window ids:
    // "T3 Code" expects 2, which is the window with id 3.
    const std::vector<capture::WindowInfo> list = {
        window(1, "firefox", "Mozilla"),
        window(2, "VSCode", "main.cpp"),
        window(3, "t3", "T3 Code – projekt"),
    };
    struct Case {
        std::string setting;
        std::optional<std::size_t> want;
    };
    const Case cases[] = {
        {"Code", 1},     // the application name of a higher window beats a lower title
        {"T3 Code", 2},  // found by the title
        {"  ", 2},       // blank: the default
        {"mozilla", 0},  // title of the topmost
        {"projekt", 2}, {"Notepad", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t3code::find_target(list, t3code::t3_needle(c.setting)), c.want) << c.setting;
}

// The overlay wait is recorded in the same list as the input calls, so one comparison shows the
// order of steps across both services.
class FakePasteServices final : public t3code::PasteServices {
  public:
    clipboard::Clipboard& clipboard() override { return clip; }
    std::string t3_window_setting() override { return setting; }
    std::expected<std::vector<capture::WindowInfo>, capture::CaptureError> list_windows() override {
        return windows;
    }
    // Read from the same FakeInput that is told to activate the window, so its obeys setting
    // decides what the paste sees after each attempt.
    std::expected<std::optional<uint32_t>, std::string> foreground() override {
        return input_.current_foreground();
    }
    platform::Input& input() override { return input_; }
    void notify(std::string title, std::string body) override {
        notes.emplace_back(std::move(title), std::move(body));
    }
    // Ignores the timeout and reports success at once; only the moment of the call matters here.
    bool overlays_gone(std::chrono::milliseconds) override {
        input_.calls.push_back("overlays gone");
        return true;
    }

    FakeClipboard clip;
    std::string setting = "T3 Code";
    // The target lies below another window, so it has to be brought forward first. Id 5 is also
    // the window that takes the front away in the stolen case.
    std::expected<std::vector<capture::WindowInfo>, capture::CaptureError> windows =
        std::vector<capture::WindowInfo>{window(5, "editor", "notes"),
                                         window(7, "t3", "T3 Code – projekt")};
    FakeInput input_;
    std::vector<std::pair<std::string, std::string>> notes;
};

// A few milliseconds each, so that a case which waits in vain for the window still ends quickly.
const t3code::FocusTiming kFast{std::chrono::milliseconds{40}, std::chrono::milliseconds{80},
                                std::chrono::milliseconds{5}, std::chrono::milliseconds{10}};
// Key symbol and pressed flag: Control goes down first and comes up last, so that both strokes of
// the V fall while it is held.
const std::vector<KeyStroke> kCtrlV = {
    {0xffe3, true}, {0x76, true}, {0x76, false}, {0xffe3, false}};

image::SharedImage red() { return image::RgbaImage::make(2, 1, {255, 0, 0, 255, 255, 0, 0, 255}); }

TEST(PasteIntoT3, PastesIntoTheWindowByItsPath) {
    struct Case {
        const char* name;
        FakeInput::Obeys obeys;
        std::vector<std::string> calls;
    };
    // In the first case the plain activation is enough and raise_and_focus must not appear. In the
    // second it has no effect, so the stronger call has to follow before the keys.
    const Case cases[] = {
        {"comes to the front at once",
         FakeInput::Obeys::Activate,
         {"overlays gone", "activate 7", "keys"}},
        {"only after the second attempt",
         FakeInput::Obeys::RaiseAndFocus,
         {"overlays gone", "activate 7", "raise_and_focus 7", "keys"}},
    };
    for (const auto& c : cases) {
        FakePasteServices services;
        services.input_.obeys = c.obeys;
        ASSERT_TRUE(t3code::paste_into_t3(services, *red(), kFast)) << c.name;
        // Compares the whole list, so an extra attempt, a missing step or keys sent before the
        // window is in front all fail.
        EXPECT_EQ(services.input_.calls, c.calls) << c.name;
        EXPECT_EQ(services.input_.sent_keys, kCtrlV) << c.name;
        EXPECT_TRUE(services.notes.empty()) << c.name;
        const auto contents = services.clip.contents();
        const auto* image = std::get_if<FakeClipboard::Image>(&contents);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 2u);
    }
}

TEST(PasteIntoT3, WindowThatStaysBehindOrLosesTheFrontGetsNoKeys) {
    // Stands outside the loop so that it collects the warnings of both rounds; the count at the
    // end expects one from each.
    kelpmoor_test::LogCapture sink;
    for (const bool stolen : {false, true}) {
        FakePasteServices services;
        int reads = 0;
        if (stolen) {
            // In front at once, but another window takes over during the pause.
            services.input_.on_foreground_read = [&reads](std::optional<uint32_t>& fg) {
                // The first read still finds window 7 in front. The second one finds 5, so the
                // front must be read again right before the keys, or they would land in the
                // editor.
                if (++reads == 2) fg = 5;
            };
        } else {
            services.input_.obeys = FakeInput::Obeys::Never;
        }
        // Still a success: the image is on the clipboard, and the notification tells the user to
        // finish by hand.
        ASSERT_TRUE(t3code::paste_into_t3(services, *red(), kFast));
        EXPECT_TRUE(services.input_.sent_keys.empty()) << stolen;
        ASSERT_EQ(services.notes.size(), 1u);
        EXPECT_EQ(services.notes[0].first, "Nicht in T3 Code eingefügt");
        EXPECT_EQ(services.notes[0].second,
                  "Das Fenster ließ sich nicht nach vorn holen. Das Bild liegt in der "
                  "Zwischenablage.");
        EXPECT_TRUE(std::holds_alternative<FakeClipboard::Image>(services.clip.contents()));
    }
    EXPECT_EQ(count(sink, "kelpmoor_lib::t3code", "Das Fenster ließ sich nicht nach vorn holen"),
              2);
}

TEST(PasteIntoT3, NoWindowFailedClipboardFailedListAndMissingKey) {
    {
        FakePasteServices services;
        services.setting = "Notepad";
        ASSERT_TRUE(t3code::paste_into_t3(services, *red(), kFast));
        // Not even the wait for the overlays is recorded, so the window is looked up before
        // anything on the screen is touched.
        EXPECT_TRUE(services.input_.calls.empty());
        ASSERT_EQ(services.notes.size(), 1u);
        EXPECT_EQ(services.notes[0].first, "T3-Code-Fenster nicht gefunden");
        EXPECT_EQ(services.notes[0].second,
                  "Das Bild liegt in der Zwischenablage. Öffne T3 Code und füge es mit ⌘V bzw. "
                  "Strg+V ein.");
    }
    {
        FakePasteServices services;
        services.clip.fail_with("besetzt");
        auto result = t3code::paste_into_t3(services, *red(), kFast);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Zwischenablage: besetzt");
        EXPECT_TRUE(services.input_.calls.empty());  // no keys: they would paste the old contents
        // The failure goes back to the caller as an error and is not shown as a notification here
        // as well.
        EXPECT_TRUE(services.notes.empty());
    }
    {
        FakePasteServices services;
        services.windows = std::unexpected(capture::CaptureError::system("kaputt"));
        auto result = t3code::paste_into_t3(services, *red(), kFast);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Bildschirmaufnahme: kaputt");
        // The image is there although the window list failed, which pins the order: clipboard
        // first, then the search for the window.
        EXPECT_TRUE(std::holds_alternative<FakeClipboard::Image>(services.clip.contents()));
    }
    {
        kelpmoor_test::LogCapture sink;
        FakePasteServices services;
        // Two of the four strokes in Ctrl+V use this key. With no key mapped to it only Control's
        // press and release go out, hence "2 von 4" in the warning, while the paste itself still
        // reports success.
        services.input_.unmapped = 0x76;
        ASSERT_TRUE(t3code::paste_into_t3(services, *red(), kFast));
        EXPECT_EQ(count(sink, "kelpmoor_lib::t3code::platform",
                        "Tastatureingabe nur teilweise gesendet (2 von 4)"),
                  1);
    }
}

}  // namespace
