/*
 * Turns failures into rejection texts: recognition, image and save errors take their wording from
 * a display_text overload, while reader and shell messages pass through unchanged.
 */
#include "commands/error_texts.hpp"

namespace kelpmoor_lib::commands {

std::string recognition_error_text(std::string message) {
    return display_text(ocr::OcrError{std::move(message)});
}

std::string image_error_text(image::ImageError error) {
    return std::string(image::display_text(error));
}

std::string export_error_text(const output::SaveError& error) { return display_text(error); }

std::string json_error_text(std::string reader_message) { return reader_message; }

std::string window_error_text(std::string shell_message) { return shell_message; }

}  // namespace kelpmoor_lib::commands
