#include "commands/settings_commands.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "actions/tray_state.hpp"
#include "commands/error_texts.hpp"
#include "commands/records.hpp"
#include "files/save_folder.hpp"
#include "settings/settings_json.hpp"
#include "updater/system_updates.hpp"
#include "windows/kinds.hpp"

namespace kelpmoor_lib::commands {

namespace {

Outcome text_list(const std::vector<std::string>& texts) {
    return json_reply(*wire::write<TextListCodec>(texts, wire::Layout::Compact));
}

// Why captures could not be saved into the folder, or none when they can: it must be a folder
// that this user may create files in (a read-only mount refuses even root).
std::optional<std::string> unwritable_reason(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return std::system_category().message(ec ? ec.value() : ENOTDIR);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::system_category().message(errno);
    return std::nullopt;
}

}  // namespace

Outcome get_settings(const Program& program) {
    auto copy = program.store.get();
    copy.launchAtLogin = program.autostart.autostart_enabled();  // the system's entry is the truth
    auto json = settings::settings_to_json(copy);
    if (!json) return rejected(fmt::format("JSON error: {}", json.error()));
    return json_reply(*json);
}

Outcome set_settings(const Program& program, settings::Settings sent) {
    const auto old = program.store.get();
    const bool on_top = sent.alwaysOnTop;
    const bool at_login = sent.launchAtLogin;
    const auto hotkeys = sent.hotkeys;
    // The save comes first: a save that fails leaves the start-at-login entry as it was too.
    if (auto saved = program.store.set(std::move(sent)); !saved)
        return rejected(std::move(saved.error()));
    // Start at login follows the saved record; a failed switch is told once the hotkeys have
    // followed it too, so what is stored is what runs.
    std::optional<std::string> at_login_failed;
    if (at_login != program.autostart.autostart_enabled()) {
        if (auto switched = program.autostart.set_autostart(at_login); !switched)
            at_login_failed = std::move(switched.error());
    }
    const auto editor = windows::window_label(windows::WindowKind::Editor);
    if (program.host.has_window(editor)) {
        if (auto set = program.host.set_always_on_top(editor, on_top); !set)
            return rejected(window_error_text(std::move(set.error())));
    }
    std::vector<std::string> refused;
    if (hotkeys != old.hotkeys) {
        // Registered first, so the tray leaves out what was refused.
        refused = program.hotkeys.register_hotkeys(hotkeys);
        if (auto menu = actions::refresh_tray(program, hotkeys); !menu)
            return rejected(window_error_text(std::move(menu.error())));
    }
    if (at_login_failed) return rejected(std::move(*at_login_failed));
    return text_list(refused);
}

Outcome program_status(const Program& program) {
    ProgramStatus status{
        .refusedHotkeys = program.hotkeys.refused(),
        .trayShown = program.find_tray_hosts().status_notifier_watcher,
        .updatesBySystem = updater::updates_by_system(program.update),
        .defaultSaveFolder = files::save_folder(std::nullopt),
        .shortcutsInDesktopSettings = program.hotkeys.assigned_by_desktop(),
    };
    auto json = wire::write<ProgramStatusCodec>(status, wire::Layout::Compact);
    if (!json) return rejected(fmt::format("JSON error: {}", json.error()));
    return json_reply(*json);
}

Outcome suspend_hotkeys(const Program& program) {
    program.hotkeys.suspend();
    return null_reply();
}

Outcome resume_hotkeys(const Program& program) {
    const auto hotkeys = program.store.get().hotkeys;
    const auto before = program.hotkeys.refused();
    auto refused = program.hotkeys.register_hotkeys(hotkeys);
    // A combination another program let go of (or took) meanwhile shows in the tray too.
    if (refused != before) {
        if (auto menu = actions::refresh_tray(program, hotkeys); !menu)
            return rejected(window_error_text(std::move(menu.error())));
    }
    return text_list(refused);
}

void choose_save_folder(const Program& program, std::move_only_function<void(Outcome)> answer) {
    program.host.choose_folder(
        "Ordner für Bildschirmfotos",
        [answer = std::move(answer)](std::optional<std::filesystem::path> folder) mutable {
            if (!folder) return answer(null_reply());
            if (auto reason = unwritable_reason(*folder))
                return answer(
                    rejected(fmt::format("In den Ordner {} kann Tovrin nicht schreiben: {}",
                                         folder->string(), *reason)));
            auto json = path_json(*folder);
            answer(json ? json_reply(*json) : rejected(std::move(json.error())));
        });
}

}  // namespace kelpmoor_lib::commands
