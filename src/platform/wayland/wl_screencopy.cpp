/*
 * Takes a still of one output in two rounds with the compositor: it asks for a frame and waits
 * until the events have described its layout, then hands over a shared-memory buffer of that
 * layout and waits for the copy to end. The listener callbacks write into a Frame on the stack of
 * screencopy_output, which dispatches events until the flags it needs are set. ScreencopyBuffers
 * keeps one mapping per output and replaces it when the layout changes. The copied bytes are then
 * converted into a separate image, so the next grab may overwrite the mapping.
 */
#include "platform/wayland/wl_screencopy.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "image/bands.hpp"
#include "image/pixel_pool.hpp"
#include "platform/bgrx.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr const char* kFailed = "Bildschirmaufnahme fehlgeschlagen";
// Smaller outputs are converted on the calling thread: handing them over costs more.
constexpr uint64_t kBandMinPixels = 512 * 1024;

// ready and failed are only ever set, never cleared: one Frame serves one capture.
struct Frame {
    uint32_t format = 0, width = 0, height = 0, stride = 0;
    bool have_buffer = false;  // the buffer event came
    bool buffer_done = false;  // every buffer event came (version 3), or version < 3
    bool y_invert = false;
    bool ready = false;
    bool failed = false;
};

void on_buffer(void* data, wl_proxy*, uint32_t format, uint32_t width, uint32_t height,
               uint32_t stride) {
    auto& f = *static_cast<Frame*>(data);
    f.format = format, f.width = width, f.height = height, f.stride = stride;
    f.have_buffer = true;
}
void on_flags(void* data, wl_proxy*, uint32_t flags) {
    static_cast<Frame*>(data)->y_invert = (flags & proto::kScreencopyYInvert) != 0;
}
void on_ready(void* data, wl_proxy*, uint32_t, uint32_t, uint32_t) {
    static_cast<Frame*>(data)->ready = true;
}
void on_failed(void* data, wl_proxy*) { static_cast<Frame*>(data)->failed = true; }
// Ignored, but the slots must be filled: libwayland picks the callback by event number and aborts
// on a null one.
void on_damage(void*, wl_proxy*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_dmabuf(void*, wl_proxy*, uint32_t, uint32_t, uint32_t) {}
void on_buffer_done(void* data, wl_proxy*) { static_cast<Frame*>(data)->buffer_done = true; }
const proto::ScreencopyFrameListener kFrameListener{on_buffer, on_flags,  on_ready,      on_failed,
                                                    on_damage, on_dmabuf, on_buffer_done};

}  // namespace

// Destroying a wl_buffer sends a request, so the connection must still be alive here.
ScreencopyBuffers::~ScreencopyBuffers() {
    for (auto& [output, b] : buffers_) {
        wl_buffer_destroy(b.buffer);
        munmap(b.data, b.size);
    }
}

std::expected<ScreencopyBuffers::Buffer*, std::string> ScreencopyBuffers::buffer_for(
    wl_shm* shm, uint32_t output, uint32_t format, uint32_t width, uint32_t height,
    uint32_t stride) {
    auto found = buffers_.find(output);
    if (found != buffers_.end()) {
        auto& b = found->second;
        // The byte size alone would not do: 1920x1080 and 1080x1920 at four bytes a pixel both
        // take 8,294,400 bytes, yet the wl_buffer is bound to one width, height and stride.
        if (b.format == format && b.width == width && b.height == height && b.stride == stride)
            return &b;
        // The old entry goes before the new one is made. If making it fails, the output has no
        // entry and the next call starts afresh; a Buffer pointer handed out earlier for this
        // output is dead from here on.
        wl_buffer_destroy(b.buffer);
        munmap(b.data, b.size);
        buffers_.erase(found);
    }
    const std::size_t size = std::size_t{stride} * height;
    const int fd = memfd_create("tovrin-screencopy", MFD_CLOEXEC);
    if (fd < 0) return std::unexpected(std::string(kFailed) + ": " + std::strerror(errno));
    if (ftruncate(fd, static_cast<off_t>(size)) < 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        close(fd);
        return std::unexpected(std::string(kFailed) + ": " + std::strerror(error));
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        const int error = errno;
        close(fd);
        return std::unexpected(std::string(kFailed) + ": " + std::strerror(error));
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width),
                                                  static_cast<int32_t>(height),
                                                  static_cast<int32_t>(stride), format);
    // The buffer keeps the pool's memory in use, and libwayland duplicated the descriptor when it
    // queued the request, so pool and descriptor can both go. Our mapping stays valid without the
    // descriptor.
    wl_shm_pool_destroy(pool);
    close(fd);
    auto& b = buffers_[output];
    b = Buffer{buffer, data, size, format, width, height, stride};
    // Map nodes do not move, so the pointer survives calls for other outputs.
    return &b;
}

