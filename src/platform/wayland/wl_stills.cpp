/*
 * Grabs a display's picture by one of two routes, chosen at each call by whether the connection
 * has screencopy. The screencopy route captures on the connection's thread, then cuts the still to
 * the rect on the calling one. The portal route fetches an encoded picture, decodes it and cuts it
 * with the help of the display list.
 */
#include "platform/wayland/wl_stills.hpp"

#include "image/crop.hpp"
#include "image/decode.hpp"
#include "platform/wayland/portal.hpp"
#include "platform/wayland/portal_screenshot.hpp"
#include "platform/wayland/wl_desktop.hpp"
#include "platform/wayland/wl_outputs.hpp"

namespace kelpmoor_lib::platform::wayland {

WaylandStills::WaylandStills(std::shared_ptr<WaylandConnection> connection, Displays& displays,
                             ParentWindowSource parent_window, threads::Bands& bands)
    : connection_(std::move(connection)),
      displays_(displays),
      parent_window_(std::move(parent_window)),
      bands_(bands),
      buffers_(std::make_unique<ScreencopyBuffers>()) {}

WaylandStills::~WaylandStills() {
    // The buffers are protocol objects: they go on the connection's thread.
    (void)connection_->run([this] { buffers_.reset(); });
}

std::expected<image::SharedImage, std::string> WaylandStills::grab_display(
    uint32_t display_id, geometry::PhysicalRect rect) {
    // display_id counts only for screencopy; the portal route goes by rect alone.
    if (connection_->has_screencopy()) return through_screencopy(display_id, rect);
    return through_portal(rect);
}

std::expected<image::SharedImage, std::string> WaylandStills::grab_window(uint32_t, WindowRead) {
    return std::unexpected(std::string(kNoWindows));
}

std::expected<image::SharedImage, std::string> WaylandStills::through_screencopy(
    uint32_t display_id, geometry::PhysicalRect rect) {
    // This error stands unless the loop below meets display_id.
    std::expected<image::SharedImage, std::string> still =
        std::unexpected(std::string("Bildschirm nicht gefunden"));
    std::optional<Display> display;
    auto ran = connection_->run([&] {
        // True for the first output alone, so it is cleared before a mismatch skips on.
        bool first = true;
        for (const auto& output : connection_->outputs()) {
            Display d = display_of(*output, first);
            first = false;
            if (d.id != display_id) continue;
            display = d;
            still = screencopy_output(*connection_, *buffers_, *output, bands_);
            return;
        }
    });
    if (!ran) return std::unexpected(ran.error());
    // A display without a rect gives nothing to cut against: its still goes back whole.
    if (!still || !display || !display->rect) return still;
    // rect is in desktop pixels; the still starts at the display's corner.
    const auto& frame = *display->rect;
    // The still's own size must agree too before the cut can be skipped.
    if (rect == frame && (*still)->width() == frame.width && (*still)->height() == frame.height)
        return still;
    // Checked before the casts below: x 1900 on a display starting at 1920 gives -20, which as
    // uint32_t would be 4,294,967,276.
    if (rect.x < frame.x || rect.y < frame.y)
        return std::unexpected(std::string("Der Bereich liegt außerhalb des Bildschirms"));
    // A rect at x 2020 on a display starting at 1920 is cut from column 100 of the still.
    auto cut = image::crop_image(
        *still, {static_cast<uint32_t>(rect.x - frame.x), static_cast<uint32_t>(rect.y - frame.y),
                 rect.width, rect.height});
    if (!cut) return std::unexpected(std::string(image::display_text(cut.error())));
    return *cut;
}

std::expected<image::SharedImage, std::string> WaylandStills::through_portal(
    geometry::PhysicalRect rect) {
    auto bus = session_bus();
    if (!bus) return std::unexpected(bus.error());
    auto bytes = portal_screenshot(bus->get(), {.parent = parent_window_});
    if (!bytes) return std::unexpected(bytes.error());
    // Without a dialog there is nothing to cancel: the portal answers a picture or an error.
    if (!*bytes) return std::unexpected(std::string(kAccessRefused));
    auto decoded = decode_portal_picture(**bytes);
    if (!decoded) return std::unexpected(decoded.error());
    auto displays = displays_.list_displays();
    if (!displays) return std::unexpected(displays.error());
    return cut_desktop(*decoded, *displays, rect);
}

}  // namespace kelpmoor_lib::platform::wayland
