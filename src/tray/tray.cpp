#include "tray/tray.hpp"

#include "actions/session.hpp"
#include "logging/log.hpp"
#include "tray/tray_icon_image.hpp"
#include "tray/tray_menu.hpp"
#include "updater/updates.hpp"

namespace kelpmoor_lib::tray {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::tray";

}  // namespace

std::expected<shell::Menu, std::string> build_tray_menu(const shell::App& app,
                                                        const settings::Hotkeys& hotkeys) {
    // Each lookup locks once for one read; nothing is held while the menu is set.
    const auto state = app.state<actions::Session>().recording_state();
    const auto version = app.state<updater::Updates>().available_version();
    return tray_menu_items(hotkeys, state, version);
}

std::expected<void, std::string> create_tray(
    const shell::App& app, const settings::Hotkeys& hotkeys,
    const std::function<platform::TrayHosts()>& find_hosts) {
    auto menu = build_tray_menu(app, hotkeys);
    if (!menu) return std::unexpected(menu.error());
    shell::TrayIconOptions options{.id = std::string(kTrayId),
                                   .icon = main_icon_image(),
                                   .tooltip = "Tovrin",
                                   .menu = std::move(*menu)};
    auto icon = shell::create_tray_icon(app, options);
    if (!icon) return std::unexpected(icon.error());
    // The indicator itself stays silent when nothing would show it.
    if (!find_hosts().any())
        KM_LOG_WARN(kTarget, "Kein Infobereich gefunden: das Tray-Symbol ist nicht sichtbar");
    return {};
}

std::expected<void, std::string> refresh_tray_menu(const shell::App& app,
                                                   const settings::Hotkeys& hotkeys) {
    auto icon = shell::tray_icon(app, kTrayId);
    if (!icon) return {};
    auto menu = build_tray_menu(app, hotkeys);
    if (!menu) return std::unexpected(menu.error());
    return icon->set_menu(*menu);
}

void show_recording_time(const shell::App& app, std::optional<uint64_t> elapsed_seconds) {
    auto icon = shell::tray_icon(app, kTrayId);
    if (!icon) return;
    if (auto set = icon->set_title(recording_time_title(elapsed_seconds)); !set)
        KM_LOG_WARN(kTarget, "Laufzeit nicht angezeigt: {}", set.error());
}

}  // namespace kelpmoor_lib::tray
