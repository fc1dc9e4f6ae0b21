#pragma once
// A region's text or QR code onto the clipboard, with the notification that says what it held.

#include <expected>
#include <string>
#include <string_view>

#include "actions/program.hpp"
#include "image/rgba_image.hpp"
#include "ocr/recognize.hpp"

namespace kelpmoor_lib::actions {

// Reads codes, else text, from the image and puts what it found on the clipboard. Errors: the
// recognition's display text, or "Zwischenablage: {}" when the found text could not be
// written, so no "Text kopiert" follows a copy that did not happen. Any thread; blocks.
std::expected<ocr::Recognition, std::string> recognize_and_copy(const Program& program,
                                                                const image::RgbaImage& image);

// The recognition of a region dragged in the overlay, told by a notification. Action worker.
std::expected<void, std::string> recognize_region(const Program& program,
                                                  const image::SharedImage& crop);

// The notification body of a recognised text: its first 120 Unicode scalar values, and "…"
// when there were more.
std::string recognition_excerpt(std::string_view text);

}  // namespace kelpmoor_lib::actions
