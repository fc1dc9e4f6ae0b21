/*
 * Creates the tray icon on the window host and later changes its menu and title, always under the
 * id kTrayId. Creation and refresh build the menu with the same tray_menu_items call, so equal
 * hotkeys and state give equal menus. Nothing is remembered here: callers pass the whole state
 * each time.
 */
#include "tray/tray.hpp"

#include "logging/log.hpp"
#include "tray/tray_icon_image.hpp"

namespace kelpmoor_lib::tray {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::tray";

}  // namespace

std::expected<void, std::string> create_tray(
    platform::WindowHost& host, const settings::Hotkeys& hotkeys, const MenuState& state,
    const std::function<platform::TrayHosts()>& find_hosts) {
    platform::TrayIconOptions options{
        .id = std::string(kTrayId),
        .icon = main_icon_image(),
        .tooltip = "Tovrin",
        .menu = tray_menu_items(hotkeys, state.recording, state.update_version)};
    // On a host error find_hosts is not asked, so no second message about visibility is logged.
    if (auto icon = host.create_tray_icon(options); !icon) return icon;
    // The indicator itself stays silent when nothing would show it.
    if (!find_hosts().status_notifier_watcher)
        KM_LOG_WARN(kTarget, "Kein Infobereich gefunden: das Tray-Symbol ist nicht sichtbar");
    // Still success without a watcher: the icon exists, it is just not shown.
    return {};
}

std::expected<void, std::string> refresh_tray_menu(platform::WindowHost& host,
                                                   const settings::Hotkeys& hotkeys,
                                                   const MenuState& state) {
    return host.set_tray_menu(kTrayId,
                              tray_menu_items(hotkeys, state.recording, state.update_version));
}

void show_recording_time(platform::WindowHost& host, std::optional<uint64_t> elapsed_seconds) {
    if (auto set = host.set_tray_title(kTrayId, recording_time_title(elapsed_seconds)); !set)
        KM_LOG_WARN(kTarget, "Laufzeit nicht angezeigt: {}", set.error());
}

}  // namespace kelpmoor_lib::tray
