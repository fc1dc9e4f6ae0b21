// The command bodies' services in the running program: the shell's application handle, the
// X11 pointer, the actions, the hotkeys, the notifications, the system clipboard and the
// start-at-login entry.
#include "lib/command_services.hpp"

#include <fmt/format.h>

#include "actions/capture_actions.hpp"
#include "actions/program_desktop.hpp"
#include "actions/runner.hpp"
#include "capture/desktop.hpp"
#include "capture/monitors.hpp"
#include "commands/dispatch.hpp"
#include "hotkeys/autostart.hpp"
#include "lib/hotkey_service.hpp"
#include "lib/state.hpp"
#include "lib/update_checker.hpp"
#include "notify/system_notifier.hpp"
#include "settings/store.hpp"
#include "shell/file_dialog.hpp"
#include "shell/main_thread.hpp"
#include "shell/worker_pool.hpp"
#include "tray/tray.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib {

using namespace commands;

namespace {

// Made on first use and never destroyed (the process ends by _exit).
const hotkeys::Autostart& autostart() {
    // A function-local static is initialised once even if several threads arrive together. The
    // folders and the executable path are therefore those found by the first call, and each
    // adapter shares the one object.
    static auto* a = new hotkeys::Autostart(hotkeys::AutostartFolders::from_environment(),
                                            hotkeys::executable_path_at_start());
    return *a;
}

std::string no_window(std::string_view label) { return fmt::format("window {} not found", label); }

// Carries out the command bodies' operations through the application handle. An object holds only
// that handle and a share of the clipboard, while stores and hotkeys are looked up at each call,
// so many short-lived adapters can work on the same program state.
class AppServices final : public Services {
  public:
    // The clipboard is fetched once here, and clipboard() dereferences it without a check, so it
    // has to be non-null from this point on.
    explicit AppServices(const shell::App& app)
        : app_(app), clipboard_(clipboard::system_clipboard()) {}

    // The address of a reference, so callers get a non-null pointer to the program's own object.
    shots::Shots* shots() override { return &shots_state(app_); }
    settings::Store* store() override { return &app_.state<settings::Store>(); }
    updater::Updates* updates() override { return &updates_state(app_); }

    // The object stays alive at least as long as this adapter, because clipboard_ holds a share in
    // it.
    clipboard::Clipboard& clipboard() override { return *clipboard_; }
    void notify(std::string title, std::string body) override {
        notify::show_notification(std::move(title), std::move(body));
    }
    ocr::TextEngine& text_engine() override { return actions::program_text_engine(); }
    // Copies the two coordinates into the interface's own type without scaling or rounding: a
    // pointer at 120, 45 is reported as 120, 45.
    PointerPosition cursor_position() override {
        const auto point = capture::cursor_position(actions::program_desktop());
        return {point.x, point.y};
    }

    Result open_pin_window(uint32_t shot_id, const geometry::LogicalRect& rect) override {
        return windows::open_pin_window(app_, shot_id, rect);
    }
    // The interface asks only whether the editor opened, so the window handle is dropped on
    // success and the error text is moved out on failure.
    Result open_editor_window(bool always_on_top) override {
        auto window = windows::open_editor_window(app_, always_on_top);
        if (!window) return std::unexpected(std::move(window.error()));
        return {};
    }
    bool window_exists(std::string_view label) override {
        return app_.get_window(label).has_value();
    }
    Result hide_window(std::string_view label) override {
        auto window = app_.get_window(label);
        if (!window) return std::unexpected(no_window(label));
        return window->hide();
    }
    // Success means that the destruction was queued, not that it has happened. An unknown label is
    // refused at once, while there is still a caller to tell.
    Result destroy_window_later(std::string_view label) override {
        if (!app_.get_window(label)) return std::unexpected(no_window(label));
        // The task captures copies instead of this: by the time the main loop runs it, both the
        // adapter and the characters behind the label may be gone.
        shell::post_to_main([app = app_, label = std::string(label)] {
            // A window that closed in the meantime is simply skipped, and the result of destroy()
            // has no one left to receive it.
            if (auto window = app.get_window(label)) (void)window->destroy();
        });
        return {};
    }
    Result set_always_on_top(std::string_view label, bool on) override {
        auto window = app_.get_window(label);
        if (!window) return std::unexpected(no_window(label));
        return window->set_always_on_top(on);
    }
    void emit_to(std::string_view label, std::string_view event, std::string payload) override {
        app_.emit_to(label, event, std::move(payload));
    }

    void dispatch_action(actions::Action action) override {
        actions::dispatch_action(app_, action);
    }
    Result open_image_file(const std::filesystem::path& path) override {
        return actions::open_image_file(app_, path);
    }
    // The list has one text for each hotkey that could not be bound, so an empty list means that
    // all were.
    std::vector<std::string> register_hotkeys(const settings::Hotkeys& hotkeys) override {
        return app_.state<HotkeyService>().register_hotkeys(hotkeys);
    }
    void suspend_hotkeys() override { app_.state<HotkeyService>().suspend(); }
    Result refresh_tray_menu(const settings::Hotkeys& hotkeys) override {
        return tray::refresh_tray_menu(app_, hotkeys);
    }

    // Returns no choice itself; the outcome is left to done, which is handed over to the dialog.
    void choose_folder(std::string title, FolderDone done) override {
        shell::choose_folder(std::move(title), std::move(done));
    }

    bool autostart_enabled() override { return autostart().autostart_enabled(); }
    Result set_autostart(bool on) override { return autostart().set_autostart(on); }
    void restart() override { app_.restart(); }

    void spawn(std::move_only_function<void()> task) override { shell::spawn(std::move(task)); }

    updater::FacilityOptions update_facility() override { return facility_options(app_); }
    void emit(std::string_view event, std::string payload) override {
        app_.emit(event, std::move(payload));
    }

  private:
    // Held by value, so the adapter does not depend on how long the caller's handle lives.
    shell::App app_;
    std::shared_ptr<clipboard::Clipboard> clipboard_;
};

}  // namespace

// Makes a new adapter at each call. Shared ownership lets a thread that keeps the pointer go on
// using it after the caller has returned.
std::shared_ptr<commands::Services> make_app_services(const shell::App& app) {
    return std::make_shared<AppServices>(app);
}

// Each command gets its own adapter, which lives as long as dispatch, or whatever it passes the
// pointer to, holds a share.
void handle_invoke(const shell::App& app, shell::Request request, shell::Responder responder) {
    commands::dispatch(make_app_services(app), std::move(request), std::move(responder));
}

}  // namespace kelpmoor_lib
