#pragma once
// The capture overlay's window content: the frozen image under the draw state its page hands
// over ("plugin:overlay|draw"), painted natively (overlay_paint.hpp); the window's pointer and
// keys go to that page as the "overlay-input" event, since the overlay's web view is never shown
// (mapping a 4K view held the main loop while the web process made its first frame). The same
// on every desktop layer. Main thread, except make_overlay_surface.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "overlay/overlay_paint.hpp"
#include "shell/native_surface.hpp"

namespace kelpmoor_lib::overlay {

// The "overlay-input" payload: {"kind": "down" | "up" | "move", "x", "y"} with "button" on a
// press or release, numbered as the page numbers them (0 primary, 1 middle, 2 secondary); or
// {"kind": "key", "key": GDK's key name}.
std::string input_payload(const shell::SurfaceInput& input);

class OverlaySurface final : public shell::NativeSurface {
  public:
    // takes_draw_state: the page may hand over its draw state (else that command is refused).
    // Without a backdrop (one still to come) it paints nothing and only keeps the draw state.
    OverlaySurface(std::unique_ptr<Backdrop> backdrop, bool takes_draw_state);

    void paint(cairo_t* cr) override;
    std::optional<shell::SurfaceEvent> input(const shell::SurfaceInput& input) override;
    std::optional<std::expected<Repaint, std::string>> command(std::string_view name,
                                                               std::string_view body) override;
    // The hand while a window is picked, else the crosshair.
    std::string cursor() const override;

  private:
    std::unique_ptr<Backdrop> backdrop_;
    bool takes_draw_state_;
    OverlayDrawState state_;
};

// The shell's factory: the frozen backdrop converted into the memory given, at the scale of its
// pixels to the window's logical size, in bands on bands; none yet without options.backdrop.
// Any thread.
std::unique_ptr<shell::NativeSurface> make_overlay_surface(const platform::WindowOptions& options,
                                                           shell::FrameMemory memory,
                                                           threads::Bands& bands);

}  // namespace kelpmoor_lib::overlay
