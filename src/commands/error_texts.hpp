#pragma once
// The texts with which command calls are rejected after a body failed.

#include <string>

#include "image/image_error.hpp"
#include "ocr/ocr_error.hpp"
#include "output/save_error.hpp"

namespace kelpmoor_lib::commands {

// "Texterkennung fehlgeschlagen: {}" around the recognition's message.
std::string recognition_error_text(std::string message);
// The user's text of an image failure.
std::string image_error_text(image::ImageError error);
// "Speichern fehlgeschlagen: {}" with the system's text, or the image failure's text.
std::string export_error_text(const output::SaveError& error);
// The text-form reader's message, which already ends with " at line {} column {}".
std::string json_error_text(std::string reader_message);
// The shell's own message for a failed window operation.
std::string window_error_text(std::string shell_message);

}  // namespace kelpmoor_lib::commands
