#include "t3code/paste.hpp"

#include <fmt/format.h>

#include <array>
#include <thread>

#include "logging/log.hpp"

namespace kelpmoor_lib::t3code {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kV = 0x0076;
constexpr std::size_t kPasteEvents = 4;
constexpr std::array<platform::KeyStroke, 1> kControlDown{{{kControlL, true}}};
constexpr std::array<platform::KeyStroke, 2> kVTap{{{kV, true}, {kV, false}}};
constexpr std::array<platform::KeyStroke, 1> kControlUp{{{kControlL, false}}};

// Ctrl+V in three steps: without the Ctrl press the V would type a bare "v" into the other
// program, so nothing follows it; once it is down it is released whatever the V did.
std::size_t type_paste(platform::Input& input) {
    const std::size_t pressed = input.send_keys(kControlDown);
    if (pressed == 0) return 0;
    const std::size_t tapped = input.send_keys(kVTap);
    return pressed + tapped + input.send_keys(kControlUp);
}

bool in_front(platform::WindowStack& windows, uint32_t window) {
    auto active = windows.active_window();
    return active && *active && **active == window;
}

// Polls until the window is in front or the time is up; the first look comes at once.
bool wait_for_front(platform::WindowStack& windows, uint32_t window,
                    std::chrono::milliseconds limit, std::chrono::milliseconds poll) {
    const auto start = Clock::now();
    for (;;) {
        if (in_front(windows, window)) return true;
        if (Clock::now() - start >= limit) return false;
        std::this_thread::sleep_for(poll);
    }
}

std::string partly_sent(std::size_t sent) {
    return fmt::format("Tastatureingabe nur teilweise gesendet ({} von {})", sent, kPasteEvents);
}

void log_platform_failure(const std::expected<void, std::string>& result) {
    if (!result) KM_LOG_WARN(kPlatformTarget, "{}", result.error());
}

}  // namespace

std::expected<void, FocusError> focus_and_paste(platform::Input& input,
                                                platform::WindowStack& windows, uint32_t window,
                                                const FocusTiming& timing) {
    log_platform_failure(input.activate(window));
    if (!wait_for_front(windows, window, timing.first_wait, timing.poll)) {
        // A lone Alt would open menu bars here; a direct focus request is the second attempt.
        log_platform_failure(input.raise_and_focus(window));
        if (!wait_for_front(windows, window, timing.second_wait, timing.poll))
            return std::unexpected(FocusError{});
    }
    std::this_thread::sleep_for(timing.settle);
    // Another window may have taken the front during the pause; the keys would go there.
    if (!in_front(windows, window)) return std::unexpected(FocusError{});
    const auto sent = type_paste(input);
    if (sent < kPasteEvents) KM_LOG_WARN(kPlatformTarget, "{}", partly_sent(sent));
    return {};
}

std::optional<std::string> paste_into_focused(platform::Input& input) {
    const auto sent = type_paste(input);
    if (sent == kPasteEvents) return std::nullopt;
    const std::string text =
        sent == 0 ? std::string("Dieser Desktop lässt Programme nicht in andere Fenster tippen")
                  : partly_sent(sent);
    KM_LOG_WARN(kPlatformTarget, "{}", text);
    return text;
}

}  // namespace kelpmoor_lib::t3code
