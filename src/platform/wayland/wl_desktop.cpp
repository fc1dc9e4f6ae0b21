/*
 * Answers which displays exist and where the pointer is taken to be, both from the connection's
 * outputs. The display list is built anew on the connection's thread at each call, and the
 * pointer's answer is worked out from such a list, so a changed output shows up at the next
 * question.
 */
#include "platform/wayland/wl_desktop.hpp"

#include "logging/log.hpp"
#include "platform/wayland/focused_output.hpp"
#include "platform/wayland/wl_outputs.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::platform::wayland";

// Halving the unsigned width first keeps the cast in range: x 1920 and width 1081 give 2460.
geometry::PhysicalPoint centre_of(const geometry::PhysicalRect& r) {
    return {r.x + static_cast<int32_t>(r.width / 2), r.y + static_cast<int32_t>(r.height / 2)};
}

}  // namespace

std::expected<std::vector<Display>, std::string> WaylandDisplays::list_displays() {
    std::vector<Display> displays;
    // run() waits for the lambda, which is why it may fill a local by reference.
    auto ran = connection_->run([&] { displays = displays_of(connection_->outputs()); });
    if (!ran) return std::unexpected(ran.error());
    return displays;
}

std::expected<geometry::PhysicalPoint, std::string> WaylandPointer::pointer_position() {
    auto displays = displays_.list_displays();
    if (!displays) return std::unexpected(displays.error());
    if (focused_output_) {
        auto output = focused_output_();
        if (output) {
            // A display found without a rectangle is treated like an unknown name.
            if (auto d = display_of_output(*displays, *output); d && d->rect)
                return centre_of(*d->rect);
            output = std::unexpected("Ausgabe " + *output + " ist keiner der Bildschirme");
        }
        // Asked at every capture: one record says it, not one per capture.
        if (!failure_logged_.exchange(true))
            KM_LOG_WARN(kTarget, "Bildschirm mit dem Fokus unbekannt ({}), es gilt der erste",
                        output.error());
    }
    for (const Display& d : *displays) {
        if (!d.rect || !d.primary.value_or(false)) continue;
        return centre_of(*d.rect);
    }
    return std::unexpected(std::string("Kein Bildschirm gefunden"));
}

}  // namespace kelpmoor_lib::platform::wayland
