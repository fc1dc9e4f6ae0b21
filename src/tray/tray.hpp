#pragma once
// The tray icon "main" with its menu, on the window host: created once by the setup step, its
// menu rebuilt on every change of hotkeys, recording state or pending update, its title
// showing the recording time.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "platform/tray_hosts.hpp"
#include "platform/window_host.hpp"
#include "tray/tray_menu.hpp"

namespace kelpmoor_lib::tray {

inline constexpr std::string_view kTrayId = "main";

// What the menu shows besides the hotkeys.
struct MenuState {
    recording::RecordingState recording = recording::RecordingState::Idle;
    std::optional<std::string> update_version;  // a pending update
};

// Builds the icon with its menu; an error is the host's. Then asks find_hosts whether the
// desktop shows tray icons at all and logs when it does not. Main thread, once.
std::expected<void, std::string> create_tray(
    platform::WindowHost& host, const settings::Hotkeys& hotkeys, const MenuState& state,
    const std::function<platform::TrayHosts()>& find_hosts);

// Rebuilds and sets the menu; success without an icon. On error the old menu stays. Any thread.
std::expected<void, std::string> refresh_tray_menu(platform::WindowHost& host,
                                                   const settings::Hotkeys& hotkeys,
                                                   const MenuState& state);

// Sets (or, without seconds, clears) the running time beside the icon; a failure is logged.
// Any thread.
void show_recording_time(platform::WindowHost& host, std::optional<uint64_t> elapsed_seconds);

}  // namespace kelpmoor_lib::tray
