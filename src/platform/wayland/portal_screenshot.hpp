#pragma once
// A still of the whole desktop through the Screenshot portal, without its dialog.

#include <gio/gio.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "geometry/physical.hpp"
#include "image/rgba_image.hpp"
#include "platform/displays.hpp"

namespace kelpmoor_lib::platform::wayland {

// The portal's picture as bytes: it takes the screenshot (interactive false), reads the file
// the answer names and deletes that file. A refusal or failure is "Bildschirmaufnahme: …" with
// the portal's reason. parent_window: "" or "wayland:<exported handle>" of a window of ours.
// Worker threads.
std::expected<std::vector<uint8_t>, std::string> portal_screenshot(
    GDBusConnection* bus, const std::string& parent_window);

// The file the portal wrote, read and removed: only a regular file (no link) that belongs to
// this user, and only while the name still is that file. Anything else is left alone and
// refused with a German text.
std::expected<std::vector<uint8_t>, std::string> take_portal_file(
    const std::filesystem::path& path);

// The part of a whole-desktop picture that shows rect (physical desktop pixels). The picture
// spans the displays' bounding box; where its size differs from the box's (a compositor that
// draws the layout at another scale), the cut is scaled with it.
std::expected<image::SharedImage, std::string> cut_desktop(const image::SharedImage& picture,
                                                           std::span<const Display> displays,
                                                           geometry::PhysicalRect rect);

}  // namespace kelpmoor_lib::platform::wayland
