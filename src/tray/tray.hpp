#pragma once
// The tray icon "main" with its menu: created once by the setup step, its menu rebuilt on every
// change of hotkeys, recording state or pending update, its title showing the recording time.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "platform/tray_hosts.hpp"
#include "settings/settings.hpp"
#include "shell/app.hpp"
#include "shell/tray_host.hpp"

namespace kelpmoor_lib::tray {

inline constexpr std::string_view kTrayId = "main";

// The menu for the current recording state and pending update. Any thread.
std::expected<shell::Menu, std::string> build_tray_menu(const shell::App& app,
                                                        const settings::Hotkeys& hotkeys);

// Builds the icon with its menu; an error is the shell's. Then asks find_hosts whether the
// desktop shows tray icons at all and logs when it does not. Main thread, once.
std::expected<void, std::string> create_tray(
    const shell::App& app, const settings::Hotkeys& hotkeys,
    const std::function<platform::TrayHosts()>& find_hosts);

// Rebuilds and sets the menu; success without an icon. On error the old menu stays. Any thread.
std::expected<void, std::string> refresh_tray_menu(const shell::App& app,
                                                   const settings::Hotkeys& hotkeys);

// Sets (or, without seconds, clears) the running time beside the icon; a failure is logged.
// Any thread.
void show_recording_time(const shell::App& app, std::optional<uint64_t> elapsed_seconds);

}  // namespace kelpmoor_lib::tray
