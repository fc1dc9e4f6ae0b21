#pragma once
// The system clipboard as the pipeline sees it: put an image (as PNG bytes) or a text on it,
// read its image back as the encoded bytes its owner offered. The GTK implementation lives in the
// shell, which makes every GTK clipboard call on the main loop and offers the image as image/png
// from the bytes it was given (encoded once, never again per paste). Failures are texts, logged by
// callers through log_clipboard_error, never shown.

#include <cstdint>
#include <expected>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelpmoor_lib::clipboard {

inline constexpr const char* kTarget = "kelpmoor_lib::clipboard::linux";

using Result = std::expected<void, std::string>;

// PNG bytes another thread is still encoding; null when the encoding failed.
using PngBytes = std::shared_ptr<const std::vector<uint8_t>>;
using PendingPng = std::shared_future<PngBytes>;

class Clipboard {
  public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard's contents with this PNG (width × height pixels) as its image.
    // Any thread; answers once the program owns the clipboard or the attempt failed.
    virtual Result set_png(std::vector<uint8_t> png, uint32_t width, uint32_t height) = 0;
    // Like set_png for a PNG another thread is still encoding: where the clipboard serves
    // requests itself it is ours as soon as this returns, and a paste that asks earlier gets
    // the bytes once they are made (none if the encoding failed). This default waits for the
    // bytes, then calls set_png. Never from the thread that fulfils png.
    virtual Result offer_png(const PendingPng& png, uint32_t width, uint32_t height);
    // Replaces the clipboard's contents with the UTF-8 text. Any thread.
    virtual Result set_text(std::string text) = 0;
    // The clipboard's image as its owner encoded it (PNG, or another type the image decoder
    // reads); none when it offers no image. Whether the bytes decode is the caller's to find
    // out. Blocks until the owner answered, so never from the main loop.
    virtual std::optional<std::vector<uint8_t>> read_image() = 0;
};

// One warn record "Zwischenablage: {}" for a failed write; nothing on success.
void log_clipboard_error(const Result& result);

}  // namespace kelpmoor_lib::clipboard
