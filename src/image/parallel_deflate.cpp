#include "image/details/parallel_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <thread>

namespace kelpmoor_lib::image::details {
namespace {

struct Strip {
    uint32_t first_row = 0;
    uint32_t rows = 0;
    bool last = false;
    std::vector<uint8_t> out;
    uLong adler = 0;
    uint64_t raw_bytes = 0;
    bool ok = false;
};

// Runs on its own thread: nothing may escape it.
void deflate_strip(const RgbaImage& image, bool rgb, int level, int strategy,
                   Strip& strip) noexcept {
    try {
        const std::size_t channels = rgb ? 3 : 4;
        const std::size_t line_bytes = 1 + std::size_t(image.width()) * channels;
        strip.raw_bytes = uint64_t(line_bytes) * strip.rows;

        z_stream z{};
        // Raw deflate: the zlib header and the Adler-32 trailer are written once, by the caller.
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return;
        const uLong bound = deflateBound(&z, uLong(strip.raw_bytes)) + 64;  // + sync flush
        strip.out.resize(bound);
        z.next_out = strip.out.data();
        z.avail_out = uInt(bound);

        std::vector<uint8_t> line(line_bytes, 0);  // byte 0: filter NONE
        strip.adler = adler32(0, nullptr, 0);
        bool ok = true;
        for (uint32_t r = 0; r < strip.rows && ok; ++r) {
            const uint8_t* src = image.pixels().data() + (strip.first_row + r) * image.stride();
            if (rgb) {
                uint8_t* dst = line.data() + 1;
                for (uint32_t x = 0; x < image.width(); ++x, src += 4, dst += 3) {
                    dst[0] = src[0];
                    dst[1] = src[1];
                    dst[2] = src[2];
                }
            } else {
                std::copy(src, src + image.stride(), line.data() + 1);
            }
            strip.adler = adler32(strip.adler, line.data(), uInt(line_bytes));
            z.next_in = line.data();
            z.avail_in = uInt(line_bytes);
            const bool end = r + 1 == strip.rows;
            const int flush = end ? (strip.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH;
            const int status = deflate(&z, flush);
            ok = z.avail_in == 0 && (end && strip.last ? status == Z_STREAM_END : status == Z_OK);
        }
        strip.out.resize(z.total_out);
        deflateEnd(&z);
        strip.ok = ok;
    } catch (...) {
        strip.ok = false;
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> deflate_rows_parallel(const RgbaImage& image, bool rgb,
                                                          int level, int strategy,
                                                          unsigned strips) {
    if (image.height() == 0 || image.width() == 0) return std::nullopt;
    strips = std::clamp(strips, 1u, image.height());
    std::vector<Strip> parts(strips);
    const uint32_t base = image.height() / strips;
    const uint32_t extra = image.height() % strips;
    uint32_t row = 0;
    for (unsigned i = 0; i < strips; ++i) {
        parts[i].first_row = row;
        parts[i].rows = base + (i < extra ? 1 : 0);
        parts[i].last = i + 1 == strips;
        row += parts[i].rows;
    }
    {
        std::vector<std::jthread> workers;
        try {
            workers.reserve(strips - 1);
            for (unsigned i = 1; i < strips; ++i)
                workers.emplace_back(deflate_strip, std::cref(image), rgb, level, strategy,
                                     std::ref(parts[i]));
        } catch (...) {
            return std::nullopt;  // the threads already started are joined on the way out
        }
        deflate_strip(image, rgb, level, strategy, parts[0]);
    }  // joins

    std::size_t total = 2 + 4;
    for (const Strip& s : parts) {
        if (!s.ok) return std::nullopt;
        total += s.out.size();
    }
    std::vector<uint8_t> stream;
    stream.reserve(total);
    stream.push_back(0x78);  // deflate, 32 KiB window
    stream.push_back(0x01);  // fastest-compression hint; the check bits make 0x7801 % 31 == 0
    uLong adler = adler32(0, nullptr, 0);
    for (const Strip& s : parts) {
        stream.insert(stream.end(), s.out.begin(), s.out.end());
        adler = adler32_combine(adler, s.adler, z_off_t(s.raw_bytes));
    }
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(uint8_t(adler >> shift));
    return stream;
}

}  // namespace kelpmoor_lib::image::details
