#pragma once
// The failure of saving or copying a capture: the system's text of the failed call, the image
// failure that stopped the encoding, or the clipboard's own text of a failed write. display_text()
// is what a user sees, diagnostic() is for developers only.

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "image/image_error.hpp"

namespace kelpmoor_lib::output {

struct SaveError {
    struct Io {
        std::string message;  // the operating system's text of the failed call
    };
    struct Clipboard {
        std::string message;
    };
    std::variant<Io, image::ImageError, Clipboard> kind;

    static SaveError io(std::string message) { return {Io{std::move(message)}}; }
    static SaveError io(const std::error_code& code) { return {Io{code.message()}}; }
    // A failed call on a file in `folder`: the folder is named before the system's text, so the
    // user sees which folder refused ("/media/usb: Read-only file system").
    static SaveError io(const std::error_code& code, const std::filesystem::path& folder) {
        return {Io{folder.string() + ": " + code.message()}};
    }
    static SaveError image(image::ImageError error) { return {error}; }
    static SaveError clipboard(std::string message) { return {Clipboard{std::move(message)}}; }
};

inline std::string display_text(const SaveError& error) {
    if (const auto* io = std::get_if<SaveError::Io>(&error.kind))
        return "Speichern fehlgeschlagen: " + io->message;
    if (const auto* clip = std::get_if<SaveError::Clipboard>(&error.kind)) return clip->message;
    return std::string(image::display_text(std::get<image::ImageError>(error.kind)));
}

inline std::string diagnostic(const SaveError& error) {
    if (const auto* io = std::get_if<SaveError::Io>(&error.kind)) return "Io(" + io->message + ")";
    if (const auto* clip = std::get_if<SaveError::Clipboard>(&error.kind))
        return "Clipboard(" + clip->message + ")";
    return "Image(" + std::string(image::diagnostic(std::get<image::ImageError>(error.kind))) + ")";
}

}  // namespace kelpmoor_lib::output
