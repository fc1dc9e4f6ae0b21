#include "actions/capture_actions.hpp"

namespace kelpmoor_lib::actions {
namespace {

// TODO(delivery issue): replaced by the real captures and the delivery of their result.
CaptureResult not_yet() {
    return std::unexpected(std::string("Diese Aufnahme ist noch nicht verfügbar"));
}

}  // namespace

CaptureResult capture_fullscreen(const shell::App&) { return not_yet(); }
CaptureResult capture_active_window(const shell::App&) { return not_yet(); }
CaptureResult capture_repeat_area(const shell::App&) { return not_yet(); }
CaptureResult load_clipboard_image(const shell::App&) { return not_yet(); }
CaptureResult open_file_dialog(const shell::App&) { return not_yet(); }
CaptureResult open_image_file(const shell::App&, const std::filesystem::path&) {
    return not_yet();
}

}  // namespace kelpmoor_lib::actions
