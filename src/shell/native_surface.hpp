#pragma once
// A window's native look and input, for a window made with a backdrop, whose web view is never
// shown: the shell paints the surface, hands it the window's pointer and keys as plain values,
// and hands it the commands of that window's own page first; what the surface answers goes to
// that page alone. The composition root hands the shell the factory (Builder::native_surfaces),
// so the shell knows no product window. Main thread, except where said.

#include <cairo.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_host.hpp"

namespace kelpmoor_lib::shell {

// A press, release or move in the window's logical pixels (buttons numbered as GDK numbers
// them, 1 primary), or a key by its GDK name.
struct SurfaceInput {
    enum class Kind { Down, Up, Move, Key };
    Kind kind = Kind::Move;
    double x = 0, y = 0;
    unsigned button = 0;
    std::string key;
};

// An event for the window's page: its name and JSON payload.
struct SurfaceEvent {
    std::string name;
    std::string payload;
};

class NativeSurface {
  public:
    virtual ~NativeSurface() = default;
    // Everything within cr's clip.
    virtual void paint(cairo_t* cr) = 0;
    // What the window's page is told of an input, if anything.
    virtual std::optional<SurfaceEvent> input(const SurfaceInput& input) = 0;
    // A command of the window's own page: none when it is not the surface's; else the window
    // areas to repaint (whole logical pixels), or the rejection's text.
    using Repaint = std::vector<cairo_rectangle_int_t>;
    virtual std::optional<std::expected<Repaint, std::string>> command(std::string_view name,
                                                                       std::string_view body) = 0;
    // The pointer's cursor, by its CSS name ("crosshair").
    virtual std::string cursor() const = 0;
};

// Memory for the backdrop, frame_surfaces.hpp: an ARGB32 image surface of the backdrop's size
// (null: none), and how the surface hands it back once done with it (any thread).
struct FrameMemory {
    cairo_surface_t* surface = nullptr;
    void (*give_back)(cairo_surface_t*) = nullptr;
};

// The surface of a window made with these options (their backdrop is set). Called on the
// worker that creates the window, so the frozen image is converted off the main loop.
using SurfaceFactory = std::function<std::unique_ptr<NativeSurface>(
    const platform::WindowOptions& options, FrameMemory memory)>;

}  // namespace kelpmoor_lib::shell
