// The bodies of the region's recognition and paste modes, over the program's engines, input,
// clipboard and notifications.
#include <memory>

#include "actions/area_entry_points.hpp"
#include "actions/program_desktop.hpp"
#include "capture/pickable_windows.hpp"
#include "clipboard/clipboard.hpp"
#include "notify/system_notifier.hpp"
#include "ocr/recognize.hpp"
#include "settings/store.hpp"
#include "t3code/paste.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

class ProgramPaste final : public t3code::PasteServices {
  public:
    explicit ProgramPaste(const shell::App& app)
        : app_(app), clipboard_(clipboard::system_clipboard()), desktop_(program_desktop()) {}

    clipboard::Clipboard& clipboard() override { return *clipboard_; }
    std::string t3_window_setting() override {
        return app_.state<settings::Store>().get().t3Window;
    }
    std::expected<std::vector<capture::WindowInfo>, capture::CaptureError> list_windows() override {
        return capture::list_windows(desktop_);
    }
    std::expected<std::optional<uint32_t>, std::string> foreground() override {
        return desktop_.window_stack.active_window();
    }
    platform::Input& input() override { return program_input(); }
    void notify(std::string title, std::string body) override {
        notify::show_notification(std::move(title), std::move(body));
    }
    // The overlays are destroyed on the main loop when the selection finishes; their window
    // labels go with them.
    bool overlays_gone(std::chrono::milliseconds timeout) override {
        return windows::await_overlays_gone(app_, timeout);
    }

  private:
    shell::App app_;
    std::shared_ptr<clipboard::Clipboard> clipboard_;
    capture::Desktop desktop_;
};

}  // namespace

std::expected<Recognition, std::string> recognize_and_copy(const shell::App& app,
                                                           const image::SharedImage& crop) {
    const bool remove_line_breaks = app.state<settings::Store>().get().ocrRemoveLineBreaks;
    auto clipboard = clipboard::system_clipboard();
    return recognition_outcome(
        ocr::recognize_and_copy(*crop, program_text_engine(), remove_line_breaks, *clipboard));
}

std::expected<void, std::string> paste_into_t3(const shell::App& app,
                                               const image::SharedImage& crop) {
    ProgramPaste services(app);
    return t3code::paste_into_t3(services, *crop);
}

}  // namespace kelpmoor_lib::actions
