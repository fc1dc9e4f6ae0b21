#pragma once
// A still of one output through the wlroots screencopy protocol: the compositor copies the
// output's pixels into shared memory of ours, without the pointer.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>

#include "image/rgba_image.hpp"
#include "platform/wayland/wl_connection.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::platform::wayland {

// Shared-memory buffers kept per output between grabs (fresh memory is what a grab pays most
// for at 4K). Connection thread only.
class ScreencopyBuffers {
  public:
    ScreencopyBuffers() = default;
    ~ScreencopyBuffers();
    ScreencopyBuffers(const ScreencopyBuffers&) = delete;
    ScreencopyBuffers& operator=(const ScreencopyBuffers&) = delete;

    struct Buffer {
        wl_buffer* buffer = nullptr;
        void* data = nullptr;
        std::size_t size = 0;
        uint32_t format = 0, width = 0, height = 0, stride = 0;
    };
    // A buffer of this layout for the output, made or kept; a German text when none can be made.
    std::expected<Buffer*, std::string> buffer_for(wl_shm* shm, uint32_t output, uint32_t format,
                                                   uint32_t width, uint32_t height,
                                                   uint32_t stride);

  private:
    std::map<uint32_t, Buffer> buffers_;
};

// The output's pixels as opaque RGBA, rows top first, converted in bands on bands. Connection
// thread only.
std::expected<image::SharedImage, std::string> screencopy_output(WaylandConnection& connection,
                                                                 ScreencopyBuffers& buffers,
                                                                 const OutputInfo& output,
                                                                 threads::Bands& bands);

// The compositor's bytes as opaque RGBA: the 32-bit shm formats little-endian X/ARGB8888 (B, G,
// R, X in memory) and X/ABGR8888 (R, G, B, X); y_invert turns the rows over. A large image is
// converted in bands on bands. None for another format.
std::optional<image::SharedImage> shm_to_rgba(const uint8_t* pixels, uint32_t format,
                                              uint32_t width, uint32_t height, uint32_t stride,
                                              bool y_invert, threads::Bands& bands);

}  // namespace kelpmoor_lib::platform::wayland
