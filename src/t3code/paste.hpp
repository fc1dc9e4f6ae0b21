#pragma once
// Typing the paste into another program's window: bring it to the front, make sure it stays
// there, then Ctrl+V.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "platform/input.hpp"
#include "platform/window_stack.hpp"
#include "t3code/focus_error.hpp"

namespace kelpmoor_lib::t3code {

inline constexpr const char* kTarget = "kelpmoor_lib::t3code";
inline constexpr const char* kPlatformTarget = "kelpmoor_lib::t3code::platform";

struct FocusTiming {
    std::chrono::milliseconds first_wait{300};
    std::chrono::milliseconds second_wait{1500};
    std::chrono::milliseconds poll{25};
    std::chrono::milliseconds settle{150};  // between the window coming to the front and the keys
};

// Activates the window, waits for the window stack to report it active (a second, stronger
// attempt after the first wait), pauses, checks once more that it is still in front, and types
// Ctrl+V. FocusError when it never came to the front or lost it before the keys. Blocks.
std::expected<void, FocusError> focus_and_paste(platform::Input& input,
                                                platform::WindowStack& windows, uint32_t window,
                                                const FocusTiming& timing = {});

// Where keys go only to the focused window: types Ctrl+V there at once. Answers the text to
// tell when the paste was not (fully) sent; none when all four events went out. Blocks.
std::optional<std::string> paste_into_focused(platform::Input& input);

}  // namespace kelpmoor_lib::t3code
