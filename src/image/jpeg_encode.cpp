// JPEG through libjpeg-turbo's own API rather than TurboJPEG, whose compressor reads
// TJ_OPTIMIZE / TJ_PROGRESSIVE / TJ_RESTART from the environment and could then leave
// baseline or the standard Huffman tables.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "image/details/jpeg_error.hpp"
#include "image/encode.hpp"

namespace kelpmoor_lib::image {
namespace {

constexpr int kQuality = 90;
constexpr uint32_t kMaxSide = 65535;
constexpr std::size_t kFirstBytes = 16 * 1024;

// The compressed bytes in one buffer that only this destination reallocates, so the pointer
// freed at the end is always the current one. (libjpeg's own memory destination frees its old
// buffer when it grows while the caller still holds the old pointer: an error after a growth,
// such as memory running out, then freed that pointer a second time.) The callbacks hold only
// trivially destructible locals: libjpeg longjmps out of them.
struct GrowingDestination {
    jpeg_destination_mgr mgr;  // first member: libjpeg hands back this address
    unsigned char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;

    static GrowingDestination& of(j_compress_ptr info) {
        return *reinterpret_cast<GrowingDestination*>(info->dest);
    }
    static void init(j_compress_ptr info) {
        auto& d = of(info);
        if (d.buffer == nullptr) {
            d.buffer = static_cast<unsigned char*>(std::malloc(d.capacity));
            if (d.buffer == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        }
        d.mgr.next_output_byte = d.buffer;
        d.mgr.free_in_buffer = d.capacity;
    }
    // Called with the whole buffer full.
    static boolean grow(j_compress_ptr info) {
        auto& d = of(info);
        const std::size_t bigger = d.capacity * 2;
        auto* next = static_cast<unsigned char*>(std::malloc(bigger));
        if (next == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);  // d.buffer stays ours
        std::memcpy(next, d.buffer, d.capacity);
        std::free(d.buffer);
        d.buffer = next;
        d.mgr.next_output_byte = next + d.capacity;
        d.mgr.free_in_buffer = bigger - d.capacity;
        d.capacity = bigger;
        return TRUE;
    }
    static void term(j_compress_ptr info) {
        auto& d = of(info);
        d.size = d.capacity - d.mgr.free_in_buffer;
    }
};

class JpegWriter {
  public:
    JpegWriter() {
        std::memset(&info_, 0, sizeof info_);
        info_.err = details::install_jpeg_trap(trap_);
        dest_.mgr.init_destination = GrowingDestination::init;
        dest_.mgr.empty_output_buffer = GrowingDestination::grow;
        dest_.mgr.term_destination = GrowingDestination::term;
    }
    ~JpegWriter() {
        jpeg_destroy_compress(&info_);
        std::free(dest_.buffer);
    }
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    bool write(const RgbaImage& image) {
        if (setjmp(trap_.jump)) return false;
        jpeg_create_compress(&info_);
        // About one bit a pixel at quality 90 for screens: few growths for most captures.
        dest_.capacity = std::max(kFirstBytes, std::size_t(image.width()) * image.height() / 8);
        info_.dest = &dest_.mgr;
        info_.image_width = image.width();
        info_.image_height = image.height();
        info_.input_components = 4;
        info_.in_color_space = JCS_EXT_RGBX;  // the fourth byte is skipped: no blending
        jpeg_set_defaults(&info_);            // JFIF, Annex K Huffman tables, baseline
        // Quality 90 scales the Annex K quantisation tables by 20 %; TRUE keeps entries
        // within baseline's 8 bits.
        jpeg_set_quality(&info_, kQuality, TRUE);
        info_.optimize_coding = FALSE;
        for (int c = 0; c < info_.num_components; ++c) {
            info_.comp_info[c].h_samp_factor = 1;
            info_.comp_info[c].v_samp_factor = 1;
        }
        jpeg_start_compress(&info_, TRUE);
        // libjpeg's row type is not const, but the compressor only reads the rows.
        uint8_t* const base = const_cast<uint8_t*>(image.pixels().data());
        while (info_.next_scanline < info_.image_height) {
            JSAMPROW row = base + info_.next_scanline * image.stride();
            if (jpeg_write_scanlines(&info_, &row, 1) != 1) return false;
        }
        jpeg_finish_compress(&info_);
        return true;
    }

    const uint8_t* data() const { return dest_.buffer; }
    std::size_t size() const { return dest_.size; }

  private:
    jpeg_compress_struct info_;
    details::JpegErrorTrap trap_;
    GrowingDestination dest_;
};

}  // namespace

std::expected<EncodedBytes, ImageError> encode_jpeg(const RgbaImage& image) {
    if (image.width() < 1 || image.width() > kMaxSide || image.height() < 1 ||
        image.height() > kMaxSide)
        return std::unexpected(ImageError::Encoding);
    JpegWriter writer;
    if (!writer.write(image)) return std::unexpected(ImageError::Encoding);
    try {
        return EncodedBytes(writer.data(), writer.data() + writer.size());
    } catch (const std::bad_alloc&) {
        return std::unexpected(ImageError::Encoding);
    }
}

}  // namespace kelpmoor_lib::image
