#pragma once
// Windows by label. Every window hosts one web view showing tovrin://localhost/index.html.
// Handles are cheap values naming a label; every operation is carried to the main loop and
// fails with a text when no window of that label exists (any more).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/logical.hpp"
#include "platform/window_host.hpp"

namespace kelpmoor_lib::shell {

class App;
namespace detail {
struct Core;
}

using Result = std::expected<void, std::string>;

class Window {
  public:
    Window(detail::Core* core, std::string label) : core_(core), label_(std::move(label)) {}

    const std::string& label() const { return label_; }
    App app() const;

    // Show and focus take effect once the page's first load finished (mapping a view earlier
    // stalled the whole main loop); is_visible reports a pending show as visible.
    Result show() const;
    Result hide() const;
    Result focus() const;  // shows too
    Result unminimize() const;
    Result set_always_on_top(bool on) const;
    Result set_size(int width, int height) const;  // logical
    Result set_position(int x, int y) const;       // logical
    Result set_physical_size(int width, int height) const;
    Result set_physical_position(int x, int y) const;
    Result set_ignore_cursor_events(bool ignore) const;
    // The window consists only of outer minus the holes (logical window coordinates, rounded
    // to whole pixels): elsewhere it neither shows nor takes the pointer, with a compositor or
    // without.
    Result set_bounding_shape(geometry::LogicalRect outer,
                              std::vector<geometry::LogicalRect> holes) const;
    std::expected<bool, std::string> is_visible() const;
    std::expected<bool, std::string> is_focused() const;  // holds the keyboard focus
    // Asks to close: the window-event handler sees CloseRequested and may prevent it.
    Result close() const;
    // Destroys at once (Destroyed is still reported).
    Result destroy() const;

  private:
    detail::Core* core_;
    std::string label_;
};

struct WindowEvent {
    // PageRestarted: the window's web process ended and its page loads afresh, losing its state.
    // Mapped: the window is on the screen (a show waits for the page's first load).
    enum class Kind { CloseRequested, Destroyed, PageRestarted, Mapped };
    Kind kind;
    std::string label;

    // CloseRequested only: keeps the window open.
    void prevent_close() const {
        if (prevented_) *prevented_ = true;
    }
    bool* prevented_ = nullptr;
};

}  // namespace kelpmoor_lib::shell
