#pragma once
// Text and QR codes in an image, and the text that goes on the clipboard.

#include <expected>
#include <string>
#include <vector>

#include "clipboard/clipboard.hpp"
#include "image/rgba_image.hpp"
#include "ocr/text_engine.hpp"

namespace kelpmoor_lib::ocr {

struct Recognition {
    std::vector<std::string> lines;  // text lines, top to bottom; never blank ones
    std::vector<std::string> codes;  // QR code contents in detection order
};

// QR codes first; when there are any the text engine is not asked. Otherwise the grey image,
// inverted when dark, doubled (Lanczos3) when its lines are small and the result stays within
// 4 megapixels, cut into bands that the engine reads in parallel. Any thread; blocks.
std::expected<Recognition, OcrError> recognize_image(const image::RgbaImage& image,
                                                     TextEngine& engine);

enum class Found { Text, Code, Nothing };

struct Recognized {
    Found found = Found::Nothing;
    std::string text;  // empty for Nothing
    // The clipboard write's outcome; Nothing writes nothing and counts as written.
    clipboard::Result copied;
};

// recognize_image, then the codes (one per line) or the joined lines on the clipboard. Nothing
// found leaves the clipboard untouched. A failed clipboard write is logged and kept in copied,
// so no caller reports a copy that did not happen. The text is never logged.
std::expected<Recognized, OcrError> recognize_and_copy(const image::RgbaImage& image,
                                                       TextEngine& engine, bool remove_line_breaks,
                                                       clipboard::Clipboard& clipboard);

}  // namespace kelpmoor_lib::ocr
