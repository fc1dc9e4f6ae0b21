#pragma once
// A window host for tests: windows are entries in a map, every call is written to the journal
// ("create editor", "show editor", "emit shot-ready", ...), any operation can be told to fail,
// pickers wait until the test answers them, and work for the main loop runs at once.

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/journal.hpp"
#include "platform/window_host.hpp"

namespace kelpmoor_test {

class FakeWindowHost final : public kelpmoor_lib::platform::WindowHost {
  public:
    using HostResult = kelpmoor_lib::platform::HostResult;
    using WindowOptions = kelpmoor_lib::platform::WindowOptions;
    using Menu = kelpmoor_lib::platform::Menu;

    struct Window {
        WindowOptions options;
        bool visible = false;
        bool focused = false;
        bool on_top = false;
        std::pair<int, int> size, position;
        std::optional<std::string> focus_query_error;  // is_focused fails with it
    };
    struct Event {
        std::string name, payload;
    };

    explicit FakeWindowHost(Journal& journal) : journal_(journal) {}

    HostResult create_window(const WindowOptions& options) override;
    std::expected<bool, std::string> take_or_create_window(const WindowOptions& options) override;
    // Journals each step of the plan as its own call would ("create", "set_size", "show", ...).
    std::expected<bool, std::string> apply(const kelpmoor_lib::platform::WindowPlan& plan) override;
    // Journals "backdrop <label>" and keeps the image in the window's options.backdrop.
    HostResult give_backdrop(std::string_view label,
                             kelpmoor_lib::image::SharedImage backdrop) override;
    // Hides as hide does, then journals "confirm_hidden <labels it hid>"; answers
    // confirm_hides.
    bool hide_and_confirm(const std::vector<std::string>& labels,
                          std::chrono::milliseconds bound) override;
    bool has_window(std::string_view label) override;
    std::vector<std::string> window_labels() override;
    HostResult show(std::string_view label) override;
    HostResult hide(std::string_view label) override;
    HostResult focus(std::string_view label) override;
    HostResult unminimize(std::string_view label) override;
    HostResult set_always_on_top(std::string_view label, bool on) override;
    HostResult set_size(std::string_view label, int width, int height) override;
    HostResult set_position(std::string_view label, int x, int y) override;
    HostResult set_physical_size(std::string_view label, int width, int height) override;
    HostResult set_physical_position(std::string_view label, int x, int y) override;
    HostResult set_ignore_cursor_events(std::string_view label, bool ignore) override;
    HostResult set_bounding_shape(std::string_view label, kelpmoor_lib::geometry::LogicalRect outer,
                                  std::vector<kelpmoor_lib::geometry::LogicalRect> holes) override;
    std::expected<bool, std::string> is_visible(std::string_view label) override;
    std::expected<bool, std::string> is_focused(std::string_view label) override;
    HostResult destroy(std::string_view label) override;
    HostResult destroy_later(std::string_view label) override;
    // Journals "work_area"; answers work_area.
    std::optional<kelpmoor_lib::geometry::LogicalRect> work_area_at(
        kelpmoor_lib::geometry::LogicalPoint point) override;
    HostResult emit(std::string_view event, std::string payload_json) override;
    void sync_display() override;
    bool on_main_thread() override;
    bool post_to_main(std::move_only_function<void()> fn) override;
    void exit(int code) override;
    HostResult create_tray_icon(const kelpmoor_lib::platform::TrayIconOptions& options) override;
    HostResult set_tray_menu(std::string_view id, const Menu& menu) override;
    HostResult set_tray_title(std::string_view id,
                              const std::optional<std::string>& title) override;
    std::expected<std::optional<std::filesystem::path>, std::string> choose_image_file() override;
    void choose_folder(std::string title, FolderDone done) override;

    // ---- set-up ----
    // The operation of this name ("create", "hide", "set_always_on_top", "set_tray_menu", ...)
    // fails with the text from now on.
    void fail(const std::string& operation, std::string text);
    void succeed(const std::string& operation);
    // A window as if opened earlier.
    void add_window(const std::string& label, bool visible = true, bool focused = false);
    void fail_focus_query(const std::string& label, std::string text);
    bool main_thread = true;    // what on_main_thread answers
    bool confirm_hides = true;  // what hide_and_confirm answers
    // What work_area_at answers, wherever the point lies.
    std::optional<kelpmoor_lib::geometry::LogicalRect> work_area =
        kelpmoor_lib::geometry::LogicalRect{0, 0, 1920, 1080};
    // Called after each window operation ("create", "show", ...), outside the host's lock
    // (e.g. to end a selection meanwhile).
    std::function<void(const std::string& operation, const std::string& label)> after;
    // Called when has_window answers that no window has the label, outside the host's lock.
    std::function<void(const std::string& label)> after_lookup;
    // Called while the image dialog is open, outside the host's lock (a user who takes time).
    std::function<void()> while_choosing;
    std::expected<std::optional<std::filesystem::path>, std::string> image_choice =
        std::optional<std::filesystem::path>{};

    // ---- what happened ----
    // The calls that the program's host answers only after a trip to the main loop and back
    // (a plan counts once, whatever it holds).
    int main_loop_waits() const { return waits_; }
    std::optional<Window> window(std::string_view label) const;
    std::vector<Event> events() const;
    std::vector<Menu> tray_menus() const;
    std::vector<std::optional<std::string>> tray_titles() const;
    std::optional<kelpmoor_lib::platform::TrayIconOptions> tray_icon() const;
    std::vector<int> exits() const;
    std::vector<std::string> picker_titles() const;
    // Answers the oldest open folder picker.
    void answer_folder(std::optional<std::filesystem::path> folder);
    std::size_t open_pickers() const;

  private:
    // The failure set for operation, journaled as "<operation> <label>" either way.
    std::optional<std::string> enter(const std::string& operation, std::string_view label,
                                     const std::string& detail = {});
    // Adds the window under the held lock; the failure text, if any.
    std::optional<std::string> insert_window(const WindowOptions& options);
    HostResult on_window(const std::string& operation, std::string_view label,
                         const std::function<void(Window&)>& change,
                         const std::string& detail = {});

    void waited();

    Journal& journal_;
    std::atomic<int> waits_{0};
    mutable std::recursive_mutex mutex_;
    std::map<std::string, Window, std::less<>> windows_;
    std::map<std::string, std::string> failures_;
    std::vector<Event> events_;
    std::vector<Menu> tray_menus_;
    std::vector<std::optional<std::string>> tray_titles_;
    std::optional<kelpmoor_lib::platform::TrayIconOptions> tray_icon_;
    std::vector<int> exits_;
    std::vector<std::string> picker_titles_;
    std::deque<FolderDone> pickers_;
};

}  // namespace kelpmoor_test
