#pragma once
// The fifteen actions a user can start from the tray, a hotkey or a page. The enumerator's
// value is its index; the id is its kebab-case name, spelled here once.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelpmoor_lib::action {

enum class Action : uint8_t {
    CaptureFullscreen,
    CaptureArea,
    CaptureAreaT3,
    CaptureRepeatArea,
    CaptureAnyWindow,
    CaptureActiveWindow,
    RecognizeText,
    RecordArea,
    RecordFullscreen,
    RecordCancel,
    ShowApp,
    LoadClipboard,
    OpenFile,
    Settings,
    Updates,
};

inline constexpr std::array<std::string_view, 15> kActionIds = {
    "capture-fullscreen",  "capture-area",       "capture-area-t3",
    "capture-repeat-area", "capture-any-window", "capture-active-window",
    "recognize-text",      "record-area",        "record-fullscreen",
    "record-cancel",       "show-app",           "load-clipboard",
    "open-file",           "settings",           "updates",
};

constexpr std::string_view action_id(Action action) {
    return kActionIds[static_cast<std::size_t>(action)];
}

// Exact, case-sensitive match of the whole text; no aliases, no trimming.
constexpr std::optional<Action> parse_action(std::string_view id) {
    for (std::size_t i = 0; i < kActionIds.size(); ++i)
        if (kActionIds[i] == id) return static_cast<Action>(i);
    return std::nullopt;
}

}  // namespace kelpmoor_lib::action
