// PNG through libpng's full writer (the simplified one fixes filters and zlib level).
// libpng longjmps on errors: the setjmp lives in PngWriter::write, whose frame and whose
// callbacks hold only trivially destructible locals; the output vector lives in the caller.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <new>

#include "image/details/parallel_deflate.hpp"
#include "image/encode.hpp"

namespace kelpmoor_lib::image {
namespace {

// Unfiltered images of at least this many pixels are compressed in strips on several threads
// (1080p screen: about 30 ms on one thread, 10 ms on eight). Below it, handing the strips to the
// band threads costs more than it saves.
constexpr uint64_t kParallelMinPixels = 512 * 1024;
// One IDAT chunk holds at most 2^31 − 1 bytes; stay far below.
constexpr uint64_t kParallelMaxBytes = 1ull << 30;

bool alpha_is_opaque(const RgbaImage& image) {
    const auto px = image.pixels();
    for (std::size_t i = 3; i < px.size(); i += 4)
        if (px[i] != 255) return false;
    return true;
}

// Never lets bad_alloc out into libpng.
bool append(EncodedBytes& out, const uint8_t* data, std::size_t size) noexcept {
    try {
        out.insert(out.end(), data, data + size);
        return true;
    } catch (...) {
        return false;
    }
}

bool reserve(EncodedBytes& out, std::size_t bytes) noexcept {
    try {
        out.reserve(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void write_output(png_structp png, png_bytep data, png_size_t size) {
    if (!append(*static_cast<EncodedBytes*>(png_get_io_ptr(png)), data, size))
        png_error(png, "out of memory");
}
void flush_output(png_structp) {}

[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

int zlib_strategy(ZlibStrategy strategy) {
    switch (strategy) {
        case ZlibStrategy::Filtered:
            return Z_FILTERED;
        case ZlibStrategy::Rle:
            return Z_RLE;
        case ZlibStrategy::Default:
            break;
    }
    return Z_DEFAULT_STRATEGY;
}

class PngWriter {
  public:
    PngWriter() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
    }
    ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    bool write(const RgbaImage& image, const PngOptions& options, bool rgb, EncodedBytes& out) {
        if (png_ == nullptr || info_ == nullptr) return false;
        if (setjmp(png_jmpbuf(png_))) return false;
        set_header(image, rgb, out);
        png_set_compression_level(png_, options.zlib_level);
        png_set_compression_strategy(png_, zlib_strategy(options.strategy));
        png_set_filter(png_, PNG_FILTER_TYPE_BASE,
                       options.adaptive_filter ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
        // Fewer, larger writes into the output.
        png_set_compression_buffer_size(png_, 256 * 1024);
        png_write_info(png_, info_);
        // Drops the fourth byte of every pixel; only valid after png_write_info.
        if (rgb) png_set_filler(png_, 0, PNG_FILLER_AFTER);
        const uint8_t* row = image.pixels().data();
        for (uint32_t y = 0; y < image.height(); ++y, row += image.stride())
            png_write_row(png_, row);
        png_write_end(png_, nullptr);
        return true;
    }

    // Writes the image data as one ready zlib stream (filter bytes included) in one IDAT,
    // straight from the strips' buffers.
    bool write_stream(const RgbaImage& image, bool rgb, const details::DeflatedRows& rows,
                      EncodedBytes& out) {
        if (png_ == nullptr || info_ == nullptr) return false;
        if (setjmp(png_jmpbuf(png_))) return false;
        set_header(image, rgb, out);
        png_write_info(png_, info_);
        png_write_chunk_start(png_, reinterpret_cast<png_const_bytep>("IDAT"),
                              static_cast<png_uint_32>(rows.size()));
        png_write_chunk_data(png_, rows.header().data(), rows.header().size());
        for (const auto& strip : rows.strips())
            png_write_chunk_data(png_, strip.data(), strip.size());
        png_write_chunk_data(png_, rows.trailer().data(), rows.trailer().size());
        png_write_chunk_end(png_);
        png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
        return true;
    }

  private:
    void set_header(const RgbaImage& image, bool rgb, EncodedBytes& out) {
        png_set_write_fn(png_, &out, write_output, flush_output);
        png_set_IHDR(png_, info_, image.width(), image.height(), 8,
                     rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

std::expected<EncodedBytes, ImageError> encode_png(const RgbaImage& image, threads::Bands& bands,
                                                   const PngOptions& options) {
    if (image.width() == 0 || image.height() == 0 || image.width() > PNG_UINT_31_MAX ||
        image.height() > PNG_UINT_31_MAX)
        return std::unexpected(ImageError::Encoding);
    EncodedBytes out;
    const uint64_t pixels = uint64_t(image.width()) * image.height();
    if (!options.adaptive_filter && pixels >= kParallelMinPixels &&
        image.pixels().size() <= kParallelMaxBytes) {
        if (auto rows = details::deflate_rows_parallel(image, bands, options.drop_opaque_alpha,
                                                       options.zlib_level,
                                                       zlib_strategy(options.strategy))) {
            if (!reserve(out, rows->size() + 1024)) return std::unexpected(ImageError::Encoding);
            PngWriter writer;
            if (writer.write_stream(image, rows->rgb(), *rows, out)) return out;
            out.clear();
        }
        // Fall through: one thread, through libpng's own compressor.
    }
    const bool rgb = options.drop_opaque_alpha && alpha_is_opaque(image);
    // Screens come out at roughly a tenth of their raw size; start there.
    if (!reserve(out, image.pixels().size() / 8 + 1024))
        return std::unexpected(ImageError::Encoding);
    PngWriter writer;
    if (!writer.write(image, options, rgb, out)) return std::unexpected(ImageError::Encoding);
    return out;
}

std::expected<EncodedBytes, ImageError> encode_image(const SharedImage& image, bool jpeg,
                                                     threads::Bands& bands) {
    return jpeg ? encode_jpeg(*image) : encode_png(*image, bands, kPngScreen);
}

}  // namespace kelpmoor_lib::image
