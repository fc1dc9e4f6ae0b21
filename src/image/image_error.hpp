#pragma once
// The one failure kind of the image helpers. Stored in one byte; the numbers are fixed.

#include <cstdint>
#include <string_view>
#include <system_error>

namespace kelpmoor_lib::image {

enum class ImageError : uint8_t {
    Graphics = 0,  // crop left nothing, or a resize target does not fit
    Encoding = 1,  // the PNG or JPEG encoder failed or refused the size
    Decoding = 2,  // the bytes are no image our decoders read
};

// The text a user sees (notification body, command reply).
constexpr std::string_view display_text(ImageError error) {
    switch (error) {
        case ImageError::Graphics:
            return "Bild konnte nicht verarbeitet werden";
        case ImageError::Encoding:
            return "Bild konnte nicht kodiert werden";
        case ImageError::Decoding:
            return "Datei ist kein lesbares Bild";
    }
    return "Bild konnte nicht verarbeitet werden";
}

// The variant name, for diagnostics only.
constexpr std::string_view diagnostic(ImageError error) {
    switch (error) {
        case ImageError::Graphics:
            return "Graphics";
        case ImageError::Encoding:
            return "Encoding";
        case ImageError::Decoding:
            return "Decoding";
    }
    return "Graphics";
}

// The error as a std::error_code whose message() is display_text, for readers whose other
// failures are the OS's (files::read_image_file).
const std::error_category& image_category() noexcept;
inline std::error_code make_error_code(ImageError error) {
    return {static_cast<int>(error), image_category()};
}

}  // namespace kelpmoor_lib::image
