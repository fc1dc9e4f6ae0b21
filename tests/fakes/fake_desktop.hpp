#pragma once
// Fakes of the display, pointer, window, still and capture dialog interfaces: plain data a test
// sets up, including failures, so desktop logic runs without a display.

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/displays.hpp"
#include "platform/pointer.hpp"
#include "platform/stills.hpp"
#include "platform/window_dialog.hpp"
#include "platform/window_stack.hpp"

namespace kelpmoor_lib::platform::fake {

class FakeDisplays final : public Displays {
  public:
    std::expected<std::vector<Display>, std::string> list_displays() override { return result; }

    std::expected<std::vector<Display>, std::string> result = std::vector<Display>{};
};

class FakePointer final : public Pointer {
  public:
    std::expected<geometry::PhysicalPoint, std::string> pointer_position() override {
        return result;
    }

    std::expected<geometry::PhysicalPoint, std::string> result = geometry::PhysicalPoint{};
};

class FakeWindowStack final : public WindowStack {
  public:
    std::expected<std::vector<TopLevel>, std::string> list_windows() override { return list; }
    std::expected<std::optional<uint32_t>, std::string> active_window() override {
        if (active_source) return active_source();
        return active;
    }

    std::expected<std::vector<TopLevel>, std::string> list = std::vector<TopLevel>{};
    std::expected<std::optional<uint32_t>, std::string> active = std::optional<uint32_t>{};
    // When set, the active window is asked of it (a fake input that moves the foreground).
    std::function<std::optional<uint32_t>()> active_source;
};

// Grabs answer a solid image of the requested size (display) or the set size (window),
// unless an error is set; every grab is recorded.
class FakeStills final : public Stills {
  public:
    std::expected<image::SharedImage, std::string> grab_display(
        uint32_t display_id, geometry::PhysicalRect rect) override;
    std::expected<image::SharedImage, std::string> grab_window(uint32_t window_id,
                                                               WindowRead read) override;

    std::map<uint32_t, std::string> display_errors;               // by display id
    std::function<void(uint32_t display_id)> after_display_grab;  // e.g. to end a selection
    std::map<uint32_t, geometry::PhysicalRect> window_sizes;      // by window id; others fail
    // Grabs of workers side by side are counted under grabs_mutex; read them once they are done.
    std::vector<uint32_t> display_grabs;
    std::vector<uint32_t> window_grabs;
    std::mutex grabs_mutex;
};

// The desktop's capture dialog: answers what the test set (default: the user cancelled) and
// counts how often it was shown.
class FakeWindowDialog final : public WindowDialog {
  public:
    std::expected<std::optional<image::SharedImage>, std::string> pick() override {
        ++shown;
        return answer;
    }

    std::expected<std::optional<image::SharedImage>, std::string> answer =
        std::optional<image::SharedImage>{};
    int shown = 0;
};

}  // namespace kelpmoor_lib::platform::fake
