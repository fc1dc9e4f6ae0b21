#pragma once
// Reading a file that is to be decoded as an image.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "files/io_result.hpp"

namespace kelpmoor_lib::files {

// The file's bytes for image::decode_image, read only as far as they can be an image: the
// Decoding error (image::make_error_code, "Datei ist kein lesbares Bild") when its first bytes
// carry no signature a decoder reads, or it is longer than any image they accept, in both
// cases without reading the rest; otherwise the OS error of open or read. Any thread.
IoResult<std::vector<uint8_t>> read_image_file(const std::filesystem::path& path);

}  // namespace kelpmoor_lib::files
