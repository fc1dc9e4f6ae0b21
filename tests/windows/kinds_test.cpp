#include "windows/kinds.hpp"

#include <gtest/gtest.h>

#include <set>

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

constexpr WindowKind kAllKinds[] = {
    WindowKind::Editor,         WindowKind::Overlay,      WindowKind::Pin,
    WindowKind::Thumbnail,      WindowKind::Settings,     WindowKind::Welcome,
    WindowKind::RecordingFrame, WindowKind::RecordingBar, WindowKind::Permission,
};

// Every label the program makes reads back as the kind and number it was made for, so no label
// is taken twice and no prefix swallows another kind's label.
TEST(WindowKinds, EveryMadeLabelReadsBackAsItsKind) {
    for (auto kind : kAllKinds) {
        for (uint32_t n : {0u, 7u, 4294967295u}) {
            const auto label = window_label(kind, n);
            EXPECT_EQ(kind_of(label), kind) << label;
            const auto number = label_number(label, kind);
            EXPECT_EQ(number.value_or(n), n) << label;
            // A plain kind's label carries no number.
            EXPECT_EQ(number.has_value(), label != window_label(kind, n + 1)) << label;
        }
    }
}

// Whole labels, case-sensitive; a numbered prefix alone or a number on a plain label names
// nothing, and only a window the program knows can hide.
TEST(WindowKinds, OtherLabelsNameNoKindAndNeverHide) {
    for (const char* label : {"Editor", "settings ", " settings", "overlay-", "overlay", "pin",
                              "editor-1", "recording-", "recording-bar-2", ""}) {
        EXPECT_EQ(kind_of(label), std::nullopt) << label;
        EXPECT_FALSE(hides_on_close(label)) << label;
    }
}

// Closing hides only the windows whose page keeps its state for the next opening; a numbered
// window is made anew for each display or shot, so closing destroys it.
TEST(WindowKinds, OnlyWindowsThatKeepTheirPageHideOnClose) {
    const std::set<WindowKind> keeps = {WindowKind::Editor, WindowKind::Settings,
                                        WindowKind::Permission};
    for (auto kind : kAllKinds) {
        const auto label = window_label(kind, 3);
        EXPECT_EQ(hides_on_close(label), keeps.contains(kind)) << label;
        if (label_number(label, kind)) {
            EXPECT_FALSE(hides_on_close(label)) << label;
        }
    }
}

TEST(WindowKinds, LabelsAndOptionsAgree) {
    EXPECT_EQ(window_label(WindowKind::Overlay, 42), "overlay-42");
    EXPECT_EQ(window_label(WindowKind::Editor, 42), "editor");  // plain kinds take no number
    for (auto kind : kAllKinds) {
        if (kind == WindowKind::Permission) continue;  // no opener makes it
        const auto options = window_options(kind, 5);
        EXPECT_EQ(options.label, window_label(kind, 5));
        EXPECT_EQ(kind_of(options.label), kind) << options.label;
        EXPECT_FALSE(options.title.empty()) << options.label;
        // Only the overlays may hand over a draw state.
        EXPECT_EQ(options.takes_draw_state, kind == WindowKind::Overlay) << options.label;
        // The preview and pins stay on top of another program's fullscreen window too; the
        // recording frame and bar stay with the windows they frame.
        EXPECT_EQ(options.above_fullscreen,
                  kind == WindowKind::Thumbnail || kind == WindowKind::Pin)
            << options.label;
        EXPECT_TRUE(!options.above_fullscreen || options.placed_above) << options.label;
    }
    EXPECT_EQ(query_key(WindowKind::Settings), "tab");
}

}  // namespace
