#pragma once
// The region straight into the "T3 Code" window: the image onto the clipboard, the window to
// the front, Ctrl+V typed into it.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_error.hpp"
#include "capture/pickable_windows.hpp"
#include "clipboard/clipboard.hpp"
#include "image/rgba_image.hpp"
#include "platform/input.hpp"
#include "t3code/focus_error.hpp"

namespace kelpmoor_lib::t3code {

inline constexpr const char* kTarget = "kelpmoor_lib::t3code";
inline constexpr const char* kPlatformTarget = "kelpmoor_lib::t3code::platform";

// What the paste needs of the running program.
class PasteServices {
  public:
    virtual ~PasteServices() = default;
    virtual clipboard::Clipboard& clipboard() = 0;
    virtual std::string t3_window_setting() = 0;
    // Other applications' windows, not minimised, topmost first.
    virtual std::expected<std::vector<capture::WindowInfo>, capture::CaptureError>
    list_windows() = 0;
    // The window the window manager has made active.
    virtual std::expected<std::optional<uint32_t>, std::string> foreground() = 0;
    virtual platform::Input& input() = 0;
    virtual void notify(std::string title, std::string body) = 0;
    // Waits at most timeout until the overlays are off the screen (their keyboard grab would
    // swallow the keys); false when that was not confirmed in time.
    virtual bool overlays_gone(std::chrono::milliseconds timeout) = 0;
};

struct FocusTiming {
    std::chrono::milliseconds first_wait{300};
    std::chrono::milliseconds second_wait{1500};
    std::chrono::milliseconds poll{25};
    std::chrono::milliseconds settle{150};  // between the window coming to the front and the keys
};

// Activates the window, waits for it to become the foreground (a second, stronger attempt
// after the first wait), pauses, checks once more that it is still in front, and types
// Ctrl+V. FocusError when it never came to the front or lost it before the keys.
std::expected<void, FocusError> focus_and_paste(PasteServices& services, uint32_t window,
                                                const FocusTiming& timing = {});

// PNG onto the clipboard, then the window named by the setting gets Ctrl+V. Not finding the
// window or not getting it to the front is told by a notification and still succeeds. Errors
// (display texts): the encoder's, the clipboard's ("Zwischenablage: {}": then no keys are sent,
// they would paste the old contents), the window list's.
std::expected<void, std::string> paste_into_t3(PasteServices& services,
                                               const image::RgbaImage& image,
                                               const FocusTiming& timing = {});

}  // namespace kelpmoor_lib::t3code