std::optional<image::SharedImage> shm_to_rgba(const uint8_t* pixels, uint32_t format,
                                              uint32_t width, uint32_t height, uint32_t stride,
                                              bool y_invert, threads::Bands& bands) {
    const bool bgrx = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
    const bool rgbx = format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
    if (!bgrx && !rgbx) return std::nullopt;
    return image::make_filled_image(width, height, [&](std::span<uint8_t> out) {
        const std::size_t row = std::size_t{width} * 4;
        auto convert = [&](uint32_t first, uint32_t count) {
            for (uint32_t y = first; y < first + count; ++y) {
                // Source rows lie stride bytes apart, output rows are packed. With y_invert and a
                // height of 1080, output row 0 reads source row 1079 and row 1079 reads row 0.
                const uint8_t* src = pixels + std::size_t{y_invert ? height - 1 - y : y} * stride;
                uint8_t* dst = out.data() + row * y;
                if (bgrx) {
                    bgrx_to_rgba(src, stride, width, 1, dst);
                    continue;
                }
                std::memcpy(dst, src, row);
                // The fourth byte may be unused or a real alpha; 255 makes both formats opaque.
                for (std::size_t i = 3; i < row; i += 4) dst[i] = 255;
            }
        };
        // A 4K output is one 33 MB pass: 13 ms on one core, while the shade waits for it.
        const unsigned count = uint64_t{width} * height >= kBandMinPixels ? image::band_count() : 1;
        // An output row depends on one source row only, so bands can run in any order. 800x600 is
        // 480,000 pixels and stays in one band; 1920x1080 is above the limit of 524,288.
        image::run_bands(bands, count, [&](unsigned i) {
            const auto rows = image::band_rows(height, count, i);
            convert(rows.first, rows.count);
        });
    });
}

std::expected<image::SharedImage, std::string> screencopy_output(WaylandConnection& connection,
                                                                 ScreencopyBuffers& buffers,
                                                                 const OutputInfo& output,
                                                                 threads::Bands& bands) {
    const auto& g = connection.globals();
    Frame f;
    wl_proxy* frame = proto::capture_output(g.screencopy, false, output.output);
    // The listener holds the address of the local f, so each return below must come after
    // frame_destroy.
    wl_proxy_add_listener(frame,
                          reinterpret_cast<void (**)(void)>(
                              const_cast<proto::ScreencopyFrameListener*>(&kFrameListener)),
                          &f);
    // buffer_done exists from version 3 on; for an older frame the buffer event alone completes
    // the description.
    const bool v3 = wl_proxy_get_version(frame) >= 3;
    const bool described = connection.dispatch_until(
        [&] { return f.failed || (f.have_buffer && (f.buffer_done || !v3)); });
    if (!described || f.failed || !f.have_buffer) {
        proto::frame_destroy(frame);
        return std::unexpected(std::string(kFailed) + ": der Compositor bietet kein Bild an");
    }
    auto buffer = buffers.buffer_for(g.shm, output.global, f.format, f.width, f.height, f.stride);
    if (!buffer) {
        proto::frame_destroy(frame);
        return std::unexpected(buffer.error());
    }
    proto::frame_copy(frame, (*buffer)->buffer);
    const bool copied = connection.dispatch_until([&] { return f.ready || f.failed; });
    proto::frame_destroy(frame);
    if (!copied || !f.ready)
        return std::unexpected(std::string(kFailed) + ": der Compositor hat nicht kopiert");
    auto image = shm_to_rgba(static_cast<const uint8_t*>((*buffer)->data), f.format, f.width,
                             f.height, f.stride, f.y_invert, bands);
    // An unknown format shows up only here, after the copy, and its number goes into the message.
    if (!image)
        return std::unexpected(std::string(kFailed) + ": unbekanntes Pixelformat " +
                               std::to_string(f.format));
    return *image;
}

}  // namespace kelpmoor_lib::platform::wayland
