#include "actions/capture_actions.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "actions/delivery.hpp"
#include "actions/paste.hpp"
#include "actions/recognition.hpp"
#include "actions/recording_control.hpp"
#include "actions/session.hpp"
#include "capture/monitor_shots.hpp"
#include "capture/monitors.hpp"
#include "capture/pickable_windows.hpp"
#include "capture/scale.hpp"
#include "files/image_file.hpp"
#include "geometry/scale.hpp"
#include "image/crop.hpp"
#include "image/decode.hpp"
#include "logging/log.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

template <class T>
std::unexpected<std::string> failed(const T& error) {
    return std::unexpected(capture::display_text(error));
}

// The press's place in the line for the encoding and saving, taken before the screen is read
// so that the pixels the waiting captures hold stay within their budget; a press that would
// take them past it is refused.
std::expected<threads::CpuGate::Turn, std::string> line_up(const Program& program,
                                                           std::size_t bytes) {
    auto turn = program.runner.cpu().line_up(bytes);
    if (!turn) return std::unexpected(std::string("Zu viele Aufnahmen warten auf das Speichern"));
    return std::move(*turn);
}

// What a picture of the screen will hold before it is read: the largest display's. Once read,
// its turn holds what it is (a window, a smaller display).
std::size_t screen_bytes(const Program& program) {
    auto displays = program.desktop.displays.list_displays();
    if (!displays) return 0;  // the read fails the same way and says so
    std::size_t most = 0;
    for (const platform::Display& d : *displays)
        if (d.rect) most = std::max(most, std::size_t{d.rect->width} * d.rect->height * 4);
    return most;
}

std::expected<threads::CpuGate::Turn, std::string> line_up_for_screen(const Program& program) {
    return line_up(program, screen_bytes(program));
}

// Waits for the turn, from now on holding what the picture read holds.
void wait_holding(threads::CpuGate::Turn& turn, const image::SharedImage& picture) {
    turn.hold(picture->pixels().size());
    turn.wait();
}

CaptureResult deliver_existing(const Program& program, threads::CpuGate::Turn& turn,
                               std::span<const uint8_t> bytes) {
    turn.wait();
    auto decoded = image::decode_image(bytes);
    if (!decoded) return std::unexpected(std::string(image::display_text(decoded.error())));
    return finish_capture(program, decoded->image, 1.0, Source::Existing, {});
}

}  // namespace

CaptureResult capture_in_window_dialog(const Program& program) {
    // The dialog waits on the user: only the delivery after it waits its turn.
    auto picked = program.window_dialog->pick();
    if (!picked) return std::unexpected(std::move(picked.error()));
    if (!*picked) return {};  // cancelled, as a pick cancelled in the overlay
    auto turn = line_up(program, (**picked)->pixels().size());
    if (!turn) return std::unexpected(std::move(turn.error()));
    // The desktop does not say where the window was: the scale of the display a full-display
    // capture would take.
    auto display = capture::display_under_cursor(program.desktop);
    const double scale = display ? capture::still_scale(display->scale) : 1.0;
    turn->wait();
    return finish_capture(program, **picked, scale, Source::Window, {});
}

CaptureResult deliver_region(const Program& program, const CaptureRequest& request,
                             const OverlayDisplay& entry, const geometry::LogicalRect& rect) {
    if (!(rect.width >= 1.0) || !(rect.height >= 1.0)) return {};
    auto frozen = program.shots.image(entry.shot_id);
    if (!frozen) return std::unexpected(std::string("Eingefrorenes Bild fehlt"));
    // Its picture was taken when the overlay opened; only the delivery waits its turn.
    std::optional<threads::CpuGate::Turn> turn;
    if (request.next == Next::Deliver) {
        auto lined_up = line_up(program, frozen->first->pixels().size());
        if (!lined_up) return std::unexpected(std::move(lined_up.error()));
        turn.emplace(std::move(*lined_up));
        turn->wait();
    }
    const auto& [image, scale] = *frozen;
    auto cropped =
        image::crop_image(image, geometry::display_pixels(rect, entry.frame.size(), scale));
    if (!cropped) return std::unexpected(std::string(image::display_text(cropped.error())));
    switch (request.next) {
        case Next::Deliver:
            program.session.set_last_area({entry.display_id, rect});
            return finish_capture(program, *cropped, scale, Source::Area, entry.frame);
        case Next::Recognise:
            return recognize_region(program, *cropped);
        case Next::Record:
            // Only the part on the display: the recorder would shift a rectangle that starts
            // beside it to the edge and take the frame's ring in with it.
            return prepare_recording(program, entry.display_id, entry.frame,
                                     geometry::clip_to(rect, entry.frame.size()));
        case Next::PasteIntoT3:
            return paste_into_t3(program, *cropped);
    }
    return {};
}

