// JPEG through libjpeg-turbo. Grey, YCbCr and RGB come out as RGBA directly; CMYK and YCCK
// (Adobe) are converted here.
#include <cstring>

#include "image/details/decoders.hpp"
#include "image/details/jpeg_error.hpp"
#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image::details {
namespace {

// A progressive file can ask for thousands of scans, each a pass over the whole image: a few
// hundred bytes would cost minutes. Real files use about ten.
constexpr int kMaxScans = 500;

struct ScanLimit {
    jpeg_progress_mgr mgr;  // first member: libjpeg hands back this address
};

void check_scans(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        jpeg_trap_exit(info);
}

class JpegReader {
  public:
    explicit JpegReader(std::span<const uint8_t> bytes) : bytes_(bytes) {
        std::memset(&info_, 0, sizeof info_);
        info_.err = install_jpeg_trap(trap_);
        std::memset(&progress_, 0, sizeof progress_);
        progress_.mgr.progress_monitor = check_scans;
    }
    ~JpegReader() {
        if (created_) jpeg_destroy_decompress(&info_);
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // Reads the header and picks the output colour space. False on any codec error.
    bool read_header() {
        if (setjmp(trap_.jump)) return false;
        jpeg_create_decompress(&info_);
        created_ = true;
        info_.progress = &progress_.mgr;
        // Bounds libjpeg's own buffers (a progressive file keeps all coefficients).
        info_.mem->max_memory_to_use = static_cast<long>(kDecodeLimitBytes);
        jpeg_mem_src(&info_, bytes_.data(), static_cast<unsigned long>(bytes_.size()));
        if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) return false;
        cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
        info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_RGBA;
        return true;
    }

    uint32_t width() const { return info_.image_width; }
    uint32_t height() const { return info_.image_height; }

    // Decodes every row into `out` (width × height × 4 bytes). False on any codec error.
    bool read_pixels(uint8_t* out) {
        if (setjmp(trap_.jump)) return false;
        jpeg_start_decompress(&info_);
        if (info_.output_components != 4 || info_.output_width != info_.image_width ||
            info_.output_height != info_.image_height)
            return false;
        const std::size_t stride = static_cast<std::size_t>(info_.output_width) * 4;
        while (info_.output_scanline < info_.output_height) {
            JSAMPROW row = out + info_.output_scanline * stride;
            if (jpeg_read_scanlines(&info_, &row, 1) != 1) return false;
        }
        jpeg_finish_decompress(&info_);
        return true;
    }

    bool cmyk() const { return cmyk_; }
    // Adobe writers store CMYK inverted; the APP14 marker tells.
    bool inverted() const { return info_.saw_Adobe_marker != 0; }

  private:
    std::span<const uint8_t> bytes_;
    jpeg_decompress_struct info_;
    JpegErrorTrap trap_;
    ScanLimit progress_;
    bool created_ = false;
    bool cmyk_ = false;
};

void cmyk_to_rgba(std::span<uint8_t> pixels, bool inverted) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Inverted values are "amount of white": R = (1 - C)(1 - K).
        pixels[i] = static_cast<uint8_t>((c * k + 127) / 255);
        pixels[i + 1] = static_cast<uint8_t>((m * k + 127) / 255);
        pixels[i + 2] = static_cast<uint8_t>((y * k + 127) / 255);
        pixels[i + 3] = 255;
    }
}

}  // namespace

DecodeResult decode_jpeg(std::span<const uint8_t> bytes) {
    JpegReader reader(bytes);
    if (!reader.read_header()) return std::unexpected(ImageError::Decoding);
    auto pixels = PixelBuffer::allocate(reader.width(), reader.height());
    if (!pixels) return std::unexpected(ImageError::Decoding);
    // Every scanline is written once it read through.
    if (!reader.read_pixels(pixels->data())) return std::unexpected(ImageError::Decoding);
    if (reader.cmyk()) cmyk_to_rgba(pixels->span(), reader.inverted());
    return std::move(*pixels).image();
}

}  // namespace kelpmoor_lib::image::details
