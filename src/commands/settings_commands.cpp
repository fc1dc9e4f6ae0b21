#include "commands/settings_commands.hpp"

#include <fmt/format.h>

#include "actions/tray_state.hpp"
#include "commands/error_texts.hpp"
#include "commands/records.hpp"
#include "settings/settings_json.hpp"
#include "windows/kinds.hpp"

namespace kelpmoor_lib::commands {

namespace {

Outcome text_list(const std::vector<std::string>& texts) {
    return json_reply(*wire::write<TextListCodec>(texts, wire::Layout::Compact));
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
    if (sent.launchAtLogin != program.autostart.autostart_enabled()) {
        if (auto switched = program.autostart.set_autostart(sent.launchAtLogin); !switched)
            return rejected(std::move(switched.error()));
    }
    const bool on_top = sent.alwaysOnTop;
    const auto hotkeys = sent.hotkeys;
    if (auto saved = program.store.set(std::move(sent)); !saved)
        return rejected(std::move(saved.error()));
    const auto editor = windows::window_label(windows::WindowKind::Editor);
    if (program.host.has_window(editor)) {
        if (auto set = program.host.set_always_on_top(editor, on_top); !set)
            return rejected(window_error_text(std::move(set.error())));
    }
    if (hotkeys == old.hotkeys) return json_reply("[]");  // nothing registered anew
    if (auto menu = actions::refresh_tray(program, hotkeys); !menu)
        return rejected(window_error_text(std::move(menu.error())));
    return text_list(program.hotkeys.register_hotkeys(hotkeys));
}

Outcome suspend_hotkeys(const Program& program) {
    program.hotkeys.suspend();
    return null_reply();
}

Outcome resume_hotkeys(const Program& program) {
    return text_list(program.hotkeys.register_hotkeys(program.store.get().hotkeys));
}

void choose_save_folder(const Program& program, std::move_only_function<void(Outcome)> answer) {
    program.host.choose_folder(
        "Ordner für Bildschirmfotos",
        [answer = std::move(answer)](std::optional<std::filesystem::path> folder) mutable {
            if (!folder) return answer(null_reply());
            auto json = path_json(*folder);
            answer(json ? json_reply(*json) : rejected(std::move(json.error())));
        });
}

}  // namespace kelpmoor_lib::commands
