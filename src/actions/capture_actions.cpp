#include "actions/capture_actions.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "actions/delivery.hpp"
#include "actions/program_desktop.hpp"
#include "actions/region.hpp"
#include "actions/session.hpp"
#include "capture/monitor_shots.hpp"
#include "capture/pickable_windows.hpp"
#include "clipboard/clipboard.hpp"
#include "image/crop.hpp"
#include "image/decode.hpp"
#include "notify/system_notifier.hpp"
#include "settings/store.hpp"
#include "shell/file_dialog.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

using settings::CursorCapture;

// Stills never show the pointer on this platform; the wish is still derived as the setting
// says, so a still capture that can draw it gets the right answer.
CursorCapture cursor_setting(const shell::App& app) {
    return app.state<settings::Store>().get().captureCursor;
}

template <class T>
std::unexpected<std::string> failed(const T& error) {
    return std::unexpected(capture::display_text(error));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::expected<std::vector<uint8_t>, std::string> read_whole_file(
    const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::unexpected(std::generic_category().message(errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    while (true) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < sizeof chunk) break;
    }
    if (std::ferror(file.get())) return std::unexpected(std::generic_category().message(EIO));
    return bytes;
}

CaptureResult deliver_existing(const shell::App& app, std::span<const uint8_t> bytes) {
    auto decoded = image::decode_image(bytes);
    if (!decoded) return std::unexpected(std::string(image::display_text(decoded.error())));
    return finish_capture(app, decoded->image, 1.0, CaptureKind::Existing, {});
}

}  // namespace

CaptureResult capture_fullscreen(const shell::App& app) {
    const bool pointer = cursor_setting(app) != CursorCapture::Exclude;
    windows::hide_own_windows(app);
    auto shot = capture::capture_monitor_under_cursor(program_desktop(), pointer);
    if (!shot) return failed(shot.error());
    return finish_capture(app, shot->image, shot->scale, CaptureKind::Fullscreen, shot->frame);
}

CaptureResult capture_active_window(const shell::App& app) {
    const bool pointer = cursor_setting(app) == CursorCapture::Include;
    const auto desktop = program_desktop();
    auto window = capture::active_window(desktop);
    if (!window) return failed(window.error());
    auto still = capture::capture_window(desktop, window->id, pointer);
    if (!still) return failed(still.error());
    return finish_capture(app, still->image, still->scale, CaptureKind::Window, {});
}

CaptureResult capture_window_by_id(const shell::App& app, uint32_t window_id) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const bool pointer = cursor_setting(app) == CursorCapture::Include;
    const auto desktop = program_desktop();
    if (auto listed = capture::list_windows(desktop); !listed) return failed(listed.error());
    auto still = capture::capture_window(desktop, window_id, pointer);
    if (!still) return failed(still.error());
    return finish_capture(app, still->image, still->scale, CaptureKind::Window, {});
}

CaptureResult capture_repeat_area(const shell::App& app) {
    const auto last = app.state<Session>().last_area();
    if (!last) {
        notify::show_notification("Noch kein Bereich",
                                  "Nimm zuerst einen Bereich auf, dann lässt er sich wiederholen.");
        return {};
    }
    const bool pointer = cursor_setting(app) == CursorCapture::Include;
    windows::hide_own_windows(app);
    auto shot = capture::capture_monitor_by_id(program_desktop(), last->display_id, pointer);
    if (!shot) return failed(shot.error());
    // Another display (the remembered one is gone) may be smaller: only what lies on it.
    const auto region = clip_to_display(last->rect, shot->frame.width, shot->frame.height);
    auto cropped = image::crop_image(shot->image, to_pixel_rect(region, shot->scale));
    if (!cropped) return std::unexpected(std::string(image::display_text(cropped.error())));
    return finish_capture(app, *cropped, shot->scale, CaptureKind::Area, shot->frame);
}

CaptureResult load_clipboard_image(const shell::App& app) {
    auto png = clipboard::system_clipboard()->read_png();
    // Bytes under image/png that no decoder reads are no image either.
    std::expected<image::DecodedImage, image::ImageError> decoded =
        png ? image::decode_image(*png) : std::unexpected(image::ImageError::Decoding);
    if (!decoded) {
        notify::show_notification("Kein Bild", "Die Zwischenablage enthält kein Bild.");
        return {};
    }
    return finish_capture(app, decoded->image, 1.0, CaptureKind::Existing, {});
}

CaptureResult open_file_dialog(const shell::App& app) {
    auto choice = shell::choose_image_file();
    if (!choice) return std::unexpected(std::move(choice.error()));
    if (!*choice) return {};  // cancelled
    return open_image_file(app, **choice);
}

CaptureResult open_image_file(const shell::App& app, const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return deliver_existing(app, *bytes);
}

}  // namespace kelpmoor_lib::actions
