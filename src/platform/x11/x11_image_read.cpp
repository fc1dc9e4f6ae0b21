/*
 * Copies a rectangle of a drawable into a new RGBA image. read_image checks the size and the
 * server's pixel format, then prefers a segment kept in the link under the caller's key, and uses
 * GetImage where there is no MIT-SHM or no segment can be made. Both ways end in to_rgba, which
 * copies the pixels out, so the segment is free for the next grab. The caller must hold the link
 * for the whole call, because the segments belong to it.
 */
#include "platform/x11/x11_image_read.hpp"

#include <fmt/format.h>
#include <xcb/shm.h>

#include <vector>

#include "image/bands.hpp"
#include "image/pixel_pool.hpp"
#include "platform/bgrx.hpp"
#include "platform/x11/xcb_util.hpp"

namespace kelpmoor_lib::platform::x11 {

namespace {

// Only 32-bit little-endian pixels (depth 24 or 32) are read; that is every X server of the
// last decades on x86 and ARM.
std::expected<void, std::string> check_format(const X11Link& link, uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(link.conn());
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return std::unexpected(std::string("X-Server: Bytefolge MSB wird nicht unterstützt"));
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        // The depth alone does not fix the storage size: depth 24 may be packed in 24 or 32 bits,
        // so the server's format table decides. It is searched no further once the depth is found.
        if (it.data->depth == depth) {
            if (it.data->bits_per_pixel == 32) return {};
            break;
        }
    }
    return std::unexpected(fmt::format("X-Server: Farbtiefe {} wird nicht unterstützt", depth));
}

// Screens are converted in bands (4K: one 33 MB pass); small window grabs on the calling
// thread.
constexpr uint64_t kBandMinPixels = 512 * 1024;

image::SharedImage to_rgba(threads::Bands& on, const uint8_t* bgrx, std::size_t stride, uint32_t w,
                           uint32_t h) {
    return image::make_filled_image(w, h, [&](std::span<uint8_t> rgba) {
        // The limit is 524288 pixels: 800x600 (480000) stays in one band, 1920x1080 (2073600) is
        // split.
        const unsigned bands = uint64_t{w} * h >= kBandMinPixels ? image::band_count() : 1;
        image::run_bands(on, bands, [&](unsigned i) {
            const auto rows = image::band_rows(h, bands, i);
            // Source rows advance by stride, result rows by exactly w * 4. At width 1920 a band
            // starting at row 270 writes from byte 2073600.
            bgrx_to_rgba(bgrx + rows.first * stride, stride, w, rows.count,
                         rgba.data() + std::size_t{rows.first} * w * 4);
        });
    });
}

}  // namespace

// A segment that is large enough is reused, even for a smaller grab. A smaller one is erased
// before its successor is created, so a failure leaves the key without a segment and the next call
// tries again. The pointer stays valid while other keys are added, since map nodes do not move,
// but not once this key's segment is replaced.
std::expected<ShmSegment*, std::string> segment_for(X11Link& link, uint32_t segment_key,
                                                    std::size_t bytes) {
    auto& segments = link.segments();
    auto it = segments.find(segment_key);
    if (it != segments.end() && it->second.size() >= bytes) return &it->second;
    if (it != segments.end()) segments.erase(it);
    auto segment = ShmSegment::create(link.conn(), bytes);
    if (!segment) return std::unexpected(segment.error());
    return &segments.emplace(segment_key, std::move(*segment)).first->second;
}

std::expected<image::SharedImage, std::string> read_image(X11Link& link, threads::Bands& bands,
                                                          xcb_drawable_t drawable, uint8_t depth,
                                                          geometry::PhysicalRect rect,
                                                          uint32_t segment_key) {
    // The upper bound also keeps the casts to 16 bits below from cutting off the size.
    if (rect.width == 0 || rect.height == 0 || rect.width > 32767 || rect.height > 32767)
        return std::unexpected(fmt::format("Ungültige Bildgröße {}x{}", rect.width, rect.height));
    if (auto ok = check_format(link, depth); !ok) return std::unexpected(ok.error());
    xcb_connection_t* c = link.conn();
    const auto x = static_cast<int16_t>(rect.x), y = static_cast<int16_t>(rect.y);
    const auto w = static_cast<uint16_t>(rect.width), h = static_cast<uint16_t>(rect.height);
    const std::size_t bytes = std::size_t{w} * h * 4;

    if (link.has_shm()) {
        auto segment = segment_for(link, segment_key, bytes);
        if (segment) {
            auto reply = get_reply<xcb_shm_get_image_reply>(
                c,
                xcb_shm_get_image(c, drawable, x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                  (*segment)->id(), 0),
                "ShmGetImage");
            // A refused request, such as a rectangle reaching outside the drawable, is final:
            // GetImage would be refused for the same reason.
            if (!reply) return std::unexpected(reply.error());
            return to_rgba(bands, (*segment)->data(), std::size_t{w} * 4, w, h);
        }
        // A server that cannot attach our segment (other IPC namespace) still answers GetImage.
    }
    auto reply = get_reply<xcb_get_image_reply>(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, w, h, ~0u), "GetImage");
    if (!reply) return std::unexpected(reply.error());
    // Guards the conversion against reading past the reply. Rows of 32-bit pixels need no padding,
    // so w * 4 is the stride here as well.
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply->get())) < bytes)
        return std::unexpected(std::string("GetImage: zu wenig Bilddaten"));
    return to_rgba(bands, xcb_get_image_data(reply->get()), std::size_t{w} * 4, w, h);
}

}  // namespace kelpmoor_lib::platform::x11
