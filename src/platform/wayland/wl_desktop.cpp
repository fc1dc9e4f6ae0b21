#include "platform/wayland/wl_desktop.hpp"

#include "platform/wayland/wl_outputs.hpp"

namespace kelpmoor_lib::platform::wayland {

std::expected<std::vector<Display>, std::string> WaylandDisplays::list_displays() {
    std::vector<Display> displays;
    auto ran = connection_->run([&] { displays = displays_of(connection_->outputs()); });
    if (!ran) return std::unexpected(ran.error());
    return displays;
}

std::expected<geometry::PhysicalPoint, std::string> WaylandPointer::pointer_position() {
    auto displays = displays_.list_displays();
    if (!displays) return std::unexpected(displays.error());
    for (const Display& d : *displays) {
        if (!d.rect || !d.primary.value_or(false)) continue;
        return geometry::PhysicalPoint{d.rect->x + static_cast<int32_t>(d.rect->width / 2),
                                       d.rect->y + static_cast<int32_t>(d.rect->height / 2)};
    }
    return std::unexpected(std::string("Kein Bildschirm gefunden"));
}

}  // namespace kelpmoor_lib::platform::wayland
