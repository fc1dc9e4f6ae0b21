#include "commands/window_commands.hpp"

#include <fmt/format.h>

#include "commands/error_texts.hpp"
#include "commands/records.hpp"
#include "settings/settings_json.hpp"

namespace kelpmoor_lib::commands {

namespace {

Outcome text_list(const std::vector<std::string>& texts) {
    return json_reply(*wire::write<TextListCodec>(texts, wire::Layout::Compact));
}

}  // namespace

Outcome close_window(Services& services, std::string_view label) {
    // These three keep their page state for the next opening.
    const bool keep = label == "permission" || label == "settings" || label == "editor";
    auto done = keep ? services.hide_window(label) : services.destroy_window_later(label);
    if (!done) return rejected(window_error_text(std::move(done.error())));
    return null_reply();
}

Outcome edit_current(Services& services, settings::Store& store) {
    if (services.window_exists("thumbnail")) {
        if (auto hidden = services.hide_window("thumbnail"); !hidden)
            return rejected(window_error_text(std::move(hidden.error())));
    }
    const bool on_top = store.get().alwaysOnTop;
    if (auto opened = services.open_editor_window(on_top); !opened)
        return rejected(window_error_text(std::move(opened.error())));
    return null_reply();
}

Outcome get_settings(Services& services, settings::Store& store) {
    auto copy = store.get();
    copy.launchAtLogin = services.autostart_enabled();  // the system's entry is the truth
    auto json = settings::settings_to_json(copy);
    if (!json) return rejected(fmt::format("JSON error: {}", json.error()));
    return json_reply(*json);
}

Outcome set_settings(Services& services, settings::Settings sent, settings::Store& store) {
    const auto old = store.get();
    if (sent.launchAtLogin != services.autostart_enabled()) {
        if (auto switched = services.set_autostart(sent.launchAtLogin); !switched)
            return rejected(std::move(switched.error()));
    }
    const bool on_top = sent.alwaysOnTop;
    const auto hotkeys = sent.hotkeys;
    if (auto saved = store.set(std::move(sent)); !saved) return rejected(std::move(saved.error()));
    if (services.window_exists("editor")) {
        if (auto set = services.set_always_on_top("editor", on_top); !set)
            return rejected(window_error_text(std::move(set.error())));
    }
    if (hotkeys == old.hotkeys) return json_reply("[]");  // nothing registered anew
    if (auto menu = services.refresh_tray_menu(hotkeys); !menu)
        return rejected(window_error_text(std::move(menu.error())));
    return text_list(services.register_hotkeys(hotkeys));
}

Outcome run_action(Services& services, std::string_view id) {
    const auto action = action::parse_action(id);
    if (!action) return rejected(fmt::format("Unbekannte Aktion {}", id));
    services.dispatch_action(*action);
    return null_reply();
}

Outcome suspend_hotkeys(Services& services) {
    services.suspend_hotkeys();
    return null_reply();
}

Outcome resume_hotkeys(Services& services, settings::Store& store) {
    return text_list(services.register_hotkeys(store.get().hotkeys));
}

Outcome available_update(updater::Updates& updates) {
    auto version = updates.available_version();
    if (!version) return null_reply();
    auto json = wire::write<UpdateInfoCodec>(UpdateInfo{*version}, wire::Layout::Compact);
    return json_reply(*json);
}

void choose_save_folder(Services& services, std::move_only_function<void(Outcome)> answer) {
    services.choose_folder(
        "Ordner für Bildschirmfotos",
        [answer = std::move(answer)](std::optional<std::filesystem::path> folder) mutable {
            if (!folder) return answer(null_reply());
            auto json = path_json(*folder);
            answer(json ? json_reply(*json) : rejected(std::move(json.error())));
        });
}

}  // namespace kelpmoor_lib::commands
