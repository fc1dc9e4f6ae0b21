#include "t3code/paste.hpp"

#include <array>
#include <thread>

#include "image/encode.hpp"
#include "logging/log.hpp"
#include "t3code/needle.hpp"

namespace kelpmoor_lib::t3code {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kV = 0x0076;
constexpr std::array<platform::KeyStroke, 4> kPaste{
    {{kControlL, true}, {kV, true}, {kV, false}, {kControlL, false}}};
// The overlays are destroyed on the main loop once the selection ends.
constexpr std::chrono::milliseconds kOverlayWait{300};

bool in_front(PasteServices& services, uint32_t window) {
    auto active = services.foreground();
    return active && *active && **active == window;
}

// Polls until the window is in front or the time is up; the first look comes at once.
bool wait_for_front(PasteServices& services, uint32_t window, std::chrono::milliseconds limit,
                    std::chrono::milliseconds poll) {
    const auto start = Clock::now();
    for (;;) {
        if (in_front(services, window)) return true;
        if (Clock::now() - start >= limit) return false;
        std::this_thread::sleep_for(poll);
    }
}

void log_platform_failure(const std::expected<void, std::string>& result) {
    if (!result) KM_LOG_WARN(kPlatformTarget, "{}", result.error());
}

}  // namespace

std::expected<void, FocusError> focus_and_paste(PasteServices& services, uint32_t window,
                                                const FocusTiming& timing) {
    auto& input = services.input();
    log_platform_failure(input.activate(window));
    if (!wait_for_front(services, window, timing.first_wait, timing.poll)) {
        // A lone Alt would open menu bars here; a direct focus request is the second attempt.
        log_platform_failure(input.raise_and_focus(window));
        if (!wait_for_front(services, window, timing.second_wait, timing.poll))
            return std::unexpected(FocusError{});
    }
    std::this_thread::sleep_for(timing.settle);
    // Another window may have taken the front during the pause; the keys would go there.
    if (!in_front(services, window)) return std::unexpected(FocusError{});
    const auto sent = input.send_keys(kPaste);
    if (sent < kPaste.size())
        KM_LOG_WARN(kPlatformTarget, "Tastatureingabe nur teilweise gesendet ({} von {})", sent,
                    kPaste.size());
    return {};
}

std::expected<void, std::string> paste_into_t3(PasteServices& services,
                                               const image::RgbaImage& image,
                                               const FocusTiming& timing) {
    auto png = image::encode_png(image);
    if (!png) return std::unexpected(std::string(image::display_text(png.error())));
    if (auto copied = services.clipboard().set_png(std::move(*png), image.width(), image.height());
        !copied)
        return std::unexpected("Zwischenablage: " + copied.error());

    const auto needle = t3_needle(services.t3_window_setting());
    auto windows = services.list_windows();
    if (!windows) return std::unexpected(capture::display_text(windows.error()));
    const auto target = find_target(*windows, needle);
    if (!target) {
        services.notify("T3-Code-Fenster nicht gefunden",
                        "Das Bild liegt in der Zwischenablage. Öffne T3 Code und füge es mit ⌘V "
                        "bzw. Strg+V ein.");
        return {};
    }
    if (!services.overlays_gone(kOverlayWait))
        KM_LOG_WARN(kPlatformTarget, "Auswahlfenster nicht rechtzeitig geschlossen");
    if (auto pasted = focus_and_paste(services, (*windows)[*target].id, timing); !pasted) {
        const auto text = display_text(pasted.error());
        KM_LOG_WARN(kTarget, "{}", text);
        services.notify("Nicht in T3 Code eingefügt",
                        text + ". Das Bild liegt in der Zwischenablage.");
    }
    return {};
}

}  // namespace kelpmoor_lib::t3code
