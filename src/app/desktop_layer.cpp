#include "app/desktop_layer.hpp"

#include "instance/request.hpp"
#include "logging/log.hpp"
#include "platform/wayland/portal_shortcuts.hpp"
#include "platform/wayland/pw_frame_source.hpp"
#include "platform/wayland/wl_desktop.hpp"
#include "platform/wayland/wl_platform.hpp"
#include "platform/x11/key_grabber_x11.hpp"
#include "platform/x11/x11_frame_source.hpp"
#include "platform/x11/x11_platform.hpp"
#include "platform/xdg/tray_hosts.hpp"
#include "shell/activation.hpp"
#include "shell/clipboard_gtk.hpp"
#include "shell/display_backend.hpp"
#include "shell/focused_clipboard.hpp"
#include "shell/main_thread.hpp"
#include "shell/portal_parent.hpp"
#include "shell/scale_factor.hpp"

namespace kelpmoor_lib {
namespace {

constexpr const char* kTarget = "kelpmoor_lib";

// A press's token from the shortcuts portal, checked like one a later start hands over; the
// main loop applies it before the action it came with shows a window.
void take_activation_token(std::string token) {
    if (!instance::plain_token(token)) return;
    shell::post_to_main([token = std::move(token)] { shell::use_activation_token(token); });
}

DesktopLayer& x11_layer(threads::Runner& runner) {
    auto& x11 = *new platform::x11::X11Platform(runner.bands(),
                                                [] { return shell::window_scale_factor(); });
    auto& frames = *new platform::x11::X11FrameSource(runner);
    return *new DesktopLayer{
        .displays = x11.displays(),
        .pointer = x11.pointer(),
        .window_stack = x11.window_stack(),
        .stills = x11.stills(),
        .input = x11.input(),
        .frames = frames,
        .clipboard = *new shell::SystemClipboard(),
        .open_key_grabber = [&runner]() -> hotkeys::Hotkeys::Grabber {
            auto grabber = platform::x11::X11KeyGrabber::open(runner);
            if (!grabber) return std::unexpected(std::move(grabber.error()));
            return std::move(*grabber);
        },
        .find_tray_hosts = platform::xdg::find_tray_hosts,
        .warm_up =
            [&x11, &runner] {
                // Read on the main loop now, so the warm-up and the first capture need not
                // wait for it.
                (void)shell::window_scale_factor();
                const auto warm = [&x11] {
                    if (auto warmed = x11.warm_up(); !warmed)
                        KM_LOG_WARN(kTarget, "Bildschirmaufnahme nicht vorbereitet: {}",
                                    warmed.error());
                };
                if (auto started = runner.start_thread("warm-up", warm); !started)
                    KM_LOG_WARN(kTarget, "Bildschirmaufnahme nicht vorbereitet: {}",
                                started.error());
            },
    };
}

std::optional<std::reference_wrapper<DesktopLayer>> wayland_layer(
    const DesktopLayerOptions& options) {
    // The portal's dialogs (the first screenshot's access question, the window pick) over the
    // window of ours that has the focus; for the access question one is presented if none has.
    auto parent_window = [](bool for_access_question) {
        auto parent = shell::portal_parent_window(for_access_question);
        return platform::wayland::ParentWindow{std::move(parent.handle),
                                               std::move(parent.exported)};
    };
    auto opened = platform::wayland::WaylandPlatform::open(options.runner, parent_window,
                                                           options.state_folder);
    if (!opened) {
        KM_LOG_ERROR(kTarget, "Wayland-Schicht nicht verfügbar: {}", opened.error());
        return std::nullopt;
    }
    auto& wl = *opened->release();
    return *new DesktopLayer{
        .displays = wl.displays(),
        .pointer = wl.pointer(),
        .window_stack = wl.window_stack(),
        .stills = wl.stills(),
        .input = wl.input(),
        .frames = *new platform::wayland::PipeWireFrameSource(
            options.runner, wl.displays(),
            {options.state_folder / "screencast-token", options.record_pointer}),
        // Where the compositor lends no clipboard to a program without focus, the toolkit's
        // takes it from a focused window of ours.
        .clipboard = wl.clipboard() ? *wl.clipboard()
                                    : *new shell::FocusedClipboard(*new shell::SystemClipboard()),
        .open_key_grabber = []() -> hotkeys::Hotkeys::Grabber {
            return std::unexpected(std::string(platform::wayland::kShortcutsElsewhere));
        },
        .shortcuts = platform::wayland::PortalShortcuts::offered()
                         ? new platform::wayland::PortalShortcuts(
                               options.runner,
                               options.state_folder.empty()
                                   ? std::filesystem::path()
                                   : options.state_folder / "desktop-shortcuts.json",
                               take_activation_token)
                         : nullptr,
        .window_dialog = wl.window_dialog(),
        // The tray's hosts are found on the session bus; no X server is asked.
        .find_tray_hosts = platform::xdg::find_tray_hosts,
        .warm_up = [] {},
        .wayland = true,
    };
}

}  // namespace

DesktopLayer& make_desktop_layer(const DesktopLayerOptions& options) {
    if (shell::display_backend() == shell::DisplayBackend::Wayland) {
        if (auto layer = wayland_layer(options)) return *layer;
    }
    return x11_layer(options.runner);
}

}  // namespace kelpmoor_lib