CaptureResult capture_fullscreen(const Program& program) {
    auto turn = line_up_for_screen(program);
    if (!turn) return std::unexpected(std::move(turn.error()));
    windows::hide_own_windows(program.host);
    auto shot = capture::capture_monitor_under_cursor(program.desktop);
    if (!shot) return failed(shot.error());
    wait_holding(*turn, shot->image);
    return finish_capture(program, shot->image, shot->scale, Source::Display, shot->frame);
}

CaptureResult capture_active_window(const Program& program) {
    if (program.window_dialog) return capture_in_window_dialog(program);
    auto turn = line_up_for_screen(program);
    if (!turn) return std::unexpected(std::move(turn.error()));
    const auto& desktop = program.desktop;
    auto window = capture::active_window(desktop);
    if (!window) return failed(window.error());
    auto still = capture::capture_window(desktop, window->id);
    if (!still) return failed(still.error());
    wait_holding(*turn, still->image);
    return finish_capture(program, still->image, still->scale, Source::Window, {});
}

CaptureResult capture_window_by_id(const Program& program, uint32_t window_id) {
    // The overlays must be off the screen before the window's pixels are read.
    constexpr std::chrono::milliseconds kOverlayWait{300};
    auto turn = line_up_for_screen(program);
    if (!turn) return std::unexpected(std::move(turn.error()));
    if (!windows::await_overlays_gone(program.host, kOverlayWait))
        KM_LOG_WARN("kelpmoor_lib::actions", "Overlays nach {} ms noch offen",
                    kOverlayWait.count());
    const auto& desktop = program.desktop;
    auto listed = capture::list_windows(desktop);
    if (!listed) return failed(listed.error());
    // Only what the overlay could offer: never one of ours, a minimised or an unmapped window.
    if (std::none_of(listed->begin(), listed->end(),
                     [&](const capture::WindowInfo& w) { return w.id == window_id; }))
        return failed(capture::CaptureError::no_window());
    // Just uncovered: without a compositor its spot on the screen shows the overlay until the
    // window has answered its Expose, so only its own repainted content will do.
    auto still = capture::capture_window(desktop, window_id, platform::WindowRead::Repainted);
    if (!still) return failed(still.error());
    wait_holding(*turn, still->image);
    return finish_capture(program, still->image, still->scale, Source::Window, {});
}

CaptureResult capture_repeat_area(const Program& program) {
    const auto last = program.session.last_area();
    if (!last) {
        program.notify("Noch kein Bereich",
                       "Nimm zuerst einen Bereich auf, dann lässt er sich wiederholen.");
        return {};
    }
    auto turn = line_up_for_screen(program);
    if (!turn) return std::unexpected(std::move(turn.error()));
    windows::hide_own_windows(program.host);
    auto shot = capture::capture_monitor_by_id(program.desktop, last->display_id);
    if (!shot) return failed(shot.error());
    wait_holding(*turn, shot->image);
    // Another display (the remembered one is gone) may be smaller: only what lies on it.
    auto cropped = image::crop_image(
        shot->image, geometry::display_pixels(last->rect, shot->frame.size(), shot->scale));
    if (!cropped) return std::unexpected(std::string(image::display_text(cropped.error())));
    return finish_capture(program, *cropped, shot->scale, Source::Area, shot->frame);
}

CaptureResult load_clipboard_image(const Program& program) {
    auto bytes = program.clipboard.read_image();
    if (!bytes) {
        program.notify("Kein Bild", "Die Zwischenablage enthält kein Bild.");
        return {};
    }
    // Until its turn it holds what was offered; its pixels come after.
    auto turn = line_up(program, bytes->size());
    if (!turn) return std::unexpected(std::move(turn.error()));
    // An offered image that does not decode (damaged, or over the size limit) is the image
    // error, not an empty clipboard.
    return deliver_existing(program, *turn, *bytes);
}

CaptureResult open_file_dialog(const Program& program) {
    auto choice = program.host.choose_image_file();
    if (!choice) return std::unexpected(std::move(choice.error()));
    if (!*choice) return {};  // cancelled
    return open_image_file(program, **choice);
}

CaptureResult open_image_file(const Program& program, const std::filesystem::path& path) {
    // The system's own text of what went wrong ("Is a directory", "Permission denied").
    auto bytes = files::read_image_file(path);
    if (!bytes) return std::unexpected(bytes.error().message());
    auto turn = line_up(program, bytes->size());
    if (!turn) return std::unexpected(std::move(turn.error()));
    return deliver_existing(program, *turn, *bytes);
}

}  // namespace kelpmoor_lib::actions
