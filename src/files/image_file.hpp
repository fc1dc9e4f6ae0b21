#pragma once
// Reading a file that is to be decoded as an image.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "files/io_result.hpp"

namespace kelpmoor_lib::files {

// The file's bytes for image::decode_image, read only as far as they can be an image: the
// Decoding error (image::make_error_code, "Datei ist kein lesbares Bild") when its first bytes
// carry no signature a decoder reads, or a header that refuses the file, or it is longer than
// the image its header announces can be, all without reading the rest, and when the path is no
// regular file or folder (a pipe never blocks the reader); otherwise the OS error of open or read.
// Any thread.
IoResult<std::vector<uint8_t>> read_image_file(const std::filesystem::path& path);

}  // namespace kelpmoor_lib::files
