#pragma once
// The application handle: a cheap value usable from any thread. It reaches the managed state,
// the windows, the events to the pages and the exit of the main loop.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/state_registry.hpp"
#include "shell/window.hpp"

namespace kelpmoor_lib::config {
struct BuildConfig;
}

namespace kelpmoor_lib::shell {

namespace detail {
struct Core;
}

class App {
  public:
    // Registers the one instance of T (programming error when T is registered already).
    template <class T, class... Args>
    T& manage(Args&&... args) const {
        return registry().manage<T>(std::forward<Args>(args)...);
    }
    // The one instance of T (programming error naming T's type path when none). Any thread.
    template <class T>
    T& state() const {
        return registry().get<T>();
    }

    // Creates a window with its web view; an existing label is an error naming the label.
    std::expected<Window, std::string> create_window(const platform::WindowOptions& options) const;
    // The window of the label, made from options when there is none, in one trip to the main
    // loop. True when it was made now. No backdrop (only overlays have one, always made anew).
    std::expected<bool, std::string> take_or_create_window(
        const platform::WindowOptions& options) const;
    // The plan in one trip to the main loop; true when it made the window.
    std::expected<bool, std::string> apply(const platform::WindowPlan& plan) const;
    // The backdrop of a window made with backdrop_later, converted on the calling worker, then
    // handed over in one trip to the main loop; a gone window is no error.
    Result give_backdrop(std::string_view label, image::SharedImage backdrop) const;
    // Hides the visible windows of these labels and waits, at most bound, until the display
    // has taken them off the screen; false when it had not confirmed that by then. Workers only.
    bool hide_and_confirm(const std::vector<std::string>& labels,
                          std::chrono::milliseconds bound) const;
    std::optional<Window> get_window(std::string_view label) const;
    std::vector<std::string> window_labels() const;

    // Sends the event to every page (hidden ones too); the page's own subscriptions decide.
    // The payload is JSON text, passed to the page as an argument. Any thread, never waits;
    // false once the main loop has ended.
    bool emit(std::string_view event, std::string payload_json) const;

    // Waits until the X server has handled every request the main loop made so far (windows
    // destroyed are off the screen). Any thread but under no program lock.
    void sync_display() const;

    // An exit request with a code (the run-event handler sees it). Any thread.
    void exit(int code) const;
    void restart() const { exit(platform::kRestartCode); }

    // Forwards a menu click to the menu-event handler on the main loop. Any thread.
    void menu_event(std::string id) const;

    const config::BuildConfig& config() const;
    // The executable's path and the arguments as they were at start: a replaced executable's
    // /proc/self/exe names the deleted file.
    const std::string& executable() const;
    const std::vector<std::string>& arguments() const;

    detail::Core& core() const { return *core_; }
    explicit App(detail::Core* core) : core_(core) {}

  private:
    StateRegistry& registry() const;
    detail::Core* core_;
};

}  // namespace kelpmoor_lib::shell
