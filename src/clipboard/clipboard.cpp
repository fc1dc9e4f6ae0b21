/*
 * Turns a pending PNG into a blocking set_png call and reports failed writes as warnings in the
 * log.
 */
#include "clipboard/clipboard.hpp"

#include "logging/log.hpp"

namespace kelpmoor_lib::clipboard {

Result Clipboard::offer_png(const PendingPng& png, uint32_t width, uint32_t height) {
    const PngBytes& bytes = png.get();
    if (!bytes) return std::unexpected(std::string("no image data"));
    // Copies the bytes, as the shared vector is const.
    return set_png(*bytes, width, height);
}

void log_clipboard_error(const Result& result) {
    if (!result) KM_LOG_WARN(kTarget, "Zwischenablage: {}", result.error());
}

}  // namespace kelpmoor_lib::clipboard
