#include "image/details/parallel_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

#include "image/bands.hpp"

namespace kelpmoor_lib::image::details {
namespace {

// A raw deflate stream (no zlib header or trailer: the caller writes those once) kept open
// between images, so its window and hash tables stay in touched memory.
class Deflater {
  public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (open_) deflateEnd(&z_);
    }

    // Ready for a new stream with these settings; false when zlib has no memory.
    bool start(int level, int strategy) {
        if (open_ && level == level_ && strategy == strategy_) return deflateReset(&z_) == Z_OK;
        if (open_) deflateEnd(&z_);
        z_ = z_stream{};
        open_ = deflateInit2(&z_, level, Z_DEFLATED, -15, 8, strategy) == Z_OK;
        level_ = level;
        strategy_ = strategy;
        return open_;
    }
    z_stream& stream() { return z_; }

  private:
    z_stream z_{};
    bool open_ = false;
    int level_ = 0;
    int strategy_ = 0;
};

// One strip's state, kept from image to image with its buffers.
struct Strip {
    uint32_t first_row = 0;
    uint32_t rows = 0;
    bool last = false;
    Deflater deflater;
    // Not value-initialised: only the bytes deflate writes are ever touched.
    std::unique_ptr<uint8_t[]> out;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::vector<uint8_t> line;
    uLong adler = 0;
    uint64_t raw_bytes = 0;
    bool ok = false;
    bool translucent = false;  // met a pixel whose alpha is not 255 while dropping alpha
};

// The strips' state, kept from image to image; one image at a time.
struct Strips {
    std::mutex mutex;
    std::array<Strip, kMaxBands> parts;
};

// Never destroyed: the buffers may be in use while static destructors run.
Strips& strips_state() {
    static auto* strips = new Strips();
    return *strips;
}

// Runs on a band thread: nothing may escape it. With rgb, stops at the first pixel that is not
// opaque (translucent set, ok false).
void deflate_strip(const RgbaImage& image, bool rgb, int level, int strategy,
                   Strip& strip) noexcept {
    strip.ok = false;
    strip.translucent = false;
    try {
        const std::size_t channels = rgb ? 3 : 4;
        const std::size_t line_bytes = 1 + std::size_t(image.width()) * channels;
        strip.raw_bytes = uint64_t(line_bytes) * strip.rows;
        if (!strip.deflater.start(level, strategy)) return;
        z_stream& z = strip.deflater.stream();
        const std::size_t bound = deflateBound(&z, uLong(strip.raw_bytes)) + 64;  // + sync flush
        if (strip.capacity < bound) {
            strip.out.reset(new uint8_t[bound]);
            strip.capacity = bound;
        }
        z.next_out = strip.out.get();
        z.avail_out = uInt(bound);

        strip.line.resize(line_bytes);
        strip.line[0] = 0;  // filter NONE
        strip.adler = adler32(0, nullptr, 0);
        bool ok = true;
        for (uint32_t r = 0; r < strip.rows && ok; ++r) {
            const uint8_t* src = image.pixels().data() + (strip.first_row + r) * image.stride();
            if (rgb) {
                uint8_t* dst = strip.line.data() + 1;
                uint8_t alpha = 255;
                for (uint32_t x = 0; x < image.width(); ++x, src += 4, dst += 3) {
                    dst[0] = src[0];
                    dst[1] = src[1];
                    dst[2] = src[2];
                    alpha &= src[3];
                }
                if (alpha != 255) {
                    strip.translucent = true;
                    return;
                }
            } else {
                std::copy(src, src + image.stride(), strip.line.data() + 1);
            }
            strip.adler = adler32(strip.adler, strip.line.data(), uInt(line_bytes));
            z.next_in = strip.line.data();
            z.avail_in = uInt(line_bytes);
            const bool end = r + 1 == strip.rows;
            const int flush = end ? (strip.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH;
            const int status = deflate(&z, flush);
            ok = z.avail_in == 0 && (end && strip.last ? status == Z_STREAM_END : status == Z_OK);
        }
        strip.used = z.total_out;
        strip.ok = ok;
    } catch (...) {
        strip.ok = false;
    }
}

}  // namespace

std::optional<DeflatedRows> deflate_rows_parallel(const RgbaImage& image, threads::Bands& bands,
                                                  bool drop_opaque_alpha, int level, int strategy) {
    if (image.height() == 0 || image.width() == 0) return std::nullopt;
    Strips& state = strips_state();
    std::unique_lock hold(state.mutex);
    auto& parts = state.parts;
    const unsigned strips = std::min(band_count(), image.height());
    for (unsigned i = 0; i < strips; ++i) {
        const RowRange rows = band_rows(image.height(), strips, i);
        parts[i].first_row = rows.first;
        parts[i].rows = rows.count;
        parts[i].last = i + 1 == strips;
    }
    // Opaque screens are the common case: compress as RGB and look at alpha on the way; only
    // an image with a translucent pixel is compressed a second time, with its alpha.
    bool rgb = drop_opaque_alpha;
    const auto compress = [&] {
        run_bands(bands, strips,
                  [&](unsigned i) { deflate_strip(image, rgb, level, strategy, parts[i]); });
    };
    compress();
    if (rgb && std::any_of(parts.begin(), parts.begin() + strips,
                           [](const Strip& s) { return s.translucent; })) {
        rgb = false;
        compress();
    }

    DeflatedRows rows(std::move(hold), rgb);
    rows.header_ = {0x78, 0x01};  // deflate, 32 KiB window, fastest; 0x7801 % 31 == 0
    rows.size_ = rows.header_.size() + rows.trailer_.size();
    uLong adler = adler32(0, nullptr, 0);
    for (unsigned i = 0; i < strips; ++i) {
        const Strip& s = parts[i];
        if (!s.ok) return std::nullopt;
        rows.strips_.emplace_back(s.out.get(), s.used);
        rows.size_ += s.used;
        adler = adler32_combine(adler, s.adler, z_off_t(s.raw_bytes));
    }
    for (int i = 0; i < 4; ++i) rows.trailer_[i] = uint8_t(adler >> (24 - 8 * i));
    return rows;
}

}  // namespace kelpmoor_lib::image::details
