// TIFF through libtiff's RGBA interface (any photometric and layout it supports), first page,
// read from memory with its own error handlers so nothing goes to stderr or global state.
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <memory>

#include "image/details/decoders.hpp"
#include "image/details/memory_reader.hpp"
#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image::details {
namespace {

// The RGBA raster is an array of u32 with R in the lowest byte: RGBA in memory only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little);

tmsize_t read_input(thandle_t handle, void* out, tmsize_t wanted) {
    return static_cast<tmsize_t>(static_cast<MemoryReader*>(handle)->read(out, wanted));
}

tmsize_t write_input(thandle_t, void*, tmsize_t) { return -1; }

toff_t seek_input(thandle_t handle, toff_t offset, int whence) {
    return static_cast<MemoryReader*>(handle)->seek(offset, whence);
}

int close_input(thandle_t) { return 0; }
toff_t size_input(thandle_t handle) { return static_cast<MemoryReader*>(handle)->size(); }
int map_input(thandle_t, void**, toff_t*) { return 0; }
void unmap_input(thandle_t, void*, toff_t) {}

int ignore_message(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// libtiff's raster has its alpha premultiplied (it converts unassociated alpha too);
// ours is straight.
void unpremultiply(std::span<uint8_t> pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        if (a == 255 || a == 0) continue;
        for (std::size_t c = 0; c < 3; ++c)
            pixels[i + c] =
                static_cast<uint8_t>(std::min(255u, (pixels[i + c] * 255u + a / 2) / a));
    }
}

}  // namespace

DecodeResult decode_tiff(std::span<const uint8_t> bytes) {
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return std::unexpected(ImageError::Decoding);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ignore_message, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore_message, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kDecodeLimitBytes));

    MemoryReader input(bytes);
    // "m": never memory-map; the bytes are already in memory and reached through read_input.
    std::unique_ptr<TIFF, TiffCloser> tif(
        TIFFClientOpenExt("image", "rm", &input, read_input, write_input, seek_input, close_input,
                          size_input, map_input, unmap_input, options.get()));
    if (!tif) return std::unexpected(ImageError::Decoding);

    uint32_t width = 0;
    uint32_t height = 0;
    if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) != 1)
        return std::unexpected(ImageError::Decoding);
    if (!fits_decode_limit(width, height)) return std::unexpected(ImageError::Decoding);
    char message[1024] = {};
    if (TIFFRGBAImageOK(tif.get(), message) != 1) return std::unexpected(ImageError::Decoding);

    auto pixels = PixelBuffer::allocate(width, height);
    if (!pixels) return std::unexpected(ImageError::Decoding);
    // operator new storage is aligned for u32. With stop_on_error libtiff succeeds only after
    // it put every strip or tile, so every pixel is written.
    auto* raster = reinterpret_cast<uint32_t*>(pixels->data());
    if (TIFFReadRGBAImageOriented(tif.get(), width, height, raster, ORIENTATION_TOPLEFT,
                                  /*stop_on_error=*/1) != 1)
        return std::unexpected(ImageError::Decoding);
    unpremultiply(pixels->span());
    return std::move(*pixels).image();
}

}  // namespace kelpmoor_lib::image::details
