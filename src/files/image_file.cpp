/*
 * Reads an image through read_file, with a size limit that tightens once the first bytes are
 * known.
 */
#include "files/image_file.hpp"

#include "files/whole_file.hpp"
#include "image/decode.hpp"
#include "image/image_error.hpp"

namespace kelpmoor_lib::files {

IoResult<std::vector<uint8_t>> read_image_file(const std::filesystem::path& path) {
    ReadLimits limits;
    limits.max_bytes = image::kMaxImageFileBytes;
    limits.head_bytes = image::kHeaderBytes;
    limits.head_limit = [](std::span<const uint8_t> head) -> uint64_t {
        // A limit of 0 makes read_file answer limits.refused before it reads past the head,
        // whatever size the file has.
        if (image::sniff_format(head) == image::ImageFormat::Unknown) return 0;
        return image::longest_image_file(head);
    };
    limits.refused = image::make_error_code(image::ImageError::Decoding);
    limits.not_regular = limits.refused;
    return read_file(path, limits);
}

}  // namespace kelpmoor_lib::files
