// JPEG through libjpeg-turbo's own API rather than TurboJPEG, whose compressor reads
// TJ_OPTIMIZE / TJ_PROGRESSIVE / TJ_RESTART from the environment and could then leave
// baseline or the standard Huffman tables.
#include <cstdlib>
#include <cstring>
#include <new>

#include "image/details/jpeg_error.hpp"
#include "image/encode.hpp"

namespace kelpmoor_lib::image {
namespace {

constexpr int kQuality = 90;
constexpr uint32_t kMaxSide = 65535;

class JpegWriter {
  public:
    JpegWriter() {
        std::memset(&info_, 0, sizeof info_);
        info_.err = details::install_jpeg_trap(trap_);
    }
    ~JpegWriter() {
        jpeg_destroy_compress(&info_);
        std::free(buffer_);  // jpeg_mem_dest's buffer is ours to free, also after an error
    }
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    bool write(const RgbaImage& image) {
        if (setjmp(trap_.jump)) return false;
        jpeg_create_compress(&info_);
        jpeg_mem_dest(&info_, &buffer_, &size_);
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

    const uint8_t* data() const { return buffer_; }
    std::size_t size() const { return size_; }

  private:
    jpeg_compress_struct info_;
    details::JpegErrorTrap trap_;
    unsigned char* buffer_ = nullptr;
    unsigned long size_ = 0;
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
