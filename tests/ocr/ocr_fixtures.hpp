#pragma once
// Images for the recognition tests, made by the tests themselves: text rendered by pango-view
// with DejaVu Sans, QR codes drawn with ZXing's writer.

#include <optional>
#include <string>

#include "image/rgba_image.hpp"

namespace kelpmoor_test {

struct TextLook {
    int pixel_size = 13;
    bool dark = false;  // light text on a dark background
    int width = 600;    // the image is padded or cut to width × height
    int height = 200;
};

// The text (lines separated by "\n") in DejaVu Sans at the given pixel size; none when
// pango-view is missing or fails.
std::optional<kelpmoor_lib::image::SharedImage> render_text(const std::string& text,
                                                            const TextLook& look);

// A QR code of the UTF-8 text, `module` pixels per module, dark on light unless inverted.
kelpmoor_lib::image::SharedImage render_qr(const std::string& text, int module, bool inverted);

// A solid image of one colour.
kelpmoor_lib::image::SharedImage solid(uint32_t width, uint32_t height, uint32_t rgb);

// src drawn into dst at (x, y), clipped.
kelpmoor_lib::image::SharedImage paste(const kelpmoor_lib::image::SharedImage& dst,
                                       const kelpmoor_lib::image::SharedImage& src, uint32_t x,
                                       uint32_t y);

}  // namespace kelpmoor_test
