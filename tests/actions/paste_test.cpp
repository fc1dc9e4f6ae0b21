// The paste of a region into "T3 Code" over the program record made of fakes: the clipboard,
// the window list, the focus steps and the keys.

#include "actions/paste.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "fakes/fake_program.hpp"
#include "fakes/recording_sink.hpp"

namespace {

using namespace kelpmoor_lib;
using kelpmoor_lib::platform::KeyStroke;
using kelpmoor_lib::platform::fake::FakeInput;
using kelpmoor_test::FakeClipboard;

int count(kelpmoor_test::LogCapture& log, const std::string& target, const std::string& message) {
    int n = 0;
    for (const auto& r : log.records())
        n += r.level == spdlog::level::warn && r.target == target && r.message == message;
    return n;
}

platform::TopLevel window(uint32_t id, uint32_t z, std::string app, std::string title) {
    return {.id = id,
            .minimised = false,
            .z = z,
            .frame = geometry::PhysicalRect{0, 0, 100, 100},
            .pid = 100,
            .app = std::move(app),
            .title = std::move(title)};
}

// An editor above the "T3 Code" window; the input moves the foreground the window stack reads.
struct Paste : kelpmoor_test::FakeProgram {
    Paste() {
        windows.list = std::vector<platform::TopLevel>{window(5, 2, "editor", "notes"),
                                                       window(7, 1, "t3", "T3 Code – projekt")};
        windows.active_source = [this] { return input.current_foreground(); };
        input.journal = &journal;
    }
    // The steps in order: the wait for the overlays (it ends with a display sync), then the
    // focus and the keys.
    std::vector<std::string> steps() {
        std::vector<std::string> out;
        for (const auto& line : journal.lines())
            if (line == "sync_display" || line.starts_with("activate") ||
                line.starts_with("raise_and_focus") || line == "keys")
                out.push_back(line);
        return out;
    }
    std::expected<void, std::string> paste() {
        return actions::paste_into_t3(
            program, image::RgbaImage::make(2, 1, {255, 0, 0, 255, 255, 0, 0, 255}), kFast);
    }

    static constexpr t3code::FocusTiming kFast{
        std::chrono::milliseconds{40}, std::chrono::milliseconds{80}, std::chrono::milliseconds{5},
        std::chrono::milliseconds{10}};
};

const std::vector<KeyStroke> kCtrlV = {
    {0xffe3, true}, {0x76, true}, {0x76, false}, {0xffe3, false}};

TEST(PasteIntoT3, PastesIntoTheWindowByItsPath) {
    struct Case {
        const char* name;
        FakeInput::Obeys obeys;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"comes to the front at once",
         FakeInput::Obeys::Activate,
         {"sync_display", "activate 7", "keys", "keys", "keys"}},
        {"only after the second attempt",
         FakeInput::Obeys::RaiseAndFocus,
         {"sync_display", "activate 7", "raise_and_focus 7", "keys", "keys", "keys"}},
    };
    for (const auto& c : cases) {
        Paste p;
        p.input.obeys = c.obeys;
        ASSERT_TRUE(p.paste()) << c.name;
        EXPECT_EQ(p.steps(), c.steps) << c.name;
        EXPECT_EQ(p.input.sent_keys, kCtrlV) << c.name;
        EXPECT_TRUE(p.notifications().empty()) << c.name;
        const auto contents = p.clipboard.contents();
        const auto* image = std::get_if<FakeClipboard::Image>(&contents);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 2u);
    }
}

TEST(PasteIntoT3, WindowThatStaysBehindOrLosesTheFrontGetsNoKeys) {
    kelpmoor_test::LogCapture sink;
    for (const bool stolen : {false, true}) {
        Paste p;
        int reads = 0;
        if (stolen) {
            // In front at once, but another window takes over during the pause.
            p.input.on_foreground_read = [&reads](std::optional<uint32_t>& fg) {
                if (++reads == 2) fg = 5;
            };
        } else {
            p.input.obeys = FakeInput::Obeys::Never;
        }
        ASSERT_TRUE(p.paste());
        EXPECT_TRUE(p.input.sent_keys.empty()) << stolen;
        ASSERT_EQ(p.notifications().size(), 1u);
        EXPECT_EQ(p.notifications()[0].title, "Nicht in T3 Code eingefügt");
        EXPECT_EQ(p.notifications()[0].body,
                  "Das Fenster ließ sich nicht nach vorn holen. Das Bild liegt in der "
                  "Zwischenablage.");
        EXPECT_TRUE(std::holds_alternative<FakeClipboard::Image>(p.clipboard.contents()));
    }
    EXPECT_EQ(count(sink, "kelpmoor_lib::t3code", "Das Fenster ließ sich nicht nach vorn holen"),
              2);
}

