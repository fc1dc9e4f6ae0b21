/*
 * Declares the adapter that lets code written against the platform's abstract window port drive
 * the real windows and tray icons. It holds one App handle and no other state, so what a call
 * finds depends on the application behind the handle, not on earlier calls to this object.
 * Failures come back as values: an error text where the result type has room for one, otherwise a
 * bool or an empty optional.
 */
#pragma once
// The window host of the running program: the platform's port over this shell's application,
// its windows, tray icons, pickers and main loop.

#include "platform/window_host.hpp"
#include "shell/app.hpp"

namespace kelpmoor_lib::shell {

// Final, as it is the end of the port's hierarchy here. Copies of it would reach the same
// application, because the handle is a pointer to the shared core.
class AppHost final : public platform::WindowHost {
  public:
    // The handle is taken by value and copied. It must point to a live core, which App does not
    // check.
    explicit AppHost(App app) : app_(app) {}

    platform::HostResult create_window(const platform::WindowOptions& options) override;
    // The bool and the error are separate answers: false means the window was already there, which
    // is still a success.
    std::expected<bool, std::string> take_or_create_window(
        const platform::WindowOptions& options) override;
    std::expected<bool, std::string> apply(const platform::WindowPlan& plan) override;
    platform::HostResult give_backdrop(std::string_view label,
                                       image::SharedImage backdrop) override;
    bool hide_and_confirm(const std::vector<std::string>& labels,
                          std::chrono::milliseconds bound) override;
    bool has_window(std::string_view label) override;
    std::vector<std::string> window_labels() override;
    platform::HostResult show(std::string_view label) override;
    platform::HostResult hide(std::string_view label) override;
    platform::HostResult focus(std::string_view label) override;
    platform::HostResult unminimize(std::string_view label) override;
    platform::HostResult set_always_on_top(std::string_view label, bool on) override;
    platform::HostResult set_size(std::string_view label, int width, int height) override;
    platform::HostResult set_position(std::string_view label, int x, int y) override;
    platform::HostResult set_physical_size(std::string_view label, int width, int height) override;
    platform::HostResult set_physical_position(std::string_view label, int x, int y) override;
    platform::HostResult set_ignore_cursor_events(std::string_view label, bool ignore) override;
    // The holes are taken by value so that the implementation can move the list onward instead of
    // copying it.
    platform::HostResult set_bounding_shape(std::string_view label, geometry::LogicalRect outer,
                                            std::vector<geometry::LogicalRect> holes) override;
    std::expected<bool, std::string> is_visible(std::string_view label) override;
    std::expected<bool, std::string> is_focused(std::string_view label) override;
    platform::HostResult destroy(std::string_view label) override;
    // Success means that the label named a window at the time of the call, not that the window is
    // gone when this returns.
    platform::HostResult destroy_later(std::string_view label) override;
    std::optional<geometry::LogicalRect> work_area_at(geometry::LogicalPoint point) override;

    platform::HostResult emit(std::string_view event, std::string payload_json) override;
    void sync_display() override;
    bool on_main_thread() override;
    bool post_to_main(std::move_only_function<void()> fn) override;
    void exit(int code) override;

    platform::HostResult create_tray_icon(const platform::TrayIconOptions& options) override;
    // An unknown tray id is no error, here and for the title.
    platform::HostResult set_tray_menu(std::string_view id, const platform::Menu& menu) override;
    platform::HostResult set_tray_title(std::string_view id,
                                        const std::optional<std::string>& title) override;

    std::expected<std::optional<std::filesystem::path>, std::string> choose_image_file() override;
    void choose_folder(std::string title, FolderDone done) override;

  private:
    // Does not own the core. App holds a raw pointer, and the Builder never frees the core it
    // points to, so this copy needs no release and can't outlive it.
    App app_;
};

}  // namespace kelpmoor_lib::shell
