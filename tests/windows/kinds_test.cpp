#include "windows/kinds.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelpmoor_lib::windows;

TEST(WindowKinds, ANumberedLabelReadsOnlyAPlainUnsignedNumber) {
    struct Case {
        const char* label;
        std::optional<uint32_t> id;
    };
    const Case cases[] = {
        {"pin-7", 7u},
        {"pin-+7", 7u},
        {"pin-0", 0u},
        {"pin-007", 7u},
        {"pin-4294967295", 4294967295u},
        {"pin-", std::nullopt},
        {"pin-+", std::nullopt},
        {"pin-x", std::nullopt},
        {"pin-07a", std::nullopt},
        {"pin-4294967296", std::nullopt},
        {"pin--7", std::nullopt},
        {"pin-+-7", std::nullopt},
        {"pin- 7", std::nullopt},
        {"pin-7 ", std::nullopt},
        {"Pin-7", std::nullopt},
        {"editor", std::nullopt},
        {"pin-++7", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(label_number(c.label, WindowKind::Pin), c.id) << c.label;
    EXPECT_EQ(label_number("overlay-3", WindowKind::Overlay), 3u);
    EXPECT_EQ(label_number("overlay-3", WindowKind::Pin), std::nullopt);
    EXPECT_EQ(label_number("editor", WindowKind::Editor), std::nullopt);
}

TEST(WindowKinds, EveryLabelNamesItsKindAndOnlyThreeHideOnClose) {
    struct Case {
        std::string label;
        std::optional<WindowKind> kind;
        bool hides;
    };
    const Case cases[] = {
        {"editor", WindowKind::Editor, true},
        {"settings", WindowKind::Settings, true},
        {"permission", WindowKind::Permission, true},
        {"overlay-12", WindowKind::Overlay, false},
        {"pin-3", WindowKind::Pin, false},
        {"thumbnail", WindowKind::Thumbnail, false},
        {"welcome", WindowKind::Welcome, false},
        {"recording-frame", WindowKind::RecordingFrame, false},
        {"recording-bar", WindowKind::RecordingBar, false},
        // Whole labels, case-sensitive; a numbered prefix alone names nothing.
        {"Editor", std::nullopt, false},
        {"settings ", std::nullopt, false},
        {"overlay-", std::nullopt, false},
        {"editor-1", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kind_of(c.label), c.kind) << c.label;
        EXPECT_EQ(hides_on_close(c.label), c.hides) << c.label;
    }
}

TEST(WindowKinds, LabelsAndOptionsAgree) {
    EXPECT_EQ(window_label(WindowKind::Overlay, 42), "overlay-42");
    EXPECT_EQ(window_label(WindowKind::Editor, 42), "editor");  // plain kinds take no number
    for (auto kind : {WindowKind::Editor, WindowKind::Overlay, WindowKind::Pin,
                      WindowKind::Thumbnail, WindowKind::Settings, WindowKind::Welcome,
                      WindowKind::RecordingFrame, WindowKind::RecordingBar}) {
        const auto options = window_options(kind, 5);
        EXPECT_EQ(options.label, window_label(kind, 5));
        EXPECT_EQ(kind_of(options.label), kind) << options.label;
        EXPECT_FALSE(options.title.empty()) << options.label;
        // Only the overlays may hand over a draw state.
        EXPECT_EQ(options.takes_draw_state, kind == WindowKind::Overlay) << options.label;
    }
    EXPECT_EQ(query_key(WindowKind::Settings), "tab");
}

}  // namespace
