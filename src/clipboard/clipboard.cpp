#include "clipboard/clipboard.hpp"

#include "image/decode.hpp"
#include "image/encode.hpp"
#include "logging/log.hpp"

namespace kelpmoor_lib::clipboard {

void copy_image_to_clipboard(Clipboard& clipboard, std::span<const uint8_t> bytes) {
    auto decoded = image::decode_image(bytes);
    if (!decoded) {
        KM_LOG_WARN(kTarget, "Zwischenablage: Bild nicht lesbar");
        return;
    }
    const auto& img = *decoded->image;
    const auto width = img.width();
    const auto height = img.height();
    std::vector<uint8_t> png;
    if (image::sniff_format(bytes) == image::ImageFormat::Png) {
        png.assign(bytes.begin(), bytes.end());
    } else {
        auto encoded = image::encode_png(img);
        if (!encoded) {
            KM_LOG_WARN(kTarget, "Zwischenablage: Bild nicht lesbar");
            return;
        }
        png = std::move(*encoded);
    }
    log_clipboard_error(clipboard.set_png(std::move(png), width, height));
}

Result Clipboard::offer_png(PendingPng png, uint32_t width, uint32_t height) {
    const PngBytes bytes = png.get();
    if (!bytes) return std::unexpected(std::string("no image data"));
    return set_png(*bytes, width, height);
}

void log_clipboard_error(const Result& result) {
    if (!result) KM_LOG_WARN(kTarget, "Zwischenablage: {}", result.error());
}

}  // namespace kelpmoor_lib::clipboard
