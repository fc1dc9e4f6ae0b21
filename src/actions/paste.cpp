/*
 * Encodes a cropped region as PNG, puts it on the clipboard and then tries to paste it into the T3
 * Code window. The clipboard is written first, so when a later step fails the picture is still
 * there to paste by hand. Encoding, clipboard and window list failures are returned as errors,
 * while a missing window or a failed paste is told in a notification and counts as success.
 */
#include "actions/paste.hpp"

#include "capture/pickable_windows.hpp"
#include "image/encode.hpp"
#include "logging/log.hpp"
#include "t3code/needle.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

// The overlays are destroyed on the main loop once the selection ends; their keyboard grab
// would swallow the keys.
constexpr std::chrono::milliseconds kOverlayWait{300};

}  // namespace

std::expected<void, std::string> paste_into_t3(const Program& program,
                                               const image::SharedImage& crop,
                                               const t3code::FocusTiming& timing) {
    const auto& image = *crop;
    auto png = image::encode_png(image, program.runner.bands());
    if (!png) return std::unexpected(std::string(image::display_text(png.error())));
    if (auto copied = program.clipboard.set_png(std::move(*png), image.width(), image.height());
        !copied)
        return std::unexpected("Zwischenablage: " + copied.error());

    // No window can be brought forward here: the paste goes to the window that has the focus
    // once the overlay is gone.
    if (program.input.types_into_focused_only()) {
        if (!windows::await_overlays_gone(program.host, kOverlayWait))
            KM_LOG_WARN(t3code::kPlatformTarget, "Auswahlfenster nicht rechtzeitig geschlossen");
        // A value here is the failure's text, the reverse of the std::expected results around it.
        if (auto unsent = t3code::paste_into_focused(program.input))
            program.notify("Nicht in T3 Code eingefügt",
                           *unsent + ". Das Bild liegt in der Zwischenablage.");
        return {};
    }

    const auto needle = t3code::t3_needle(program.store.get().t3Window);
    auto windows = capture::list_windows(program.desktop);
    if (!windows) return std::unexpected(capture::display_text(windows.error()));
    // The target is an index into windows, not a window id, so the list must stay unchanged until
    // the id is read below.
    const auto target = t3code::find_target(*windows, needle);
    if (!target) {
        program.notify("T3-Code-Fenster nicht gefunden",
                       "Das Bild liegt in der Zwischenablage. Öffne T3 Code und füge es mit ⌘V "
                       "bzw. Strg+V ein.");
        return {};
    }
    // Waiting only after the search lets a missing window be told at once; a timeout is logged and
    // the paste still tried.
    if (!windows::await_overlays_gone(program.host, kOverlayWait))
        KM_LOG_WARN(t3code::kPlatformTarget, "Auswahlfenster nicht rechtzeitig geschlossen");
    if (auto pasted = t3code::focus_and_paste(program.input, program.desktop.window_stack,
                                              (*windows)[*target].id, timing);
        !pasted) {
        const auto text = t3code::display_text(pasted.error());
        KM_LOG_WARN(t3code::kTarget, "{}", text);
        program.notify("Nicht in T3 Code eingefügt",
                       text + ". Das Bild liegt in der Zwischenablage.");
    }
    return {};
}

}  // namespace kelpmoor_lib::actions
