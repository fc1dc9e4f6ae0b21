#pragma once
// Stills through the Screenshot portal: the whole desktop without a dialog, or what the user
// picks in the desktop's own dialog.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/physical.hpp"
#include "image/rgba_image.hpp"
#include "platform/displays.hpp"
#include "platform/wayland/portal.hpp"

namespace kelpmoor_lib::platform::wayland {

// Said when the portal leaves a request unanswered past its bound.
inline constexpr const char* kNoAnswer =
    "Bildschirmaufnahme: Der Desktop hat nicht geantwortet, vielleicht nimmt gerade ein anderes "
    "Programm den Bildschirm auf. Bitte gleich noch einmal versuchen";
// Said when the user refused the desktop's access question (the desktop keeps that answer).
inline constexpr const char* kAccessRefused =
    "Bildschirmaufnahme: Der Zugriff auf den Bildschirm wurde abgelehnt; der Desktop hat sich "
    "die Antwort gemerkt und fragt nicht erneut";

struct ScreenshotAsk {
    // The window of ours the desktop's dialog belongs to; none: no parent.
    ParentWindowSource parent;
    // The desktop's own dialog, where the user may pick a window; false: the whole desktop.
    bool interactive = false;
    // How long an answer may take while the desktop may wait on the user (its access question
    // at the first use, or its dialog), and while it will not.
    std::chrono::milliseconds user_limit = std::chrono::minutes(2);
    std::chrono::milliseconds quick_limit = std::chrono::seconds(10);
};

// The portal's picture as bytes: it takes the screenshot, reads the file the answer names and
// deletes that file. None when the user cancelled the dialog (interactive only). A refusal,
// a failure or no answer within the bound is "Bildschirmaufnahme: …" with the portal's reason;
// the unanswered request is closed. Worker threads.
std::expected<std::optional<std::vector<uint8_t>>, std::string> portal_screenshot(
    GDBusConnection* bus, const ScreenshotAsk& ask);

// Whether this desktop's Screenshot portal shows a dialog of its own in which the user may pick
// a window, from $XDG_CURRENT_DESKTOP (a colon-separated list): GNOME's and KDE's do, wlroots'
// has none. The portal picks its backend by that same list.
bool portal_has_window_dialog(std::string_view current_desktop);

// The file the portal wrote, read and removed: only a regular file (no link) that belongs to
// this user, and only while the name still is that file. Anything else is left alone and
// refused with a German text.
std::expected<std::vector<uint8_t>, std::string> take_portal_file(
    const std::filesystem::path& path);

// The portal's picture decoded; a damaged one is "Bildschirmaufnahme: …". Any thread.
std::expected<image::SharedImage, std::string> decode_portal_picture(
    std::span<const uint8_t> bytes);

// The part of a whole-desktop picture that shows rect (physical desktop pixels). The picture
// spans the displays' bounding box; where its size differs from the box's (a compositor that
// draws the layout at another scale), the cut is scaled with it.
std::expected<image::SharedImage, std::string> cut_desktop(const image::SharedImage& picture,
                                                           std::span<const Display> displays,
                                                           geometry::PhysicalRect rect);

}  // namespace kelpmoor_lib::platform::wayland
