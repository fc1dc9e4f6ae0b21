#include "actions/capture_actions.hpp"

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "actions/delivery.hpp"
#include "actions/session.hpp"
#include "capture/monitor_shots.hpp"
#include "capture/pickable_windows.hpp"
#include "clipboard/clipboard.hpp"
#include "files/whole_file.hpp"
#include "geometry/scale.hpp"
#include "image/crop.hpp"
#include "image/decode.hpp"
#include "logging/log.hpp"
#include "settings/store.hpp"
#include "shell/file_dialog.hpp"
#include "shots/shots.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

using settings::CursorCapture;

// Stills never show the pointer on this platform; the wish is still derived as the setting
// says, so a still capture that can draw it gets the right answer.
CursorCapture cursor_setting(const Program& program) {
    return program.app.state<settings::Store>().get().captureCursor;
}

template <class T>
std::unexpected<std::string> failed(const T& error) {
    return std::unexpected(capture::display_text(error));
}

CaptureResult deliver_existing(const Program& program, std::span<const uint8_t> bytes) {
    auto decoded = image::decode_image(bytes);
    if (!decoded) return std::unexpected(std::string(image::display_text(decoded.error())));
    return finish_capture(program.delivery, decoded->image, 1.0, CaptureKind::Existing, {});
}

class AppAreaServices final : public AreaServices {
  public:
    explicit AppAreaServices(const Program& program) : program_(program) {}

    std::optional<std::pair<image::SharedImage, double>> frozen_image(uint32_t shot_id) override {
        return program_.app.state<shots::Shots>().image(shot_id);
    }
    void set_last_area(const LastArea& area) override {
        program_.app.state<Session>().set_last_area(area);
    }
    CaptureResult finish_area(const image::SharedImage& crop, double scale,
                              const geometry::LogicalRect& display_frame) override {
        return finish_capture(program_.delivery, crop, scale, CaptureKind::Area, display_frame);
    }
    std::expected<Recognition, std::string> recognize_and_copy(
        const image::SharedImage& crop) override {
        return actions::recognize_and_copy(program_, crop);
    }
    CaptureResult paste_into_t3(const image::SharedImage& crop) override {
        return actions::paste_into_t3(program_, crop);
    }
    CaptureResult prepare_recording(uint32_t display_id, const geometry::LogicalRect& frame,
                                    const geometry::LogicalRect& rect) override {
        return actions::prepare_recording(program_, display_id, frame, rect);
    }
    void notify(std::string title, std::string body) override {
        program_.notify(std::move(title), std::move(body));
    }

  private:
    const Program& program_;
};

}  // namespace

std::string recognition_excerpt(std::string_view text) {
    constexpr std::size_t kLimit = 120;
    std::size_t scalars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A scalar value starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (scalars == kLimit) return std::string(text.substr(0, i)) + "…";
        ++scalars;
    }
    return std::string(text);
}

CaptureResult deliver_area_selection(AreaServices& services, OverlayMode mode,
                                     const OverlayDisplay& entry,
                                     const geometry::LogicalRect& rect) {
    if (!(rect.width >= 1.0) || !(rect.height >= 1.0)) return {};
    auto frozen = services.frozen_image(entry.shot_id);
    if (!frozen) return std::unexpected(std::string("Eingefrorenes Bild fehlt"));
    const auto& [image, scale] = *frozen;
    auto cropped =
        image::crop_image(image, geometry::display_pixels(rect, entry.frame.size(), scale));
    if (!cropped) return std::unexpected(std::string(image::display_text(cropped.error())));
    switch (mode) {
        case OverlayMode::Area:
        case OverlayMode::Window:
            services.set_last_area({entry.display_id, rect});
            return services.finish_area(*cropped, scale, entry.frame);
        case OverlayMode::Ocr: {
            auto found = services.recognize_and_copy(*cropped);
            if (!found) return std::unexpected(std::move(found.error()));
            switch (found->found) {
                case RecognitionKind::Text:
                    services.notify("Text kopiert", recognition_excerpt(found->text));
                    break;
                case RecognitionKind::Code:
                    services.notify("QR-Code kopiert", recognition_excerpt(found->text));
                    break;
                case RecognitionKind::Nothing:
                    services.notify("Kein Text erkannt",
                                    "Im gewählten Bereich wurde kein Text gefunden.");
                    break;
            }
            return {};
        }
        case OverlayMode::Record:
            return services.prepare_recording(entry.display_id, entry.frame, rect);
        case OverlayMode::T3:
            return services.paste_into_t3(*cropped);
    }
    return {};
}