TEST(PasteIntoT3, NoWindowFailedClipboardFailedListAndMissingKey) {
    {
        Paste p;
        p.change_settings([](settings::Settings& s) { s.t3Window = "Notepad"; });
        ASSERT_TRUE(p.paste());
        EXPECT_TRUE(p.input.calls.empty());
        ASSERT_EQ(p.notifications().size(), 1u);
        EXPECT_EQ(p.notifications()[0].title, "T3-Code-Fenster nicht gefunden");
        EXPECT_EQ(p.notifications()[0].body,
                  "Das Bild liegt in der Zwischenablage. Öffne T3 Code und füge es mit ⌘V bzw. "
                  "Strg+V ein.");
    }
    {
        Paste p;
        p.clipboard.fail_with("besetzt");
        auto result = p.paste();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Zwischenablage: besetzt");
        EXPECT_TRUE(p.input.calls.empty());  // no keys: they would paste the old contents
        EXPECT_TRUE(p.notifications().empty());
    }
    {
        Paste p;
        p.windows.list = std::unexpected(std::string("kaputt"));
        auto result = p.paste();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Bildschirmaufnahme: kaputt");
        EXPECT_TRUE(std::holds_alternative<FakeClipboard::Image>(p.clipboard.contents()));
    }
    // A key that cannot be sent: without the Ctrl press no V follows (it would type a bare
    // "v"); a Ctrl that went down is released.
    const std::tuple<uint32_t, std::vector<KeyStroke>, const char*> missing[] = {
        {0x76, {kCtrlV.front(), kCtrlV.back()}, "Tastatureingabe nur teilweise gesendet (2 von 4)"},
        {0xffe3, {}, "Tastatureingabe nur teilweise gesendet (0 von 4)"},
    };
    for (const auto& [keysym, sent, warning] : missing) {
        kelpmoor_test::LogCapture sink;
        Paste p;
        p.input.unmapped = keysym;
        ASSERT_TRUE(p.paste());
        EXPECT_EQ(p.input.sent_keys, sent) << keysym;
        EXPECT_EQ(count(sink, "kelpmoor_lib::t3code::platform", warning), 1) << keysym;
    }
}

// Where no program may bring another one's window forward (Wayland): no window is looked for
// or activated; once the overlay is gone Ctrl+V goes to the focused window, and a paste that
// could not be sent (fully) is told, the image staying on the clipboard.
TEST(PasteIntoT3, WhereKeysGoOnlyToTheFocusedWindowThePasteGoesThereAndTellsWhenItCouldNot) {
    const std::tuple<std::optional<uint32_t>, std::vector<KeyStroke>, std::size_t, const char*>
        cases[] = {
            {std::nullopt, kCtrlV, 3, nullptr},
            {0x76,
             {kCtrlV.front(), kCtrlV.back()},
             3,
             "Tastatureingabe nur teilweise gesendet (2 von 4). Das Bild liegt in der "
             "Zwischenablage."},
            {0xffe3,
             {},
             1,
             "Dieser Desktop lässt Programme nicht in andere Fenster tippen. Das Bild liegt in der "
             "Zwischenablage."},
        };
    for (const auto& [unmapped, sent, key_calls, told] : cases) {
        Paste p;
        p.input.focused_only = true;
        p.input.unmapped = unmapped;
        p.windows.list = std::unexpected(std::string("no window list here"));
        ASSERT_TRUE(p.paste());
        EXPECT_TRUE(std::holds_alternative<FakeClipboard::Image>(p.clipboard.contents()));
        std::vector<std::string> steps{"sync_display"};
        steps.resize(1 + key_calls, "keys");
        EXPECT_EQ(p.steps(), steps) << (told ? told : "all sent");
        EXPECT_EQ(p.input.sent_keys, sent);
        if (!told) {
            EXPECT_TRUE(p.notifications().empty());
            continue;
        }
        ASSERT_EQ(p.notifications().size(), 1u);
        EXPECT_EQ(p.notifications()[0].title, "Nicht in T3 Code eingefügt");
        EXPECT_EQ(p.notifications()[0].body, told);
    }
}

}  // namespace
