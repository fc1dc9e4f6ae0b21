// The bodies of the region's recognition and paste modes, over the program's engines, input,
// clipboard and notifications.
#include "actions/area_entry_points.hpp"
#include "capture/pickable_windows.hpp"
#include "ocr/recognize.hpp"
#include "settings/store.hpp"
#include "t3code/paste.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

// Adapter that lets t3code::paste_into_t3 work on the program's own services: each override
// forwards to the program record and keeps no state. It holds only a reference, so the record must
// outlive it.
class ProgramPaste final : public t3code::PasteServices {
  public:
    explicit ProgramPaste(const Program& program) : program_(program) {}

    clipboard::Clipboard& clipboard() override { return program_.clipboard; }
    // Looked up at each call, so a changed setting counts from the next paste on.
    std::string t3_window_setting() override {
        return program_.app.state<settings::Store>().get().t3Window;
    }
    std::expected<std::vector<capture::WindowInfo>, capture::CaptureError> list_windows() override {
        return capture::list_windows(program_.desktop);
    }
    // An empty optional is an answer too, apart from the error text.
    std::expected<std::optional<uint32_t>, std::string> foreground() override {
        return program_.desktop.window_stack.active_window();
    }
    platform::Input& input() override { return program_.input; }
    void notify(std::string title, std::string body) override {
        program_.notify(std::move(title), std::move(body));
    }
    // The overlays are destroyed on the main loop when the selection finishes; their window
    // labels go with them.
    bool overlays_gone(std::chrono::milliseconds timeout) override {
        // Blocks for up to timeout, while the main loop has to keep running to destroy the
        // overlays.
        return windows::await_overlays_gone(program_.app, timeout);
    }

  private:
    const Program& program_;
};

}  // namespace

std::expected<Recognition, std::string> recognize_and_copy(const Program& program,
                                                           const image::SharedImage& crop) {
    // Read once before the recognition starts, so a change made meanwhile does not affect this
    // run.
    const bool remove_line_breaks = program.app.state<settings::Store>().get().ocrRemoveLineBreaks;
    return recognition_outcome(
        ocr::recognize_and_copy(*crop, program.text_engine, remove_line_breaks, program.clipboard));
}

std::expected<void, std::string> paste_into_t3(const Program& program,
                                               const image::SharedImage& crop) {
    // Lives on this stack frame for the length of the call, which is all the paste needs. The crop
    // is dereferenced unchecked and must not be null.
    ProgramPaste services(program);
    return t3code::paste_into_t3(services, *crop);
}

}  // namespace kelpmoor_lib::actions