CaptureResult deliver_area_selection(const Program& program, OverlayMode mode,
                                     const OverlayDisplay& entry,
                                     const geometry::LogicalRect& rect) {
    AppAreaServices services(program);
    return deliver_area_selection(services, mode, entry, rect);
}

CaptureResult capture_fullscreen(const Program& program) {
    const bool pointer = cursor_setting(program) != CursorCapture::Exclude;
    windows::hide_own_windows(program.app);
    auto shot = capture::capture_monitor_under_cursor(program.desktop, pointer);
    if (!shot) return failed(shot.error());
    return finish_capture(program.delivery, shot->image, shot->scale, CaptureKind::Fullscreen,
                          shot->frame);
}

CaptureResult capture_active_window(const Program& program) {
    const bool pointer = cursor_setting(program) == CursorCapture::Include;
    const auto& desktop = program.desktop;
    auto window = capture::active_window(desktop);
    if (!window) return failed(window.error());
    auto still = capture::capture_window(desktop, window->id, pointer);
    if (!still) return failed(still.error());
    return finish_capture(program.delivery, still->image, still->scale, CaptureKind::Window, {});
}

CaptureResult capture_window_by_id(const Program& program, uint32_t window_id) {
    // The overlays must be off the screen before the window's pixels are read.
    constexpr std::chrono::milliseconds kOverlayWait{300};
    if (!windows::await_overlays_gone(program.app, kOverlayWait))
        KM_LOG_WARN("kelpmoor_lib::actions", "Overlays nach {} ms noch offen",
                    kOverlayWait.count());
    const bool pointer = cursor_setting(program) == CursorCapture::Include;
    const auto& desktop = program.desktop;
    if (auto listed = capture::list_windows(desktop); !listed) return failed(listed.error());
    // Just uncovered: without a compositor its spot on the screen shows the overlay until the
    // window has answered its Expose, so only its own repainted content will do.
    auto still =
        capture::capture_window(desktop, window_id, pointer, platform::WindowRead::Repainted);
    if (!still) return failed(still.error());
    return finish_capture(program.delivery, still->image, still->scale, CaptureKind::Window, {});
}

CaptureResult capture_repeat_area(const Program& program) {
    const auto last = program.app.state<Session>().last_area();
    if (!last) {
        program.notify("Noch kein Bereich",
                       "Nimm zuerst einen Bereich auf, dann lässt er sich wiederholen.");
        return {};
    }
    const bool pointer = cursor_setting(program) == CursorCapture::Include;
    windows::hide_own_windows(program.app);
    auto shot = capture::capture_monitor_by_id(program.desktop, last->display_id, pointer);
    if (!shot) return failed(shot.error());
    // Another display (the remembered one is gone) may be smaller: only what lies on it.
    auto cropped = image::crop_image(
        shot->image, geometry::display_pixels(last->rect, shot->frame.size(), shot->scale));
    if (!cropped) return std::unexpected(std::string(image::display_text(cropped.error())));
    return finish_capture(program.delivery, *cropped, shot->scale, CaptureKind::Area, shot->frame);
}

CaptureResult load_clipboard_image(const Program& program) {
    auto png = program.clipboard.read_png();
    // Bytes under image/png that no decoder reads are no image either.
    std::expected<image::DecodedImage, image::ImageError> decoded =
        png ? image::decode_image(*png) : std::unexpected(image::ImageError::Decoding);
    if (!decoded) {
        program.notify("Kein Bild", "Die Zwischenablage enthält kein Bild.");
        return {};
    }
    return finish_capture(program.delivery, decoded->image, 1.0, CaptureKind::Existing, {});
}

CaptureResult open_file_dialog(const Program& program) {
    auto choice = shell::choose_image_file();
    if (!choice) return std::unexpected(std::move(choice.error()));
    if (!*choice) return {};  // cancelled
    return open_image_file(program, **choice);
}

CaptureResult open_image_file(const Program& program, const std::filesystem::path& path) {
    // The system's own text of what went wrong ("Is a directory", "Permission denied").
    auto bytes = files::read_file(path);
    if (!bytes) return std::unexpected(bytes.error().message());
    return deliver_existing(program, *bytes);
}

}  // namespace kelpmoor_lib::actions
