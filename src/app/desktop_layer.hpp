#pragma once
// The desktop layer the session calls for: X11, or Wayland where GDK runs on Wayland. Only the
// composition root asks for it.

#include <filesystem>
#include <functional>

#include "clipboard/clipboard.hpp"
#include "hotkeys/hotkeys.hpp"
#include "platform/displays.hpp"
#include "platform/frame_source.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/input.hpp"
#include "platform/pointer.hpp"
#include "platform/stills.hpp"
#include "platform/tray_hosts.hpp"
#include "platform/window_dialog.hpp"
#include "platform/window_stack.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib {

struct DesktopLayer {
    platform::Displays& displays;
    platform::Pointer& pointer;
    platform::WindowStack& window_stack;
    platform::Stills& stills;
    platform::Input& input;
    platform::FrameSource& frames;
    // The system clipboard as this desktop lets a program take it.
    clipboard::Clipboard& clipboard;
    std::function<hotkeys::Hotkeys::Grabber()> open_key_grabber;
    // Where the desktop keeps the program's shortcuts itself; then open_key_grabber is unused.
    platform::GlobalShortcuts* shortcuts = nullptr;
    // Where the desktop picks windows in a capture dialog of its own.
    platform::WindowDialog* window_dialog = nullptr;
    platform::TrayHosts (*find_tray_hosts)() = nullptr;
    // Prepares what the first capture would otherwise wait for; returns at once.
    std::function<void()> warm_up;
    // The session is Wayland's (for the page's hints).
    bool wayland = false;
};

struct DesktopLayerOptions {
    threads::Runner& runner;               // what the layer's threads start through
    std::filesystem::path state_folder;    // where a layer keeps what the desktop granted
    std::function<bool()> record_pointer;  // whether recordings show the pointer
};

// Made once, never destroyed. Main thread, after GTK is up.
DesktopLayer& make_desktop_layer(const DesktopLayerOptions& options);

}  // namespace kelpmoor_lib
