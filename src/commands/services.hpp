#pragma once
// What the command bodies need from the running program, behind one interface so that the
// dispatcher runs against fakes in tests. The real one (app_services) wraps the shell's
// application handle; every operation may be called from any thread.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "action/action.hpp"
#include "actions/overlay_display.hpp"
#include "clipboard/clipboard.hpp"
#include "image/rgba_image.hpp"
#include "ocr/text_engine.hpp"
#include "settings/store.hpp"
#include "shots/shots.hpp"
#include "updater/facility.hpp"
#include "updater/updates.hpp"
#include "windows/geometry.hpp"

namespace kelpmoor_lib::commands {

using Result = std::expected<void, std::string>;

class Services {
  public:
    virtual ~Services() = default;

    // Managed state; null when none is registered (the dispatcher then rejects the call).
    virtual shots::Shots* shots() = 0;
    virtual settings::Store* store() = 0;
    virtual updater::Updates* updates() = 0;

    virtual clipboard::Clipboard& clipboard() = 0;
    // Fire and forget; a failure is logged by the notifier.
    virtual void notify(std::string title, std::string body) = 0;
    virtual geometry::LogicalPoint cursor_position() = 0;  // logical units
    // The text recognition engines, shared by every recognition. Any thread.
    virtual ocr::TextEngine& text_engine() = 0;

    // Windows by label; errors are the shell's texts.
    virtual Result open_pin_window(uint32_t shot_id, const geometry::LogicalRect& rect) = 0;
    virtual Result open_editor_window(bool always_on_top) = 0;
    virtual bool window_exists(std::string_view label) = 0;
    virtual Result hide_window(std::string_view label) = 0;
    // Destroyed when the main loop next runs, never inside the calling command.
    virtual Result destroy_window_later(std::string_view label) = 0;
    virtual Result set_always_on_top(std::string_view label, bool on) = 0;
    virtual void emit_to(std::string_view label, std::string_view event, std::string payload) = 0;

    // The capture overlays, named by the calling window's label (the selection session).
    // Main loop only.
    virtual std::optional<actions::OverlayInfo> overlay_info(std::string_view label) = 0;
    virtual Result overlay_ready(std::string_view label) = 0;
    virtual void overlay_finish(std::string_view label, const actions::Selection& selection) = 0;

    // Runs one action as the tray and the hotkeys do; its outcome never comes back here.
    virtual void dispatch_action(action::Action action) = 0;
    // Reads, decodes and delivers the file as an opened image (current shot, editor).
    virtual Result open_image_file(const std::filesystem::path& path) = 0;

    // Releases every global hotkey, then binds the set ones: one text per failure.
    virtual std::vector<std::string> register_hotkeys(const settings::Hotkeys& hotkeys) = 0;
    virtual void suspend_hotkeys() = 0;
    // Rebuilds the tray menu so that it shows these accelerators; errors are the shell's.
    virtual Result refresh_tray_menu(const settings::Hotkeys& hotkeys) = 0;

    // Shows a folder picker and hands the chosen folder (none: cancelled, or no local folder)
    // to `done` when it closes; returns at once, no thread waits for the user.
    using FolderDone = std::move_only_function<void(std::optional<std::filesystem::path>)>;
    virtual void choose_folder(std::string title, FolderDone done) = 0;

    virtual bool autostart_enabled() = 0;
    virtual Result set_autostart(bool on) = 0;
    virtual void restart() = 0;

    // The asynchronous runtime: runs the task on a worker.
    virtual void spawn(std::move_only_function<void()> task) = 0;

    // The updater's configuration; without one every check fails before any request.
    virtual updater::FacilityOptions update_facility() { return {}; }
    // An event to every page.
    virtual void emit(std::string_view event, std::string payload) {
        emit_to("", event, std::move(payload));
    }
    // A thread of its own for work that waits on the network (never the worker pool). Throws
    // std::system_error when no thread can be started.
    virtual void spawn_thread(std::move_only_function<void()> task) {
        std::thread(std::move(task)).detach();
    }
};

}  // namespace kelpmoor_lib::commands
