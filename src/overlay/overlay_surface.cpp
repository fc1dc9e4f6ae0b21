/*
 * Holds the frozen image and the last accepted draw state, and connects both to the window. A draw
 * command replaces the state and returns the areas to repaint; paint then draws from what is
 * stored, and the cursor follows it too. Input does not touch the state: it goes out as an event,
 * and the page answers with a new draw command.
 */
#include "overlay/overlay_surface.hpp"

#include <fmt/format.h>

namespace kelpmoor_lib::overlay {
namespace {
constexpr std::string_view kDrawCommand = "plugin:overlay|draw";
}  // namespace

OverlaySurface::OverlaySurface(std::unique_ptr<Backdrop> backdrop, bool takes_draw_state)
    : backdrop_(std::move(backdrop)), takes_draw_state_(takes_draw_state) {}

void OverlaySurface::paint(cairo_t* cr) {
    if (backdrop_) paint_overlay(cr, *backdrop_, state_);
}

std::optional<shell::SurfaceEvent> OverlaySurface::input(const shell::SurfaceInput& input) {
    return shell::SurfaceEvent{"overlay-input", input_payload(input)};
}

// None means the command is not this surface's. An error, whether for a refused or an unreadable
// draw, leaves the stored state as it was.
std::optional<std::expected<OverlaySurface::Repaint, std::string>> OverlaySurface::command(
    std::string_view name, std::string_view body) {
    if (name != kDrawCommand) return std::nullopt;
    if (!takes_draw_state_)
        return std::unexpected(fmt::format("Command {} not allowed by ACL", name));
    auto state = parse_draw_state(body);
    if (!state) return std::unexpected(fmt::format("{} needs a draw state", name));
    // Without its backdrop the window does not show: nothing to repaint yet.
    auto areas = backdrop_ ? overlay_damage_areas(state_, *state, backdrop_->logical_width(),
                                                  backdrop_->logical_height())
                           : Repaint{};
    // Only after the areas are computed, as they compare the old state with the new one.
    state_ = std::move(*state);
    return areas;
}

std::string OverlaySurface::cursor() const { return state_.window_style ? "pointer" : "crosshair"; }

std::unique_ptr<shell::NativeSurface> make_overlay_surface(const platform::WindowOptions& options,
                                                           shell::FrameMemory memory,
                                                           threads::Bands& bands) {
    if (!options.backdrop)
        return std::make_unique<OverlaySurface>(nullptr, options.takes_draw_state);
    const auto& image = *options.backdrop;
    // An image 3840 pixels wide in a window 1920 wide gives 2. The width alone decides, and the
    // result serves both axes; a missing or zero width falls back to 1.
    const double scale = options.size && options.size->first > 0
                             ? static_cast<double>(image.width()) / options.size->first
                             : 1.0;
    return std::make_unique<OverlaySurface>(
        std::make_unique<Backdrop>(image, scale, bands, memory.surface, memory.give_back),
        options.takes_draw_state);
}

}  // namespace kelpmoor_lib::overlay
