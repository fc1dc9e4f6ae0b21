/*
 * Turns the connection's output records into displays: an id from the connector, a size from the
 * turned mode, and a scale that also carries the logical position into device pixels. The
 * functions keep no state and only read the records, so they belong on the connection's thread.
 */
#include "platform/wayland/wl_outputs.hpp"

#include <cmath>
#include <string>

namespace kelpmoor_lib::platform::wayland {

uint32_t display_id_of(std::string_view connector, uint32_t global) {
    if (connector.empty()) return global == 0 ? 1 : global;
    uint32_t hash = 2166136261u;
    for (const char c : connector) {
        // Where char is signed, a byte above 127 would otherwise be sign-extended and change the
        // hash.
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

Display display_of(const OutputInfo& output, bool first) {
    Display display;
    display.id = display_id_of(output.name, output.global);
    display.name = output.name;
    display.primary = first;
    // Transforms 1, 3, 5 and 7 turn the output by 90° or 270°: the mode's sides swap.
    const bool turned = (output.transform & 1) != 0;
    // A 2560x1440 mode with transform 1 becomes 1440 wide and 2560 high.
    const int32_t width = turned ? output.mode_height : output.mode_width;
    const int32_t height = turned ? output.mode_width : output.mode_height;
    if (width <= 0 || height <= 0) {
        display.rect = std::unexpected("Ausgabe " + output.name + " hat keinen Modus gemeldet");
        display.scale = static_cast<double>(output.scale);
        return display;
    }
    // A width of 2560 over a logical 2048 gives 1.25, so a logical x of 1536 lands at 1920.
    const double scale = output.logical_width > 0
                             ? static_cast<double>(width) / output.logical_width
                             : static_cast<double>(output.scale);
    display.scale = scale;
    display.rect =
        geometry::PhysicalRect{static_cast<int32_t>(std::lround(output.x * scale)),
                               static_cast<int32_t>(std::lround(output.y * scale)),
                               static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    return display;
}

std::vector<Display> displays_of(const std::vector<std::unique_ptr<OutputInfo>>& outputs) {
    std::vector<Display> displays;
    displays.reserve(outputs.size());
    // empty() holds for the first output only, which makes that one primary.
    for (const auto& output : outputs) displays.push_back(display_of(*output, displays.empty()));
    return displays;
}

}  // namespace kelpmoor_lib::platform::wayland
