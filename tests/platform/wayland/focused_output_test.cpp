// Which display the user is on: the focused output in sway's list of outputs, its display
// among ours, and the pointer that stands in for it, falling back to the primary display.
#include "platform/wayland/focused_output.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_desktop.hpp"
#include "fakes/recording_sink.hpp"
#include "platform/wayland/wl_desktop.hpp"
#include "platform/wayland/wl_outputs.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

// Each reply goes to focused_output_of, which gives either a name or an error text. Only a JSON
// true counts as focus, so the text "true" gives no name. One entry that is no object spoils the
// whole reply, even with a focused output right after it.
TEST(FocusedOutput, FromTheListOfOutputs) {
    struct Case {
        const char* what;
        const char* reply;
        std::optional<std::string> name;  // none: the reply names no output
    } cases[] = {
        {"the second has the focus",
         R"([{"name":"HEADLESS-1","focused":false},{"name":"HEADLESS-2","focused":true}])",
         "HEADLESS-2"},
        {"a disabled output beside it",
         R"([{"name":"DP-1","active":false},{"name":"eDP-1","focused":true,"active":true}])",
         "eDP-1"},
        {"none has the focus", R"([{"name":"DP-1","focused":false},{"name":"DP-2"}])",
         std::nullopt},
        {"no outputs", "[]", std::nullopt},
        {"not JSON", "[{\"name\":", std::nullopt},
        {"not an array", R"({"name":"DP-1","focused":true})", std::nullopt},
        {"an entry that is no object", R"([1,{"name":"DP-1","focused":true}])", std::nullopt},
        {"focus as text", R"([{"name":"DP-1","focused":"true"}])", std::nullopt},
        {"focused without a name", R"([{"focused":true}])", std::nullopt},
        {"focused with a number for a name", R"([{"name":7,"focused":true}])", std::nullopt},
        {"focused with an empty name", R"([{"name":"","focused":true}])", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto name = focused_output_of(c.reply);
        if (c.name) {
            // ASSERT ends the test here, because reading the name below needs a value; the EXPECT
            // checks let the remaining rows run.
            ASSERT_TRUE(name.has_value()) << c.what << ": " << name.error();
            EXPECT_EQ(*name, *c.name) << c.what;
        } else {
            // On failure this prints the name that was found although none was expected.
            EXPECT_FALSE(name.has_value()) << c.what << ": " << name.value_or("");
        }
    }
}

// The global differs between the displays used here: x 0 gives 40, x 1920 gives 40 + 19 = 59. Mode
// and logical size are equal, so the expected points need no scaling.
Display display(const char* connector, int32_t x, bool primary) {
    OutputInfo o;
    o.global = 40 + static_cast<uint32_t>(x / 100);
    o.name = connector;
    o.x = x, o.logical_width = 1920, o.logical_height = 1080;
    o.mode_width = 1920, o.mode_height = 1080;
    return display_of(o, primary);
}

// A source of the focused output that answers as told and counts the questions.
struct Source {
    std::expected<std::string, std::string> answer;
    int asked = 0;
    // The returned function holds a pointer to this Source, so the Source must stay in place and
    // outlive the pointer object that calls it. The answer is read at each call, so a test can
    // change it in between.
    WaylandPointer::FocusedOutput function() {
        return [this] {
            ++asked;
            return answer;
        };
    }
};

// The expected points are the centres of the two displays: 1920 / 2 = 960 and 1080 / 2 = 540, with
// the second shifted right by 1920 to x 2880. Each way of not finding a display ends at the first,
// which is the primary.
TEST(FocusedOutput, ThePointerIsOnTheFocusedDisplayElseThePrimary) {
    const geometry::PhysicalPoint first{960, 540};
    const geometry::PhysicalPoint second{1920 + 960, 540};
    struct Case {
        const char* what;
        std::expected<std::string, std::string> answer;
        geometry::PhysicalPoint pointer;
    } cases[] = {
        {"focus on the second", "HEADLESS-2", second},
        {"focus on the first", "HEADLESS-1", first},
        {"a name no display has", "DP-9", first},
        {"an empty name", "", first},
        {"asking failed", std::unexpected(std::string("keine Antwort in der Zeit")), first},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so the count of questions starts at zero.
        fake::FakeDisplays displays;
        displays.result =
            std::vector{display("HEADLESS-1", 0, true), display("HEADLESS-2", 1920, false)};
        Source source{c.answer};
        WaylandPointer pointer(displays, source.function());
        const auto at = pointer.pointer_position();
        ASSERT_TRUE(at.has_value()) << c.what << ": " << at.error();
        EXPECT_EQ(*at, c.pointer) << c.what;
        // One position costs exactly one question, and a failed answer is not asked for again.
        EXPECT_EQ(source.asked, 1) << c.what;
    }
}

TEST(FocusedOutput, ADisplayWithoutItsRectangleGivesThePrimary) {
    fake::FakeDisplays displays;
    Display second = display("HEADLESS-2", 1920, false);
    // The name still matches the focused output, but without a rectangle there is no centre to
    // take.
    second.rect = std::unexpected(std::string("Ausgabe HEADLESS-2 hat keinen Modus gemeldet"));
    displays.result = std::vector{display("HEADLESS-1", 0, true), second};
    Source source{"HEADLESS-2"};
    WaylandPointer pointer(displays, source.function());
    EXPECT_EQ(pointer.pointer_position(), (geometry::PhysicalPoint{960, 540}));
}

TEST(FocusedOutput, WithoutASourceThePrimaryAndNothingLogged) {
    kelpmoor_test::LogCapture log;
    fake::FakeDisplays displays;
    // The primary stands second in the list on purpose: taking merely the first entry would give x
    // 2880.
    displays.result = std::vector{display("DP-2", 1920, false), display("DP-1", 0, true)};
    WaylandPointer pointer(displays);
    EXPECT_EQ(pointer.pointer_position(), (geometry::PhysicalPoint{960, 540}));
    EXPECT_TRUE(log.records().empty());
}

TEST(FocusedOutput, AFailureIsLoggedOnce) {
    kelpmoor_test::LogCapture log;
    fake::FakeDisplays displays;
    displays.result = std::vector{display("HEADLESS-1", 0, true)};
    Source source{"DP-9"};
    WaylandPointer pointer(displays, source.function());
    // Three lookups with an unknown name, then a fourth that fails in another way, share one
    // warning.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pointer.pointer_position().has_value());
    source.answer = std::unexpected(std::string("keine Antwort in der Zeit"));
    ASSERT_TRUE(pointer.pointer_position().has_value());
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, spdlog::level::warn);
    // The record kept is that of the first failure, as it names the unknown output.
    EXPECT_NE(records[0].message.find("DP-9"), std::string::npos) << records[0].message;
    // Logging once does not stop the asking: 3 + 1 lookups make four questions.
    EXPECT_EQ(source.asked, 4);
}

}  // namespace
}  // namespace kelpmoor_lib::platform::wayland
