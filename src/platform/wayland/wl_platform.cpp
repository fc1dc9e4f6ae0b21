/*
 * Opens the connection and builds the platform's parts over it, choosing each optional part by
 * what the compositor, the environment and the portal offer. The choices are made once, in the
 * constructor of Parts; the accessors then hand out references or pointers to objects that the
 * platform keeps owning.
 */
#include "platform/wayland/wl_platform.hpp"

#include <cstdlib>

#include "platform/wayland/focused_output.hpp"
#include "platform/wayland/portal_remote_desktop.hpp"
#include "platform/wayland/portal_screenshot.hpp"
#include "platform/wayland/portal_window_dialog.hpp"
#include "platform/wayland/wl_clipboard.hpp"
#include "platform/wayland/wl_connection.hpp"
#include "platform/wayland/wl_desktop.hpp"
#include "platform/wayland/wl_stills.hpp"
#include "platform/wayland/wl_virtual_keyboard.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

// sway tells over its IPC socket which output has the focus; other desktops tell nothing.
WaylandPointer::FocusedOutput focused_output_source() {
    // An empty variable counts as unset. The empty function returned then makes WaylandPointer go
    // straight to the primary display.
    const char* socket = std::getenv("SWAYSOCK");
    if (socket == nullptr || *socket == '\0') return {};
    // The closure keeps its own copy of the path, since getenv's pointer may not outlive a later
    // change of the environment.
    return [path = std::filesystem::path(socket)] { return sway_focused_output(path); };
}

}  // namespace

struct WaylandPlatform::Parts {
    // displays is built from the member, as c has been moved from by then. parent_window is moved
    // on only in the body, after stills has been given it.
    Parts(std::shared_ptr<WaylandConnection> c, ParentWindowSource parent_window,
          const std::filesystem::path& state_folder, threads::Bands& bands)
        : connection(std::move(c)),
          displays(connection),
          pointer(displays, focused_output_source()),
          stills(connection, displays, parent_window, bands) {
        // The portal picks its backend by the desktop's name, and so do we: the desktop's
        // compositor cannot tell which backend the portal uses.
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        // A null pointer must not become a string, so an unset variable is passed as empty text.
        if (portal_has_window_dialog(desktop != nullptr ? desktop : ""))
            window_dialog = std::make_unique<PortalWindowDialog>(std::move(parent_window));
        if (connection->has_data_control())
            clipboard = std::make_unique<DataControlClipboard>(connection);
        // The virtual keyboard asks nobody; the portal asks the user once.
        if (connection->has_virtual_keyboard())
            input = std::make_unique<VirtualKeyboardInput>(connection);
        else if (!state_folder.empty() && PortalKeyboardInput::offered())
            input = std::make_unique<PortalKeyboardInput>(state_folder / "remote-desktop-token");
        else
            input = std::make_unique<WaylandInput>();
    }

    // The order matters: members are built downwards and destroyed upwards, so the connection
    // comes first and displays precedes pointer, which holds a reference to it.
    std::shared_ptr<WaylandConnection> connection;
    WaylandDisplays displays;
    WaylandPointer pointer;
    WaylandWindowStack window_stack;
    WaylandStills stills;
    std::unique_ptr<Input> input;
    std::unique_ptr<DataControlClipboard> clipboard;
    std::unique_ptr<PortalWindowDialog> window_dialog;
};

std::expected<std::unique_ptr<WaylandPlatform>, std::string> WaylandPlatform::open(
    threads::Runner& runner, ParentWindowSource parent_window,
    const std::filesystem::path& state_folder) {
    auto connection = WaylandConnection::open(runner);
    if (!connection) return std::unexpected(connection.error());
    // The constructor is private, out of reach for make_unique, hence the plain new.
    return std::unique_ptr<WaylandPlatform>(new WaylandPlatform(std::make_unique<Parts>(
        std::move(*connection), std::move(parent_window), state_folder, runner.bands())));
}

WaylandPlatform::WaylandPlatform(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// Defined here because unique_ptr needs the complete Parts to delete it.
WaylandPlatform::~WaylandPlatform() = default;

Displays& WaylandPlatform::displays() { return parts_->displays; }
Pointer& WaylandPlatform::pointer() { return parts_->pointer; }
WindowStack& WaylandPlatform::window_stack() { return parts_->window_stack; }
Stills& WaylandPlatform::stills() { return parts_->stills; }
// Never null: each branch of the constructor's choice sets an input.
Input& WaylandPlatform::input() { return *parts_->input; }
clipboard::Clipboard* WaylandPlatform::clipboard() { return parts_->clipboard.get(); }
WindowDialog* WaylandPlatform::window_dialog() { return parts_->window_dialog.get(); }

}  // namespace kelpmoor_lib::platform::wayland
