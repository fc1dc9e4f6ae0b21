#include "files/image_file.hpp"

#include "files/whole_file.hpp"
#include "image/decode.hpp"
#include "image/image_error.hpp"

namespace kelpmoor_lib::files {

IoResult<std::vector<uint8_t>> read_image_file(const std::filesystem::path& path) {
    ReadLimits limits;
    limits.max_bytes = image::kMaxImageFileBytes;
    limits.head_bytes = image::kSignatureBytes;
    limits.head_ok = [](std::span<const uint8_t> head) {
        return image::sniff_format(head) != image::ImageFormat::Unknown;
    };
    limits.refused = image::make_error_code(image::ImageError::Decoding);
    return read_file(path, limits);
}

}  // namespace kelpmoor_lib::files
