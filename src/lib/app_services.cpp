/*
 * Passes calls from the command bodies and the capture delivery on to the running program's parts,
 * which are reached through a single ProgramServices reference. The adapter keeps no state of its
 * own, so the store, the shots and the updates are fetched through the application handle at each
 * call. Operations that can fail return their reason as text in the unexpected side of the result.
 * Commands come in through handle_invoke, which gives dispatch the adapter kept in the same
 * services record.
 */
#include "lib/app_services.hpp"

#include <fmt/format.h>

#include "actions/capture_actions.hpp"
#include "actions/runner.hpp"
#include "actions/selection.hpp"
#include "capture/monitors.hpp"
#include "commands/dispatch.hpp"
#include "lib/hotkey_service.hpp"
#include "lib/services.hpp"
#include "lib/state.hpp"
#include "lib/update_checker.hpp"
#include "settings/store.hpp"
#include "shell/file_dialog.hpp"
#include "shell/main_thread.hpp"
#include "shell/worker_pool.hpp"
#include "tray/tray.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib {

using commands::Result;

namespace {

// The shared refusal for a label without a window: "pin-3" gives "window pin-3 not found".
std::string no_window(std::string_view label) { return fmt::format("window {} not found", label); }

}  // namespace

// Binds the reference and reads nothing through it. Members such as s_.program are dereferenced
// inside the methods that need them, which is why they may still be unset here.
AppServices::AppServices(ProgramServices& services) : s_(services) {}

clipboard::Clipboard& AppServices::clipboard() { return s_.clipboard; }
void AppServices::notify(std::string title, std::string body) {
    s_.notifier.show_notification(std::move(title), std::move(body));
}
void AppServices::emit_to(std::string_view label, std::string_view event, std::string payload) {
    s_.app.emit_to(label, event, std::move(payload));
}

// The address of a reference, so never null; shot_store() gives the delivery the same object.
shots::Shots* AppServices::shots() { return &shots_state(s_.app); }
settings::Store* AppServices::store() { return &s_.app.state<settings::Store>(); }
updater::Updates* AppServices::updates() { return &updates_state(s_.app); }
ocr::TextEngine& AppServices::text_engine() { return s_.text_engine; }
geometry::LogicalPoint AppServices::cursor_position() {
    return capture::cursor_position(s_.desktop);
}

std::optional<actions::OverlayInfo> AppServices::overlay_info(std::string_view label) {
    return actions::overlay_info_for_window(*s_.program, label);
}
Result AppServices::overlay_ready(std::string_view label) {
    return actions::overlay_ready_for_window(*s_.program, label);
}
void AppServices::overlay_finish(std::string_view label, const actions::Selection& selection) {
    actions::finish_selection(*s_.program, label, selection);
}

Result AppServices::open_pin_window(uint32_t shot_id, const geometry::LogicalRect& rect) {
    return windows::open_pin_window(s_.app, shot_id, rect);
}
// Goes through open_editor(), so the window's error is turned into a Result in one place for both
// interfaces.
Result AppServices::open_editor_window(bool always_on_top) { return open_editor(always_on_top); }
bool AppServices::window_exists(std::string_view label) {
    return s_.app.get_window(label).has_value();
}
Result AppServices::hide_window(std::string_view label) {
    auto window = s_.app.get_window(label);
    if (!window) return std::unexpected(no_window(label));
    return window->hide();
}
// Returns before the window is gone. The label is checked now because the caller can still be told
// that it is unknown; success only means that the destruction was queued.
Result AppServices::destroy_window_later(std::string_view label) {
    if (!s_.app.get_window(label)) return std::unexpected(no_window(label));
    // The task runs after this call has returned, so it owns a copy of the handle and of the
    // label: a string_view could by then point at characters that no longer exist.
    shell::post_to_main([app = s_.app, label = std::string(label)] {
        // Looked up again, since the window may have closed while the task was waiting. The result
        // is dropped because the caller already has its answer.
        if (auto window = app.get_window(label)) (void)window->destroy();
    });
    return {};
}
Result AppServices::set_always_on_top(std::string_view label, bool on) {
    auto window = s_.app.get_window(label);
    if (!window) return std::unexpected(no_window(label));
    return window->set_always_on_top(on);
}

void AppServices::dispatch_action(action::Action action) {
    actions::dispatch_action(*s_.program, action);
}
Result AppServices::open_image_file(const std::filesystem::path& path) {
    return actions::open_image_file(*s_.program, path);
}
std::vector<std::string> AppServices::register_hotkeys(const settings::Hotkeys& hotkeys) {
    return s_.hotkeys->register_hotkeys(hotkeys);
}
void AppServices::suspend_hotkeys() { s_.hotkeys->suspend(); }
Result AppServices::refresh_tray_menu(const settings::Hotkeys& hotkeys) {
    return tray::refresh_tray_menu(s_.app, hotkeys);
}

void AppServices::choose_folder(std::string title, FolderDone done) {
    shell::choose_folder(std::move(title), std::move(done));
}

bool AppServices::autostart_enabled() { return s_.autostart.autostart_enabled(); }
Result AppServices::set_autostart(bool on) { return s_.autostart.set_autostart(on); }
void AppServices::restart() { s_.app.restart(); }

void AppServices::spawn(std::move_only_function<void()> task) { shell::spawn(std::move(task)); }

updater::FacilityOptions AppServices::update_facility() { return facility_options(s_); }
void AppServices::emit(std::string_view event, std::string payload) {
    s_.app.emit(event, std::move(payload));
}

// Returns a value, unlike store(), which gives access to the live store.
settings::Settings AppServices::settings() { return s_.app.state<settings::Store>().get(); }
shots::Shots& AppServices::shot_store() { return shots_state(s_.app); }
// The pointer is read anew at each call, and the rectangle is that of the monitor at this position
// on the same desktop connection.
geometry::LogicalRect AppServices::pointer_display() {
    return capture::monitor_rect_at(s_.desktop, capture::cursor_position(s_.desktop));
}
std::expected<void, std::string> AppServices::open_thumbnail(const geometry::LogicalRect& anchor,
                                                             double aspect) {
    return windows::open_thumbnail_window(s_.app, anchor, aspect);
}
// A success drops the window handle, as callers only need to know that it opened; a failure moves
// the error text out.
std::expected<void, std::string> AppServices::open_editor(bool always_on_top) {
    auto window = windows::open_editor_window(s_.app, always_on_top);
    if (!window) return std::unexpected(std::move(window.error()));
    return {};
}

void handle_invoke(const ProgramServices& services, shell::Request request,
                   shell::Responder responder) {
    commands::dispatch(services.app_services, std::move(request), std::move(responder));
}

}  // namespace kelpmoor_lib
