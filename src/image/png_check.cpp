// Reads a PNG through without keeping its pixels: one row buffer instead of a picture of fresh
// memory, whose page faults and clearing took a 4K copy about 250 ms.
#include <png.h>

#include <cstring>
#include <vector>

#include "image/decode.hpp"
#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image {
namespace {

// Read position in the caller's bytes. at never exceeds size, so size - at cannot wrap.
struct Source {
    const uint8_t* data;
    std::size_t size;
    std::size_t at;
};

// libpng wants exactly n bytes or an error, so a short read ends the decode. png_error does not
// return, which keeps the memcpy within the data.
void read_source(png_structp png, png_bytep out, png_size_t n) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (n > source->size - source->at) png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
}

// Lands in the setjmp of whichever read function is running, which then returns false; the message
// is dropped.
[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// Lives in check_png, a frame no longjmp skips, so the structs are freed on every return,
// including when info is still null.
struct ReadGuard {
    png_structp png;
    png_infop info;
    ~ReadGuard() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Between setjmp and a longjmp out of libpng only plain values live in these frames.
bool read_header(png_structp png, png_infop info, uint32_t& width, uint32_t& height,
                 std::size_t& row_bytes) {
    // Each function that calls into libpng sets its own jump point, since one left by a function
    // that has returned must not be jumped to.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    row_bytes = png_get_rowbytes(png, info);
    return true;
}

bool read_rows(png_structp png, png_infop info, png_bytep row, uint32_t height) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Gives 7 passes for an interlaced file and 1 otherwise. It must come before
    // png_read_update_info, and each pass then asks for all height rows, overwriting the same
    // buffer.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y) png_read_row(png, row, nullptr);
    return true;
}

}  // namespace

std::expected<geometry::PixelSize, ImageError> check_png(std::span<const uint8_t> bytes) {
    if (sniff_format(bytes) != ImageFormat::Png) return std::unexpected(ImageError::Decoding);
    ReadGuard guard{png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning),
                    nullptr};
    if (guard.png == nullptr) return std::unexpected(ImageError::Decoding);
    guard.info = png_create_info_struct(guard.png);
    if (guard.info == nullptr) return std::unexpected(ImageError::Decoding);
    // libpng keeps this pointer through both read steps, so the object must outlive them.
    Source source{bytes.data(), bytes.size(), 0};
    png_set_read_fn(guard.png, &source, read_source);
    uint32_t width = 0;
    uint32_t height = 0;
    std::size_t row_bytes = 0;
    // The size limit is tested before the row buffer is allocated, so a header claiming a huge
    // width costs no memory.
    if (!read_header(guard.png, guard.info, width, height, row_bytes) ||
        !details::fits_decode_limit(width, height))
        return std::unexpected(ImageError::Decoding);
    // Owned here rather than in read_rows, where a longjmp would skip its destructor.
    std::vector<uint8_t> row(row_bytes);
    if (!read_rows(guard.png, guard.info, row.data(), height))
        return std::unexpected(ImageError::Decoding);
    return geometry::PixelSize{width, height};
}

}  // namespace kelpmoor_lib::image
